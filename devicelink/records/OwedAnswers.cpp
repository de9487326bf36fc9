#include "devicelink/records/OwedAnswers.h"

#include <algorithm>

namespace pel::records {
namespace {

std::uint8_t OpeningBracket(BlockFormat format) { return format == BlockFormat::SornQor ? '[' : '{'; }

// No block is this long: what holds none by then never will.
constexpr std::size_t kMaxPending = 1024;

}  // namespace

void OwedAnswers::Add(BlockFormat format, std::int64_t sentMs, int horizonMs) {
  entries_.push_back({format, sentMs, horizonMs});
}

bool OwedAnswers::SettleOne() {
  const BlockFormat format = entries_.front().format;
  // Bytes before the answer's bracket (line ends, noise) are no answer.
  const auto open = std::find(pending_.begin(), pending_.end(), OpeningBracket(format));
  pending_.erase(pending_.begin(), open);
  if (pending_.empty()) return false;
  const DataBlock block = ScanDataBlock(pending_, format);
  std::size_t used = 0;
  if (block.status == DataBlock::Status::Incomplete) {
    if (pending_.size() < kMaxPending) return false;
    used = pending_.size();
  } else if (block.consumed > 0) {
    used = block.consumed;
  } else {
    // Unreadable: its line end ends it.
    const std::uint8_t lineEnd[] = {'\r', '\n'};
    const auto cr = std::search(pending_.begin() + 1, pending_.end(), std::begin(lineEnd), std::end(lineEnd));
    if (cr == pending_.end() && pending_.size() < kMaxPending) return false;
    used = cr == pending_.end() ? pending_.size() : static_cast<std::size_t>(cr - pending_.begin()) + 2;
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
    // An answer under way has its horizon from its last byte.
    const std::int64_t from = pending_.empty() ? e.sentMs : std::max(e.sentMs, lastProgressMs_);
    if (nowMs - from <= e.horizonMs) return;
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
