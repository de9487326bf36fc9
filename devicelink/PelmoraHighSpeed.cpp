// High-speed captures into the box's memory and its bank directory: the
// capture setting, start and stop, the end-of-capture frame, the directory,
// the bank description, erase and the digital timing options.
#include <cmath>
#include <string>

#include "devicelink/LinkFraming.h"
#include "devicelink/LinkModel.h"
#include "devicelink/Pelmora.h"
#include "devicelink/records/BankRecords.h"
#include "devicelink/sensors/SensorRegistry.h"

namespace {
namespace model = pel::link::model;
namespace rec = pel::records;

bool HasMemory(int m) { return m == model::SornII || m == model::Aster || m == model::Qor; }

bool ChannelActive(int ch) { return ch >= 1 && ch <= 8 && TPelmora::State().sensors.ch[static_cast<std::size_t>(ch - 1)].active; }

// A frame longer than this ends a capture (the box's bank line).
constexpr int kEndOfCaptureLength = 28;
}  // namespace

void TPelmora::InstallHighSpeedHooks() {
  State().highSpeed = {};
  hooks_.endOfCapture = [](TPelmora& p) { p.EndOfCapture(); };
}

int TPelmora::HighSpeedSetting(int pCH, double pSpeed) {
  Frame frame(*this);
  F_.ErrorNumber = 0;
  auto& s = State();
  if (F_.RunningMode != 0) {
    RaiseDeviceError(27);
    return 27;
  }
  if (!HasMemory(s.modelState) || !ChannelActive(pCH)) {
    RaiseDeviceError(23);
    return 23;
  }
  if (!(pSpeed >= 0.0001 && pSpeed <= 60.0)) {  // a NaN is refused too
    RaiseDeviceError(24);
    return 24;
  }
  if (LinkBusy()) {
    RaiseDeviceError(22);
    return 22;
  }
  // Its result is what it raised itself, not what host code in its pumps did.
  const OwnErrors own(*this);
  Exchange guard(*this);
  s.receive.frameMode = false;
  s.highSpeed.channel = pCH;
  FlushInput();
  const long long n = std::llround(std::nearbyint(pSpeed * 10000.0));
  SendCommand("s{82," + std::to_string(pCH) + "," + std::to_string(n) + "}");
  // Up to about 300 ms, over at once when the box answered.
  const std::string reply = CollectReply(30, 10);
  const char* ack = s.modelState == model::Aster ? "{1}" : "[09]";
  if (reply.find(ack) == std::string::npos) RaiseDeviceError(26);
  return own.Last();
}

