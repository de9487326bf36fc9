// The sensor settings read from the real (Wine) registry under the current
// user's key, at the key paths the workbook side writes. The fixture writes
// a small tree and removes it again.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "devicelink/sensors/IdReply.h"
#include "devicelink/sensors/RegistrySource.h"
#include "devicelink/sensors/SensorChannels.h"
#include "devicelink/sensors/SensorRegistry.h"
#include "platform/Registry.h"

namespace {
using namespace pel::sensors;
using pel::reg::Root;

// Written out in full here, independent of the paths in the code.
const std::string kPelmora = "Software\\VB and VBA Program Settings\\Pelmora";
// The multiple-sensor table lives under this second root, so clean() has to check and remove both
// roots.
const std::string kOrvane = "Software\\VB and VBA Program Settings\\Orvane";
const std::string kMessage = kPelmora + "\\Message";
const std::string kMultiple = kOrvane + "\\MultipleSensor";

// clean() runs before and after each test, so every test starts with no tree, even when an earlier
// run stopped midway and left keys behind.
class SensorRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }

  // Only the subkeys the tests write are deleted. A root goes only when it has no values and no
  // subkeys left, so other settings stored under these roots are kept.
  static void clean() {
    for (const char* sub : {"Message", "SensorResolution", "SensorMultiRange", "SensorCalibration",
                            "SensorSignInvert"})
      pel::reg::deleteTree(Root::CurrentUser, kPelmora + "\\" + sub);
    pel::reg::deleteTree(Root::CurrentUser, kMultiple);
    // The roots come after their children: before the children are deleted, the emptiness check
    // would still see them as subkeys.
    for (const std::string& parent : {kPelmora, kOrvane})
      if (pel::reg::valueNames(Root::CurrentUser, parent).empty() &&
          pel::reg::subkeyNames(Root::CurrentUser, parent).empty())
        pel::reg::deleteTree(Root::CurrentUser, parent);
  }
  // ASSERT_TRUE in a void helper returns only from put, not from the test. The streamed key|name
  // shows which write failed.
  static void put(const std::string& key, const std::string& name, const std::string& value) {
    ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, key, name, value)) << key << '|' << name;
  }
  // lang(1042) is the Message key followed by \1042, the key of one language.
  static std::string lang(int id) { return kMessage + "\\" + std::to_string(id); }

  // source is declared before reg because members are built in declaration order and reg is built
  // from source.
  RegistrySource source;
  SensorRegistry reg{source};
};

TEST_F(SensorRegistryTest, NoTreeAtAllGivesDefaults) {
  // A leftover Message key would make every default below depend on earlier runs.
  ASSERT_FALSE(pel::reg::keyExists(Root::CurrentUser, kMessage));
  // With no Message key the answer is 1033 whatever the system default is.
  EXPECT_EQ(reg.loadLanguageId(GetSystemDefaultLangID()), 1033);
  SensorChannels t;
  SignInvertFlags invert{};
  invert[0] = true;
  // invert[0] starts true to show that loading writes false for every channel that has no
  // SignInvert value. Each resolution default is 0.001 for the first three ranges and 0.000001 for
  // the fourth.
  loadSensorInfo(reg, 1033, t, invert, {12, 0, 5, 0});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.ch[i].name, "");
    EXPECT_EQ(t.ch[i].unit, "");
    EXPECT_EQ(t.ch[i].resolution, (std::array<double, 4>{0.001, 0.001, 0.001, 0.000001}));
    EXPECT_FALSE(invert[i]);
  }
  EXPECT_FALSE(reg.isMultiRange(12));
  EXPECT_FALSE(reg.isCalibratable(12));
  EXPECT_FALSE(reg.isPartOfSensor(12, "PhotoGateSensor"));
  // An unlisted sensor counts as one sensor with no sub-IDs.
  EXPECT_EQ(reg.findMultipleSensor(40), 1);
  EXPECT_EQ(reg.sensorSubId(40), "");
}

