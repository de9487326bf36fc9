#include "devicelink/records/BlockTransfer.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace pel::records {

DataBlock AwaitBlock(BlockLink& link, BlockFormat format, const BlockWait& wait,
                     const std::function<bool()>& giveUp) {
  for (int step = 0;; ++step) {
    const std::span<const std::uint8_t> bytes = link.Received();
    std::size_t start = 0;
    DataBlock block = FindAnswer(bytes, format, start);
    if (block.status != DataBlock::Status::Incomplete) return block;
    // Nothing more fits: whatever is there will never make a block.
    if (wait.capacity > 0 && bytes.size() >= wait.capacity) {
      block.status = DataBlock::Status::Bad;
      block.fault = "raw buffer full without a block";
      return block;
    }
    if (step >= wait.maxSteps || giveUp()) return block;
    link.Wait(wait.stepMs);
  }
}

namespace {

// How many leading bytes can be no part of a block (none starts there).
std::size_t NoBlockBefore(std::span<const std::uint8_t> bytes, BlockFormat format) {
  std::size_t start = 0;
  FindAnswer(bytes, format, start);
  return start;
}

// This transfer's requests not answered yet, oldest first, with when they
// went out; an answer that is under way keeps its request from expiring.
class Unanswered {
 public:
  explicit Unanswered(int horizonMs) : horizonMs_(horizonMs) {}
  void Sent(const std::string& request, std::int64_t nowMs) { list_.push_back({request, nowMs}); }
  // The request a block that came answers: the oldest; empty when none is
  // left to answer (the block answered a request that had expired).
  std::string Answered() {
    if (list_.empty()) return {};
    std::string r = std::move(list_.front().request);
    list_.pop_front();
    return r;
  }
  bool HoldsOtherThan(const std::string& request) const {
    return std::any_of(list_.begin(), list_.end(), [&](const Entry& e) { return e.request != request; });
  }
  // Notes bytes received so far: an answer still growing is under way.
  void Received(std::size_t count, std::int64_t nowMs) {
    if (count != receivedCount_) lastProgressMs_ = nowMs;
    receivedCount_ = count;
  }
  // Forgets the requests whose answers can no longer come
  // (AnswerMayStillCome); true when the oldest went while bytes of its
  // answer were in (they are dropped).
  bool Expire(std::int64_t nowMs, bool answerUnderWay) {
    bool droppedUnderWay = false;
    while (!list_.empty()) {
      if (AnswerMayStillCome(nowMs, list_.front().sentMs, horizonMs_, answerUnderWay, lastProgressMs_)) break;
      list_.pop_front();
      droppedUnderWay = droppedUnderWay || answerUnderWay;
      answerUnderWay = false;
    }
    return droppedUnderWay;
  }
  void HandOver(OwedAnswers& owed, BlockFormat format) {
    for (const Entry& e : list_) owed.Add(format, e.sentMs, horizonMs_);
    list_.clear();
  }

 private:
  struct Entry {
    std::string request;
    std::int64_t sentMs;
  };
  int horizonMs_;
  std::deque<Entry> list_;
  std::size_t receivedCount_ = 0;
  std::int64_t lastProgressMs_ = 0;
};

// Tells the transfer how long it has waited.
class TimedLink final : public BlockLink {
 public:
  TimedLink(BlockLink& link, BlockTransfer& transfer) : link_(link), transfer_(transfer) {}
  void Send(const std::string& command) override { link_.Send(command); }
  void Wait(int ms) override {
    link_.Wait(ms);
    transfer_.Waited(ms);
  }
  std::span<const std::uint8_t> Received() override { return link_.Received(); }
  void ClearReceived() override { link_.ClearReceived(); }
  void DropReceived(std::size_t count) override { link_.DropReceived(count); }
  bool Stopped() override { return link_.Stopped(); }
  bool Abandoned() override { return link_.Abandoned(); }
  bool Receiving() override { return link_.Receiving(); }
  std::int64_t NowMs() override { return link_.NowMs(); }

 private:
  BlockLink& link_;
  BlockTransfer& transfer_;
};

// Drops what answers owed from before until they have come or can no longer
// come. False when the transfer was abandoned meanwhile.
bool SettleOwed(BlockLink& link, OwedAnswers& owed, int stepMs) {
  // Nothing is asked yet: what comes after them is nobody's either.
  const auto absorb = [&] {
    owed.Absorb(link.Received());
    link.ClearReceived();
  };
  absorb();
  return SettleOwedAnswers(
      owed, [&] { return link.NowMs(); },
      [&](int ms) {
        link.Wait(ms);
        absorb();
      },
      [&] { return link.Abandoned(); }, stepMs);
}

}  // namespace