int TPelmora::HighSpeedExperiment(bool pRun, TxHighSpeedRunMode pMode) {
  Frame frame(*this);
  F_.ErrorNumber = 0;
  auto& s = State();
  if (!HasMemory(s.modelState)) return 0;
  // A download's RunningMode 5 is not a capture: neither start nor stop may
  // end it. A run's start under way would be undone by either.
  if ((F_.RunningMode != 0 && F_.RunningMode != 5) || (F_.RunningMode == 5 && pRun) || s.highSpeed.downloading ||
      runs_.starting) {
    RaiseDeviceError(22);
    return 22;
  }
  if (!pRun) {
    // Its commands would drain a reply awaited or break a transfer.
    if (InExchange() || InTransfer()) {
      RaiseDeviceError(22);
      return 22;
    }
    const OwnErrors own(*this);
    // A link lost in a send is closed there, and its close ends a capture
    // with its StopExperiment: nothing more goes out, and it stays closed.
    const auto closed = [this] { return F_.RunningMode == -1; };
    SendCommand("s{80,0}");
    if (!closed()) Host().PumpMessages();
    if (!closed()) SendCommand("s{80,0}");
    if (!closed()) SendCommand("s{80,0}");
    if (closed()) return own.Last();
    F_.Run = false;
    F_.RunningMode = 0;
    F_.ExperimentMode = 0;
    s.receive.frameMode = false;
    const int result = own.Last();  // 0, or 8 of a send (not host code's in its pumps)
    FireStopExperiment();
    if (!Released()) Host().PumpMessages();
    return result;
  }
  if (LinkBusy()) {
    RaiseDeviceError(22);
    return 22;
  }
  // The identification, the start command and its reply are one exchange;
  // the errors and StartExperiment go out after it (the identification's
  // own as it ends), so their handlers' calls follow their own rules. The
  // result is what the start raised itself.
  const OwnErrors own(*this);
  int refused = 0;
  bool started = false;
  {
    Exchange guard(*this);
    if (hooks_.autoSensorId) hooks_.autoSensorId(*this);  // its error stays, the start goes on
    const int channel = s.highSpeed.channel == 0 ? 1 : s.highSpeed.channel;
    if (closePending_ || Abandoned()) {
      // Nothing more: a close asked for meanwhile runs as the exchange ends.
    } else if (!ChannelActive(channel)) {
      refused = 25;
    } else {
      s.highSpeed.channel = channel;
      const bool aster = s.modelState == model::Aster;
      SendCommand(aster && pMode == TxHighSpeedRunMode::InterfaceMode ? "s{83}" : "s{80,1}");
      const std::string reply = CollectReply(30, 10);
      if (reply.find(aster ? "{0}" : "[02]") != std::string::npos) {
        refused = 28;
      } else if (!closePending_ && !Abandoned()) {
        F_.Run = true;
        F_.RunningMode = 5;
        F_.ExperimentMode = 8;
        s.receive.frameMode = true;
        started = true;
      }
    }
  }
  if (refused != 0) {
    RaiseDeviceError(refused);
  } else if (started && F_.RunningMode == 5 && !Released()) {
    FireStartExperiment();
    if (!Released()) Host().PumpMessages();
  }
  return own.Last();
}

void TPelmora::EndOfCapture() {
  auto& rx = State().receive;
  if (rx.lastFrameLength <= kEndOfCaptureLength) return;
  F_.ErrorNumber = 0;
  F_.Run = false;
  F_.RunningMode = 0;
  F_.ExperimentMode = 0;
  rx.frameMode = false;
  TakeFrame();
  Host().PumpMessages();
  FireStopExperiment();
  if (!Released()) Host().PumpMessages();
}

int TPelmora::HighSpeedExplorer() {
  Frame frame(*this);
  F_.ErrorNumber = 0;
  auto& s = State();
  if (F_.RunningMode != 0 || !HasMemory(s.modelState)) {
    RaiseDeviceError(27);
    return 27;
  }
  if (LinkBusy()) {
    RaiseDeviceError(22);
    return 22;
  }
  // Its result is what it raised itself, not what host code in its pumps did.
  const OwnErrors own(*this);
  Exchange guard(*this);
  const bool aster = s.modelState == model::Aster;
  s.receive.frameMode = false;
  Host().PumpMessages();
  TakeFrame();
  SendCommand(aster ? "s{80,10}" : "s{80,3}");
  // Up to about a second; a reply read before its end would be cut short.
  const std::string reply = CollectReply(100, 10);
  if (reply.size() < 6) {
    RaiseDeviceError(22);
    return 22;
  }
  rec::BankDirectory dir;
  if (aster) {
    ReadAsterDirectory(dir, reply);
  } else {
    // The channels as published (CHAID..CHCID): one switched off under a
    // terminal block holds no part of the capture.
    int withSensor = 0;
    for (int i = 0; i < 3; ++i) withSensor += ChannelIDAt(i) > 0 ? 1 : 0;
    rec::ParseSornDirectory(reply, withSensor, dir);
  }
  s.highSpeed.directory = dir;
  F_.MemoryTotalIndex = dir.MemoryTotalIndex;
  return own.Last();
}

