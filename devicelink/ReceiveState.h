#pragma once
// The receive side's state, once per process: text received and not yet
// taken, the raw byte buffer of binary mode, the modes and the last frame.
// Touched only on the main thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devicelink/LinkFraming.h"

namespace pel::link {

struct ReceiveState {
  static constexpr std::size_t kRawSize = 1024;   // the raw byte buffer
  static constexpr std::size_t kStageSize = 255;  // one staged piece of a binary read
  // A peer that never ends its lines cannot grow the text without bound:
  // boundText keeps this much of what the dispatch left.
  static constexpr std::size_t kMaxText = 65536;

  ReceiveText buffer;
  bool binary = false;
  bool frameMode = false;
  std::array<std::uint8_t, kRawSize> raw{};
  std::size_t rawCount = 0;
  std::size_t rawDropped = 0;   // binary bytes that did not fit
  std::size_t textDropped = 0;  // oldest text dropped by boundText
  std::string lastFrame;
  int lastFrameLength = 0;

  // Text mode: appends all of the text, however large (complete frames in it
  // are the dispatch's to take), and sets lastFrameLength to the whole
  // buffer's length.
  void appendText(std::string_view text);
  // After the dispatch took every complete frame: drops the oldest text
  // beyond kMaxText, counting it in textDropped.
  void boundText();
  // Binary mode: stores what fits after rawCount, dropping (and counting) the rest.
  void appendRaw(const std::uint8_t* bytes, std::size_t count);
  void reset();
};

}  // namespace pel::link
