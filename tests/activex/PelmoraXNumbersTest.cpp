// Numbers a host passes through the control reach the device link as they
// are: a mode or a range beyond the enumeration's members is never cut down
// to one of them. An Aster answers on the pair 55<->56, so the start command
// of a capture shows which mode the device link took. A registry number that
// is not one comes back from the member as its failure.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "sim/interface/InterfaceSim.h"
#include "tests/activex/ComClient.h"
#include "tests/devicelink/ListedPort.h"

namespace {
using namespace pel::test;
using pel::reg::Root;

const std::string kMessage = "Software\\VB and VBA Program Settings\\Pelmora\\Message";
const std::string kResolution = "Software\\VB and VBA Program Settings\\Pelmora\\SensorResolution";

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class ControlNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, kMessage, "LCID", "1033"));
    ASSERT_TRUE(box.Put());
    auto st = sim.settings();
    st.sensorIds = {12, 0, 0, 0, 0, 0, 0, 0};
    sim.setSettings(st);
    sim.startCom(56);
    ASSERT_TRUE(lib.Loaded());
    ASSERT_EQ(CreateControl(lib, &px), S_OK);
    ASSERT_EQ(px->put_AutoDetect(0), S_OK);  // the COM ports only
    ASSERT_EQ(px->put_VCPort(55), S_OK);
    LONG r = -1;
    ASSERT_EQ(px->InitializeComm(&r), S_OK);
    ASSERT_EQ(r, 0);
    BSTR type = nullptr;
    ASSERT_EQ(px->get_PelmoraType(&type), S_OK);
    ASSERT_EQ(TakeText(type), L"Aster");
  }
  void TearDown() override {
    CloseAndRelease(px);
    sim.stop();
    pel::reg::deleteTree(Root::CurrentUser, kMessage);
    pel::reg::deleteTree(Root::CurrentUser, kResolution);
  }
  ListedPort box{"PelmoraXNumbersTest55", 55};
  pel::sim::InterfaceSim sim{pel::sim::Model::Aster};
  Apartment apartment;
  Library lib;
  IPelmoraX* px = nullptr;
};

TEST_F(ControlNumbers, HighSpeedModeStartsByTriggerOnlyForInterfaceMode) {
  struct Case {
    LONG mode;
    const char* start;
  };
  // 257, 65537 and -255 share their low byte with InterfaceMode.
  const Case cases[] = {
      {CommandMode, "s{80,1}"}, {InterfaceMode, "s{83}"}, {257, "s{80,1}"},
      {65537, "s{80,1}"},       {-255, "s{80,1}"},       {2, "s{80,1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::size_t from = sim.log().size();
    LONG r = -1;
    ASSERT_EQ(px->HighSpeedExperiment(VARIANT_TRUE, static_cast<TxHighSpeedRunMode>(c.mode), &r), S_OK);
    EXPECT_EQ(r, 0);
    const auto sent = sim.log().textsFrom(from);
    EXPECT_TRUE(Holds(sent, c.start)) << "no " << c.start;
    EXPECT_FALSE(Holds(sent, c.start == std::string("s{83}") ? "s{80,1}" : "s{83}"));
    ASSERT_EQ(px->HighSpeedExperiment(VARIANT_FALSE, CommandMode, &r), S_OK);
  }
}

TEST_F(ControlNumbers, SensorRangeBeyondTheMembersIsRefused) {
  // The device link refuses a range above Sensitivae_Range with 14; cut to
  // a byte, 258 and -254 would be Sensitivae_Range itself.
  for (LONG range : {258L, -254L, 3L}) {
    SCOPED_TRACE(range);
    LONG r = -1;
    ASSERT_EQ(px->SensorRangeSetting(1, static_cast<TxSensorRangeType>(range), &r), S_OK);
    EXPECT_EQ(r, 14);
    TxSensorRangeType now = Sensitivae_Range;
    ASSERT_EQ(px->get_SensorRangeA(&now), S_OK);
    EXPECT_EQ(now, Full_Range);
  }
}

// ReadBankInfo loads the bank's sensor texts: a resolution there that is not
// a number fails the member with its description, and no text comes back.
TEST_F(ControlNumbers, BankInfoWithAResolutionThatIsNoNumberFails) {
  pel::sim::Bank bank;
  bank.intervalUnits = 10;
  bank.sensorIds = {12, 0, 0};
  for (int i = 0; i < 30; ++i) bank.samples.push_back(i);
  sim.setBank(0, bank);
  LONG r = -1;
  ASSERT_EQ(px->HighSpeedExplorer(&r), S_OK);
  ASSERT_EQ(r, 0);
  BSTR info = nullptr;
  ASSERT_EQ(px->ReadBankInfo(1, &info), S_OK);
  EXPECT_EQ(TakeText(info).substr(0, 13), L"1,0.00100000,");

  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, kResolution, "Resolution12_1", "half"));
  info = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(px->ReadBankInfo(1, &info), E_UNEXPECTED);
  EXPECT_EQ(info, nullptr);
  IErrorInfo* error = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  ASSERT_NE(error, nullptr);
  BSTR description = nullptr;
  error->GetDescription(&description);
  EXPECT_NE(TakeText(description).find(L"Resolution12_1"), std::wstring::npos);
  error->Release();
}

}  // namespace
