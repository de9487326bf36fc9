// The shared block read over a scripted box whose replies trickle in a few
// bytes per wait: whole blocks only, bounded waits, repeated requests.
#include "devicelink/records/BlockTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "devicelink/records/BankRecords.h"
#include "devicelink/records/NumberText.h"
#include "devicelink/records/ScopeRecords.h"

using namespace pel::records;

namespace {

BankRecord Bank(int number, double time, int a, int b, int c, int records) {
  BankRecord bank;
  bank.bankNumber = number;
  bank.samplingTime = time;
  bank.sensorId = {a, b, c, -1};
  AssignDataColumns(bank);
  bank.recordsPerChannel = records;
  return bank;
}

std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Answers each request from a script; bytes arrive `piece` at a time per Wait.
struct FakeBox final : BlockLink {
  std::function<std::string(const std::string& request, int nth)> answer;
  std::size_t piece = 7;
  std::vector<std::string> requests;
  std::string inFlight;
  std::vector<std::uint8_t> raw;
  int waits = 0;
  int stopAtWait = -1;  // a host event in this wait stops the transfer
  // ... or in the pumps of this request's send (stopAfterWaits 0), or in
  // the stopAfterWaits-th wait after it
  int stopAtRequest = -1;
  int stopAfterWaits = 0;
  int waitsAtStopRequest = -1;
  bool stopped = false;
  bool abandoned = false;

  // Waits before the answer to the nth request starts to arrive; answers
  // keep their order, so a late one holds back those after it.
  std::function<int(int nth)> lateBy;
  std::deque<std::pair<int, std::string>> queued;  // wait count it is due at, bytes

  void Send(const std::string& command) override {
    requests.push_back(command);
    const int nth = static_cast<int>(requests.size());
    if (nth == stopAtRequest) {
      waitsAtStopRequest = waits;
      if (stopAfterWaits == 0) stopped = true;
    }
    if (!answer) return;
    queued.emplace_back(waits + (lateBy ? lateBy(nth) : 0), answer(command, nth));
    Release();
  }
  void Release() {
    while (!queued.empty() && queued.front().first <= waits) {
      inFlight += queued.front().second;
      queued.pop_front();
    }
  }
  void Wait(int ms) override {
    clock += ms;
    if (++waits == stopAtWait || (waitsAtStopRequest >= 0 && waits == waitsAtStopRequest + stopAfterWaits))
      stopped = true;
    Release();
    const std::size_t n = std::min(piece, inFlight.size());
    raw.insert(raw.end(), inFlight.begin(), inFlight.begin() + static_cast<long>(n));
    inFlight.erase(0, n);
  }
  std::span<const std::uint8_t> Received() override { return raw; }
  void ClearReceived() override { raw.clear(); }
  void DropReceived(std::size_t n) override { raw.erase(raw.begin(), raw.begin() + static_cast<long>(std::min(n, raw.size()))); }
  bool Stopped() override { return stopped; }
  bool Abandoned() override { return abandoned; }
  std::int64_t NowMs() override { return clock; }
  std::int64_t clock = 0;  // ms: each wait takes its time
  // Nothing of any answer is left to reach a later transfer.
  bool Drained() const { return raw.empty() && inFlight.empty() && queued.empty(); }
};

struct Collector {
  std::vector<std::string> records;
  int stopAfter = -1;
  std::function<void()> onRecord;  // a host's DataReceived handler
  RecordCallback Callback() {
    return [this](const std::string& r) {
      records.push_back(r);
      if (onRecord) onRecord();
      return stopAfter < 0 || static_cast<int>(records.size()) < stopAfter;
    };
  }
};

// Sample i of a bank: every value's bytes hold a CR LF (0x0D0A) pair.
std::int32_t Sample(int i) { return 0x0D0A0000 + i; }

std::string SornBlockFor(int block, int total, bool wrongCheck = false) {
  std::vector<std::int32_t> raw;
  for (int i = block * 30; i < std::min(total, block * 30 + 30); ++i) raw.push_back(Sample(i));
  auto bytes = EncodeDataBlock(raw, BlockFormat::SornQor, true);
  if (wrongCheck) bytes[bytes.size() - 4] ^= 0x55;
  return Text(bytes);
}

int BlockOf(const std::string& sornRequest) { return std::stoi(sornRequest.substr(7)); }

// An Aster block at a sample address of bank 2 (from 3126), of a bank of `total` samples.
std::string AsterBlockFor(const std::string& request, int total) {
  const int address = std::stoi(request.substr(8)) - 3126;
  std::vector<std::int32_t> raw;
  for (int i = address; i < std::min(address + 30, total); ++i) raw.push_back(Sample(i));
  return Text(EncodeDataBlock(raw, BlockFormat::Aster, true));
}

// A scope block at a position, one value per instant, of `total` values.
std::string ScopeBlockFor(const std::string& request, int total) {
  const int pos = std::stoi(request.substr(7));
  std::vector<std::int32_t> raw;
  for (int i = pos; i < std::min(pos + 30, total); ++i) raw.push_back(i * 10000);
  return Text(EncodeDataBlock(raw, BlockFormat::Scope, true));
}

// One transfer on a link that owes no answers from before.
TransferStep RunFresh(BlockTransfer& transfer, BlockLink& box, const RecordCallback& deliver, const BlockWait& wait = {}) {
  OwedAnswers owed;
  return RunBlockTransfer(transfer, box, deliver, wait, owed);
}

ScopeColumns ChannelA() {
  ScopeColumns one;
  one.map[0] = 0;
  one.count = 1;
  return one;
}

}  // namespace

