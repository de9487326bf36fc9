// Downloads, scope reads and text commands back to back on one link, over a
// box that answers in order, each answer late by its own delay or not at
// all, and hosts that stop a transfer in any wait: no exchange takes an
// answer to an earlier request. Every record is the box's value at its
// place; a transfer gives all its records, or fewer after a stop or with its
// failure; a text command gets its own reply; nothing carries over once the
// link is quiet. Fixed sequences first, then a seeded search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "devicelink/records/BankRecords.h"
#include "devicelink/records/BlockTransfer.h"
#include "devicelink/records/NumberText.h"
#include "devicelink/records/OwedAnswers.h"
#include "devicelink/records/ScopeRecords.h"

using namespace pel::records;

namespace {

// A block wait of 100 ms; an answer later than 800 ms no longer comes.
constexpr BlockWait kWait{5, 20, 1024, 800};
constexpr int kBlockWaitMs = 100;

std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

int NumberAfter(const std::string& text, const std::string& prefix) { return std::stoi(text.substr(prefix.size())); }

// The box: its bank and scope buffer, and when (or whether) it answers.
struct Box {
  std::vector<std::int32_t> bank, scope;
  // ms until the answer to a request; negative: never answered.
  std::function<std::int64_t(const std::string& request)> delay = [](const std::string&) { return 0; };

  std::string Answer(const std::string& request) const {
    const auto block = [](const std::vector<std::int32_t>& values, int from, BlockFormat format) {
      std::vector<std::int32_t> raw;
      for (int i = from; i >= 0 && i < static_cast<int>(values.size()) && i < from + 30; ++i)
        raw.push_back(values[static_cast<std::size_t>(i)]);
      if (format == BlockFormat::Scope && raw.empty()) return std::string("{00}\r\n");
      return Text(EncodeDataBlock(raw, format, true));
    };
    if (request.rfind("s{80,4,", 0) == 0) return block(bank, NumberAfter(request, "s{80,4,") * 30, BlockFormat::SornQor);
    if (request.rfind("s{80,12,", 0) == 0) return block(bank, NumberAfter(request, "s{80,12,"), BlockFormat::Aster);
    if (request.rfind("s{88,2,", 0) == 0) return block(scope, NumberAfter(request, "s{88,2,"), BlockFormat::Scope);
    if (request.rfind("s{99,", 0) == 0) return "{" + std::to_string(NumberAfter(request, "s{99,")) + "}\r\n";
    return {};  // set-up commands are not answered
  }
};

// The link around the box as the component has it: bytes reach it a piece
// per wait; its receive path drops what the owed answers take and puts the
// rest into the raw buffer in binary mode (receiving), else into the text
// buffer. A host's event may run in any wait.
class ModelLink final : public BlockLink {
 public:
  ModelLink(Box& box, OwedAnswers& owed) : box_(box), owed_(owed) {}
  std::size_t piece = 40;
  std::int64_t trickleMs = 0;  // above 0: the line brings one byte at most this often
  bool receiving = false;
  bool stopped = false;
  std::function<void()> onWait;
  // The line spoils an answer on its way (a request's bytes, as sent).
  std::function<void(const std::string& request, std::string& bytes)> mangle;
  std::int64_t now = 0;
  std::vector<std::string> sent;
  std::vector<std::uint8_t> raw;
  std::string text;

  // Each command first drops the text received (the link's flush).
  void Send(const std::string& command) override {
    text.clear();
    sent.push_back(command);
    std::string bytes = box_.Answer(command);
    if (mangle && !bytes.empty()) mangle(command, bytes);
    const std::int64_t d = box_.delay(command);
    if (bytes.empty() || d < 0) return;
    lastDue_ = std::max(lastDue_, now + d);  // in order: a late answer holds back those after it
    queued_.push_back({lastDue_, bytes});
  }
  void Wait(int ms) override {
    now += ms;
    while (!queued_.empty() && queued_.front().due <= now) {
      inFlight_ += queued_.front().bytes;
      queued_.pop_front();
    }
    std::size_t n = piece;
    if (trickleMs > 0) {
      n = now >= nextByte_ ? 1 : 0;
      if (n > 0) nextByte_ = now + trickleMs;
    }
    const std::string chunk = inFlight_.substr(0, n);
    inFlight_.erase(0, chunk.size());
    const std::size_t taken = owed_.Absorb({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()});
    for (std::size_t i = taken; i < chunk.size(); ++i) {
      if (!receiving)
        text += chunk[i];
      else if (raw.size() < kWait.capacity)
        raw.push_back(static_cast<std::uint8_t>(chunk[i]));
    }
    if (onWait) onWait();
  }
  std::span<const std::uint8_t> Received() override { return raw; }
  void ClearReceived() override { raw.clear(); }
  void DropReceived(std::size_t n) override {
    raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min(n, raw.size())));
  }
  bool Stopped() override { return stopped; }
  bool Abandoned() override { return false; }
  bool Receiving() override { return receiving; }
  std::int64_t NowMs() override { return now; }

  void Idle(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 5) Wait(5);
  }
  bool Quiet() const { return queued_.empty() && inFlight_.empty(); }

 private:
  struct Queued {
    std::int64_t due;
    std::string bytes;
  };
  Box& box_;
  OwedAnswers& owed_;
  std::deque<Queued> queued_;
  std::string inFlight_;
  std::int64_t lastDue_ = 0;
  std::int64_t nextByte_ = 0;
};

