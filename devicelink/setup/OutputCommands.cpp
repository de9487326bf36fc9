/*
 * Checks and stores the output setting, builds its command texts, runs or stops a demo of it, and
 * sets the output line. PWMOptionSetting checks the link state, then ApplyOutputSetting writes
 * through the SetupView into the fields it names. DemoOutput sends the stored values through
 * PWMOptionSetting again before it queues the start commands. Every call answers with a
 * CommandOutcome holding an error number and the command texts.
 */
#include "devicelink/setup/OutputCommands.h"

namespace pel::setup {
namespace {

CommandOutcome Fail(CommandOutcome out, int e) {
  out.error = e;
  return out;
}

// Steps of PWMOptionSetting after the link checks.
CommandOutcome ApplyOutputSetting(const SetupView& st, CommandOutcome out, bool pPWM, PWMOption option, bool select,
                                  int freq, std::array<int, 3> pins) {
  // The flag is set first, so pPWM false drops a stored setting. A refusal below clears the flag
  // again.
  st.pwmOptionStored = pPWM;
  // On a refusal the previous option, frequency and pins are left as they were.
  if (st.fastSamplingMode || st.chInputMode == CHInput::Digital) {
    st.pwmOptionStored = false;
    return Fail(std::move(out), error::OutputRefused);
  }
  if (!pPWM) return out;
  st.aControlIndex = option;
  st.pwmFreqValue = freq;
  st.pinValue = pins;
  // Only PWM may use the frequency command. The PWM case then replaces this with the caller's
  // select, and every other option keeps it false.
  st.pwmFreqSelect = option == PWMOption::PWM;
  switch (option) {
    case PWMOption::PWM:
      st.pwmFreqSelect = select;
      // Pins outside 0..99 become 50, and a frequency outside 0..1000 becomes 500. For example,
      // {120, 30, -1} becomes {50, 30, 50}.
      st.pinValue = ClampOutputParameters(st.pinValue, 0, 99, 50);
      if (st.pwmFreqValue < 0 || st.pwmFreqValue > 1000) st.pwmFreqValue = 500;
      break;
    case PWMOption::DC_Valtage:
      st.pinValue = ClampOutputParameters(st.pinValue, 50, 5000, 500);
      break;
    default:
      st.pinValue = ClampOutputParameters(st.pinValue, 0, 1000, 500);
      break;
  }
  return out;
}

}  // namespace

std::array<int, 3> ClampOutputParameters(std::array<int, 3> pins, int low, int high, int dflt) {
  // Each pin is checked on its own, and both bounds are inclusive.
  for (int& p : pins)
    if (p < low || p > high) p = dflt;
  return pins;
}

CommandOutcome PWMOptionSetting(const SetupView& s, bool pPWM, PWMOption pPWMOption, bool pPWMSelect,
                                int pPWMFreqvalue, int pPinValue1, int pPinValue2, int pPinValue3) {
  CommandOutcome out;
  // Only SornII accepts a setting, and only while the running mode is 0.
  if (s.runningMode != 0 || s.model != model::SornII) return Fail(std::move(out), error::LinkBusy);
  return ApplyOutputSetting(s, std::move(out), pPWM, pPWMOption, pPWMSelect, pPWMFreqvalue,
                            {pPinValue1, pPinValue2, pPinValue3});
}

std::string OutputSettingCommand(const SetupView& s) {
  // With frequency select only the frequency goes out. Otherwise the option is sent 1-based, so
  // PWM is 1 and DC_Valtage is 2, followed by the three pins.
  if (s.pwmFreqSelect) return FormatCommand("s{15,%4d}", s.pwmFreqValue);
  return FormatCommand("s{14,%d,%4d,%4d,%4d}", static_cast<int>(s.aControlIndex) + 1, s.pinValue[0],
                       s.pinValue[1], s.pinValue[2]);
}

std::string StopCommand(const SetupView& s) {
  return s.chInputMode == CHInput::Scope ? "s{88,0}" : "s{10,0}";
}

CommandOutcome DemoOutput(const SetupView& s, bool runMode) {
  CommandOutcome out;
  const SetupView& st = s;
  const bool demoRunning = st.runningMode == 3;
  // Running mode 3 is the demo. Any other non-zero mode refuses.
  if ((st.runningMode != 0 && !demoRunning) || st.model != model::SornII) return Fail(std::move(out), error::LinkBusy);

  if (!runMode) {
    // A demo that runs can always be stopped, even if its setting was dropped since.
    if (!demoRunning && !st.pwmOptionStored) return Fail(std::move(out), error::NoOutputStored);
    // Stopping always resets the running mode to 0, whether or not a demo ran.
    out.commands.push_back(StopCommand(st));
    st.runningMode = 0;
    return out;
  }

  if (!st.pwmOptionStored) return Fail(std::move(out), error::NoOutputStored);
  // The stored output goes through PWMOptionSetting again, its checks
  // included: while a demo runs that is 22, and with digital input or fast
  // sampling 27. A refused setting starts nothing (a demo that already runs
  // keeps running, so that it can still be stopped).
  const std::array<int, 3> pins = st.pinValue;
  out = PWMOptionSetting(st, true, st.aControlIndex, st.pwmFreqSelect, st.pwmFreqValue, pins[0], pins[1], pins[2]);
  if (out.error != error::None) return out;
  // The output command is built after the re-check, so it carries the clamped values.
  out.commands = {"s{11,1}", "s{12,00.200}", OutputSettingCommand(s), "s{10,1}"};
  s.run = true;
  // The run flag and mode 3 are set only after success. Mode 3 is what later lets the stop path
  // pass the busy check.
  s.runningMode = 3;
  return out;
}

CommandOutcome OutputLine(const SetupView& s, int iFlag) {
  CommandOutcome out;
  if (s.runningMode == -1 || s.model == model::UsbSensors) return Fail(std::move(out), error::LinkBusy);
  // A flag outside 0..7 sends 0. For example, 9 gives "s{50,0}" and 5 gives "s{50,5}".
  out.commands.push_back(iFlag >= 0 && iFlag <= 7 ? FormatCommand("s{50,%1d}", iFlag) : std::string("s{50,0}"));
  return out;
}

}  // namespace pel::setup
