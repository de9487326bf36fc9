/*
 * PWMOptionSetting, DemoOutput and OutputLine are tested here as functions of a SetupState: each
 * returns an error code, the command strings to send and the new state. PWMOptionSetting clamps
 * and stores a waveform setting without sending anything. DemoOutput needs that stored setting to
 * build its start sequence or its stop command, and OutputLine sends a line value even during a
 * run. The tests chain calls by passing one result's state into the next.
 */
#include "devicelink/setup/OutputCommands.h"

#include <gtest/gtest.h>

#include "tests/devicelink/setup/ByValue.h"
#include "tests/devicelink/setup/FakeSensors.h"

namespace pel::setup {
namespace {

using namespace test::byvalue;

using test::Idle;
using Commands = std::vector<std::string>;

// One waveform setting with its inputs, followed by the pins, frequency and select flag expected
// after clamping.
struct ClampCase {
  PWMOption option;
  bool select;
  int freq;
  std::array<int, 3> pins;
  std::array<int, 3> pinsAfter;
  int freqAfter;
  bool selectAfter;
};

// PWM pins run from 0 to 99 and frequency from 0 to 1000, with 50 and 500 as defaults, so 120
// becomes 50 and 2000 becomes 500. DC_Valtage pins run from 50 to 5000, and every other waveform's
// pins from 0 to 1000, each with a default of 500. Only PWM keeps select.
class ClampTable : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTable, ReplacesOutOfRangeValuesByTheDefault) {
  const auto& c = GetParam();
  const auto out = PWMOptionSetting(Idle(model::SornII), true, c.option, c.select, c.freq, c.pins[0], c.pins[1],
                                    c.pins[2]);
  // A valid store sends nothing; out-of-range values are quietly replaced.
  EXPECT_EQ(out.error, 0);
  EXPECT_TRUE(out.commands.empty());
  EXPECT_TRUE(out.state.pwmOptionStored);
  EXPECT_EQ(out.state.aControlIndex, c.option);
  EXPECT_EQ(out.state.pinValue, c.pinsAfter);
  EXPECT_EQ(out.state.pwmFreqValue, c.freqAfter);
  EXPECT_EQ(out.state.pwmFreqSelect, c.selectAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(PerWaveform, ClampTable, ::testing::Values(
  ClampCase{PWMOption::PWM, true, 2000, {120, 40, 99}, {50, 40, 99}, 500, true},
  ClampCase{PWMOption::PWM, false, -1, {-1, 0, 100}, {50, 0, 50}, 500, false},
  ClampCase{PWMOption::PWM, true, 1000, {1, 2, 3}, {1, 2, 3}, 1000, true},
  ClampCase{PWMOption::PWM, true, 0, {1, 2, 3}, {1, 2, 3}, 0, true},
  // Only PWM limits the frequency; the others keep it as given.
  ClampCase{PWMOption::DC_Valtage, true, 2000, {20, 50, 5000}, {500, 50, 5000}, 2000, false},
  ClampCase{PWMOption::DC_Valtage, false, 500, {49, 5001, 700}, {500, 500, 700}, 500, false},
  ClampCase{PWMOption::Sine_Wave, true, 500, {0, 1000, 1001}, {0, 1000, 500}, 500, false},
  ClampCase{PWMOption::Square_Wave, false, 500, {-1, 100, 200}, {500, 100, 200}, 500, false},
  ClampCase{PWMOption::Pyramidal_Wave, false, 500, {5000, 1, 2}, {500, 1, 2}, 500, false},
  ClampCase{PWMOption::Sawtooth_Wave_Ramp_Up, false, 500, {1, 1001, 2}, {1, 500, 2}, 500, false},
  ClampCase{PWMOption::Sawtooth_Wave_Ramp_Down, false, 500, {1, 2, -7}, {1, 2, 500}, 500, false}
));
// clang-format on

TEST(PWMOptionSetting, RefusesOnBusyLinkOrOtherModels) {
  SetupState s = Idle(model::SornII);
  s.runningMode = 1;
  // A running link refuses the setting.
  EXPECT_EQ(PWMOptionSetting(s, true, PWMOption::PWM, false, 500, 1, 2, 3).error, error::LinkBusy);
  // The Aster model gets the same busy error and stores nothing.
  const auto aster = PWMOptionSetting(Idle(model::Aster), true, PWMOption::PWM, false, 500, 1, 2, 3);
  EXPECT_EQ(aster.error, error::LinkBusy);
  EXPECT_FALSE(aster.state.pwmOptionStored);
}

TEST(PWMOptionSetting, DigitalOrFastModeRefusesWith27AndDropsTheOutput) {
  SetupState s = Idle(model::SornII);
  s = PWMOptionSetting(s, true, PWMOption::Sine_Wave, false, 500, 1, 2, 3).state;
  ASSERT_TRUE(s.pwmOptionStored);
  // Digital input refuses the new setting and clears the stored flag, but the earlier pins {1, 2,
  // 3} stay in place of 7, 8, 9.
  s.chInputMode = CHInput::Digital;
  auto out = PWMOptionSetting(s, true, PWMOption::Square_Wave, false, 500, 7, 8, 9);
  EXPECT_EQ(out.error, error::OutputRefused);
  EXPECT_FALSE(out.state.pwmOptionStored);
  EXPECT_EQ(out.state.pinValue, (std::array<int, 3>{1, 2, 3}));
  // With the flag cleared, the demo has no output to start.
  EXPECT_EQ(DemoOutput(out.state, true).error, error::NoOutputStored);

  s.chInputMode = CHInput::Analog;
  s.fastSamplingMode = true;
  EXPECT_EQ(PWMOptionSetting(s, true, PWMOption::PWM, false, 500, 1, 2, 3).error, error::OutputRefused);
}

TEST(PWMOptionSetting, OffClearsTheStoredFlagOnly) {
  SetupState s = PWMOptionSetting(Idle(model::SornII), true, PWMOption::Sine_Wave, false, 500, 1, 2, 3).state;
  // When off, every other argument is ignored.
  const auto out = PWMOptionSetting(s, false, PWMOption::PWM, true, 900, 9, 9, 9);
  EXPECT_EQ(out.error, 0);
  EXPECT_FALSE(out.state.pwmOptionStored);
  EXPECT_EQ(out.state.aControlIndex, PWMOption::Sine_Wave);
  EXPECT_EQ(out.state.pinValue, (std::array<int, 3>{1, 2, 3}));
}

// EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a value.
SetupState WithOutput(PWMOption option, bool select, int freq, int p1, int p2, int p3) {
  auto out = PWMOptionSetting(Idle(model::SornII), true, option, select, freq, p1, p2, p3);
  EXPECT_EQ(out.error, 0);
  return out.state;
}

TEST(DemoOutput, SendsTheWaveformSequence) {
  const auto out = DemoOutput(WithOutput(PWMOption::Square_Wave, false, 500, 100, 200, 300), true);
  EXPECT_EQ(out.error, 0);
  // Square_Wave is code 4 in command 14, and each pin is right-aligned to four characters. Start
  // leaves runningMode at 3 with run set.
  EXPECT_EQ(out.commands, (Commands{"s{11,1}", "s{12,00.200}", "s{14,4, 100, 200, 300}", "s{10,1}"}));
  EXPECT_EQ(out.state.runningMode, 3);
  EXPECT_TRUE(out.state.run);
}

TEST(DemoOutput, SendsTheFrequencyWhenSelected) {
  const auto out = DemoOutput(WithOutput(PWMOption::PWM, true, 500, 10, 20, 30), true);
  // A selected PWM frequency goes out as command 15, in place of the pin command 14.
  EXPECT_EQ(out.commands, (Commands{"s{11,1}", "s{12,00.200}", "s{15, 500}", "s{10,1}"}));
  const auto wide = DemoOutput(WithOutput(PWMOption::DC_Valtage, false, 500, 5000, 50, 999), true);
  // DC_Valtage is code 2, and the pins pad as "5000", "  50", " 999".
  EXPECT_EQ(wide.commands[2], "s{14,2,5000,  50, 999}");
}

TEST(DemoOutput, StopsByInputMode) {
  SetupState running = DemoOutput(WithOutput(PWMOption::Sine_Wave, false, 500, 1, 2, 3), true).state;
  // In analog input mode the stop is command 10 and in Scope mode it is command 88.
  auto off = DemoOutput(running, false);
  EXPECT_EQ(off.error, 0);
  EXPECT_EQ(off.commands, (Commands{"s{10,0}"}));
  EXPECT_EQ(off.state.runningMode, 0);
  EXPECT_TRUE(off.state.run);  // cleared by the next stop of an experiment
  running.chInputMode = CHInput::Scope;
  EXPECT_EQ(DemoOutput(running, false).commands, (Commands{"s{88,0}"}));
}

TEST(DemoOutput, RefusalsAndBusyLink) {
  // Both on and off need a stored setting.
  EXPECT_EQ(DemoOutput(Idle(model::SornII), true).error, error::NoOutputStored);
  EXPECT_EQ(DemoOutput(Idle(model::SornII), false).error, error::NoOutputStored);
  SetupState s = WithOutput(PWMOption::Sine_Wave, false, 500, 1, 2, 3);
  s.runningMode = 1;
  EXPECT_EQ(DemoOutput(s, true).error, error::LinkBusy);
  s.runningMode = 0;
  // A model without this output reports a busy link.
  s.model = model::Qor;
  EXPECT_EQ(DemoOutput(s, true).error, error::LinkBusy);
}

// A demo refused by the re-check starts nothing; a demo that runs can always
// be stopped.
TEST(DemoOutput, RefusedDemoStartsNothingAndRunningDemoStops) {
  SetupState s = WithOutput(PWMOption::Sine_Wave, false, 500, 1, 2, 3);
  s.chInputMode = CHInput::Digital;
  // Starting re-runs the setting's checks on the stored values, so digital input refuses and drops
  // the stored setting.
  auto refused = DemoOutput(s, true);
  EXPECT_EQ(refused.error, error::OutputRefused);
  EXPECT_TRUE(refused.commands.empty());
  EXPECT_EQ(refused.state.runningMode, 0);
  EXPECT_FALSE(refused.state.run);
  EXPECT_FALSE(refused.state.pwmOptionStored);

  SetupState running = DemoOutput(WithOutput(PWMOption::Sine_Wave, false, 500, 1, 2, 3), true).state;
  // Stopping needs no stored setting.
  running.pwmOptionStored = false;
  auto off = DemoOutput(running, false);
  EXPECT_EQ(off.error, 0);
  EXPECT_EQ(off.commands, (Commands{"s{10,0}"}));
  EXPECT_EQ(off.state.runningMode, 0);

  // Turning a running demo on again goes through PWMOptionSetting's checks:
  // the link is busy, nothing is sent, the demo and its setting stay.
  running.pwmOptionStored = true;
  running.fastSamplingMode = true;  // busy is refused before this is looked at
  auto again = DemoOutput(running, true);
  EXPECT_EQ(again.error, error::LinkBusy);
  EXPECT_TRUE(again.commands.empty());
  EXPECT_EQ(again.state.runningMode, 3);
  EXPECT_TRUE(again.state.pwmOptionStored);
}

TEST(OutputLine, SendsTheLineValue) {
  SetupState s = Idle(model::Qor);
  // Values 0 to 7 are sent as given, and anything outside that range sends 0.
  for (int v = 0; v <= 7; ++v) EXPECT_EQ(OutputLine(s, v).commands, (Commands{"s{50," + std::to_string(v) + "}"}));
  EXPECT_EQ(OutputLine(s, 9).commands, (Commands{"s{50,0}"}));
  EXPECT_EQ(OutputLine(s, -1).commands, (Commands{"s{50,0}"}));
  EXPECT_EQ(OutputLine(s, 100).commands, (Commands{"s{50,0}"}));
  s.runningMode = 1;  // allowed during a run
  EXPECT_EQ(OutputLine(s, 5).commands, (Commands{"s{50,5}"}));
  // A negative runningMode counts as busy, unlike the positive one above.
  s.runningMode = -1;
  EXPECT_EQ(OutputLine(s, 5).error, error::LinkBusy);
  EXPECT_TRUE(OutputLine(s, 5).commands.empty());
  // The UsbSensors model has no output line.
  EXPECT_EQ(OutputLine(Idle(model::UsbSensors), 5).error, error::LinkBusy);
}

}  // namespace
}  // namespace pel::setup
