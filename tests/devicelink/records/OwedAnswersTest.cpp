// What the box still owes: received bytes are the owed answers' until each
// has come whole, and an answer that can no longer come is forgotten.
#include "devicelink/records/OwedAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pel::records;

namespace {

std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

std::string Sorn(std::vector<std::int32_t> raw) { return Text(EncodeDataBlock(raw, BlockFormat::SornQor, true)); }

// Feeds text in pieces of n bytes; returns what each piece left untaken, joined.
std::string Feed(OwedAnswers& owed, const std::string& text, std::size_t n) {
  std::string untaken;
  for (std::size_t at = 0; at < text.size(); at += n) {
    const std::string piece = text.substr(at, n);
    const std::size_t taken =
        owed.Absorb({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
    untaken += piece.substr(taken);
  }
  return untaken;
}

}  // namespace

TEST(OwedAnswers, TakeEveryByteUntilEachAnswerCameWhole) {
  std::string badCheck = Sorn({1, 2, 3});
  badCheck[badCheck.size() - 4] ^= 0x55;
  // A garbled count; its values hold a line end and then a bracket.
  std::string garbled = Sorn({0x0D0A5B00, 0, 7});
  garbled[5] = 'x';
  struct Case {
    const char* name;
    int owed;
    std::string received;
    std::string untaken;  // what reaches the exchange after them
    std::size_t left;     // answers still owed
  };
  const Case cases[] = {
      {"one block, then a reply of what follows", 1, Sorn({0x0D0A0D0A, 7}) + "{1}\r\n", "{1}\r\n", 0},
      {"noise and a line end before the block", 1, "\r\nxx" + Sorn({5}) + "{1}\r\n", "{1}\r\n", 0},
      {"two blocks, one still owed", 3, Sorn({1}) + Sorn({2}), "", 1},
      {"a block with a wrong check byte is an answer", 2, badCheck + Sorn({4}) + "[09]\r\n", "[09]\r\n", 0},
      {"a block that cannot be read is none", 1, "[80,x5,garbage\r\n" + Sorn({5}) + "{1}\r\n", "{1}\r\n", 0},
      {"nor is a bracket among its values", 2, garbled + Sorn({5}) + "{1}\r\n", "", 1},
      {"nor a text line", 1, "[1]\r\n[Pelmora SORN]\r\n" + Sorn({5}) + "{1}\r\n", "{1}\r\n", 0},
      {"half a block", 1, Sorn({1, 2, 3}).substr(0, 9), "", 1},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      OwedAnswers owed;
      for (int i = 0; i < c.owed; ++i) owed.Add(BlockFormat::SornQor, 0);
      EXPECT_EQ(Feed(owed, c.received, piece), c.untaken);
      EXPECT_EQ(owed.Count(), c.left);
    }
  }
  OwedAnswers none;
  EXPECT_EQ(Feed(none, Sorn({1}), 4), Sorn({1})) << "nothing owed takes nothing";
}

// An answer not begun within the horizon after its request no longer comes;
// one under way has the horizon from its last byte.
TEST(OwedAnswers, ExpireAtTheHorizonOfTheRequestOrOfTheLastByte) {
  OwedAnswers owed;
  owed.Add(BlockFormat::Aster, 0, 100);
  owed.Add(BlockFormat::Aster, 50, 100);
  owed.Expire(100);
  EXPECT_EQ(owed.Count(), 2u);
  owed.Expire(101);
  EXPECT_EQ(owed.Count(), 1u);
  const std::string block = Text(EncodeDataBlock({1, 2}, BlockFormat::Aster, true));
  Feed(owed, block.substr(0, 5), 5);
  owed.Expire(140);  // its first bytes came by 140
  owed.Expire(240);
  EXPECT_EQ(owed.Count(), 1u) << "under way";
  owed.Expire(241);
  EXPECT_TRUE(owed.Empty());
  EXPECT_EQ(Feed(owed, block.substr(5) + "{1}", 64), block.substr(5) + "{1}") << "its rest is nobody's";

  // A box that trickles an answer, a byte within each horizon, holds no
  // wait beyond two horizons after the request.
  OwedAnswers trickled;
  trickled.Add(BlockFormat::Aster, 0, 100);
  std::int64_t now = 0;
  for (std::size_t i = 0; i + 1 < block.size(); ++i, now += 90) {
    Feed(trickled, block.substr(i, 1), 1);
    trickled.Expire(now);
    if (trickled.Empty()) break;
  }
  EXPECT_TRUE(trickled.Empty());
  EXPECT_LE(now, 290);
}
