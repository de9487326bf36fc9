/*
 * Keeps the receive buffers bounded and counts what they drop: text grows freely until boundText
 * trims its oldest part to kMaxText, binary bytes fill the fixed raw array, and reset clears every
 * mode, buffer and counter.
 */
#include "devicelink/ReceiveState.h"

#include <algorithm>
#include <limits>

namespace pel::link {

void ReceiveState::appendText(std::string_view text) {
  buffer.append(text);
  // Clamped to the largest int, so a buffer too long for an int never turns the length negative.
  lastFrameLength = static_cast<int>(std::min<std::size_t>(buffer.size(), std::numeric_limits<int>::max()));
}

void ReceiveState::boundText() {
  if (buffer.size() <= kMaxText) return;
  const std::size_t drop = buffer.size() - kMaxText;
  buffer.dropFront(drop);
  textDropped += drop;
}

void ReceiveState::appendRaw(const std::uint8_t* bytes, std::size_t count) {
  // rawCount never passes kRawSize, because take is at most room. For example, with rawCount 1000
  // and count 50, room is 24: 24 bytes are stored and 26 are added to rawDropped.
  const std::size_t room = kRawSize - rawCount;
  const std::size_t take = count < room ? count : room;
  for (std::size_t i = 0; i < take; ++i) raw[rawCount + i] = bytes[i];
  rawCount += take;
  rawDropped += count - take;
}

void ReceiveState::reset() {
  buffer.clear();
  binary = false;
  frameMode = false;
  rawCount = 0;
  rawDropped = 0;
  textDropped = 0;
  lastFrame.clear();
  lastFrameLength = 0;
}

}  // namespace pel::link
