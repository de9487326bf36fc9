#pragma once
// Answers the box still owes to block requests of transfers that ended
// without them. The box answers in order, late or not at all, and its blocks
// carry no address: until those answers have come or can no longer come,
// every byte received is theirs, and no exchange may begin. An answer not
// begun within the horizon after its request (or not finished within the
// horizon after its last byte, or two horizons after its request) no longer
// comes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "devicelink/records/DataBlock.h"

namespace pel::records {

// Longer than any box answers late.
inline constexpr int kLateAnswerHorizonMs = 3000;

// Whether the answer to a request sent at sentMs may still come at nowMs: one
// not begun comes within the horizon after the request; one under way within
// the horizon after its last byte, two horizons after the request at the
// latest, however its bytes trickle.
inline bool AnswerMayStillCome(std::int64_t nowMs, std::int64_t sentMs, int horizonMs, bool underWay,
                               std::int64_t lastByteMs) {
  const std::int64_t from = underWay ? std::min(std::max(sentMs, lastByteMs), sentMs + horizonMs) : sentMs;
  return nowMs - from <= horizonMs;
}

class OwedAnswers {
 public:
  void Add(BlockFormat format, std::int64_t sentMs, int horizonMs = kLateAnswerHorizonMs);
  bool Empty() const { return entries_.empty(); }
  std::size_t Count() const { return entries_.size(); }
  // Takes what of the received bytes belongs to owed answers: while any is
  // owed all of them; each complete block settles one answer (a bracket
  // whose block cannot be read settles none: see FindAnswer). Returns how
  // many leading bytes it took; the rest came after the last owed answer.
  std::size_t Absorb(std::span<const std::uint8_t> bytes);
  // Forgets the answers that can no longer come by nowMs.
  void Expire(std::int64_t nowMs);
  void Clear();

 private:
  struct Entry {
    BlockFormat format;
    std::int64_t sentMs;
    int horizonMs;
  };
  // Settles the answers that pending_ completes; false when the first is not complete.
  bool SettleOne();
  std::deque<Entry> entries_;        // oldest first
  std::vector<std::uint8_t> pending_;  // an answer under way, from its bracket on
  bool progressed_ = false;          // bytes came since the last Expire
  std::int64_t lastProgressMs_ = 0;
};

// Waits, step by step, until the owed answers have come or can no longer
// come. False when giveUp() ended the wait first.
template <class Now, class Wait, class GiveUp>
bool SettleOwedAnswers(OwedAnswers& owed, Now now, Wait wait, GiveUp giveUp, int stepMs = 5) {
  for (;;) {
    owed.Expire(now());
    if (owed.Empty()) return true;
    if (giveUp()) return false;
    wait(stepMs);
  }
}

}  // namespace pel::records
