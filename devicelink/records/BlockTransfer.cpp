#include "devicelink/records/BlockTransfer.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace pel::records {

DataBlock AwaitBlock(BlockLink& link, BlockFormat format, const BlockWait& wait,
                     const std::function<bool()>& giveUp) {
  for (int step = 0;; ++step) {
    const std::span<const std::uint8_t> bytes = link.Received();
    DataBlock block = ScanDataBlock(bytes, format);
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

std::uint8_t OpeningBracket(BlockFormat format) { return format == BlockFormat::SornQor ? '[' : '{'; }

// Which request a block that came in answers, by the order of the requests.
class RequestQueue {
 public:
  explicit RequestQueue(int owedBefore) : owedBefore_(owedBefore > 0 ? owedBefore : 0) {}
  void Sent(const std::string& request) {
    unanswered_.push_back(request);
    if (Unanswered() <= kMaxUnansweredRequests) return;
    if (owedBefore_ > 0)
      --owedBefore_;
    else
      unanswered_.pop_front();
  }
  // True when the block answers the current request. bytes is empty for a
  // block that could not be read (its content cannot be compared).
  bool AnswersCurrent(const std::string& current, const std::vector<std::uint8_t>& bytes) {
    if (owedBefore_ > 0) {
      // The answer to a request of an earlier transfer.
      --owedBefore_;
      tookOwed_ = true;
      return false;
    }
    while (!unanswered_.empty()) {
      const std::string oldest = unanswered_.front();
      unanswered_.pop_front();
      if (oldest == current) return true;
      // A repeat of the request answered last gives the same bytes again;
      // other bytes mean that request was never answered: look further.
      if (oldest == taken_ && takenKnown_ && !bytes.empty() && bytes != takenBytes_) continue;
      return false;
    }
    return true;  // more blocks than requests: take it for the current one
  }
  void Taken(const std::string& request, const std::vector<std::uint8_t>& bytes) {
    taken_ = request;
    takenBytes_ = bytes;
    takenKnown_ = !bytes.empty();
  }
  // A whole block wait passed with nothing received. A box working through
  // what it owed answers back to back: once one such answer came and then
  // nothing, the rest were lost (or came while no transfer listened).
  void Silence() {
    if (tookOwed_) owedBefore_ = 0;
  }
  std::size_t Unanswered() const { return static_cast<std::size_t>(owedBefore_) + unanswered_.size(); }

 private:
  int owedBefore_;                      // answers owed to earlier transfers, due first
  bool tookOwed_ = false;               // one of them came in
  std::deque<std::string> unanswered_;  // this transfer's, oldest first
  std::string taken_;                   // the request of the last block handed on
  std::vector<std::uint8_t> takenBytes_;
  bool takenKnown_ = false;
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

 private:
  BlockLink& link_;
  BlockTransfer& transfer_;
};

}  // namespace

TransferStep RunBlockTransfer(BlockTransfer& transfer, BlockLink& box, const RecordCallback& deliver,
                              const BlockWait& wait, OwedAnswers& owed) {
  TimedLink link(box, transfer);
  link.ClearReceived();  // nothing received before the transfer answers it
  RequestQueue requests(owed.count);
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
    owed.count = static_cast<int>(requests.Unanswered());
    return step;
  };
  bool send = true;
  for (;;) {
    const std::string current = transfer.Request();
    if (send) {
      link.Send(current);
      requests.Sent(current);
      if (link.Abandoned()) return end(TransferStep::Done);
      link.Wait(transfer.BlockPause());
    }
    send = true;
    if (link.Abandoned()) return end(TransferStep::Done);
    noteStop();
    const DataBlock block = AwaitBlock(link, transfer.Format(), wait, giveUp);
    if (link.Abandoned()) return end(TransferStep::Done);
    noteStop();
    TransferStep step;
    if (block.status == DataBlock::Status::Incomplete) {
      // A reply under way may still complete and is matched then; bytes
      // without a block start never will.
      const auto bytes = link.Received();
      if (std::find(bytes.begin(), bytes.end(), OpeningBracket(transfer.Format())) == bytes.end())
        link.ClearReceived();
      if (phase != Phase::Reading) return end(TransferStep::Done);
      if (link.Received().empty()) requests.Silence();
      step = transfer.OnSilence();
    } else {
      std::vector<std::uint8_t> bytes;
      if (block.consumed > 0) {
        // The block from its bracket on: a line end left before it is no part of it.
        const auto received = link.Received();
        const auto blockEnd = received.begin() + static_cast<std::ptrdiff_t>(block.consumed);
        bytes.assign(std::find(received.begin(), blockEnd, OpeningBracket(transfer.Format())), blockEnd);
        link.DropReceived(block.consumed);
      } else {
        link.ClearReceived();  // an unreadable block: where it ends is unknown
      }
      if (!requests.AnswersCurrent(current, bytes)) {
        send = false;  // the answer to an earlier request: wait on for this one's
        continue;
      }
      if (phase == Phase::Closing) return end(TransferStep::Done);
      requests.Taken(current, bytes);
      // Builds every record of the block, also when a handler stops meanwhile.
      step = transfer.OnBlock(block, deliver);
    }
    if (link.Abandoned()) return end(TransferStep::Done);
    if (step == TransferStep::Failed) return end(step);
    noteStop();
    if (step == TransferStep::Done || phase == Phase::LastBlock) {
      if (!transfer.RequestsAfterLastBlock()) return end(TransferStep::Done);
      phase = Phase::Closing;
    }
  }
}

}  // namespace pel::records
