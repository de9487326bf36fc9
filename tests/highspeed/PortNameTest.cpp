/*
 * Checks that COM port numbers and names become device names, with the escaped prefix only from
 * COM10 up and never added twice. It also checks that float texts are written and read with a
 * point, and that bad texts are rejected.
 */
#include "highspeed/PortName.h"

#include <gtest/gtest.h>

#include "highspeed/ui/NumberText.h"

namespace quillon {
namespace {

TEST(PortName, ByNumberAndByName) {
  EXPECT_EQ(PortNameForNumber(3), "COM3");
  EXPECT_EQ(PortNameForNumber(9), "COM9");
  // From port 10 on, the name gains the prefix that appears in C++ source as four backslashes, a
  // point and two more backslashes. Ports 3 and 9 keep the bare name.
  EXPECT_EQ(PortNameForNumber(10), "\\\\.\\COM10");
  EXPECT_EQ(PortNameForNumber(12), "\\\\.\\COM12");
  EXPECT_EQ(PortDeviceName("COM3"), "COM3");
  EXPECT_EQ(PortDeviceName("COM9"), "COM9");
  EXPECT_EQ(PortDeviceName("COM10"), "\\\\.\\COM10");
  EXPECT_EQ(PortDeviceName("COM12"), "\\\\.\\COM12");
  EXPECT_EQ(PortDeviceName("\\\\.\\COM12"), "\\\\.\\COM12") << "no second prefix";
}

TEST(NumberText, FloatTextsUseAPointWhateverTheLocale) {
  EXPECT_EQ(ui::FormatFloat6(0.0001f), "0.0001");
  EXPECT_EQ(ui::FormatFloat6(2.5f), "2.5");
  EXPECT_EQ(ui::FormatFloat6(0.0049f), "0.0049");
  float v = 1;
  EXPECT_TRUE(ui::ParseFloat(" 0.00015 ", v));
  EXPECT_FLOAT_EQ(v, 0.00015f);
  // Each bad text must leave v at its earlier value of 9. So a failed parse never writes a partial
  // or clamped result, not even for the overflowing 1e999.
  for (const char* bad : {"", "abc", "0,0001", "1e999", "0.1x"}) {
    v = 9;
    EXPECT_FALSE(ui::ParseFloat(bad, v)) << bad;
    EXPECT_EQ(v, 9);
  }
}

}  // namespace
}  // namespace quillon
