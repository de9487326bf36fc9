// TPelmora: finding and opening an interface (COM port, registry-named
// adapters, USB sensors, TCP on the local machine) and closing it again.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "devicelink/LinkFraming.h"
#include "devicelink/Pelmora.h"
#include "platform/Registry.h"
#include "platform/Timer.h"

using namespace pel::link;

namespace {

const char* const kEnumRoots[] = {"SYSTEM\\CurrentControlSet\\Enum\\USB",
                                  "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS",
                                  "SYSTEM\\CurrentControlSet\\Enum\\BTHENUM"};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The number after "COM"; 0 when there is none.
int portNumber(const std::string& name) {
  const std::string t = trim(name);
  int n = 0;
  if (t.size() > 3) std::from_chars(t.data() + 3, t.data() + t.size(), n);
  return n;
}

}  // namespace

int TPelmora::InitializeComm() {
  Frame frame(*this);
  // A close asked for (CloseComm or a lost link under a reply wait, a
  // transfer or a start) runs once that has unwound, and a close under way
  // runs on after its StopExperiment: the link is still up but about to go.
  // Connecting now would do nothing and close after; busy, so the host asks
  // again once the call below it has returned (a lost link's error 8 goes
  // out after its close, where a connect goes through).
  if (closePending_ || closing_) {
    RaiseDeviceError(22);
    return 22;
  }
  if (F_.PelmoraConnected) return 0;
  if (InExchange()) {
    // Called from an event handler while a command waits for its reply.
    RaiseDeviceError(22);
    return 22;
  }
  // The search, its replies and the product query are one exchange; it ends
  // before the identification and before "no interface" is raised (below).
  // What the connect raised itself (8 when the link it found was lost), not
  // what host code in its pumps did.
  const OwnErrors own(*this);
  std::optional<Exchange> exchange;
  exchange.emplace(*this);
  auto& s = State();
  F_.RunningMode = -1;
  F_.ErrorNumber = 0;
  s.modelState = model::None;
  linkLoss_ = 0;
  bool found = false;
  s.receive.frameMode = false;
  F_.InterfaceFunction_ScopeMode = false;
  if (timer_) timer_->setInterval(5);

  // COM ports.
  if (!(F_.UseOnlyUSBSensor && !F_.AutoDetect)) {
    try {
      if (serial_->IsOpen()) serial_->Close();
    } catch (...) {
    }
    if (F_.VCPort > 0) {
      try {
        const std::string name = "COM" + std::to_string(F_.VCPort);
        if (!PortListed(serial_->PortList(), F_.VCPort)) {
          // Through the setter, which keeps a user's port that is only briefly missing.
          VCPort(0);
        } else {
          serial_->SetPort(name);
          try {
            serial_->Open();
          } catch (...) {
          }
          s.receive.frameMode = false;
          if (!serial_->IsOpen()) {
            F_.VCPort = 0;
          } else {
            SendCommand("");
            FlushInput();
            if (flavour_.pauseBeforeIdentify > 0) Host().SleepMs(flavour_.pauseBeforeIdentify);
            SendCommand("s{10,3}");
            s.modelState = DetectModel(WaitReply());
            if (s.modelState == model::None) {
              F_.VCPort = 0;
              try {
                serial_->Close();
              } catch (...) {
              }
              F_.RunningMode = -1;
            } else {
              F_.PelmoraConnected = true;
              F_.RunningMode = 0;
              ProbeCapabilities(true);
              found = true;
            }
          }
        }
      } catch (...) {
      }
    }
    if (!found && !closePending_ && !Released()) {
      std::string foundPorts;
      for (const char* root : kEnumRoots) FindRegistryPorts(root, foundPorts);
      std::vector<std::string> names;
      try {
        SplitFields(serial_->PortList(), '\0', names);
      } catch (...) {
      }
      std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return upper(a) < upper(b);
      });
      for (const auto& name : names) {
        if (F_.PelmoraConnected || closePending_ || Released()) break;
        if (name.empty()) continue;
        s.receive.frameMode = false;
        try {
          serial_->SetPort(name);
          if (foundPorts.find(name) != std::string::npos) {
            try {
              serial_->Open();
            } catch (...) {
            }
          }
          if (!serial_->IsOpen()) continue;
          FlushInput();
          SendCommand("s{10,3}");
          s.modelState = DetectModel(WaitReply());
          if (s.modelState == model::None) {
            try {
              serial_->Close();
            } catch (...) {
            }
          } else {
            F_.PelmoraConnected = true;
            F_.RunningMode = 0;
            F_.VCPort = portNumber(name);
            ProbeCapabilities(false);
          }
        } catch (...) {
        }
      }
    }
  }

  // USB sensors.
  if (!F_.PelmoraConnected && (F_.UseOnlyUSBSensor || F_.AutoDetect) && !closePending_ && !Released()) {
    try {
      int n;
      if (s.useLibUsb) {
        n = env_.usb->LibUsbCount();
      } else {
        n = env_.usb->UsbOpen();
        if (n == 0) {
          env_.usb->LibUsbInit();
          n = env_.usb->LibUsbCount();
          if (n > 0) s.useLibUsb = true;
        }
      }
      s.usbFoundCount = n;
      if (n > 0) {
        F_.VCPort = 0;
        s.modelState = model::Usb;
        F_.RunningMode = 0;
        F_.PelmoraConnected = true;
        F_.InterfaceFunction_TimmingMode = true;
        F_.Mode8Port = true;
        s.usbFoundCount = 0;
        if (hooks_.enumerateUsbSensors) hooks_.enumerateUsbSensors(*this);
      } else {
        if (s.useLibUsb)
          env_.usb->LibUsbClose();
        else
          env_.usb->UsbClose();
        F_.Mode8Port = false;
      }
    } catch (...) {
    }
  }

  // TCP to the local machine.
  if (!F_.PelmoraConnected && (F_.UseOnlyTolemic || F_.AutoDetect) && !closePending_ && !Released()) {
    try {
      worker_->ConnectLocal();
      if (worker_->IsConnected()) {
        FlushInput();
        SendCommand("s{10,3}");
        Host().SleepMs(500);
        s.modelState = DetectModel(WaitReply());
        // A peer that went meanwhile is no interface (its loss is not yet a lost link).
        if (s.modelState == model::None || !worker_->IsConnected()) {
          s.modelState = model::None;
          worker_->Disconnect();
        } else {
          s.modelState = model::Tolemic;
          F_.PelmoraConnected = true;
          F_.RunningMode = 0;
          F_.VCPort = 0;
          ProbeCapabilities(false);
        }
      }
    } catch (...) {
    }
  }

  F_.Max_Record_Count = MaxRecordCountFor(s.modelState, F_.Max_Record_Count);
  if (F_.PelmoraConnected) {
    try {
      // A host that let go meanwhile ends the connect here.
      if (!Released()) QueryProductInfo();
    } catch (...) {
    }
    // The replies are in: the exchange ends before the identification, which
    // brackets its own traffic, so the errors held meanwhile (a port tried
    // before) and its own go out in order, outside any reply wait. A close
    // asked for meanwhile runs here.
    const bool closeAsked = closePending_;
    exchange.reset();
    // That close ended this connect (a handler of its 8 may have connected
    // anew: that link is the handler's).
    if (closeAsked) return own.Last();
    if (!F_.PelmoraConnected || Released() || !hooks_.autoSensorId) return own.Last();
    // An error of a port tried before stays until the sensor identification
    // clears it: the connect returns what that raised itself.
    const OwnErrors identification(*this);
    try {
      hooks_.autoSensorId(*this);
    } catch (...) {
    }
    return identification.Last();
  }
  // No reply is awaited any more: a handler that retries runs a connect of
  // its own, and what that leaves (a link it opened, its own error) is what
  // this call returns.
  exchange.reset();
  // A handler of an error held meanwhile (a port tried before) connected:
  // there is an interface, and its link is up.
  if (F_.PelmoraConnected) return 0;
  RaiseDeviceError(1);
  return F_.ErrorNumber;
}

