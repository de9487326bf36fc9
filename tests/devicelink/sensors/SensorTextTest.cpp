// Number parsing and the name/unit/class-list text rules.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "devicelink/sensors/SensorRegistry.h"
#include "devicelink/sensors/TextNumbers.h"

namespace {
using namespace pel::sensors;

// Leading spaces and one sign are accepted. Trailing spaces, any other character and values
// outside int give nullopt.
TEST(TextNumbers, DecimalIntegers) {
  struct Case {
    const char* text;
    std::optional<int> want;
  } cases[] = {
      {"12", 12},          {"  12", 12},       {"-3", -3},          {"+7", 7},
      {"0", 0},            {"", std::nullopt}, {"   ", std::nullopt}, {"12 ", std::nullopt},
      {"1a", std::nullopt}, {"a", std::nullopt}, {"1.5", std::nullopt}, {"+-1", std::nullopt},
      {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"-2147483648", -2147483647 - 1},
      {"99999999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDecimalInt(c.text), c.want) << '"' << c.text << '"';
  // One hundred digits overflow int and must give nullopt, not a wrapped value.
  EXPECT_EQ(parseDecimalInt(std::string(100, '1')), std::nullopt);
}

TEST(TextNumbers, PointNumbersWhateverTheLocale) {
  // A comma-decimal locale must not change what the registry's texts mean.
  const bool haveCommaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // When the de_DE locale is missing, setlocale returns null and the cases run in the current
  // locale only.
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"0.001", 0.001}, {" 0.05 ", 0.05}, {"1e-6", 1e-6}, {"2", 2.0},   {"-0.5", -0.5},
      {"0,001", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
      {"inf", std::nullopt},   {"nan", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt},
  };
  // Unlike the integers, spaces on both sides are allowed here. inf, nan, overflow and hex are all
  // refused.
  for (const auto& c : cases) EXPECT_EQ(parsePointNumber(c.text), c.want) << '"' << c.text << '"';
  // Setting "C" back only when the comma locale was set keeps it from leaking into later tests.
  if (haveCommaLocale) std::setlocale(LC_ALL, "C");
}

// The name ends at the first "(" and keeps any space before it. With full set, the whole text
// comes back.
TEST(SensorTexts, NameBeforeTheParenthesis) {
  EXPECT_EQ(shortSensorName("Light(0-600 lx)", false), "Light");
  EXPECT_EQ(shortSensorName("Light (0-600 lx)", false), "Light ");
  EXPECT_EQ(shortSensorName("Light(0-600 lx)", true), "Light(0-600 lx)");
  EXPECT_EQ(shortSensorName("Temperature", false), "Temperature");
  EXPECT_EQ(shortSensorName("", false), "");
}

// The unit is the text between the parentheses, and with name set it is the text before them. An
// unmatched "(" or a ")" before the "(" returns the whole text, and "a()b" gives an empty unit.
TEST(SensorTexts, UnitInsideTheParentheses) {
  struct Case {
    const char* stored;
    bool full, name;
    const char* want;
  } cases[] = {
      {"Pressure(kPa)", false, false, "kPa"},   {"Pressure(kPa)", false, true, "Pressure"},
      {"Pressure(kPa)", true, false, "Pressure(kPa)"}, {"Pressure(kPa)", true, true, "Pressure(kPa)"},
      {"kPa", false, false, "kPa"},             {"kPa", false, true, "kPa"},
      {"Pressure(kPa", false, false, "Pressure(kPa"}, {"Pressure(kPa", false, true, "Pressure(kPa"},
      {")x(", false, false, ")x("},             {"a()b", false, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sensorUnitPart(c.stored, c.full, c.name), c.want) << c.stored << ' ' << c.full << c.name;
}

// Items that are not numbers are skipped, never an error. Items are trimmed, but "12x" and "1 2"
// are not numbers.
TEST(SensorTexts, ClassListItemsThatAreNotNumbersMatchNothing) {
  struct Case {
    const char* list;
    int id;
    bool want;
  } cases[] = {
      {"3,12,a", 12, true}, {"3,12,a", 7, false}, {"12,a", 7, false}, {"a,12", 12, true},
      {"3,,12", 12, true},  {"3,,12", 0, false},  {" 3 , 12 ", 12, true}, {"3, ,12", 12, true},
      {"3,12,", 12, true},  {"3,12,", 0, false},  {",,", 0, false},   {"", 0, false},
      {"   ", 0, false},    {"-5,4", -5, true},   {"12x", 12, false}, {"1 2", 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(classListHolds(c.list, c.id), c.want) << '"' << c.list << "\" " << c.id;
}

// The component's own class tests walk the list up to the first match; an
// item before it that is not a number (nullopt here) is an error.
TEST(SensorTexts, ChannelClassListWalkStopsAtTheMatchOrTheFirstBadItem) {
  // An empty optional stands for the walk reporting an error.
  constexpr std::optional<bool> bad;
  struct Case {
    const char* list;
    int id;
    std::optional<bool> want;
  } cases[] = {
      {"3,12,a", 12, true}, {"3,12,a", 7, bad},    {"12,a", 7, bad},       {"a,12", 12, bad},
      {"3,,12", 3, true},   {"3,,12", 12, bad},    {" 3 , 12 ", 12, true}, {"3, ,12", 12, bad},
      {"3,12,", 12, true},  {"3,12,", 0, false},   {",,", 0, bad},         {"", 0, false},
      {"   ", 0, false},    {"-5,4", -5, true},    {"12x", 12, bad},       {"1 2", 1, bad},
      {"3, 12", 12, true},  {"3,12", 4, false},
  };
  // The walk stops at the first match, so "3,,12" finds 3 but errs for 12 on the empty item. A
  // single empty item after the final comma is not checked, while ",," is an error.
  for (const auto& c : cases) EXPECT_EQ(channelListHolds(c.list, c.id), c.want) << '"' << c.list << "\" " << c.id;
}

}  // namespace