// The steps build on each other's tree, so their order matters.
TEST_F(SensorRegistryTest, LanguageFallbackTable) {
  // Message LCID non-zero, and its language has texts but no LCID of its own.
  put(kMessage, "LCID", "1042");
  put(lang(1042), "Language", "Korean");
  // A non-zero Message LCID overrides the start 1031. Key 1042 has a Language and no LCID of its
  // own, so 1042 is used.
  EXPECT_EQ(reg.loadLanguageId(1031), 1042);
  // The language key's LCID names the language to use.
  put(lang(1042), "LCID", "1041");
  // The language key's own LCID moves the answer one step, to 1041, even though no key 1041
  // exists.
  EXPECT_EQ(reg.loadLanguageId(1031), 1041);
  // An empty Language gives 1033, whatever the start was.
  put(lang(1042), "Language", "");
  // The Language text is checked before the chain is followed, so emptying it drops to 1033.
  EXPECT_EQ(reg.loadLanguageId(1031), 1033);
  // LCID "0": the system default is the start.
  put(kMessage, "LCID", "0");
  put(lang(1031), "Language", "Deutsch");
  // With LCID "0" the passed 1031 is the start, and its key has a Language, so it stays.
  EXPECT_EQ(reg.loadLanguageId(1031), 1031);
  // Not a number: a clear error.
  put(kMessage, "LCID", "Korean");
  EXPECT_THROW(reg.loadLanguageId(1031), RegistryValueError);

  // setLanguageId(current, wanted) gives the wanted ID only when its key has a non-empty Language,
  // and otherwise keeps current.
  EXPECT_EQ(reg.setLanguageId(1033, 1031), 1031);
  EXPECT_EQ(reg.setLanguageId(1031, 1041), 1031) << "no key of 1041";
  EXPECT_EQ(reg.setLanguageId(1031, 1042), 1031) << "empty Language";
}

TEST_F(SensorRegistryTest, NamesUnitsAndResolutions) {
  const std::string info = lang(1033) + "\\SensorInfo";
  put(info, "Name12", "Light (0-600 lx)");
  put(info, "Unit12", "Light(lx)");
  put(info, "Name5", "Voltage");
  // A unit with no closing parenthesis is used as stored, both in the channel table and in
  // getSensorUnit below.
  put(info, "Unit5", "Pressure(kPa");
  put(info, "Name-3", "Negative");
  // A 20000-character value shows that long texts come back whole.
  const std::string longName(20000, 'n');
  put(info, "Name7", longName);
  const std::string res = kPelmora + "\\SensorResolution";
  // Resolution<id>_<range> fills ranges 1 to 3. For sensor 12 this gives {0.5, 0.001, 0.0001,
  // 0.000001}: 12_2 is absent and keeps 0.001, and the fourth range is never read.
  put(res, "Resolution12_1", "0.5");
  put(res, "Resolution12_3", "1e-4");
  put(res, "Resolution5_2", "0.25");
  // Sensor12 = "1" keeps invert[0] true. invert[1] becomes false because sensor 5 has no value.
  put(kPelmora + "\\SensorSignInvert", "Sensor12", "1");

  SensorChannels t;
  SignInvertFlags invert{};
  invert[0] = invert[1] = true;
  loadSensorInfo(reg, 1033, t, invert, {12, 5, -3, 7});
  EXPECT_EQ(t.ch[0].name, "Light (0-600 lx)");
  EXPECT_EQ(t.ch[0].resolution, (std::array<double, 4>{0.5, 0.001, 0.0001, 0.000001}));
  EXPECT_TRUE(invert[0]);
  EXPECT_EQ(t.ch[1].resolution, (std::array<double, 4>{0.001, 0.25, 0.001, 0.000001}));
  EXPECT_FALSE(invert[1]);
  EXPECT_EQ(t.ch[2].name, "Negative");
  EXPECT_EQ(t.ch[3].name, longName);

  // The short name is everything before "(", including the space.
  EXPECT_EQ(reg.getSensorName(1033, 12, false), "Light ");
  EXPECT_EQ(reg.getSensorName(1033, 12, true), "Light (0-600 lx)");
  EXPECT_EQ(reg.getSensorUnit(1033, 12, false, false), "lx");
  EXPECT_EQ(reg.getSensorUnit(1033, 12, false, true), "Light");
  EXPECT_EQ(reg.getSensorUnit(1033, 5, false, false), "Pressure(kPa");
  // Key 1042 holds no SensorInfo, so there is no fallback to 1033 here.
  EXPECT_EQ(reg.getSensorName(1042, 12, false), "") << "another language's key";

  // A comma decimal is not a number. It fails the whole load instead of falling back to the
  // default.
  put(res, "Resolution5_1", "0,5");
  EXPECT_THROW(loadSensorInfo(reg, 1033, t, invert, {12, 5, -3, 7}), RegistryValueError);
}

