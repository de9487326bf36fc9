// Downloads over a line whose answers come late or never, always in the order
// of their requests, on a simulated clock: frames carry no address, so the
// rows must come out as the box's samples whatever the timing, or the
// download must end with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "highspeed/AcquisitionModel.h"
#include "highspeed/Dialect.h"
#include "highspeed/ReceiveRing.h"
#include "sim/quillon/QuillonSim.h"

namespace quillon::test {
namespace {

constexpr long long kLost = -1;
constexpr long long kRetryMs = AcquisitionModel::kFrameTimeoutMs;
constexpr long long kHorizonMs = AcquisitionModel::kAnswerHorizonMs;
constexpr int kBuffer = 2;  // the Aster buffer downloaded

// What one download did.
struct Outcome {
  std::vector<std::string> sent;
  std::vector<long long> sentAt;
  int exports = 0, failures = 0, exportedRows = -1;
  long long endedAt = -1;
  bool exact = false;  // the table held the box's samples when it ended
  bool Ended() const { return exports + failures > 0; }
  int Sends(const std::string& request) const {
    return static_cast<int>(std::count(sent.begin(), sent.end(), request));
  }
  long long FirstSentAt(const std::string& request) const {
    for (std::size_t i = 0; i < sent.size(); ++i)
      if (sent[i] == request) return sentAt[i];
    return -1;
  }
};

// The model, the simulated interface and a line that holds each answer to a
// download request back by a chosen time, or loses it.
struct LateLine {
  // Lateness in ms of the answer to `request`, sent for the `repeat`th time
  // (from 0) in download `download` (from 0), or kLost.
  using Lateness = std::function<long long(int download, const std::string& request, int repeat)>;

  LateLine(sim::Model model, int places, Lateness late)
      : sim(model), sorn(model == sim::Model::Sorn), lateness(std::move(late)) {
    if (sorn) {
      sim.SetSornExperiment(0, 1, 1, 0, 0, places);
      rows = places * 30;
    } else {
      rows = places * 30 - 7;  // a shorter last request
      sim.SetBuffer(kBuffer, 0, 1, 1, 0, 0, rows);
    }
    m.With([&](AcquisitionState& s) {
      s.m_modelName = sorn ? "PelmoraSorn" : "PelmoraAster";
      s.m_sornModel = sorn ? 1 : 0;
      s.m_blockCount = places;
      s.m_sensorId[0] = 1;
      s.m_bufferCount = 1;
      s.m_bufferTable[0] = BufferInfo{kBuffer, 0, 1, {1, 0, 0}, rows};
      return 0;
    });
    if (!sorn) {
      EXPECT_TRUE(m.SelectRow(0));
    }
  }
  ~LateLine() { EXPECT_EQ(sim.Rejected(), std::vector<std::string>{}); }

  AcquisitionModel m;
  sim::QuillonSim sim;
  bool sorn;
  int rows = 0;
  Lateness lateness;
  ReceiveRing ring;
  long long now = 1000;
  std::vector<Outcome> downloads;
  std::map<std::string, int> repeats;
  struct Answer {
    long long at;
    std::string bytes;
  };
  std::deque<Answer> due;  // in the order of their requests
  std::mt19937* pieces = nullptr;
  std::function<std::string(std::string)> damage;  // what the line does to an answer

  // The request of the place-th place (from 0).
  std::string Request(int place) const {
    if (sorn) return CmdBlock(place);
    const int first = (kBuffer - 1) * 3126 + 30 * place;
    return CmdDownload(first, std::min(30, rows - 30 * place));
  }
  // The float as stored: a 32-bit x87 build keeps a computed one wider.
  static std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
  float Sample(int row) const {
    return static_cast<float>(sim::QuillonSim::PatternRaw(sorn ? 0 : kBuffer, row)) / 10000.0f;
  }