// The component's sides of the exchanges, as it runs them.
struct Host {
  Box box;
  OwedAnswers owed;
  ModelLink link{box, owed};

  // SendCommand: no command goes out before the owed answers have come or
  // can no longer come; then pending input is dropped.
  void Send(const std::string& command) {
    SettleOwedAnswers(owed, [&] { return link.now; }, [&](int ms) { link.Wait(ms); }, [] { return false; });
    link.Send(command);
  }
  // A text command and its reply wait (up to 62 steps of 5 ms).
  std::string Command(const std::string& command) {
    Send(command);
    for (int i = 0; i < 62; ++i) {
      link.Wait(5);
      const auto end = link.text.find("\r\n");
      if (end != std::string::npos) return link.text.substr(0, end + 2);
    }
    return {};
  }
  // A download or scope read as the component runs it; what came of the
  // owed answers while binary mode was off is in the text buffer.
  TransferStep Transfer(BlockTransfer& transfer, std::vector<std::string>& records) {
    link.stopped = false;
    const auto step = RunBlockTransfer(
        transfer, link, [&](const std::string& r) { records.push_back(r); return true; }, kWait, owed);
    if (!owed.Empty()) link.text.erase(0, owed.Absorb({reinterpret_cast<const std::uint8_t*>(link.text.data()), link.text.size()}));
    return step;
  }
  TransferStep Download(bool aster, int recordsPerChannel, std::vector<std::string>& records) {
    link.receiving = true;
    link.raw.clear();
    BankRecord bank;
    bank.bankNumber = 1;
    bank.samplingTime = 0.001;
    bank.sensorId = {12, 0, 0, -1};
    AssignDataColumns(bank);
    bank.recordsPerChannel = recordsPerChannel;
    BankDownload download(aster, bank);
    const auto step = Transfer(download, records);
    link.receiving = false;
    link.raw.clear();
    return step;
  }
  TransferStep ScopeReadOf(int noOfData, std::vector<std::string>& records) {
    ScopeColumns a;
    a.map[0] = 0;
    a.count = 1;
    ScopeRead read(a, 0.001, noOfData, 0);
    return Transfer(read, records);
  }
  void StartScopeRun() {
    Send("s{11,3}");
    link.receiving = true;
  }
  void StopScopeRun() {
    Send("s{88,0}");
    link.receiving = false;
  }
};

std::string BankRecordText(int n, std::int32_t value) {
  return std::to_string(n) + "," + FormatFixed((n - 1) * 0.001, 10, 8) + "," + FormatFixed(value / 10000.0, 10, 6) +
         ",0.0,0.0;";
}

std::string ScopeRecordText(int n, std::int32_t value) {
  return std::to_string(n) + "," + FormatFixed(n * 0.001, 10, 8) + "," + FormatFixed(value / 10000.0, 10, 6) +
         ",0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00;";
}

// Values of the box from base on, rising or all alike.
std::vector<std::int32_t> Values(int count, std::int32_t base, bool steady) {
  std::vector<std::int32_t> v;
  for (int i = 0; i < count; ++i) v.push_back(steady ? base : base + i * 10000);
  return v;
}

// A value whose bytes are a line end and both opening brackets; the zero
// after it puts no digit where a count would be read.
constexpr std::int32_t kBracketsValue = 0x0D0A5B7B;