void TPelmora::ProbeCapabilities(bool userSetPort) {
  SendCommand("s{16,0}");
  F_.InterfaceFunction_TimmingMode = WaitReply().find('{') != std::string::npos;
  F_.DigitalTimmingMode = F_.InterfaceFunction_TimmingMode;
  SendCommand("s{11,3}");
  const bool scope = WaitReply().find('{') != std::string::npos;
  if (scope)
    F_.InterfaceFunction_ScopeMode = true;
  else if (userSetPort)
    F_.InterfaceFunction_ScopeMode = false;
  SendCommand("s{11,5}");
  F_.Mode8Port = !WaitReply().empty();
  F_.GetModeFor8Port = false;
}

void TPelmora::QueryProductInfo() {
  switch (State().modelState) {
    case model::Usb:
      F_.ProductNo = "USB";
      F_.VersionNo = "2.0";
      break;
    case model::Tolemic:
      F_.ProductNo = "Tolemic";
      F_.VersionNo = "6.0";
      break;
    case model::SornII:
    case model::Aster:
    case model::Vaxo:
    case model::Qor:
    case model::Qor3:
      SendCommand("s{10,R}");
      F_.ProductNo = ReplyBody(WaitReply());
      SendCommand("s{10,4}");
      F_.VersionNo = ReplyBody(WaitReply());
      break;
    default:
      break;
  }
}

