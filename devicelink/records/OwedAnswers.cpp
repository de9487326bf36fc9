#include "devicelink/records/OwedAnswers.h"

#include <algorithm>

namespace pel::records {
namespace {

// No block is this long: what holds none by then never will.
constexpr std::size_t kMaxPending = 1024;

}  // namespace

void OwedAnswers::Add(BlockFormat format, std::int64_t sentMs, int horizonMs) {
  entries_.push_back({format, sentMs, horizonMs});
}

bool OwedAnswers::SettleOne() {
  // Bytes before the answer's bracket (line ends, noise, a garbled header)
  // are no answer.
  std::size_t start = 0;
  const DataBlock block = FindAnswer(pending_, entries_.front().format, start);
  std::size_t used = 0;
  if (block.status == DataBlock::Status::Incomplete) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    if (pending_.size() < kMaxPending) return false;
    used = pending_.size();
  } else {
    used = block.consumed;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  entries_.pop_front();
  return true;
}

std::size_t OwedAnswers::Absorb(std::span<const std::uint8_t> bytes) {
  if (entries_.empty() || bytes.empty()) return 0;
  // pending_ holds at most an incomplete answer, so what is left of it once
  // nothing more is owed came in this piece.
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  progressed_ = true;
  while (!entries_.empty() && SettleOne()) {
  }
  if (!entries_.empty()) return bytes.size();
  const std::size_t rest = std::min(pending_.size(), bytes.size());
  pending_.clear();
  return bytes.size() - rest;
}

void OwedAnswers::Expire(std::int64_t nowMs) {
  if (progressed_) {
    progressed_ = false;
    lastProgressMs_ = nowMs;
  }
  while (!entries_.empty()) {
    const Entry& e = entries_.front();
    if (AnswerMayStillCome(nowMs, e.sentMs, e.horizonMs, !pending_.empty(), lastProgressMs_)) return;
    entries_.pop_front();
    pending_.clear();
  }
}

void OwedAnswers::Clear() {
  entries_.clear();
  pending_.clear();
  progressed_ = false;
}

}  // namespace pel::records
