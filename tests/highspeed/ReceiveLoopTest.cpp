// The parse thread's loop on a simulated clock: the model gets the time after
// the bytes that came before it, also while a line never falls quiet, so a
// download asks again and gives up when its frame does not come, and never
// asks again for a frame that is already waiting in the ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "highspeed/AcquisitionModel.h"
#include "highspeed/Dialect.h"
#include "highspeed/ReceiveLoop.h"
#include "highspeed/ReceiveRing.h"
#include "sim/quillon/QuillonSim.h"

namespace quillon::test {
namespace {

// The ring as the reader thread fills it: what the test pushes, and
// `pattern` over and over, `perMs` bytes a ms, until the flood ends. The loop
// runs a second longer.
struct LinePort {
  ReceiveRing ring;
  std::string pattern;
  double perMs = 0;
  long long now = 0;
  long long floodEnds = 0;
  long long ends = 0;
  double due = 0;
  std::size_t next = 0;

  bool Running() const { return now < ends; }
  bool HasData() const { return ring.HasData(); }
  int Available() const { return ring.Available(); }
  std::uint64_t Taken() const { return ring.Taken(); }
  std::uint8_t GetByte() { return ring.Get(); }
  void Push(const std::string& bytes) {
    ring.Push(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  void Pass(long long ms) {
    for (const long long end = now + ms; now < end; ++now) {
      if (now >= floodEnds) continue;
      for (due += perMs; due >= 1; due -= 1) ring.Push(static_cast<std::uint8_t>(pattern[next++ % pattern.size()]));
    }
  }
};

// An Aster model with buffer 1 (65 samples, channel A) selected.
void SelectBuffer(AcquisitionModel& m) {
  m.With([](AcquisitionState& s) {
    s.m_modelName = "PelmoraAster";
    s.m_bufferCount = 1;
    s.m_bufferTable[0] = BufferInfo{1, 0, 1, {1, 0, 0}, 65};
    return 0;
  });
  ASSERT_TRUE(m.SelectRow(0));
}

TEST(ReceiveLoop, ALineThatNeverFallsQuietStillEndsADownloadWithoutItsFrame) {
  struct Case {
    const char* what;
    std::string pattern;
    double perMs;
    std::string answer;  // to the first request only
  };
  const std::string damaged = sim::EncodeFrame(std::vector<std::int32_t>(30, 25000), false, true);
  const Case cases[] = {
      {"noise at the line's full pace", "x", 11.5, ""},
      // Each is handled in 5 ms: the ring never runs dry, though it never fills.
      {"status lines a little faster than they are handled", "[33]\r\n", 1.25, ""},
      {"noise after a damaged frame", "x", 11.5, damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AcquisitionModel m;
    SelectBuffer(m);
    LinePort port;
    port.pattern = c.pattern;
    port.perMs = c.perMs;
    port.floodEnds = 60000;
    port.ends = port.floodEnds + 1000;
    std::vector<std::string> sent;
    long long stoppedAt = -1;
    auto execute = [&](const Effects& fx) {
      for (const Effect& e : fx) {
        if (e.kind == Effect::Send) {
          sent.push_back(e.text);
          if (sent.size() == 1) port.Push(c.answer);
        }
        if (e.kind == Effect::Sleep) port.Pass(e.a);
        if (e.kind == Effect::FixedMessage && stoppedAt < 0) stoppedAt = port.now;
      }
    };
    execute(m.Loading(port.now));
    RunReceiveLoop(
        port, m, [&](int ms) { port.Pass(ms); }, [&] { return port.now; }, execute);
    EXPECT_EQ(sent, std::vector<std::string>(1 + AcquisitionModel::kMaxRetries, CmdDownload(0, 30)));
    EXPECT_GE(stoppedAt, 0) << "the download gave up";
    EXPECT_LT(stoppedAt, port.floodEnds) << "while the bytes still came";
    EXPECT_FALSE(m.Controls().running);
    EXPECT_TRUE(m.Controls().othersEnabled);
  }
}

// The parse thread shows a message (the user takes 10 s to close it) while
// the first frame comes: the frame is read before the model gets the time,
// so it is not asked for again.
TEST(ReceiveLoop, AFrameThatCameDuringAMessageIsReadBeforeTheTime) {
  AcquisitionModel m;
  SelectBuffer(m);
  sim::QuillonSim box;
  box.SetBuffer(1, 0, 1, 1, 0, 0, 65);
  LinePort port;
  port.ends = 30000;
  std::vector<std::string> sent;
  std::string held;
  int exports = 0, stops = 0;
  auto execute = [&](const Effects& fx) {
    for (const Effect& e : fx) {
      if (e.kind == Effect::Send) {
        sent.push_back(e.text);
        box.Feed(e.text);
        if (sent.size() == 1) {
          held = box.TakeOutput();
          port.Push("[02]\r\n");  // a measurement reported ended
        } else {
          port.Push(box.TakeOutput());
        }
      }
      if (e.kind == Effect::Message && e.text == "QuillonDlg2") {
        port.Push(held);
        port.Pass(10000);
      }
      if (e.kind == Effect::Export) ++exports;
      if (e.kind == Effect::FixedMessage) ++stops;
    }
  };
  execute(m.Loading(port.now));
  RunReceiveLoop(
      port, m, [&](int ms) { port.Pass(ms); }, [&] { return port.now; }, execute);
  EXPECT_EQ(sent, (std::vector<std::string>{CmdDownload(0, 30), CmdDownload(30, 30), CmdDownload(60, 5)}));
  EXPECT_EQ(exports, 1);
  EXPECT_EQ(stops, 0);
}

}  // namespace
}  // namespace quillon::test