void TPelmora::FindRegistryPorts(const std::string& path, std::string& found) {
  using pel::reg::Root;
  // Device trees are shallow; the bound only stops a pathological one.
  if (std::count(path.begin(), path.end(), '\\') > 24) return;
  if (!pel::reg::keyExists(Root::LocalMachine, path)) return;
  if (upper(path).find("VID_10C4&PID_EA60") != std::string::npos || path.find("FTDIBUS") != std::string::npos ||
      path.find("BTHENUM") != std::string::npos) {
    for (const auto& value : pel::reg::valueNames(Root::LocalMachine, path)) {
      if (value != "PortName") continue;
      if (!found.empty()) found += ",";
      // ReadStringValue: a port name counts only as a plain string value.
      found += pel::reg::readPlainString(Root::LocalMachine, path, value);
    }
  }
  for (const auto& sub : pel::reg::subkeyNames(Root::LocalMachine, path))
    if (sub.find("ROOT_HUB") == std::string::npos) FindRegistryPorts(path + "\\" + sub, found);
}

int TPelmora::CloseComm() {
  Frame frame(*this);
  if (CloseWaits()) {
    // From host code during a reply wait, a transfer, a start or a close:
    // that ends first, then the link closes.
    closePending_ = true;
    return 0;
  }
  return CloseCommNow();
}

int TPelmora::CloseCommNow() {
  Frame frame(*this);
  auto& s = State();
  // The stop's StopExperiment runs by its own rules, with the link still up:
  // what would break the close (a connect, a start, another close) waits or
  // is refused (LinkBusy).
  std::optional<ScopedFlag> closing(std::in_place, closing_);
  // Its result is what the close raised itself, not its handler's calls.
  const OwnErrors own(*this);
  F_.ErrorNumber = 0;
  // Whatever the box still sends is no transfer's, and the stop commands
  // below wait for no answer it owes.
  s.highSpeed.owedAnswers = {};
  // Scope runs and demo output stop too, though ExperimentMode is 0 in both:
  // the box would go on with no link to stop it, and a scope run would end
  // without its StopExperiment. Run alone (left set by a demo output's stop)
  // is no run.
  if (F_.ExperimentMode != 0 || F_.RunningMode == 3 || F_.RunningMode == 6) {
    if (hooks_.haltAcquisition) {
      try {
        hooks_.haltAcquisition(*this);
      } catch (...) {
      }
    } else {
      F_.ExperimentMode = 0;
      F_.Run = false;
    }
  }
  s.receive.binary = false;
  s.receive.frameMode = false;
  try {
    switch (s.modelState) {
      case model::Usb:
        if (s.useLibUsb)
          env_.usb->LibUsbClose();
        else
          env_.usb->UsbClose();
        break;
      case model::Tolemic:
        worker_->Disconnect();
        PollInput();
        break;
      case model::None:
        break;
      default:  // the COM port models, the unnamed one included
        serial_->Close();
        break;
    }
  } catch (...) {
  }
  Host().PumpMessages();
  F_.PelmoraConnected = false;
  F_.RunningMode = -1;
  s.modelState = model::None;
  closing.reset();
  closePending_ = false;  // a close asked for during this one was this one
  if (linkLoss_ == 1) {
    // The loss, not the close, is what happened; told now that the link is
    // closed, so a handler that connects again goes through.
    linkLoss_ = 2;
    RaiseDeviceError(8);
    return 8;
  }
  return own.Last();
}