TEST_F(SensorRegistryTest, ClassListsAndClassKeys) {
  // The lists mix non-numbers, empty items, a blank item and a trailing comma.
  put(kMessage, "PhotoGateSensor", "3,12,a");
  put(kMessage, "AnalogModule", "3,,21, ");
  put(kMessage, "ForceSensor", "12,");
  put(kPelmora + "\\SensorMultiRange", "Sensor12", "2");
  put(kPelmora + "\\SensorCalibration", "Sensor12", "0");
  EXPECT_TRUE(reg.isPartOfSensor(12, "PhotoGateSensor"));
  EXPECT_FALSE(reg.isPartOfSensor(7, "PhotoGateSensor"));
  EXPECT_TRUE(reg.isPartOfSensor(21, "AnalogModule"));
  // An empty item never matches 0.
  EXPECT_FALSE(reg.isPartOfSensor(0, "AnalogModule"));
  EXPECT_TRUE(reg.isMultiRange(12));
  // The key exists, but the value "0" counts as not calibratable.
  EXPECT_FALSE(reg.isCalibratable(12));

  // The identification's flags read the same lists, each up to its first
  // match: the letter after 12 is the registry's error for sensor 7.
  SensorChannels t;
  bool terminal = false;
  SignInvertFlags invert{};
  // The reply puts sensor 7 on channel A and sensor 21 on channel D.
  EXPECT_EQ(applyIdReply("{7,0,0,21}\r\n", false, 1, reg, t, terminal), 0);
  EXPECT_TRUE(t.ch[3].active);
  // Channel A's sensor 7 is looked for in "3,12,a". The walk passes 3 and 12, then reaches "a"
  // before any match, so it throws.
  EXPECT_THROW(reloadIfChanged(reg, 1033, t, invert), RegistryValueError);
  put(kMessage, "PhotoGateSensor", "3,12");
  // Once the list is repaired, the reload reports a change. Channel A's sensor 7 is not in it, so
  // photogate stays false.
  EXPECT_TRUE(reloadIfChanged(reg, 1033, t, invert));
  EXPECT_FALSE(t.ch[0].photogate);
  // Changing the ID makes the next reload pick up sensor 12, which is in PhotoGateSensor and also
  // in ForceSensor's "12,".
  t.ch[0].sensorId = 12;
  EXPECT_TRUE(reloadIfChanged(reg, 1033, t, invert));
  EXPECT_TRUE(t.ch[0].photogate);
  EXPECT_TRUE(t.ch[0].forceSensor);
}

TEST_F(SensorRegistryTest, MultipleSensors) {
  // Each value is named by a sensor ID and holds its sub-IDs. The count is the number of items, so
  // 3 for "31,32,33".
  put(kMultiple, "40", "31,32,33");
  put(kMultiple, "41", "31");
  EXPECT_EQ(reg.findMultipleSensor(40), 3);
  EXPECT_EQ(reg.sensorSubId(40), "31,32,33");
  EXPECT_EQ(reg.findMultipleSensor(41), 1);
  // A one-item list gives a count of 1 and no sub-ID string, the same as an unlisted sensor.
  EXPECT_EQ(reg.sensorSubId(41), "");
  EXPECT_EQ(reg.findMultipleSensor(42), 1);
}

}  // namespace
