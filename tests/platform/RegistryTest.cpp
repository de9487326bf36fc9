/*
 * Exercises the registry helpers against a scratch key under the current user, plus one key under
 * the local machine root. Writes are read back with and without leading and trailing backslashes.
 * Missing keys or values give an empty text, empty lists, false or no number. The general string
 * read returns expandable strings unexpanded, but the plain read returns only plain strings.
 * readNumber accepts only DWORD values. Enumeration lists only direct values and subkeys, and path
 * normalising strips backslashes at both ends.
 */
#include "platform/Registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using pel::reg::Root;

const char* const kBase = "Software\\PelmoraTests\\RegistryHelpers";

class RegistryTest : public ::testing::Test {
 protected:
  // Deleting the tree both before and after each test means leftovers from an earlier failed run
  // cannot change the enumeration counts checked below.
  void SetUp() override { pel::reg::deleteTree(Root::CurrentUser, kBase); }
  void TearDown() override { pel::reg::deleteTree(Root::CurrentUser, kBase); }
};

// Enumeration order is never assumed; the tests check only membership and counts.
bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(RegistryTest, ReadsBackWhatItWroteWithOrWithoutLeadingBackslash) {
  const std::string plain = std::string(kBase) + "\\Message";
  // The write goes through the slashed form and the read through the plain one, which shows both
  // reach the same normalised key.
  const std::string slashed = "\\" + plain + "\\";
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, slashed, "LCID", "1033"));
  EXPECT_EQ(pel::reg::readString(Root::CurrentUser, plain, "LCID"), "1033");
  EXPECT_EQ(pel::reg::readString(Root::CurrentUser, slashed, "LCID"), "1033");
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, plain, "Text", "a,b 1.5"));
  EXPECT_EQ(pel::reg::readString(Root::CurrentUser, "\\" + plain, "Text"), "a,b 1.5");
  // An empty value reads back as an empty text, the same result a missing value gives below.
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, plain, "Empty", ""));
  EXPECT_EQ(pel::reg::readString(Root::CurrentUser, plain, "Empty"), "");
}

TEST_F(RegistryTest, MissingKeyOrValueReadsEmpty) {
  EXPECT_EQ(pel::reg::readString(Root::CurrentUser, std::string(kBase) + "\\Nowhere", "LCID"), "");
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, kBase, "There", "x"));
  EXPECT_EQ(pel::reg::readString(Root::CurrentUser, kBase, "NotThere"), "");
  EXPECT_TRUE(pel::reg::valueNames(Root::CurrentUser, std::string(kBase) + "\\Nowhere").empty());
  EXPECT_TRUE(pel::reg::subkeyNames(Root::CurrentUser, std::string(kBase) + "\\Nowhere").empty());
  EXPECT_FALSE(pel::reg::keyExists(Root::CurrentUser, std::string(kBase) + "\\Nowhere"));
}

// Both string kinds read as texts (an expandable one not expanded); the
// plain read takes only a plain string.
TEST_F(RegistryTest, PlainStringReadSkipsExpandableStrings) {
  const std::string key = std::string(kBase) + "\\Ports";
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, key, "Plain", "COM3"));
  // sizeof includes the terminating null, which REG_EXPAND_SZ data is stored with.
  const char expandable[] = "%SystemRoot%";
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Expandable", REG_EXPAND_SZ, expandable, sizeof expandable),
            ERROR_SUCCESS);
  const DWORD number = 4;
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Number", REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS);
  struct Case {
    const char* name;
    std::string any, plain;
  };
  // For each name, the first text is what readString must return and the second is what
  // readPlainString must return. Only "Plain" gives a text from both reads.
  const Case cases[] = {{"Plain", "COM3", "COM3"}, {"Expandable", "%SystemRoot%", ""}, {"Number", "", ""},
                        {"Missing", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(pel::reg::readString(Root::CurrentUser, key, c.name), c.any) << c.name;
    EXPECT_EQ(pel::reg::readPlainString(Root::CurrentUser, key, c.name), c.plain) << c.name;
  }
  EXPECT_EQ(pel::reg::readPlainString(Root::CurrentUser, std::string(kBase) + "\\Nowhere", "Plain"), "");
}

TEST_F(RegistryTest, NumberReadsOnlyADword) {
  const std::string key = std::string(kBase) + "\\Message";
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, key, "Text", "1042"));
  // big is the largest DWORD, showing that the full unsigned range comes back unchanged.
  const DWORD lcid = 1042, big = 0xFFFFFFFFu;
  const unsigned long long wide = 7;
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "LCID", REG_DWORD, &lcid, sizeof lcid), ERROR_SUCCESS);
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Big", REG_DWORD, &big, sizeof big), ERROR_SUCCESS);
  // A QWORD holding 7 is still rejected, because only the DWORD type is read as a number.
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Wide", REG_QWORD, &wide, sizeof wide), ERROR_SUCCESS);
  EXPECT_EQ(pel::reg::readNumber(Root::CurrentUser, "\\" + key, "LCID"), 1042u);
  EXPECT_EQ(pel::reg::readNumber(Root::CurrentUser, key, "Big"), 0xFFFFFFFFu);
  // A DWORD is not a text, and a text, another type or a missing value is no number.
  EXPECT_EQ(pel::reg::readString(Root::CurrentUser, key, "LCID"), "");
  for (const char* name : {"Text", "Wide", "Missing"})
    EXPECT_FALSE(pel::reg::readNumber(Root::CurrentUser, key, name).has_value()) << name;
  EXPECT_FALSE(pel::reg::readNumber(Root::CurrentUser, std::string(kBase) + "\\Nowhere", "LCID").has_value());
}

TEST_F(RegistryTest, EnumeratesValuesAndSubkeys) {
  const std::string b(kBase);
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, b, "0", "id0"));
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, b, "1", "id1"));
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, b + "\\SubA", "v", "1"));
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, b + "\\SubB\\Deep", "v", "2"));
  // A leading backslash works for enumeration paths too.
  const auto values = pel::reg::valueNames(Root::CurrentUser, "\\" + b);
  EXPECT_EQ(values.size(), 2u);
  EXPECT_TRUE(contains(values, "0"));
  EXPECT_TRUE(contains(values, "1"));
  const auto keys = pel::reg::subkeyNames(Root::CurrentUser, b);
  // SubB\Deep is not listed, so the count stays at 2 direct subkeys.
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_TRUE(contains(keys, "SubA"));
  EXPECT_TRUE(contains(keys, "SubB"));
}

TEST_F(RegistryTest, LocalMachineValuesToo) {
  // The serial port list lives under the local machine root.
  const std::string key = "\\Software\\PelmoraTests\\LocalMachine";
  ASSERT_TRUE(pel::reg::writeString(Root::LocalMachine, key, "PortName", "COM42"));
  EXPECT_EQ(pel::reg::readString(Root::LocalMachine, key, "PortName"), "COM42");
  EXPECT_TRUE(pel::reg::deleteTree(Root::LocalMachine, key));
  EXPECT_EQ(pel::reg::readString(Root::LocalMachine, key, "PortName"), "");
}

TEST(RegistryPath, LeadingAndTrailingBackslashesAreDropped) {
  EXPECT_EQ(pel::reg::normalisePath("\\Software\\X\\"), "Software\\X");
  EXPECT_EQ(pel::reg::normalisePath("Software\\X"), "Software\\X");
  // A lone backslash normalises to an empty path.
  EXPECT_EQ(pel::reg::normalisePath("\\"), "");
}

}  // namespace