// Garbles the count of a block answer (its first digit), as a noisy line would.
void GarbleCount(std::string& bytes) {
  const std::size_t at = bytes[0] == '[' ? 4 : 1;
  if (bytes.size() > at) bytes[at] = 'x';
}

// The records a transfer gave are the box's values in their places: all of
// them, or a prefix when it was stopped or failed.
::testing::AssertionResult Exact(const std::vector<std::string>& records, const std::vector<std::int32_t>& values,
                                 std::size_t all, bool scope, bool prefixAllowed) {
  if (records.size() > all || (!prefixAllowed && records.size() != all))
    return ::testing::AssertionFailure() << records.size() << " records, " << all << " planned";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string expected = scope ? ScopeRecordText(static_cast<int>(i), values[i])
                                       : BankRecordText(static_cast<int>(i) + 1, values[i]);
    if (records[i] != expected)
      return ::testing::AssertionFailure() << "record " << i << " is " << records[i] << ", the box holds " << expected;
  }
  return ::testing::AssertionSuccess();
}

std::size_t ScopeRecordsRead(int noOfData) {
  int position = 0;
  while (position < noOfData - 1) position += std::min(30, noOfData - position);
  return static_cast<std::size_t>(position);
}


}  // namespace

// A Sorn II bank of 90 samples, one channel: the first request and its
// repeat each answered more than two block waits late (the two answers more
// than a block wait apart), the host's stop just after the repeat, then the
// same bank again at once.
TEST(BlockSchedule, LateFirstAnswersAndAStopThenTheSameBankAgain) {
  Host h;
  h.box.bank = Values(90, 10000, false);
  int late = 0;
  h.box.delay = [&](const std::string& r) -> std::int64_t {
    if (r != "s{80,4,0}" || late >= 2) return 1;
    return ++late == 1 ? 220 : 250;
  };
  h.link.onWait = [&] {
    if (h.link.sent.size() == 2) h.link.stopped = true;
  };
  std::vector<std::string> first, second;
  h.Download(false, 0, first);
  h.link.onWait = nullptr;
  EXPECT_TRUE(Exact(first, h.box.bank, 90, false, true));
  EXPECT_EQ(h.Download(false, 0, second), TransferStep::Done);
  EXPECT_TRUE(Exact(second, h.box.bank, 90, false, false));
}

// Answers late after the last block, or after a stop, or a box slower than
// the block wait on every block: the next download of another bank, started
// at once from the same box, is exact; once the link is quiet nothing is owed.
TEST(BlockSchedule, LateAnswersOfAnEndedDownloadAreNotTheNextOnes) {
  struct Case {
    const char* name;
    std::function<std::int64_t(int nth)> delay;
    int stopAtRequest;  // 0: none
  };
  const Case cases[] = {
      {"late after the last block", [](int nth) -> std::int64_t { return nth >= 4 ? 220 : 1; }, 0},
      {"stopped, the block under way and all after it late", [](int nth) -> std::int64_t { return nth >= 3 ? 250 : 1; }, 3},
      {"every block slower than the block wait", [](int) -> std::int64_t { return 130; }, 0},
      {"every block 2.5 block waits late", [](int) -> std::int64_t { return 250; }, 0},
  };
  for (const Case& c : cases) {
    for (bool aster : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (aster ? ", Aster" : ", Sorn II"));
      Host h;
      h.box.bank = Values(90, 20000, false);
      int nth = 0;
      h.box.delay = [&](const std::string&) { return c.delay(++nth); };
      h.link.onWait = [&] {
        if (c.stopAtRequest > 0 && static_cast<int>(h.link.sent.size()) == c.stopAtRequest) h.link.stopped = true;
      };
      std::vector<std::string> first, second;
      EXPECT_EQ(h.Download(aster, 90, first), TransferStep::Done);
      EXPECT_TRUE(Exact(first, h.box.bank, 90, false, c.stopAtRequest > 0));
      h.link.onWait = nullptr;
      h.box.bank = Values(90, 50000, false);
      EXPECT_EQ(h.Download(aster, 90, second), TransferStep::Done);
      EXPECT_TRUE(Exact(second, h.box.bank, 90, false, false));
      h.link.Idle(kWait.horizonMs + 100);
      EXPECT_TRUE(h.owed.Empty());
    }
  }
}