  void Apply(const Effects& fx) {
    Outcome& d = downloads.back();
    for (const Effect& e : fx) {
      if (e.kind == Effect::Send) {
        d.sent.push_back(e.text);
        d.sentAt.push_back(now);
        sim.Feed(e.text);
        const std::string answer = sim.TakeOutput();
        const long long late =
            lateness(static_cast<int>(downloads.size()) - 1, e.text, repeats[e.text]++);
        if (late != kLost && !answer.empty())
          Schedule(std::max(now + late, due.empty() ? now : due.back().at), damage ? damage(answer) : answer);
      } else if (e.kind == Effect::Export) {
        ++d.exports;
        d.exportedRows = e.b;
      } else if (e.kind == Effect::FixedMessage) {
        ++d.failures;
      }
      if ((e.kind == Effect::Export || e.kind == Effect::FixedMessage) && d.endedAt < 0) {
        d.endedAt = now;
        d.exact = TableExact();
      }
    }
  }
  // An answer that completes at `at`; with `pieces` set it comes in up to
  // three pieces a few ms apart.
  void Schedule(long long at, const std::string& answer) {
    std::size_t cut1 = 0, cut2 = 0;
    if (pieces) {
      cut1 = (*pieces)() % answer.size();
      cut2 = cut1 + (*pieces)() % (answer.size() - cut1);
    }
    const long long from = due.empty() ? now : std::max(now, due.back().at);
    if (cut1 > 0) due.push_back({std::max(from, at - 4), answer.substr(0, cut1)});
    if (cut2 > cut1) due.push_back({std::max(from, at - 2), answer.substr(cut1, cut2 - cut1)});
    due.push_back({at, answer.substr(cut2)});
  }
  bool TableExact() {
    return m.With([&](AcquisitionState& s) {
      if (s.table.m_rowCount != rows) return false;
      for (int i = 0; i < rows; ++i)
        if (Bits(s.table.columns[0][i]) != Bits(Sample(i)) || s.table.columns[1][i] != 0.0f) return false;
      return true;
    });
  }
  void Step() {
    while (!due.empty() && due.front().at <= now) {
      for (char b : due.front().bytes) ring.Push(static_cast<std::uint8_t>(b));
      due.pop_front();
      while (ring.HasData()) {
        const std::uint64_t at = ring.Taken();
        Apply(m.OnByte(ring.Get(), at, now));
      }
    }
    Apply(m.OnIdle(now));
    long long next = now + 25;
    if (!due.empty()) next = std::min(next, std::max(now + 1, due.front().at));
    now = next;
  }
  // One download from Loading until it ends (or the clock runs far past any
  // recovery).
  const Outcome& Download() {
    downloads.emplace_back();
    repeats.clear();
    Apply(m.Loading(now));
    const long long end = now + 20 * kHorizonMs;
    while (!downloads.back().Ended() && now < end) Step();
    return downloads.back();
  }
  // Lets whatever the line still holds come in.
  void Quiesce() {
    const long long end = now + 2 * kHorizonMs;
    while (now < end) Step();
  }
};

std::string Where(int place, int places) {
  return place == 0 ? "first" : place == places - 1 ? "last" : "middle";
}

// The answer to one place comes after that place was asked for again. The
// late answer and its repeat's answer are one frame; the next place is asked
// for once every answer owed came, or could no longer come. A second download
// follows at once with every answer a second late, so a stray answer left
// over would be taken there.
TEST(LateAnswers, AFrameLateBeyondTheRepeatIsTakenOnce) {
  struct Case {
    const char* what;
    std::vector<long long> late;  // per send of the place
    long long movesOnAfter;       // from the place's first request to the next request or the export
  };
  const Case cases[] = {
      {"late past the repeat, then the repeat's answer", {2500, 1000}, 3000},
      {"late past the repeat, the repeat's answer lost", {2500, kLost}, kRetryMs + kHorizonMs},
      {"lost, the repeat answered", {kLost, 100}, kRetryMs + kHorizonMs},
      {"late past two repeats, then both repeats' answers", {4500, 1000, 1000}, 5000},
  };
  constexpr int kPlaces = 3;
  for (const sim::Model model : {sim::Model::Aster, sim::Model::Sorn}) {
    for (int place = 0; place < kPlaces; ++place) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(model == sim::Model::Sorn ? "Sorn, " : "Aster, ") + Where(place, kPlaces) +
                     " place: " + c.what);
        std::string target;
        LateLine line(model, kPlaces, [&](int download, const std::string& request, int repeat) -> long long {
          if (download > 0) return 1000;
          if (request != target) return 0;
          return repeat < static_cast<int>(c.late.size()) ? c.late[static_cast<std::size_t>(repeat)] : kLost;
        });
        target = line.Request(place);
        const Outcome& first = line.Download();
        EXPECT_EQ(first.exports, 1);
        EXPECT_EQ(first.failures, 0);
        EXPECT_EQ(first.exportedRows, line.rows);
        EXPECT_TRUE(first.exact) << "rows repeated or lost";
        for (int p = 0; p < kPlaces; ++p)
          EXPECT_EQ(first.Sends(line.Request(p)), p == place ? static_cast<int>(c.late.size()) : 1) << p;
        const long long from = first.FirstSentAt(target);
        const long long next = place + 1 < kPlaces ? first.FirstSentAt(line.Request(place + 1)) : first.endedAt;
        EXPECT_GE(next - from, c.movesOnAfter);
        EXPECT_LT(next - from, c.movesOnAfter + 25) << "no longer than the answers owed";

        const Outcome& second = line.Download();
        EXPECT_EQ(second.exports, 1);
        EXPECT_EQ(second.failures, 0);
        EXPECT_TRUE(second.exact) << "an answer to the first download was taken";
        line.Quiesce();
        EXPECT_EQ(line.downloads.size(), 2u) << "nothing more happened";
      }
    }
  }
}

