// Starting and stopping a run: the published start and stop, and the stop
// routine shared with the parsers' automatic stop.
#include "devicelink/LinkModel.h"
#include "devicelink/Pelmora.h"

namespace {
namespace model = pel::link::model;
}  // namespace

int TPelmora::Pelmora(bool pRun) {
  Frame frame(*this);
  if (F_.RunningMode == -1) {
    RaiseDeviceError(6);
    return 6;
  }
  if (F_.RunningMode == 3 || F_.RunningMode == 4 || F_.RunningMode == 5) {
    RaiseDeviceError(22);
    return 22;
  }
  if (!pRun) {
    // Its commands would drain the reply a command waits for.
    if (InExchange()) {
      RaiseDeviceError(22);
      return 22;
    }
    // Asked for again while a stop runs (from host code its waits run): that
    // stop is this one.
    if (runs_.stopping) return F_.ErrorNumber;
    // A stop asked for while the start pumps is run once the start is done,
    // so the start's last steps cannot undo it.
    if (runs_.starting) {
      runs_.stopDuringStart = true;
      return F_.ErrorNumber;
    }
    // Not cleared here: a box model's stop clears it in OutputLine(0), the
    // others report what was last raised.
    StopRun();
    return F_.ErrorNumber;
  }
  runs_.recent.Clear();
  // A run is going, or a handler asks again while this start runs: only the
  // list is cleared, and ErrorNumber goes back as it is.
  if (F_.RunningMode != 0 || runs_.starting) return F_.ErrorNumber;
  // A transfer or a close under way would be broken by its commands.
  if (LinkBusy()) {
    RaiseDeviceError(22);
    return 22;
  }
  // No exchange spans the start: only its reply waits (the identification)
  // refuse calls from host code; its events and other pumps let them run by
  // their own rules, those that would undo the set-up excepted (LinkBusy).
  // Its result is what its own steps raise (OwnErrors), also for a start
  // made from inside an event, and never what host code it runs raises.
  F_.ErrorNumber = 0;
  runs_.stopDuringStart = false;
  OwnErrors own(*this);
  try {
    const pel::link::ScopedFlag starting(runs_.starting);
    const int m = State().modelState;
    if (m == model::SornII || m == model::Aster || m == model::Vaxo || m == model::Qor)
      StartBoxModel(false);
    else if (m == model::Tolemic || m == model::Qor3)
      StartBoxModel(true);
    else if (m == model::Usb)
      StartUsbModel();
  } catch (...) {
    // A registry value that is not a number ends the start; a close asked
    // for meanwhile still happens.
    RunPendingClose();
    throw;
  }
  const int raised = own.Last();  // 8 when the link was lost meanwhile
  if (Released()) return raised;
  if (closePending_) {
    // Asked for during the start (or the link was lost): the close stops
    // what the start began.
    runs_.stopDuringStart = false;
    RunPendingClose();
  } else if (runs_.stopDuringStart) {
    runs_.stopDuringStart = false;
    StopRun();
  }
  // Setters run by the start, and calls from its handlers, clear
  // ErrorNumber: report what this start raised.
  F_.ErrorNumber = raised;
  return raised;
}

void TPelmora::SendStopCommand() { SendCommand(F_.CHInputMode == CHInput::Scope ? "s{88,0}" : "s{10,0}"); }

void TPelmora::HaltAcquisition() {
  Frame frame(*this);
  ++runs_.stopCount;  // parsers still running stop delivering from here on
  // The records whose handlers asked for this stop are the run's: listed
  // before anything the handlers start after it clears the list.
  for (RunParts::HeldRecord* h : runs_.held) {
    if (h->listed) continue;
    h->listed = true;
    runs_.recent.Append(h->record);
  }
  {
    // Its waits run host code: a stop asked for there is this one. Over once
    // the run has ended, so StopExperiment's handler may start and stop the
    // next.
    const pel::link::ScopedFlag stopping(runs_.stopping);
    auto& s = State();
    try {
      if (model::IsBox(s.modelState)) {
        SendStopCommand();
        // A link lost in that send has been closed: nothing more goes out.
        if (F_.RunningMode != -1) {
          if (F_.RunningMode == 6) {
            F_.Run = false;
            F_.RunningMode = 0;
            F_.ExperimentMode = 0;
            s.receive.frameMode = false;
            s.receive.binary = false;
          }
          FlushInput();
          SendOutputLine(0);  // all lines off; like OutputLine, it clears ErrorNumber
          s.receive.frameMode = false;
        }
      } else if (s.modelState == model::Usb) {
        if (runs_.stopUsbSensors) runs_.stopUsbSensors(*this);
      }
    } catch (...) {
    }
    F_.ExperimentMode = 0;
    if (F_.RunningMode != -1) F_.RunningMode = 0;  // a link closed meanwhile stays closed
    F_.Run = false;
  }
  FireStopExperiment();
  if (!Released()) Host().PumpMessages();
}