TEST(BlockTransfer, DownloadWaitsForWholeBlocksWithCrLfInTheirValues) {
  FakeBox box;
  box.answer = [](const std::string& r, int) { return SornBlockFor(BlockOf(r), 75); };
  BankDownload dl(false, Bank(0, 0.001, 12, 0, 0, 75));
  Collector out;
  EXPECT_EQ(RunFresh(dl, box, out.Callback()), TransferStep::Done);
  EXPECT_EQ(box.requests, (std::vector<std::string>{"s{80,4,0}", "s{80,4,1}", "s{80,4,2}", "s{80,4,3}"}));
  ASSERT_EQ(out.records.size(), 75u);
  EXPECT_EQ(out.records[0], "1,0.00000000,21875.916800,0.0,0.0;");
  EXPECT_EQ(out.records[74], "75,0.07400000,21875.924200,0.0,0.0;");
}

// However a download ends, the request for the next block goes out after the
// last one; its answer is taken off the line (even a late one within the
// block wait), so it never stands for a block of a later download.
TEST(BlockTransfer, DownloadEndsWithTheRequestForTheNextBlock) {
  struct Case {
    const char* name;
    bool aster;
    int samples, bankRecords;
    std::vector<std::string> requests;
    std::size_t records;
  };
  const Case cases[] = {
      {"short last block", false, 75, 75, {"s{80,4,0}", "s{80,4,1}", "s{80,4,2}", "s{80,4,3}"}, 75},
      {"empty last block", false, 60, 60, {"s{80,4,0}", "s{80,4,1}", "s{80,4,2}", "s{80,4,3}"}, 60},
      {"Aster bank's records reached within a block", true, 90, 40,
       {"s{80,12,3126,30}", "s{80,12,3156,30}", "s{80,12,3186,30}"}, 40},
  };
  for (const Case& c : cases) {
    for (int late : {0, 15}) {
      SCOPED_TRACE(std::string(c.name) + (late ? ", its last answer late" : ""));
      FakeBox box;
      const int total = c.samples;
      box.answer = [&](const std::string& r, int) {
        return c.aster ? AsterBlockFor(r, total) : SornBlockFor(BlockOf(r), total);
      };
      const std::size_t last = c.requests.size();
      box.lateBy = [&](int nth) { return static_cast<std::size_t>(nth) == last ? late : 0; };
      BankDownload dl(c.aster, Bank(2, 0.001, 12, 0, 0, c.bankRecords));
      Collector out;
      EXPECT_EQ(RunFresh(dl, box, out.Callback()), TransferStep::Done);
      EXPECT_EQ(box.requests, c.requests);
      EXPECT_EQ(out.records.size(), c.records);
      EXPECT_TRUE(box.Drained());
    }
  }
}