// Answers that reach no transfer (a read before the scope run, whose
// answers land in the text buffer; a read whose run a handler stopped with a
// block under way; a late answer landing between two reads) are not owed
// for ever: a steady scope buffer of 210 values is then read with one
// request a block, read after read.
TEST(BlockSchedule, AnswersThatReachNoTransferCostNothingLater) {
  struct Case {
    const char* name;
    std::function<void(Host&)> before;
  };
  const Case cases[] = {
      {"a read before the run", [](Host& h) {
         std::vector<std::string> none;
         EXPECT_EQ(h.ScopeReadOf(210, none), TransferStep::Failed);
         EXPECT_TRUE(none.empty());
         h.StartScopeRun();
       }},
      {"the run stopped with a block under way", [](Host& h) {
         h.StartScopeRun();
         h.box.delay = [](const std::string&) -> std::int64_t { return 60; };
         h.link.onWait = [&h] {
           if (h.link.sent.size() == 3 && h.link.receiving) h.link.stopped = true, h.link.receiving = false;
         };
         std::vector<std::string> some;
         h.ScopeReadOf(210, some);
         h.link.onWait = nullptr;
         h.box.delay = [](const std::string&) -> std::int64_t { return 1; };
         h.StartScopeRun();
       }},
      {"a late answer between two reads", [](Host& h) {
         h.StartScopeRun();
         h.link.sent.clear();
         h.box.delay = [&h](const std::string&) -> std::int64_t {
           return h.link.sent.size() == 7 ? 2 * kBlockWaitMs + 30 : 1;
         };
         h.link.onWait = [&h] {
           if (h.link.sent.size() == 7) h.link.stopped = true;
         };
         std::vector<std::string> some;
         EXPECT_EQ(h.ScopeReadOf(210, some), TransferStep::Done);
         h.link.onWait = nullptr;
         EXPECT_EQ(some.size(), 180u);
         h.box.delay = [](const std::string&) -> std::int64_t { return 1; };
         h.link.Idle(2 * kBlockWaitMs + 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h;
    h.link.piece = 200;  // a block a wait: a dropped block would show as a block wait more
    h.box.scope = Values(210, 7000, true);
    c.before(h);
    for (int read = 0; read < 3; ++read) {
      h.link.sent.clear();
      std::vector<std::string> records;
      const std::int64_t start = h.link.now;
      EXPECT_EQ(h.ScopeReadOf(210, records), TransferStep::Done);
      EXPECT_TRUE(Exact(records, h.box.scope, 210, true, false));
      EXPECT_EQ(h.link.sent.size(), 7u) << "read " << read;
      EXPECT_LT(h.link.now - start, kBlockWaitMs) << "read " << read;
    }
  }
}

// A text command right after a download stopped while its block is late gets
// its own reply, not the late block.
TEST(BlockSchedule, TextCommandAfterAStoppedDownloadGetsItsOwnReply) {
  for (bool aster : {false, true}) {
    Host h;
    h.box.bank = Values(90, 30000, false);
    h.box.delay = [](const std::string& r) -> std::int64_t { return r.rfind("s{80,", 0) == 0 ? 2 * kBlockWaitMs + 20 : 1; };
    h.link.onWait = [&] {
      if (!h.link.sent.empty()) h.link.stopped = true;
    };
    std::vector<std::string> records;
    h.Download(aster, 90, records);
    h.link.onWait = nullptr;
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(h.owed.Empty());
    EXPECT_EQ(h.Command("s{99,5}"), "{5}\r\n");
  }
}

// A garbled answer is no answer, nor is a bracket among its values: the
// repeat of its request brings the block. A download or scope read whose
// first answer comes with its count garbled (its values holding line ends and
// brackets) gives exact records; so does a text command after a download
// stopped with two answers owed, the first of them garbled.
TEST(BlockSchedule, GarbledAnswersAreNoAnswers) {
  enum class Kind { Sorn, Aster, Scope, CommandAfterStop };
  for (Kind kind : {Kind::Sorn, Kind::Aster, Kind::Scope, Kind::CommandAfterStop}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Host h;
    h.link.piece = 20;  // the garbled header is seen before the rest of its block is in
    std::vector<std::int32_t> values = Values(90, 10000, false);
    for (int at : {5, 35, 65}) values[static_cast<std::size_t>(at)] = kBracketsValue, values[static_cast<std::size_t>(at) + 1] = 0;
    h.box.bank = h.box.scope = values;
    std::map<std::string, int> answered;
    h.link.mangle = [&](const std::string& request, std::string& bytes) {
      if (request.rfind("s{99,", 0) != 0 && answered[request]++ == 0 && request == h.link.sent.front()) GarbleCount(bytes);
    };
    std::vector<std::string> records;
    if (kind == Kind::CommandAfterStop) {
      // Both answers to the first request come late, after the host's stop.
      h.box.delay = [](const std::string& r) -> std::int64_t { return r.rfind("s{80,", 0) == 0 ? 2 * kBlockWaitMs + 50 : 1; };
      h.link.onWait = [&] {
        if (h.link.sent.size() == 2) h.link.stopped = true;
      };
      h.Download(false, 0, records);
      h.link.onWait = nullptr;
      EXPECT_TRUE(records.empty());
      EXPECT_EQ(h.owed.Count(), 2u);
      EXPECT_EQ(h.Command("s{99,7}"), "{7}\r\n");
      continue;
    }
    if (kind == Kind::Scope) {
      h.StartScopeRun();
      EXPECT_EQ(h.ScopeReadOf(90, records), TransferStep::Done);
      EXPECT_TRUE(Exact(records, values, ScopeRecordsRead(90), true, false));
    } else {
      EXPECT_EQ(h.Download(kind == Kind::Aster, 90, records), TransferStep::Done);
      EXPECT_TRUE(Exact(records, values, 90, false, false));
    }
  }
}

// A box that trickles an answer, a byte within each horizon, holds no
// request back beyond two horizons after the request it answers: neither a
// text command after a download stopped while that answer is owed, nor the
// next block's request while the answer to a repeat is awaited.
TEST(BlockSchedule, ATrickledAnswerHoldsNothingPastTwoHorizons) {
  for (bool command : {true, false}) {
    SCOPED_TRACE(command ? "a text command" : "the next block");
    Host h;
    h.box.bank = Values(90, 10000, false);
    std::vector<std::int64_t> firstAt;  // when s{80,4,0} went out, each time
    std::int64_t heldAt = -1;           // when the request held back went out
    const std::string held = command ? "s{99,7}" : "s{80,4,1}";
    h.box.delay = [&](const std::string& r) -> std::int64_t {
      if (r == "s{80,4,0}") firstAt.push_back(h.link.now);
      if (r == held && heldAt < 0) heldAt = h.link.now;
      if (r != "s{80,4,0}") return 1;
      return command ? 2 * kBlockWaitMs + 50 : kBlockWaitMs + 50;
    };
    std::vector<std::string> records;
    h.link.onWait = [&] {
      if (command && !h.link.sent.empty()) h.link.stopped = true;
      if (!command && !records.empty()) h.link.trickleMs = 300;  // the repeat's answer trickles
    };
    if (command) h.link.trickleMs = 300;
    h.Download(false, 0, records);
    h.link.onWait = nullptr;
    if (command) h.Command(held);
    ASSERT_FALSE(firstAt.empty());
    ASSERT_GE(heldAt, 0);
    EXPECT_LE(heldAt - firstAt.back(), 2 * kWait.horizonMs + kBlockWaitMs);
    EXPECT_TRUE(Exact(records, h.box.bank, 90, false, true));
  }
}

// The search: each seed draws a box (answers late by up to five block waits,
// some lost), pieces of any size, and a run of downloads, scope reads and
// text commands with host stops in random waits and idle gaps between them.
TEST(BlockSchedule, SeededSearchOverSchedules) {
  const char* env = std::getenv("PELMORA_SCHEDULES");
  const int seeds = env ? std::atoi(env) : 2000;
  for (int seed = 0; seed < seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    Host h;
    h.link.piece = static_cast<std::size_t>(pick(20, 140));
    const double pLate = pick(0, 50) / 100.0, pLost = pick(0, 15) / 100.0;
    h.box.delay = [&](const std::string& r) -> std::int64_t {
      if (r.rfind("s{99,", 0) == 0) return pick(0, 20);  // text replies come at once
      if (chance(pLost)) return -1;
      return chance(pLate) ? pick(0, 5 * kBlockWaitMs) : pick(0, 10);
    };
    // The line: garbled counts, and values holding line ends and brackets
    // (drawn apart, so the schedules above stay as they were).
    std::mt19937 line(static_cast<std::uint32_t>(seed) ^ 0x5A5A5A5Au);
    const auto linePick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(line); };
    const double pGarbled = linePick(0, 2) == 0 ? 0.0 : linePick(1, 12) / 100.0;
    h.link.mangle = [&](const std::string& r, std::string& bytes) {
      if (r.rfind("s{99,", 0) != 0 && linePick(0, 999) < pGarbled * 1000) GarbleCount(bytes);
    };
    const auto sprinkle = [&](std::vector<std::int32_t> v) {
      if (linePick(0, 1) == 0) return v;
      for (std::size_t i = 0; i + 1 < v.size(); i += static_cast<std::size_t>(linePick(2, 40)))
        v[i] = kBracketsValue, v[i + 1] = 0;
      return v;
    };
    bool scopeRun = false;
    const int ops = pick(3, 8);
    for (int op = 0; op < ops; ++op) {
      const int kind = pick(0, 9);
      if (std::getenv("PELMORA_SCHEDULE_TRACE")) std::fprintf(stderr, "op %d kind %d at %lld owed %zu\n", op, kind, static_cast<long long>(h.link.now), h.owed.Count());
      const bool steady = chance(0.3);
      const std::int32_t base = (seed % 97 + 1) * 100000 + op * 1000;
      h.link.onWait = nullptr;
      if (kind <= 1) {
        if (scopeRun) h.StopScopeRun(), scopeRun = false;
        const int n = pick(0, 999);
        EXPECT_EQ(h.Command("s{99," + std::to_string(n) + "}"), "{" + std::to_string(n) + "}\r\n") << "op " << op;
        continue;
      }
      // A stop from a host event in a random wait, or none.
      const int stopAt = chance(0.4) ? pick(1, 80) : -1;
      const bool runStop = chance(0.5);
      int waits = 0;
      bool stopFired = false;
      const bool scope = kind >= 7;
      h.link.onWait = [&] {
        if (++waits != stopAt) return;
        stopFired = true;
        h.link.stopped = true;
        if (scope && runStop) h.link.receiving = false, scopeRun = false;
      };
      std::vector<std::string> records;
      TransferStep step;
      std::size_t all;
      if (!scope) {
        if (scopeRun) h.StopScopeRun(), scopeRun = false;
        if (h.box.bank.empty() || chance(0.5)) h.box.bank = sprinkle(Values(pick(1, 120), base, steady));
        const bool aster = kind >= 5;
        const int bankRecords = aster ? pick(1, static_cast<int>(h.box.bank.size())) : 0;
        all = aster ? static_cast<std::size_t>(bankRecords) : h.box.bank.size();
        step = h.Download(aster, bankRecords, records);
        EXPECT_TRUE(Exact(records, h.box.bank, all, false, stopFired || step == TransferStep::Failed)) << "op " << op;
      } else {
        const bool withoutRun = chance(0.1);
        if (!scopeRun && !withoutRun) {
          h.StartScopeRun();
          scopeRun = true;
          h.box.scope = sprinkle(Values(pick(2, 160), base, steady));
        }
        const int noOfData = static_cast<int>(h.box.scope.size());
        all = ScopeRecordsRead(noOfData);
        step = h.ScopeReadOf(noOfData, records);
        if (!scopeRun) {
          EXPECT_TRUE(records.empty() || stopFired) << "op " << op << ": a read without a run";
        }
        EXPECT_TRUE(Exact(records, h.box.scope, all, true, stopFired || step == TransferStep::Failed)) << "op " << op;
      }
      if (pick(0, 2) == 0) h.link.Idle(pick(0, 12 * kBlockWaitMs));
    }
    // Once the link is quiet nothing carries over: a download from a prompt
    // box takes one request a block and gives the whole bank.
    h.link.onWait = nullptr;
    h.link.mangle = nullptr;
    h.link.Idle(kWait.horizonMs + 200);
    if (scopeRun) h.StopScopeRun();
    h.box.delay = [](const std::string&) -> std::int64_t { return 1; };
    h.box.bank = Values(75, 9000, false);
    h.link.sent.clear();
    std::vector<std::string> records;
    EXPECT_EQ(h.Download(false, 0, records), TransferStep::Done);
    EXPECT_TRUE(Exact(records, h.box.bank, 75, false, false));
    EXPECT_EQ(h.link.sent, (std::vector<std::string>{"s{80,4,0}", "s{80,4,1}", "s{80,4,2}", "s{80,4,3}"}));
    EXPECT_TRUE(h.owed.Empty());
    if (HasFailure()) break;
  }
}