void TPelmora::ReadAsterDirectory(rec::BankDirectory& dir, const std::string& flagReply) {
  for (int k : rec::ParseAsterFlagList(flagReply)) {
    if (closePending_ || Abandoned()) return;
    FlushInput();
    SendCommand("s{80,11," + std::to_string(k) + "}");
    const std::string info = CollectReply(100, 10);
    // A bank the box does not describe cannot be read: it is not listed.
    if (pel::link::ReplyBody(info).empty()) continue;
    rec::BankRecord& bank = dir.banks[static_cast<std::size_t>(dir.MemoryTotalIndex)];
    ++dir.MemoryTotalIndex;
    bank.bankNumber = k;
    if (!rec::ParseAsterBankInfo(info, k, F_.Max_Record_Count, bank)) return;
  }
}

std::string TPelmora::ReadBankInfo(int pBank) {
  Frame frame(*this);
  F_.ErrorNumber = 0;
  auto& s = State();
  if (F_.RunningMode != 0 || !HasMemory(s.modelState)) {
    RaiseDeviceError(27);
    return {};
  }
  if (pBank < 1 || pBank > F_.MemoryTotalIndex || pBank > rec::kMaxBanks) {
    RaiseDeviceError(28);
    return {};
  }
  // Its texts and resolutions would replace those a run's start set up.
  if (runs_.starting) {
    RaiseDeviceError(22);
    return {};
  }
  const rec::BankRecord& bank = s.highSpeed.directory.banks[static_cast<std::size_t>(pBank - 1)];
  // A resolution that is not a number reaches the caller, as from every other
  // sensor load; what was loaded before it stays.
  pel::sensors::loadSensorInfo(SensorSettings(), F_.LanguageID, s.sensors, F_.signInvert,
                               {bank.sensorId[0], bank.sensorId[1], bank.sensorId[2], bank.sensorId[3]});
  std::array<std::string, 3> units;
  for (std::size_t i = 0; i < 3; ++i) {
    if (bank.sensorId[i] == 0) s.sensors.ch[i].unit = "none";
    units[i] = s.sensors.ch[i].unit;
  }
  return rec::FormatBankInfo(pBank, bank, units);
}

int TPelmora::EraseMemoryData(int pBank, bool pAll) {
  Frame frame(*this);
  auto& s = State();
  if (s.modelState != model::Aster) return F_.ErrorNumber;
  // The directory read that follows refuses a busy link with 27 anyway; an
  // erase sent into a capture or download would spoil it.
  if (F_.RunningMode != 0) {
    RaiseDeviceError(27);
    return 27;
  }
  if (!pAll && (pBank < 1 || pBank > F_.MemoryTotalIndex || pBank > rec::kMaxBanks)) {
    RaiseDeviceError(28);
    return 28;
  }
  if (LinkBusy()) {
    RaiseDeviceError(22);
    return 22;
  }
  {
    Exchange guard(*this);
    FlushInput();
    if (pAll)
      SendCommand("s{80,13}");
    else
      SendCommand("s{80,14," + std::to_string(s.highSpeed.directory.banks[static_cast<std::size_t>(pBank - 1)].bankNumber) + "}");
    // Any reply ends the wait; after about 3 s it ends as if one had come.
    for (int pass = 0; pass < 30; ++pass) {
      Host().PumpMessages();
      PollInput();
      if (!TakeFrame().empty() || closePending_ || Abandoned()) break;
      Host().SleepMs(100);
    }
  }
  if (Abandoned()) return F_.ErrorNumber;
  // The directory's result, taken before its error's handler runs.
  try {
    return HighSpeedExplorer();
  } catch (...) {
  }
  return F_.ErrorNumber;
}

void TPelmora::SetDigitalTiming(bool _P1, bool _P2, bool _P3) {
  Frame frame(*this);
  State().digitalTimingOptions = _P1 ? std::array<bool, 3>{true, false, false} : std::array<bool, 3>{false, _P2, _P3};
}