TEST(BlockTransfer, BadOrMissingBlocksAreAskedForAgainAtTheSameAddress) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&, int)> answer;
    std::vector<std::string> requests;
    int pause;  // after the download
  };
  const Case cases[] = {
      {"wrong check byte on the short last block",
       [](const std::string& r, int nth) { return SornBlockFor(BlockOf(r), 45, nth == 2); },
       {"s{80,4,0}", "s{80,4,1}", "s{80,4,1}", "s{80,4,2}"}, 1},
      {"count smaller than the values sent",
       [](const std::string& r, int nth) {
         std::string b = SornBlockFor(BlockOf(r), 45);
         if (nth == 1) b[4] = '1', b[5] = '5';  // "15" announced, 30 sent
         return b;
       },
       {"s{80,4,0}", "s{80,4,0}", "s{80,4,1}", "s{80,4,2}"}, 1},
      {"no reply to one request",
       [](const std::string& r, int nth) { return nth == 2 ? std::string() : SornBlockFor(BlockOf(r), 45); },
       {"s{80,4,0}", "s{80,4,1}", "s{80,4,1}", "s{80,4,2}"}, 1},
  };
  for (const Case& c : cases) {
    FakeBox box;
    box.answer = c.answer;
    BankDownload dl(false, Bank(0, 0.001, 12, 0, 0, 45));
    Collector out;
    EXPECT_EQ(RunFresh(dl, box, out.Callback()), TransferStep::Done) << c.name;
    EXPECT_EQ(box.requests, c.requests) << c.name;
    EXPECT_EQ(out.records.size(), 45u) << c.name;
    EXPECT_EQ(dl.BlockPause(), c.pause) << c.name;
  }
}

TEST(BlockTransfer, SilentBoxFailsAfterBoundedWaits) {
  FakeBox box;
  BankDownload dl(true, Bank(2, 0.001, 12, 0, 0, 45));
  Collector out;
  const BlockWait wait{5, 20, 0};
  EXPECT_EQ(RunFresh(dl, box, out.Callback(), wait), TransferStep::Failed);
  EXPECT_EQ(box.requests.size(), static_cast<std::size_t>(BankDownload::kMaxRetries + 1));
  for (const auto& r : box.requests) EXPECT_EQ(r, "s{80,12,3126,30}");
  // One pause after each request plus the steps of each wait.
  EXPECT_EQ(box.waits, static_cast<int>(box.requests.size()) * (wait.maxSteps + 1));
  EXPECT_TRUE(out.records.empty());
}

TEST(BlockTransfer, NoiseFillingTheRawBufferIsABadBlockAtOnce) {
  FakeBox box;
  box.piece = 64;
  box.answer = [](const std::string&, int nth) {
    return nth == 1 ? std::string(300, 'x') : Text(EncodeDataBlock({1, 2, 3}, BlockFormat::Scope, true));
  };
  ScopeRead read(ChannelA(), 0.001, 3);
  Collector out;
  const BlockWait wait{5, 1000, 256};
  EXPECT_EQ(RunFresh(read, box, out.Callback(), wait), TransferStep::Done);
  EXPECT_EQ(box.requests, (std::vector<std::string>{"s{88,2,0,30}", "s{88,2,0,30}"}));
  EXPECT_LT(box.waits, 20);
  EXPECT_EQ(out.records.size(), 3u);
}

