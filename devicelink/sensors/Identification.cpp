#include "devicelink/sensors/Identification.h"

namespace pel::sensors {
namespace {

// Puts RunningMode back to idle however the identification ends, unless
// something else (a close during the reply wait) has set it meanwhile.
class IdleOnExit {
 public:
  explicit IdleOnExit(int& mode) : mode_(mode) {}
  IdleOnExit(const IdleOnExit&) = delete;
  IdleOnExit& operator=(const IdleOnExit&) = delete;
  ~IdleOnExit() {
    if (mode_ == kRunningIdentifying) mode_ = kRunningIdle;
  }

 private:
  int& mode_;
};

class Traffic {
 public:
  explicit Traffic(IdentifyLink& link) : link_(link) { link_.beginExchange(); }
  Traffic(const Traffic&) = delete;
  Traffic& operator=(const Traffic&) = delete;
  ~Traffic() { link_.endExchange(); }

 private:
  IdentifyLink& link_;
};

}  // namespace

IdentifyCommands identifyCommands(bool mode8Port, InputMode inputMode, bool digitalTiming) {
  if (mode8Port) return {"s{11,5}", "s{20,2}"};
  if (inputMode != InputMode::Digital) return {"s{11,1}", "s{20}"};
  return {digitalTiming ? "s{11,2}" : "s{11,0}", "s{20}"};
}

bool isBoxModel(int modelState) {
  switch (modelState) {
    case 0: case 1: case 2: case 4: case 5: case 7:
      return true;
    default:
      return false;
  }
}

int autoSensorId(IdentifyLink& link, const SensorRegistry& reg, int languageId, const IdentifyOptions& opt,
                 const IdentifyFields& f, SensorChannels& t, const std::function<void()>& usbPath) {
  int& runningMode = f.runningMode;
  f.errorNumber = 0;
  if (runningMode != kRunningIdle) {
    link.raiseDeviceError(kErrorBusy);
    return kErrorBusy;
  }
  runningMode = kRunningIdentifying;
  const IdleOnExit idle(runningMode);

  if (isBoxModel(opt.modelState)) {
    link.pumpAndPoll();
    // Host code that pump ran may have ended it (a close): nothing is sent.
    if (runningMode != kRunningIdentifying) return f.errorNumber;
    std::string reply;
    {
      const Traffic traffic(link);
      const IdentifyCommands cmd = identifyCommands(opt.mode8Port, opt.inputMode, opt.digitalTiming);
      link.sendCommand(cmd.inputMode);
      // An 8-port interface answers its mode switch (the connect's probe
      // relies on that): a reply arriving after a bare flush would be taken
      // for the ID list, so it is awaited first.
      if (opt.mode8Port) link.waitReply();
      link.flushInput();
      link.sendCommand(cmd.identify);
      reply = link.waitReply();
    }
    // A close that ran as the traffic ended (asked for, or a lost link, in
    // the wait) cut the reply short: it is no list of IDs.
    if (runningMode != kRunningIdentifying) return f.errorNumber;
    // Too few IDs is told before the flags are settled from the IDs kept.
    if (readIdReply(reply, opt.mode8Port, t) != 0) link.raiseDeviceError(kErrorTooFewIds);
    settleChannels(opt.modelState, reg, t, f.terminalBlockUse);
  } else if (opt.modelState == kModelUsbSensors) {
    const Traffic traffic(link);
    if (usbPath) usbPath();
  }

  // A handler run meanwhile (in a wait, or of error 30) may have changed the
  // mode: only an identification still under way loads.
  if (runningMode == kRunningIdentifying) reloadIfChanged(reg, languageId, t, f.signInvert);
  return f.errorNumber;
}

}  // namespace pel::sensors