// A place whose frame never comes (only the last repeat is answered, after
// the download has given up): the download ends with a message and no export,
// and the next download, started at once, still reads the box's rows.
TEST(LateAnswers, AFrameThatNeverComesEndsTheDownloadWithAMessage) {
  constexpr int kPlaces = 3;
  for (const sim::Model model : {sim::Model::Aster, sim::Model::Sorn}) {
    for (int place = 0; place < kPlaces; ++place) {
      SCOPED_TRACE(std::string(model == sim::Model::Sorn ? "Sorn, " : "Aster, ") + Where(place, kPlaces) + " place");
      std::string target;
      LateLine line(model, kPlaces, [&](int download, const std::string& request, int repeat) -> long long {
        if (download > 0) return 1000;
        if (request != target) return 0;
        return repeat == AcquisitionModel::kMaxRetries ? kRetryMs + 500 : kLost;
      });
      target = line.Request(place);
      const Outcome& first = line.Download();
      EXPECT_EQ(first.failures, 1);
      EXPECT_EQ(first.exports, 0);
      EXPECT_EQ(first.Sends(target), 1 + AcquisitionModel::kMaxRetries);
      for (int p = place + 1; p < kPlaces; ++p) EXPECT_EQ(first.Sends(line.Request(p)), 0) << p;
      const ControlState controls = line.m.Controls();
      EXPECT_TRUE(controls.experimentEnabled && controls.othersEnabled);

      const Outcome& second = line.Download();
      EXPECT_EQ(second.exports, 1);
      EXPECT_EQ(second.failures, 0);
      EXPECT_TRUE(second.exact) << "the late answer was taken for another place";
      line.Quiesce();
    }
  }
}

// Many schedules: each answer on time, a little late or up to nearly the
// horizon late, or lost, whole or in pieces, now and then damaged. Every
// download ends either with the box's rows, all of them at their places, or
// with a message and no export.
TEST(LateAnswers, SeededSchedulesNeverTakeAFrameForAnotherPlace) {
  int exported = 0, failed = 0;
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    std::mt19937 rng(seed);
    const sim::Model model = rng() % 2 ? sim::Model::Sorn : sim::Model::Aster;
    const int places = 1 + static_cast<int>(rng() % 5);
    auto late = [&rng](int, const std::string&, int) -> long long {
      const unsigned roll = rng() % 100;
      if (roll < 12) return kLost;
      if (roll < 55) return static_cast<long long>(rng() % 40);
      return static_cast<long long>(rng() % kHorizonMs);
    };
    LateLine line(model, places, late);
    if (seed % 2) line.pieces = &rng;
    // Now and then an answer arrives damaged: a wrong check byte, or a count
    // that is no count (the rest of that frame is then noise).
    line.damage = [&rng, &line](std::string a) {
      const unsigned roll = rng() % 100;
      if (roll < 3) a[a.size() - 4] = static_cast<char>(a[a.size() - 4] ^ 0x5A);
      if (roll >= 3 && roll < 5) a.replace(line.sorn ? 4 : 1, 2, "00");
      return a;
    };
    for (int d = 0; d < 3; ++d) {
      const Outcome& o = line.Download();
      ASSERT_TRUE(o.Ended()) << "seed " << seed;
      if (o.exports == 1 && o.failures == 0) {
        ++exported;
        EXPECT_TRUE(o.exact) << "seed " << seed << ", download " << d;
        EXPECT_EQ(o.exportedRows, line.rows) << "seed " << seed;
      } else {
        ++failed;
        EXPECT_EQ(o.exports, 0) << "seed " << seed << ", download " << d;
        EXPECT_EQ(o.failures, 1) << "seed " << seed << ", download " << d;
      }
    }
    line.Quiesce();
    EXPECT_EQ(line.downloads.size(), 3u) << "seed " << seed;
  }
  // Most schedules get through: giving up is for answers that stay away.
  EXPECT_GT(exported, 9 * failed) << exported << " exported, " << failed << " ended with a message";
}

}  // namespace
}  // namespace quillon::test