// A stop from a record handler ends a transfer after its block: every record
// of the block is built, and a download's request for the next block still
// goes out. A transfer abandoned from a handler (the component let go) ends at
// once. Banks and the scope buffer hold 90 values of one channel.
TEST(BlockTransfer, HandlerStopsEndTheTransferAfterItsBlock) {
  enum class Kind { Sorn, Aster, Scope };
  struct Case {
    const char* name;
    Kind kind;
    int atRecord;
    bool abandon;
    std::vector<std::string> requests;
    std::size_t records;
  };
  const Case cases[] = {
      {"Sorn II or Qor, stop", Kind::Sorn, 10, false, {"s{80,4,0}", "s{80,4,1}"}, 30},
      {"Sorn II or Qor, stop in the second block", Kind::Sorn, 40, false, {"s{80,4,0}", "s{80,4,1}", "s{80,4,2}"}, 60},
      {"Aster, stop", Kind::Aster, 10, false, {"s{80,12,3126,30}", "s{80,12,3156,30}"}, 30},
      {"scope read, stop", Kind::Scope, 40, false, {"s{88,2,0,30}", "s{88,2,30,30}"}, 60},
      {"Sorn II or Qor, abandon", Kind::Sorn, 10, true, {"s{80,4,0}"}, 10},
      {"Aster, abandon", Kind::Aster, 10, true, {"s{80,12,3126,30}"}, 10},
      {"scope read, abandon", Kind::Scope, 40, true, {"s{88,2,0,30}", "s{88,2,30,30}"}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBox box;
    box.answer = [&](const std::string& r, int) {
      switch (c.kind) {
        case Kind::Sorn: return SornBlockFor(BlockOf(r), 90);
        case Kind::Aster: return AsterBlockFor(r, 90);
        case Kind::Scope: break;
      }
      return ScopeBlockFor(r, 90);
    };
    BankDownload dl(c.kind == Kind::Aster, Bank(2, 0.001, 12, 0, 0, 90));
    ScopeRead read(ChannelA(), 0.001, 90);
    BlockTransfer& transfer = c.kind == Kind::Scope ? static_cast<BlockTransfer&>(read) : dl;
    Collector out;
    if (c.abandon) out.stopAfter = c.atRecord;  // the component refuses further records
    out.onRecord = [&] {
      if (static_cast<int>(out.records.size()) != c.atRecord) return;
      (c.abandon ? box.abandoned : box.stopped) = true;
    };
    EXPECT_EQ(RunFresh(transfer, box, out.Callback()), TransferStep::Done);
    EXPECT_EQ(box.requests, c.requests);
    ASSERT_EQ(out.records.size(), c.records);
    const std::string first = c.kind == Kind::Scope ? "0," : "1,";
    EXPECT_EQ(out.records.front().substr(0, 2), first);
  }
}

// A stop from a host event in any wait of the loop while block 2 is under
// way (in the pumps of its send, in its pause, in its block wait) ends the
// transfer after that block: its records are built, and a download asks for
// the next block and takes that answer off the line. A block 2 later than
// the block wait is not waited for: the link owes its answer. Either way the
// next transfer, started at once on the same line, takes nothing that
// answered the first: its records are the box's values, none shifted. Banks
// and the scope buffer hold 90 values of one channel.
TEST(BlockTransfer, StopInAnyWaitEndsAfterTheBlockUnderWayAndTheNextTransferTakesNoneOfItsAnswers) {
  enum class Kind { Sorn, Aster, Scope };
  enum class Where { Send, Pause, BlockWait };
  const BlockWait wait{5, 20, 0};
  struct Late {
    int waits;  // after block 2's request
    std::size_t firstRecords;
    int owed;
  };
  const Late within{8, 60, 0}, beyond{30, 30, 1};
  for (const Kind kind : {Kind::Sorn, Kind::Aster, Kind::Scope}) {
    for (const Where where : {Where::Send, Where::Pause, Where::BlockWait}) {
      for (const Late& late : {within, beyond}) {
        const bool scope = kind == Kind::Scope;
        SCOPED_TRACE(std::string(kind == Kind::Sorn ? "Sorn II" : kind == Kind::Aster ? "Aster" : "scope") + ", stop in " +
                     (where == Where::Send ? "the send" : where == Where::Pause ? "the pause" : "the block wait") +
                     ", block 2 late by " + std::to_string(late.waits) + " waits");
        FakeBox box;
        box.piece = 40;
        box.answer = [&](const std::string& r, int) {
          if (kind == Kind::Sorn) return SornBlockFor(BlockOf(r), 90);
          return kind == Kind::Aster ? AsterBlockFor(r, 90) : ScopeBlockFor(r, 90);
        };
        box.lateBy = [&](int nth) { return nth == 2 ? late.waits : 0; };
        // The pause is the first wait after a send.
        box.stopAtRequest = 2;
        box.stopAfterWaits = where == Where::Send ? 0 : where == Where::Pause ? 1 : 4;
        OwedAnswers owed;
        const auto transfer = [&](Collector& out) {
          BankDownload dl(kind == Kind::Aster, Bank(2, 0.001, 12, 0, 0, 90));
          ScopeRead read(ChannelA(), 0.001, 90);
          return RunBlockTransfer(scope ? static_cast<BlockTransfer&>(read) : dl, box, out.Callback(), wait, owed);
        };
        Collector first;
        EXPECT_EQ(transfer(first), TransferStep::Done);
        EXPECT_TRUE(box.stopped);
        EXPECT_EQ(first.records.size(), late.firstRecords);
        // Only a download that got block 2 asks for block 3.
        EXPECT_EQ(box.requests.size(), scope || late.owed > 0 ? 2u : 3u);
        EXPECT_EQ(owed.Count(), static_cast<std::size_t>(late.owed));

        box.stopped = false;
        box.stopAtRequest = box.waitsAtStopRequest = -1;
        Collector second;
        EXPECT_EQ(transfer(second), TransferStep::Done);
        ASSERT_EQ(second.records.size(), 90u);
        for (int i = 0; i < 90; ++i) {
          const std::string expected =
              scope ? std::to_string(i) + "," + FormatFixed(i * 0.001, 10, 8) + "," + FormatFixed(i, 10, 6) +
                          ",0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00;"
                    : std::to_string(i + 1) + "," + FormatFixed(i * 0.001, 10, 8) + "," +
                          FormatFixed(Sample(i) / 10000.0, 10, 6) + ",0.0,0.0;";
          EXPECT_EQ(second.records[static_cast<std::size_t>(i)], expected) << i;
        }
        EXPECT_TRUE(owed.Empty());
        EXPECT_TRUE(box.Drained());
      }
    }
  }
}

// Answers owed from before that never come (the box lost them) hold the
// first request back until they can no longer come; then the transfer runs
// as on a fresh link, none of its own answers taken in their place.
TEST(BlockTransfer, OwedAnswersThatNeverComeHoldTheFirstRequestBackToTheirHorizon) {
  FakeBox box;
  BankDownload dl(false, Bank(0, 0.001, 12, 0, 0, 75));
  Collector out;
  const BlockWait wait{5, 20, 0, 300};
  OwedAnswers owed;
  for (int i = 0; i < 5; ++i) owed.Add(BlockFormat::SornQor, 10 * i, wait.horizonMs);
  std::int64_t firstSentAt = -1;
  box.answer = [&](const std::string& r, int nth) {
    if (nth == 1) firstSentAt = box.clock;
    return SornBlockFor(BlockOf(r), 75);
  };
  EXPECT_EQ(RunBlockTransfer(dl, box, out.Callback(), wait, owed), TransferStep::Done);
  EXPECT_EQ(box.requests, (std::vector<std::string>{"s{80,4,0}", "s{80,4,1}", "s{80,4,2}", "s{80,4,3}"}));
  EXPECT_GT(firstSentAt, 340);  // the last owed request went out at 40
  EXPECT_LT(firstSentAt, 360);
  ASSERT_EQ(out.records.size(), 75u);
  EXPECT_EQ(out.records[0], "1,0.00000000,21875.916800,0.0,0.0;");
  EXPECT_EQ(out.records[74], "75,0.07400000,21875.924200,0.0,0.0;");
  EXPECT_TRUE(owed.Empty());
}

TEST(BlockTransfer, ScopeReadToTheEndWithAnEmptyBlockOnTheWay) {
  FakeBox box;
  box.answer = [](const std::string& r, int nth) {
    if (nth == 2) return std::string("{00}\r\n");  // not sampled yet
    const int pos = std::stoi(r.substr(7));
    std::vector<std::int32_t> raw;
    for (int i = pos; i < std::min(pos + 30, 60); ++i) raw.push_back(i * 5000);
    return Text(EncodeDataBlock(raw, BlockFormat::Scope, true));
  };
  ScopeColumns ac;
  ac.map[0] = 0;
  ac.map[2] = 1;
  ac.count = 2;
  ScopeRead read(ac, 0.0005, 60, 3);
  Collector out;
  EXPECT_EQ(RunFresh(read, box, out.Callback()), TransferStep::Done);
  EXPECT_EQ(box.requests, (std::vector<std::string>{"s{88,2,0,30}", "s{88,2,30,30}", "s{88,2,30,30}"}));
  EXPECT_EQ(read.BlockPause(), 4);
  ASSERT_EQ(out.records.size(), 30u);
  EXPECT_EQ(out.records[29],
            "29,0.01450000, 29.000000,0.00,  29.500000,0.00, 0.00, 0.00, 0.00, 0.00;");
}

// A reply later than the block wait: the request is repeated, and the late
// answer and the repeated one both arrive. Each block is taken once, in its
// place, and the records are exactly the box's.
TEST(BlockTransfer, LateReplyIsNeverTakenForTheNextBlock) {
  const BlockWait wait{5, 20, 0};
  constexpr int kLate = 45;  // waits: longer than one block wait
  {
    FakeBox box;
    box.piece = 40;
    box.answer = [](const std::string& r, int) { return AsterBlockFor(r, 75); };
    box.lateBy = [](int nth) { return nth == 2 ? kLate : 0; };
    BankDownload dl(true, Bank(2, 0.001, 12, 0, 0, 75));
    Collector out;
    EXPECT_EQ(RunFresh(dl, box, out.Callback(), wait), TransferStep::Done);
    EXPECT_EQ(std::count(box.requests.begin(), box.requests.end(), "s{80,12,3126,30}"), 1);
    EXPECT_GE(std::count(box.requests.begin(), box.requests.end(), "s{80,12,3156,30}"), 2);
    EXPECT_EQ(std::count(box.requests.begin(), box.requests.end(), "s{80,12,3186,30}"), 1);
    EXPECT_EQ(box.requests.back(), "s{80,12,3216,30}");  // after the last block
    ASSERT_EQ(out.records.size(), 75u);
    for (int i = 0; i < 75; ++i)
      EXPECT_EQ(out.records[static_cast<std::size_t>(i)], std::to_string(i + 1) + "," + FormatFixed(i * 0.001, 10, 8) +
                                                              "," + FormatFixed(Sample(i) / 10000.0, 10, 6) + ",0.0,0.0;")
          << i;
  }
  {
    FakeBox box;
    box.piece = 40;
    box.answer = [](const std::string& r, int) { return ScopeBlockFor(r, 90); };
    box.lateBy = [](int nth) { return nth == 1 ? kLate : 0; };
    ScopeRead read(ChannelA(), 0.001, 90);
    Collector out;
    EXPECT_EQ(RunFresh(read, box, out.Callback(), wait), TransferStep::Done);
    ASSERT_EQ(out.records.size(), 90u);
    EXPECT_EQ(box.requests.back(), "s{88,2,60,30}");
    for (int i = 0; i < 90; ++i)
      EXPECT_EQ(out.records[static_cast<std::size_t>(i)],
                std::to_string(i) + "," + FormatFixed(i * 0.001, 10, 8) + "," + FormatFixed(i, 10, 6) +
                    ",0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00;")
          << i;
  }
}

// A request the box never answers must not shift every later answer by one.
TEST(BlockTransfer, LostRequestDoesNotShiftTheAnswersAfterIt) {
  FakeBox box;
  box.answer = [](const std::string& r, int nth) { return nth == 1 ? std::string() : SornBlockFor(BlockOf(r), 75); };
  BankDownload dl(false, Bank(0, 0.001, 12, 0, 0, 75));
  Collector out;
  const BlockWait wait{5, 20, 0};
  EXPECT_EQ(RunFresh(dl, box, out.Callback(), wait), TransferStep::Done);
  EXPECT_EQ(box.requests,
            (std::vector<std::string>{"s{80,4,0}", "s{80,4,0}", "s{80,4,1}", "s{80,4,2}", "s{80,4,3}"}));
  ASSERT_EQ(out.records.size(), 75u);
  EXPECT_EQ(out.records[74], "75,0.07400000,21875.924200,0.0,0.0;");
}