TransferStep RunBlockTransfer(BlockTransfer& transfer, BlockLink& box, const RecordCallback& deliver,
                              const BlockWait& given, OwedAnswers& owed) {
  BlockWait wait = given;  // every wait takes time, so each loop below ends
  wait.stepMs = std::max(wait.stepMs, 1);
  wait.maxSteps = std::max(wait.maxSteps, 1);
  if (!SettleOwed(box, owed, wait.stepMs)) return TransferStep::Done;
  TimedLink link(box, transfer);
  const BlockFormat format = transfer.Format();
  Unanswered mine(wait.horizonMs);
  // Reading until a stop; then the block under way is the last one; a
  // download's request after it is only taken off the line.
  enum class Phase { Reading, LastBlock, Closing } phase = Phase::Reading;
  const auto noteStop = [&] {
    if (phase == Phase::Reading && link.Stopped()) phase = Phase::LastBlock;
  };
  // After a stop a wait also ends once nothing more can arrive.
  const std::function<bool()> giveUp = [&] {
    return link.Abandoned() || (phase != Phase::Reading && !link.Receiving());
  };
  const auto end = [&](TransferStep step) {
    mine.HandOver(owed, format);
    owed.Absorb(link.Received());
    link.ClearReceived();
    return step;
  };
  // The last block is in: a download still asks for the next one.
  const auto afterLastBlock = [&] {
    if (!transfer.RequestsAfterLastBlock()) return false;
    phase = Phase::Closing;
    return true;
  };
  // A block wait ran out: bytes without a block start never make one, and
  // requests whose answers can no longer come are forgotten.
  const auto silence = [&] {
    link.DropReceived(NoBlockBefore(link.Received(), format));
    mine.Received(link.Received().size(), link.NowMs());
    if (mine.Expire(link.NowMs(), !link.Received().empty())) link.ClearReceived();
  };
  // Takes a complete block off the received bytes.
  const auto takeBlock = [&](const DataBlock& block) {
    if (block.consumed > 0) {
      link.DropReceived(block.consumed);
    } else {
      link.ClearReceived();  // a full buffer without a block: where it ends is unknown
    }
    mine.Received(link.Received().size(), link.NowMs());
  };
  bool send = true;
  for (;;) {
    if (link.Abandoned()) return end(TransferStep::Done);
    const std::string current = transfer.Request();
    if (send && phase == Phase::Reading && mine.HoldsOtherThan(current)) {
      // An earlier block's answer may still come, and would stand for this one.
      const DataBlock block = AwaitBlock(link, format, wait, giveUp);
      if (link.Abandoned()) return end(TransferStep::Done);
      if (block.status == DataBlock::Status::Incomplete) {
        silence();
      } else {
        takeBlock(block);
        mine.Answered();
      }
      // A stop here lands between blocks: the last one is in.
      if (link.Stopped() && !afterLastBlock()) return end(TransferStep::Done);
      continue;
    }
    if (send) {
      link.Send(current);
      mine.Sent(current, link.NowMs());
      if (link.Abandoned()) return end(TransferStep::Done);
      link.Wait(transfer.BlockPause());
    }
    send = true;
    if (link.Abandoned()) return end(TransferStep::Done);
    noteStop();
    const DataBlock block = AwaitBlock(link, format, wait, giveUp);
    if (link.Abandoned()) return end(TransferStep::Done);
    noteStop();
    TransferStep step;
    if (block.status == DataBlock::Status::Incomplete) {
      silence();
      if (phase != Phase::Reading) return end(TransferStep::Done);
      step = transfer.OnSilence();
    } else {
      takeBlock(block);
      const std::string answered = mine.Answered();
      if (!answered.empty() && answered != current) {
        send = false;  // the answer to an earlier request: wait on for this one's
        continue;
      }
      if (phase == Phase::Closing) return end(TransferStep::Done);
      // A block no request is left for answered one that had expired: it is
      // no block of this one, and counts as none.
      step = answered.empty() ? transfer.OnSilence() : transfer.OnBlock(block, deliver);
    }
    if (link.Abandoned()) return end(TransferStep::Done);
    if (step == TransferStep::Failed) return end(step);
    noteStop();
    if ((step == TransferStep::Done || phase == Phase::LastBlock) && !afterLastBlock())
      return end(TransferStep::Done);
  }
}

}  // namespace pel::records
