/*
 * Tests the link's text handling without any device: cutting frames out of a `ReceiveText` with
 * `TakeFrame`, reading reply bodies and fields, naming models from their reply, choosing a
 * dispatch per mode and line length, and bounding `ReceiveState`'s raw and text buffers. In the
 * `ReceiveState` tests, `appendText` feeds `buffer` and sets `lastFrameLength`, then `TakeFrame`
 * consumes the buffer in place and `boundText` trims what is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelink/LinkFraming.h"
#include "devicelink/LinkModel.h"
#include "devicelink/ReceiveState.h"

namespace {
using namespace pel::link;

struct FrameCase {
  std::string buffer;
  std::string frame;
  std::string rest;
  // The tests start `len` at -1, so -1 here means `TakeFrame` left it alone because it took no
  // frame.
  int length;  // -1: unchanged
};

TEST(TakeFrame, FrameModeCutsFromBraceToCarriageReturn) {
  // A frame runs from the last "{" before a CR through that CR, and the LF after it is dropped
  // too: in "{1 {2 3}\r\n" the frame is "{2 3}\r" with length 6.
  const std::vector<FrameCase> cases = {
      {"abc{1 2}\r\n{3", "{1 2}\r", "{3", 6},
      {"{1 {2 3}\r\n", "{2 3}\r", "", 6},
      // No line end yet: the frame waits for it instead of losing its CR.
      {"{1 2}{3 4}", "", "{1 2}{3 4}", -1},
      {"{1 2}", "", "{1 2}", -1},
      {"{1 2}\r", "", "{1 2}\r", -1},
      {"no frame\r\n", "", "no frame\r\n", -1},
      {"\r\n{7}\r\nrest", "{7}\r", "rest", 4},
  };
  for (const auto& c : cases) {
    ReceiveText buf{c.buffer};
    int len = -1;
    EXPECT_EQ(TakeFrame(buf, true, len), c.frame) << c.buffer;
    EXPECT_EQ(buf, c.rest) << c.buffer;
    EXPECT_EQ(len, c.length) << c.buffer;
  }
}

// 48 ones between braces make 50 characters; until the CR arrives nothing is taken and `len` stays
// 0, then the frame with its CR gives 51.
TEST(TakeFrame, SplitBetweenBraceAndLineEndKeepsTheDispatchLength) {
  // A 50-character line: taken whole only with its CR, so its length is 51.
  const std::string line = "{" + std::string(48, '1') + "}";
  ReceiveText buf{line};
  int len = 0;
  EXPECT_EQ(TakeFrame(buf, true, len), "");
  buf.append("\r\n");
  EXPECT_EQ(TakeFrame(buf, true, len), line + "\r");
  EXPECT_EQ(len, 51);
  EXPECT_EQ(buf, "");
}

TEST(TakeFrame, FrameModeOffHandsOutEverything) {
  ReceiveText buf{"x{1}\r\ny"};
  // `len` starts at 9 to show that with frame mode off `TakeFrame` resets it to 0 while handing
  // out the whole buffer.
  int len = 9;
  EXPECT_EQ(TakeFrame(buf, false, len), "x{1}\r\ny");
  EXPECT_EQ(buf, "");
  EXPECT_EQ(len, 0);
}

// Lines without a "}" are frames while a "}" follows somewhere: the test
// remembers that "}" while the text before it is taken (and dropped from
// memory in large steps), and forgets it once it was taken too.
TEST(TakeFrame, FramesOfALargePieceAreTakenInOrderWhileAClosingBraceFollows) {
  // 3000 lines "{k\r\n" without "}", then "{end}\r\n" and an open "{open", so every earlier line
  // is a frame only because that one "}" comes later.
  std::string piece;
  for (int k = 0; k < 3000; ++k) piece += "{" + std::to_string(k) + "\r\n";
  piece += "{end}\r\n{open";
  ReceiveText buf{piece};
  int len = 0;
  std::vector<std::string> frames;
  while (buf.holdsFrame()) frames.push_back(TakeFrame(buf, true, len));
  ASSERT_EQ(frames.size(), 3001u);
  EXPECT_EQ(frames[0], "{0\r");
  EXPECT_EQ(frames[2999], "{2999\r");
  EXPECT_EQ(frames[3000], "{end}\r");
  EXPECT_EQ(buf, "{open");
  // The loop stopped at "{open" since no "}" followed it; appending one makes it a frame again.
  buf.append("}");
  EXPECT_TRUE(buf.holdsFrame());
  buf.clear();
  buf.append("{x");
  EXPECT_FALSE(buf.holdsFrame()) << "nothing remembered of the text before";
}

TEST(LinkText, BracketsMapAndFramesAreSeen) {
  // `mapBrackets` turns the square brackets into braces before framing, so "[02]" comes out as
  // "{02}\r".
  ReceiveText buf{"[02]\r\n"};
  buf.mapBrackets();
  int len = 0;
  EXPECT_TRUE(buf.holdsFrame());
  EXPECT_EQ(TakeFrame(buf, true, len), "{02}\r");
  // "}{" is no frame, yet `ReplyComplete` accepts it, so a complete reply asks less than a
  // takeable frame.
  EXPECT_FALSE(ReceiveText{"}{"}.holdsFrame());
  EXPECT_TRUE(ReplyComplete("}{"));
  EXPECT_FALSE(ReplyComplete("{ only"));
}

TEST(ReplyBody, Table) {
  // The body is the text between the last "{" and a "}" after it: "{a}{ b}" gives " b", while
  // "}x{" and "{7" give "".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"OK{ 1.5 2.5}\r\n", " 1.5 2.5"}, {"{7}", "7"}, {"{7", ""}, {"", ""}, {"}x{", ""},
      {"{a}{ b}", " b"}, {"{}", ""}, {"no frame", ""}, {"{12,0,5,0}\r\n", "12,0,5,0"}, {"}{1,2}", "1,2"},
  };
  for (const auto& [reply, body] : cases) EXPECT_EQ(ReplyBody(reply), body) << reply;
}

TEST(SplitFields, Table) {
  using V = std::vector<std::string>;
  // With ' ' one trailing separator adds no field but two add an empty one; leading blanks are
  // skipped, all blanks give one empty field, and "" gives none.
  const std::vector<std::pair<std::string, V>> cases = {
      {" 1.5  2.5", {"1.5", "2.5"}}, {"1 2  ", {"1", "2", ""}}, {"1 2 ", {"1", "2"}},
      {"   ", {""}}, {"", {}}, {"a", {"a"}}, {" a", {"a"}},
  };
  for (const auto& [text, fields] : cases) {
    V got;
    SplitFields(text, ' ', got);
    EXPECT_EQ(got, fields) << '"' << text << '"';
  }
  V ports;
  // The length 11 keeps the embedded NULs, which a plain C string would cut at the first one.
  SplitFields(std::string("COM1\0COM10\0", 11), '\0', ports);
  EXPECT_EQ(ports, (V{"COM1", "COM10"}));
  // The comma lists of ID replies and registry classes, through the list form.
  const std::vector<std::pair<std::string, V>> lists = {
      {"31,32,33", {"31", "32", "33"}}, {"3,,12", {"3", "12"}}, {"1,0,,1", {"1", "0", "1"}},
      {"a,", {"a"}}, {",", {""}}, {",,,", {""}}, {"", {}},
  };
  for (const auto& [text, fields] : lists) EXPECT_EQ(SplitFields(text, ','), fields) << '"' << text << '"';
}

TEST(NextField, AdvancesThePosition) {
  std::string f;
  // From position 1, "12" moves `pos` to 5 and "3" to 7; past the end the field is empty and `pos`
  // stays 7.
  std::size_t pos = 1;
  NextField(" 12 3", ' ', f, pos);
  EXPECT_EQ(f, "12");
  EXPECT_EQ(pos, 5u);
  NextField(" 12 3", ' ', f, pos);
  EXPECT_EQ(f, "3");
  EXPECT_EQ(pos, 7u);
  NextField(" 12 3", ' ', f, pos);
  EXPECT_EQ(f, "");
  EXPECT_EQ(pos, 7u);
}

TEST(DetectModel, Table) {
  // "Pelmora" must match case exactly but the model word need not ("Pelmora qor" is 4, "pelmora
  // qor" -1); "QOR03" gives 7 rather than 4, and an unknown word gives 9.
  const std::vector<std::pair<std::string, int>> cases = {
      {"{Pelmora SORN II}", 0}, {"{Pelmora Aster}", 1}, {"{Pelmora vaxo}", 2}, {"Pelmora QOR03 ready", 7},
      {"{Pelmora QOR}", 4},     {"Pelmora qor", 4},     {"pelmora qor", -1},  {"Pelmora X", 9},
      {"", -1},                 {"{SORN}", -1},         {"Pelmora qor03", 7},
  };
  for (const auto& [reply, state] : cases) EXPECT_EQ(DetectModel(reply), state) << reply;
}

TEST(LinkModel, NamesRecordLimitsAndPortList) {
  const std::vector<std::pair<int, std::string>> names = {{0, "Sorn II"}, {1, "Aster"}, {2, "Vaxo"},
                                                          {3, "USB"},     {4, "Qor"},   {5, "Tolemic"},
                                                          {7, "Qor-3"},   {-1, "none"}, {9, "none"}};
  for (const auto& [s, n] : names) EXPECT_EQ(ModelName(s), n);
  for (int s : {0, 1, 2, 3, 4}) EXPECT_EQ(MaxRecordCountFor(s, 123), 50000);
  for (int s : {5, 7}) EXPECT_EQ(MaxRecordCountFor(s, 123), 5000);
  // For states with no known limit the second argument is returned as given.
  for (int s : {-1, 9}) EXPECT_EQ(MaxRecordCountFor(s, 123), 123);
  const std::string list("COM1\0COM4\0", 10);
  EXPECT_FALSE(PortListed(list, 3));
  EXPECT_TRUE(PortListed(list, 4));
  EXPECT_TRUE(PortListed(std::string("COM10\0", 6), 1));
}

TEST(ChooseDispatch, LengthsPerModeModelAndFlavour) {
  struct Case {
    int mode, model, length;
    bool fastQor;
    Dispatch want;
  };
  // For example, in mode 2 a Qor (4) line of 60 is dropped unless `fastQor` is set, which makes it
  // a `FastBlock`; modes 0 and 6 always drain input here.
  const std::vector<Case> cases = {
      {1, 0, 39, false, Dispatch::Analog},     {1, 4, 51, false, Dispatch::Analog},
      {1, 5, 99, false, Dispatch::Analog},     {1, 0, 50, false, Dispatch::Drop},
      {1, 0, 52, false, Dispatch::Drop},       {2, 5, 51, false, Dispatch::Analog},
      {2, 7, 40, false, Dispatch::FastBlock},  {2, 7, 39, false, Dispatch::Drop},
      {2, 5, 200, false, Dispatch::FastBlock}, {2, 4, 75, false, Dispatch::FastSingle},
      {2, 4, 60, false, Dispatch::Drop},       {2, 4, 60, true, Dispatch::FastBlock},
      {2, 4, 51, true, Dispatch::Analog},      {2, 0, 75, true, Dispatch::FastSingle},
      {2, 0, 51, false, Dispatch::Drop},       {3, 0, 5, false, Dispatch::Timing},
      {8, 4, 1, false, Dispatch::EndOfCapture}, {0, 0, 51, false, Dispatch::DrainInput},
      {6, 0, 51, false, Dispatch::DrainInput},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseDispatch(c.mode, c.model, c.length, c.fastQor), c.want)
        << c.mode << " " << c.model << " " << c.length << " " << c.fastQor;
}

TEST(ReceiveState, RawBufferNeverOverrunsAndCountsWhatItDrops) {
  ReceiveState rx;
  std::vector<std::uint8_t> bytes(1000, 0xAB);
  rx.appendRaw(bytes.data(), bytes.size());
  EXPECT_EQ(rx.rawCount, 1000u);
  // After 1000 bytes, 100 more leave 76 dropped, so `kRawSize` is 1024; the 5 bytes after that are
  // all dropped, 81 in total.
  rx.appendRaw(bytes.data(), 100);
  EXPECT_EQ(rx.rawCount, ReceiveState::kRawSize);
  EXPECT_EQ(rx.rawDropped, 76u);
  rx.appendRaw(bytes.data(), 5);
  EXPECT_EQ(rx.rawCount, ReceiveState::kRawSize);
  EXPECT_EQ(rx.rawDropped, 81u);
}

// One received piece of 1500 complete lines, far beyond the bound: every
// frame in it is taken. The bound applies to what the frames left, and what
// it drops is counted.
TEST(ReceiveState, APieceOfAnySizeKeepsEveryCompleteFrameAndOnlyTheRestIsBounded) {
  ReceiveState rx;
  rx.frameMode = true;
  std::string piece;
  for (int k = 1; k <= 1500; ++k) {
    std::string body = std::to_string(k) + " 0.5";
    // Each line is 50 characters between its braces plus CRLF, 52 in all, so 1500 lines pass
    // `kMaxText`.
    piece += "{" + std::string(48 - body.size(), ' ') + body + "}\r\n";
  }
  ASSERT_GT(piece.size(), ReceiveState::kMaxText);
  rx.appendText(piece);
  EXPECT_EQ(rx.lastFrameLength, static_cast<int>(piece.size()));
  std::vector<std::string> frames;
  for (std::string f; !(f = TakeFrame(rx.buffer, true, rx.lastFrameLength)).empty();) frames.push_back(f);
  ASSERT_EQ(frames.size(), 1500u);
  EXPECT_EQ(frames.front(), "{" + std::string(43, ' ') + "1 0.5}\r");
  EXPECT_EQ(frames.back(), "{" + std::string(40, ' ') + "1500 0.5}\r");
  EXPECT_EQ(rx.textDropped, 0u);

  // Exactly `kMaxText` characters fit, so `boundText` drops nothing.
  rx.appendText(std::string(ReceiveState::kMaxText - 1, '7') + "{");
  rx.boundText();
  EXPECT_EQ(rx.buffer.size(), ReceiveState::kMaxText);
  EXPECT_EQ(rx.textDropped, 0u);
  // These 15 characters push 15 off the front, leaving the open "{8 9 never ended" at the end.
  rx.appendText("8 9 never ended");
  rx.boundText();
  EXPECT_EQ(rx.buffer.size(), ReceiveState::kMaxText);
  EXPECT_EQ(rx.buffer.view().substr(rx.buffer.size() - 16), "{8 9 never ended");
  EXPECT_EQ(rx.textDropped, 15u);
}

}  // namespace
