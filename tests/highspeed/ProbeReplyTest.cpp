// The port probe's reply check and its wait, pass by pass.
#include "highspeed/ProbeReply.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillon {
namespace {

// The lambda adds one byte at a time and reports Complete only after the last one. Each check
// therefore sees the state a byte-by-byte reader would see.
TEST(ProbeReply, CompleteOnCloseBracketCrLfAndCapped) {
  auto feed = [](ProbeReply& p, const std::string& s) {
    for (char c : s) p.Add(static_cast<std::uint8_t>(c));
    return p.Complete();
  };
  ProbeReply a;
  // Completion depends on the closing brace and the CR LF that follows it. A first byte other than
  // an opening brace still gives a complete reply.
  EXPECT_TRUE(feed(a, "xPELMORA}\r\n")) << "the first byte counts as the bracket";
  ProbeReply b;
  EXPECT_FALSE(feed(b, "{abc]\r\n"));
  ProbeReply c;
  // 600 bytes without an ending are not complete. The same object then completes on the closing
  // brace and CR LF, so a line past the cap still finishes when its ending arrives.
  EXPECT_FALSE(feed(c, std::string(600, 'a')));
  EXPECT_TRUE(feed(c, "}\r\n")) << "a long line still ends at the cap";
}

// A port whose bytes arrive during given passes: what arrives during pass k
// is there once the k-th sleep (from 0) is over.
class ScriptedPort {
 public:
  explicit ScriptedPort(std::vector<std::pair<int, std::string>> arrivals) : arrivals_(std::move(arrivals)) {}
  // Every wait must ask for 10 ms. Arrivals for the current pass number are released before the
  // count rises, so bytes for pass k are readable after call k+1.
  void Sleep(int ms) {
    EXPECT_EQ(ms, 10);
    for (const auto& [pass, bytes] : arrivals_)
      if (pass == sleeps_) held_ += bytes;
    ++sleeps_;
  }
  bool HasData() const { return at_ < held_.size(); }
  std::uint8_t GetByte() { return static_cast<std::uint8_t>(held_[at_++]); }
  int Sleeps() const { return sleeps_; }

 private:
  std::vector<std::pair<int, std::string>> arrivals_;
  std::string held_;
  std::size_t at_ = 0;
  int sleeps_ = 0;
};

TEST(ProbeReply, WaitTakesOnlyAReplyCompleteBeforeTheLastPass) {
  const std::string reply = "{PELMORA HS A1.00}\r\n";
  struct Case {
    const char* what;
    int ms;
    std::vector<std::pair<int, std::string>> arrivals;
    int result, sleeps;
  };
  // With 500 ms there are 50 passes of 10 ms. A reply at pass 48 is read after sleep 49 and
  // succeeds (0). One at pass 49 only appears after sleep 50, the last, and fails (1). With 10 ms
  // the single pass is the last one, and with 9 ms there is no pass at all.
  const Case cases[] = {
      {"at once", 500, {{0, reply}}, 0, 1},
      {"over two passes", 500, {{3, "{PELMORA"}, {4, " HS A1.00}\r\n"}}, 0, 5},
      {"in the last but one pass", 500, {{48, reply}}, 0, 49},
      {"in the last pass", 500, {{49, reply}}, 1, 50},
      {"completed in the last pass", 500, {{10, "{PELMORA HS"}, {49, " A1.00}\r\n"}}, 1, 50},
      {"never complete", 500, {{0, "{PELMORA HS A1.00]\r\n"}}, 1, 50},
      {"one pass, which is the last", 10, {{0, reply}}, 1, 1},
      {"no pass at all", 9, {{0, reply}}, 1, 0},
  };
  for (const auto& c : cases) {
    ScriptedPort port(c.arrivals);
    // The sleep callback goes to the scripted port, so the expected sleep count shows how many
    // passes the wait ran.
    EXPECT_EQ(WaitForProbeReply(c.ms, port, [&](int ms) { port.Sleep(ms); }), c.result) << c.what;
    EXPECT_EQ(port.Sleeps(), c.sleeps) << c.what;
  }
}

}  // namespace
}  // namespace quillon
