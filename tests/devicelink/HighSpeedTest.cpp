// High-speed captures, the bank directory, scope preparation and the 8-port
// switch over in-process fakes: refusals and what goes out, the capture's
// start and end, directory replies, the bank text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devicelink/Pelmora.h"
#include "devicelink/records/DataBlock.h"
#include "devicelink/records/NumberText.h"
#include "devicelink/records/OwedAnswers.h"
#include "devicelink/sensors/RegistryPaths.h"
#include "devicelink/sensors/SettingsSource.h"
#include "FakeLink.h"
#include "platform/Registry.h"

namespace {
using pel::link::ProcessState;
using Strings = std::vector<std::string>;

const char* const kSorn = "{Pelmora SORN II}";
const char* const kAster = "{Pelmora ASTER}";
const char* const kQor = "{Pelmora QOR}";
const char* const kVaxo = "{Pelmora VAXO}";

class HighSpeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p.reset();
    errors.clear();
    replies.clear();
    starts = stops = 0;
    mark = 0;
    p = TPelmora::Create(nullptr, LinkFlavour::Studio(), rig.Env());
    p->PelmoraError([this](TPelmora&, int n) { errors.push_back(n); });
    p->StartExperiment([this](TPelmora&) { ++starts; });
    p->StopExperiment([this](TPelmora&) { ++stops; });
  }
  // Box models on COM3; `replies` answers the memory commands.
  void Connect(const std::string& identify) {
    rig.serial->listed.push_back("COM3");
    rig.serial->answering["COM3"] = [this, identify](const std::string& cmd) -> std::string {
      if (cmd == "s{10,3}") return identify + "\r\n";
      if (cmd == "s{16,0}") return "{1}\r\n";
      if (cmd == "s{11,3}") return "{1}\r\n";
      if (cmd == "s{11,5}") return "{8}\r\n";
      if (cmd == "s{20}") return idReply;
      if (cmd == "s{20,2}") return "{0,0,0,0,0,0,0,0}\r\n";
      if (answer)
        if (std::string reply = answer(cmd); !reply.empty()) return reply;
      const auto it = replies.find(cmd);
      return it == replies.end() ? std::string() : it->second;
    };
    p->VCPort(3);
    ASSERT_EQ(p->InitializeComm(), 0);
    p->F_.CheckForExperiment = false;
    Active({0});
    errors.clear();
    mark = rig.serial->written.size();
  }
  void Active(std::initializer_list<int> channels) {
    auto& s = ProcessState();
    for (auto& c : s.sensors.ch) c.active = false;
    for (int c : channels) s.sensors.ch[static_cast<std::size_t>(c)].active = true;
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (std::size_t i = mark; i < rig.serial->written.size(); ++i) {
      std::string w = rig.serial->written[i];
      w = w.substr(w.find(':') + 1);
      out.push_back(w.substr(0, w.size() - 2));
    }
    mark = rig.serial->written.size();
    return out;
  }
  // Only the capture and memory commands (a start identifies the sensors first).
  Strings MemorySent() {
    Strings out;
    for (const std::string& c : Sent())
      if (c.rfind("s{8", 0) == 0) out.push_back(c);
    return out;
  }
  void Deliver(const std::string& text) { rig.serial->Deliver(text); }

  fake::Rig rig;
  std::shared_ptr<TPelmora> p;
  std::map<std::string, std::string> replies;
  std::function<std::string(const std::string&)> answer;  // asked before `replies`; empty: not answered
  std::string idReply = "{0,0,0,0}\r\n";  // a capture's start identifies the sensors
  std::vector<int> errors;
  int starts = 0, stops = 0;
  std::size_t mark = 0;
};

TEST_F(HighSpeedTest, RefusalsRaiseTheirErrorAndSendNothing) {
  struct Case {
    const char* name;
    const char* model;
    int runningMode;
    std::function<int(TPelmora&)> call;  // the error it returns (or ErrorNumber after it)
    int error;
  };
  auto errorAfter = [](std::function<void(TPelmora&)> f) {
    return [f](TPelmora& c) {
      f(c);
      return c.ErrorNumber();
    };
  };
  const std::vector<Case> cases = {
      {"setting while running", kSorn, 1, [](TPelmora& c) { return c.HighSpeedSetting(1, 0.001); }, 27},
      {"setting on a Vaxo", kVaxo, 0, [](TPelmora& c) { return c.HighSpeedSetting(1, 0.001); }, 23},
      {"setting channel 0", kSorn, 0, [](TPelmora& c) { return c.HighSpeedSetting(0, 0.001); }, 23},
      {"setting channel 9", kAster, 0, [](TPelmora& c) { return c.HighSpeedSetting(9, 0.001); }, 23},
      {"setting an inactive channel", kQor, 0, [](TPelmora& c) { return c.HighSpeedSetting(2, 0.001); }, 23},
      {"setting above 60 s", kQor, 0, [](TPelmora& c) { return c.HighSpeedSetting(1, 60.0001); }, 24},
      {"setting below 0.1 ms", kQor, 0, [](TPelmora& c) { return c.HighSpeedSetting(1, 0.00009); }, 24},
      {"setting NaN", kQor, 0, [](TPelmora& c) { return c.HighSpeedSetting(1, std::nan("")); }, 24},
      {"start on a Vaxo", kVaxo, 0, [](TPelmora& c) { return c.HighSpeedExperiment(true, {}); }, 0},
      {"stop on a Vaxo", kVaxo, 0, [](TPelmora& c) { return c.HighSpeedExperiment(false, {}); }, 0},
      {"start while running", kSorn, 1, [](TPelmora& c) { return c.HighSpeedExperiment(true, {}); }, 22},
      {"stop while identifying", kSorn, 4, [](TPelmora& c) { return c.HighSpeedExperiment(false, {}); }, 22},
      {"start during a capture", kAster, 5, [](TPelmora& c) { return c.HighSpeedExperiment(true, {}); }, 22},
      {"directory while running", kSorn, 1, [](TPelmora& c) { return c.HighSpeedExplorer(); }, 27},
      {"directory on a Vaxo", kVaxo, 0, [](TPelmora& c) { return c.HighSpeedExplorer(); }, 27},
      {"bank info while running", kSorn, 6, errorAfter([](TPelmora& c) { EXPECT_EQ(c.ReadBankInfo(1), ""); }), 27},
      {"bank info on a Vaxo", kVaxo, 0, errorAfter([](TPelmora& c) { EXPECT_EQ(c.ReadBankInfo(1), ""); }), 27},
      {"bank info of bank 0", kSorn, 0, errorAfter([](TPelmora& c) { EXPECT_EQ(c.ReadBankInfo(0), ""); }), 28},
      {"bank info past the directory", kAster, 0, errorAfter([](TPelmora& c) { EXPECT_EQ(c.ReadBankInfo(2), ""); }),
       28},
      {"download while running", kSorn, 1, errorAfter([](TPelmora& c) { c.LoadMemoryData(1, true); }), 27},
      {"download on a Vaxo", kVaxo, 0, errorAfter([](TPelmora& c) { c.LoadMemoryData(1, true); }), 27},
      {"download of bank 0", kQor, 0, errorAfter([](TPelmora& c) { c.LoadMemoryData(0, true); }), 27},
      {"download past the directory", kAster, 0, errorAfter([](TPelmora& c) { c.LoadMemoryData(2, true); }), 27},
      {"download stop while idle", kAster, 0, errorAfter([](TPelmora& c) { c.LoadMemoryData(1, false); }), 0},
      {"download of a bank without a recorded channel", kSorn, 0,
       errorAfter([](TPelmora& c) { c.LoadMemoryData(1, true); }), 27},
      {"erase on a Sorn II", kSorn, 0,
       [](TPelmora& c) {
         c.F_.ErrorNumber = 7;  // left as it is
         return c.EraseMemoryData(1, true);
       },
       7},
      {"erase past the directory", kAster, 0, [](TPelmora& c) { return c.EraseMemoryData(2, false); }, 28},
      {"erase during a capture", kAster, 5, [](TPelmora& c) { return c.EraseMemoryData(1, true); }, 27},
  };
  for (const Case& c : cases) {
    SetUp();
    Connect(c.model);
    p->F_.MemoryTotalIndex = 1;
    p->F_.RunningMode = c.runningMode;
    EXPECT_EQ(c.call(*p), c.error) << c.name;
    EXPECT_EQ(p->ErrorNumber(), c.error) << c.name;
    EXPECT_EQ(errors, c.error && c.error != 7 ? std::vector<int>{c.error} : std::vector<int>{}) << c.name;
    EXPECT_EQ(Sent(), Strings{}) << c.name;
    EXPECT_EQ(p->RunningMode(), c.runningMode) << c.name;
    EXPECT_EQ(starts + stops, 0) << c.name;
  }
}

TEST_F(HighSpeedTest, SettingSendsTheIntervalIn01msUnits) {
  struct Case {
    const char* model;
    int channel;
    double seconds;
    const char* command;
    const char* ack;
    int error;
  };
  const Case cases[] = {
      {kSorn, 1, 0.0005, "s{82,1,5}", "[09]\r\n", 0},
      {kQor, 1, 0.00123, "s{82,1,12}", "[09]\r\n", 0},
      {kAster, 3, 60, "s{82,3,600000}", "{1}\r\n", 0},
      {kSorn, 2, 0.0001, "s{82,2,1}", "[09]\r\n", 0},
      {kSorn, 1, 0.5, "s{82,1,5000}", "[02]\r\n", 26},
      {kAster, 1, 0.5, "s{82,1,5000}", "[09]\r\n", 26},  // an Aster acknowledges with "{1}"
      {kQor, 1, 0.5, "s{82,1,5000}", "", 26},
  };
  for (const Case& c : cases) {
    SetUp();
    Connect(c.model);
    Active({0, 1, 2});
    replies[c.command] = c.ack;
    EXPECT_EQ(p->HighSpeedSetting(c.channel, c.seconds), c.error) << c.command;
    EXPECT_EQ(Sent(), Strings{c.command});
    EXPECT_EQ(ProcessState().highSpeed.channel, c.channel) << "kept even when refused";
  }
}

TEST_F(HighSpeedTest, CaptureStartsAndEndsOnTheBanksLine) {
  idReply = "{12,0,0,0}\r\n";
  Connect(kQor);
  replies["s{80,1}"] = "[01]\r\n";
  EXPECT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode), 0);
  EXPECT_EQ(MemorySent(), Strings{"s{80,1}"});
  EXPECT_EQ(p->RunningMode(), 5);
  EXPECT_EQ(p->ExperimentMode(), 8);
  EXPECT_TRUE(p->Run());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ProcessState().highSpeed.channel, 1) << "an unset channel becomes A";

  Deliver("[00,12345]\r\n");  // 11 characters: not the end
  EXPECT_EQ(p->RunningMode(), 5);
  EXPECT_EQ(stops, 0);
  Deliver("[01,00000,05,012,000,000,0003]\r\n");  // 31 characters with its CR
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(p->ExperimentMode(), 0);
  EXPECT_FALSE(p->Run());
  EXPECT_FALSE(ProcessState().receive.frameMode);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(HighSpeedTest, CaptureRefusedStartsAndStops) {
  idReply = "{12,0,0,0}\r\n";
  Connect(kQor);
  replies["s{80,1}"] = "[02]\r\n";
  EXPECT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode), 28);
  EXPECT_EQ(MemorySent(), Strings{"s{80,1}"});
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(starts, 0);

  ProcessState().highSpeed.channel = 2;  // B is not active
  EXPECT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode), 25);
  EXPECT_EQ(MemorySent(), Strings{});
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(starts, 0);

  SetUp();
  idReply = "{12,0,0,0}\r\n";
  Connect(kAster);
  replies["s{83}"] = "{0}\r\n";
  EXPECT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::InterfaceMode), 28);
  EXPECT_EQ(MemorySent(), Strings{"s{83}"});

  replies["s{83}"] = "{1}\r\n";
  EXPECT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::InterfaceMode), 0);
  EXPECT_EQ(p->RunningMode(), 5);
  EXPECT_EQ(p->HighSpeedExperiment(false, TxHighSpeedRunMode::CommandMode), 0);
  EXPECT_EQ(MemorySent(), (Strings{"s{83}", "s{80,0}", "s{80,0}", "s{80,0}"}));
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(p->ExperimentMode(), 0);
  EXPECT_EQ(stops, 1);
}

TEST_F(HighSpeedTest, SornDirectoryReplies) {
  struct Case {
    const char* reply;
    int componentSensors;  // channels A..C with a sensor ID, active
    int total;
    int error;
    std::array<int, 3> ids, columns;
    double seconds;
    int records;
  };
  const Case cases[] = {
      {"[01,00001,00,012,000,005,0003]\r\n", 2, 1, 0, {12, 0, 5}, {1, 0, 2}, 0.001, 45},
      {"[01,00000,05,012,013,014,0002]\r\n", 0, 1, 0, {12, 13, 14}, {1, 2, 3}, 0.0005, 60},
      {"[01,00001,00,012,000,000,0000]\r\n", 1, 0, 0, {12, 0, 0}, {1, 0, 0}, 0.001, 0},
      {"[01,00001,00,012,000,005,00", 1, 0, 0, {12, 0, 5}, {1, 0, 2}, 0.001, 0},  // cut in the block count
      {"[01,00001,00,01", 1, 0, 0, {-1, -1, -1}, {-1, -1, -1}, 0.001, 0},         // cut in sensor A
      {"{1}\r\n", 1, 0, 22, {-1, -1, -1}, {-1, -1, -1}, -1.0, 0},                  // too short
      {"", 1, 0, 22, {-1, -1, -1}, {-1, -1, -1}, -1.0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Connect(kSorn);
    for (std::size_t i = 0; i < 3; ++i) {
      ProcessState().sensors.ch[i].sensorId = static_cast<int>(i) < c.componentSensors ? 7 : 0;
      ProcessState().sensors.ch[i].active = static_cast<int>(i) < c.componentSensors;
    }
    replies["s{80,3}"] = c.reply;
    EXPECT_EQ(p->HighSpeedExplorer(), c.error) << c.reply;
    EXPECT_EQ(Sent(), Strings{"s{80,3}"});
    EXPECT_EQ(p->MemoryTotalIndex(), c.total) << c.reply;
    const auto& bank = ProcessState().highSpeed.directory.banks[0];
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(bank.sensorId[i], c.ids[i]) << c.reply;
      EXPECT_EQ(bank.dataColumn[i], c.columns[i]) << c.reply;
    }
    EXPECT_DOUBLE_EQ(bank.samplingTime, c.seconds) << c.reply;
    EXPECT_EQ(bank.recordsPerChannel, c.records) << c.reply;
  }
}

// The records per channel divide by the channels the component publishes
// (CHAID..CHCID above 0): one switched off under a terminal block keeps its
// stored sensor ID but takes no part.
TEST_F(HighSpeedTest, SornDirectoryCountsThePublishedChannels) {
  Connect(kSorn);
  auto& ch = ProcessState().sensors.ch;
  for (std::size_t i = 0; i < 3; ++i) {
    ch[i].sensorId = 12 + static_cast<int>(i);
    ch[i].active = true;
  }
  p->TerminalBlockUse(true);
  p->CHB(false);
  ASSERT_EQ(p->CHBID(), -1);
  ASSERT_EQ(ch[1].sensorId, 13);
  replies["s{80,3}"] = "[01,00001,00,012,000,014,0003]\r\n";
  EXPECT_EQ(p->HighSpeedExplorer(), 0);
  EXPECT_EQ(ProcessState().highSpeed.directory.banks[0].recordsPerChannel, 45);  // 3 blocks of 30 over A and C
  p->CHB(true);
  EXPECT_EQ(p->HighSpeedExplorer(), 0);
  EXPECT_EQ(ProcessState().highSpeed.directory.banks[0].recordsPerChannel, 30);
}

TEST_F(HighSpeedTest, AsterDirectoryAndErase) {
  Connect(kAster);
  replies["s{80,10}"] = "{1,0,1,0}\r\n";
  replies["s{80,11,1}"] = "{00001,00,012,000,000,00500}\r\n";
  replies["s{80,11,3}"] = "{00000,05,012,000,005,00090}\r\n";
  EXPECT_EQ(p->HighSpeedExplorer(), 0);
  EXPECT_EQ(Sent(), (Strings{"s{80,10}", "s{80,11,1}", "s{80,11,3}"}));
  EXPECT_EQ(p->MemoryTotalIndex(), 2);
  const auto& dir = ProcessState().highSpeed.directory;
  EXPECT_EQ(dir.banks[0].bankNumber, 1);
  EXPECT_EQ(dir.banks[0].recordsPerChannel, 500);
  EXPECT_EQ(dir.banks[1].bankNumber, 3);
  EXPECT_EQ(dir.banks[1].recordsPerChannel, 45);
  EXPECT_EQ(dir.banks[1].dataColumn, (std::array<int, 4>{1, 0, 2, -1}));

  replies["s{80,14,3}"] = "{1}\r\n";
  replies["s{80,10}"] = "{1,0,0,0}\r\n";
  EXPECT_EQ(p->EraseMemoryData(2, false), 0);
  EXPECT_EQ(Sent(), (Strings{"s{80,14,3}", "s{80,10}", "s{80,11,1}"}));
  EXPECT_EQ(p->MemoryTotalIndex(), 1);

  // More banks flagged than the directory holds; a bank whose description
  // is empty is not listed; erasing all waits a bounded time for a reply.
  std::string flags = "{";
  for (int k = 0; k < 20; ++k) flags += k ? ",1" : "1";
  replies["s{80,10}"] = flags + "}\r\n";
  replies["s{80,11,1}"] = "{}\r\n";
  for (int k = 2; k <= 16; ++k) replies["s{80,11," + std::to_string(k) + "}"] = "{00001,00,012,000,000,00045}\r\n";
  const long long before = rig.host->now;
  EXPECT_EQ(p->EraseMemoryData(0, true), 0);
  EXPECT_LE(rig.host->now - before, 3000 + 16 * 1000 + 2000);
  const Strings sent = Sent();
  EXPECT_EQ(sent.front(), "s{80,13}");
  EXPECT_EQ(sent.back(), "s{80,11,16}");
  EXPECT_EQ(p->MemoryTotalIndex(), 15);
  EXPECT_EQ(dir.banks[0].bankNumber, 2);
  EXPECT_EQ(dir.banks[0].recordsPerChannel, 45);
  EXPECT_EQ(dir.banks[14].bankNumber, 16);
  EXPECT_EQ(dir.banks[15].bankNumber, 0);
}

// A directory reply, or an Aster's bank description, that comes in two
// pieces 50 ms apart is read whole: the wait goes on until its closing
// bracket, not only until a few characters are in.
TEST_F(HighSpeedTest, DirectoryRepliesInPiecesAreReadWhole) {
  const auto inTwoPieces = [this](const std::string& reply) {
    rig.host->After(3, [this, reply] { Deliver(reply.substr(0, 5)); });
    rig.host->After(53, [this, reply] { Deliver(reply.substr(5)); });
    return std::string();
  };
  Connect(kSorn);
  ProcessState().sensors.ch[0].sensorId = 7;
  answer = [&](const std::string& cmd) {
    return cmd == "s{80,3}" ? inTwoPieces("[01,00001,00,012,000,005,0003]\r\n") : std::string();
  };
  EXPECT_EQ(p->HighSpeedExplorer(), 0);
  EXPECT_EQ(p->MemoryTotalIndex(), 1);
  EXPECT_EQ(ProcessState().highSpeed.directory.banks[0].recordsPerChannel, 90);

  SetUp();
  Connect(kAster);
  replies["s{80,10}"] = "{1,0}\r\n";
  answer = [&](const std::string& cmd) {
    return cmd == "s{80,11,1}" ? inTwoPieces("{00001,00,012,000,005,00090}\r\n") : std::string();
  };
  EXPECT_EQ(p->HighSpeedExplorer(), 0);
  ASSERT_EQ(p->MemoryTotalIndex(), 1);
  EXPECT_EQ(ProcessState().highSpeed.directory.banks[0].recordsPerChannel, 45);
  EXPECT_EQ(ProcessState().highSpeed.directory.banks[0].sensorId[2], 5);
}

// The bank's text after loading its sensors' texts; a resolution that is
// not a number reaches the caller as the conversion failure, the texts
// loaded before it kept.
TEST_F(HighSpeedTest, BankInfoText) {
  using pel::reg::Root;
  const std::string key = pel::sensors::paths::sensorInfoKey(p->LanguageID()).substr(1);
  const std::string unit = pel::sensors::paths::unitValue(12);
  const std::string messages = std::string(pel::sensors::paths::kMessageKey).substr(1);
  const std::string resolutions = std::string(pel::sensors::paths::kSensorResolutionKey).substr(1);
  const bool hadMessages = pel::reg::keyExists(Root::CurrentUser, messages);
  const bool hadResolutions = pel::reg::keyExists(Root::CurrentUser, resolutions);
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, key, unit, "Voltage(V)"));
  Connect(kSorn);
  replies["s{80,3}"] = "[01,00001,00,012,000,000,0017]\r\n";
  ProcessState().sensors.ch[0].sensorId = 12;
  ASSERT_EQ(p->HighSpeedExplorer(), 0);
  EXPECT_EQ(p->ReadBankInfo(1), "1,0.00100000,Voltage(V),none,none,510;12,0,0");
  const auto& ch = ProcessState().sensors.ch;
  EXPECT_EQ(ch[0].unit, "Voltage(V)");
  EXPECT_EQ(ch[1].unit, "none");
  EXPECT_EQ(ch[2].unit, "none");

  const std::string resolution = pel::sensors::paths::resolutionValue(12, 1);
  ASSERT_TRUE(pel::reg::writeString(Root::CurrentUser, resolutions, resolution, "half"));
  EXPECT_THROW(p->ReadBankInfo(1), pel::sensors::RegistryValueError);
  EXPECT_EQ(ch[0].unit, "Voltage(V)");
  EXPECT_EQ(ch[1].unit, "") << "the units of A to D were loaded, the bank's \"none\" not set";
  if (!hadResolutions) {
    pel::reg::deleteTree(Root::CurrentUser, resolutions);
  } else {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, resolutions.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
      RegDeleteValueA(k, resolution.c_str());
      RegCloseKey(k);
    }
  }
  if (!hadMessages) {
    pel::reg::deleteTree(Root::CurrentUser, messages);
  } else {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
      RegDeleteValueA(k, unit.c_str());
      RegCloseKey(k);
    }
  }
}

TEST_F(HighSpeedTest, DigitalTimingOptions) {
  p->SetDigitalTiming(true, true, true);
  EXPECT_EQ(ProcessState().digitalTimingOptions, (std::array<bool, 3>{true, false, false}));
  p->SetDigitalTiming(false, true, false);
  EXPECT_EQ(ProcessState().digitalTimingOptions, (std::array<bool, 3>{false, true, false}));
}

TEST_F(HighSpeedTest, ScopePreparation) {
  Connect(kQor);
  p->F_.NoOfData = 200;
  struct TimeCase {
    int n;
    double seconds;  // 0: refused
  };
  for (const TimeCase c : {TimeCase{1, 0.000025}, {40, 0.001}, {10000, 0.25}, {50, 0}, {0, 0}, {-4, 0}}) {
    p->F_.SamplingTime = 0.2;
    p->SetScopeTime(c.n);
    if (c.seconds > 0) {
      EXPECT_DOUBLE_EQ(p->SamplingTime(), c.seconds) << c.n;
      EXPECT_DOUBLE_EQ(p->ExperimentLength(), 200 * c.seconds) << c.n;
      EXPECT_EQ(Sent(), Strings{"s{89," + std::to_string(c.n) + "}"});
    } else {
      EXPECT_DOUBLE_EQ(p->SamplingTime(), 0.2) << c.n;
      EXPECT_EQ(Sent(), Strings{}) << c.n;
    }
  }
  struct RowsCase {
    int rows, runningMode, noOfData;
  };
  for (const RowsCase c : {RowsCase{25, 0, 250}, {20, 0, 200}, {32, 0, 320}, {33, 0, 777}, {19, 0, 777}, {25, 1, 777}}) {
    p->F_.NoOfData = 777;
    p->F_.RunningMode = c.runningMode;
    p->SetScopeRows(c.rows);
    EXPECT_EQ(p->NoOfData(), c.noOfData) << c.rows;
  }
  p->F_.RunningMode = 0;
  struct SensorCase {
    const char* list;
    std::array<int, 8> map;
    int count;
  };
  const SensorCase sensors[] = {
      {"3,1", {0, -1, 1, -1, -1, -1, -1, -1}, 2},
      {"0,9,x", {-1, -1, -1, -1, -1, -1, -1, -1}, 0},
      {"8, 2,2", {-1, 0, -1, -1, -1, -1, -1, 1}, 2},
      {"", {-1, -1, -1, -1, -1, -1, -1, -1}, 0},
  };
  for (const SensorCase& c : sensors) {
    p->SetScopeSensor(c.list);
    EXPECT_EQ(ProcessState().highSpeed.scopeColumns.map, c.map) << c.list;
    EXPECT_EQ(ProcessState().highSpeed.scopeColumns.count, c.count) << c.list;
  }
  p->SetScopeTriggerMode(1, 2, 0.5);
  EXPECT_EQ(Sent(), Strings{});
}

TEST_F(HighSpeedTest, ScopeStartReadsTheRowsTheHostSet) {
  Connect(kQor);
  p->SetScopeRows(25);
  p->F_.CHInputMode = CHInput::Scope;
  EXPECT_EQ(p->Pelmora(true), 0);
  EXPECT_EQ(p->RunningMode(), 6);
  EXPECT_EQ(p->NoOfData(), 250);
  const Strings sent = Sent();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "s{88,1,25}"), sent.end());
}

// Each scope run paces its reads from a block pause of 50 ms: the sleep after
// each block request, a millisecond longer after each empty block within the
// run, and 50 again at the next run.
TEST_F(HighSpeedTest, ScopeStartSetsTheBlockPauseToFiftyMilliseconds) {
  Connect(kQor);
  p->SetScopeSensor("1");
  p->F_.CHInputMode = CHInput::Scope;
  std::vector<std::size_t> requestAt;  // length of the sleep log at each block request
  int asked = 0;
  answer = [&](const std::string& cmd) -> std::string {
    if (cmd.rfind("s{88,2,", 0) != 0) return {};
    requestAt.push_back(rig.host->slept.size());
    if (++asked == 1) return "{00}\r\n";  // the box still sampling, once
    std::vector<std::int32_t> raw;
    for (int i = 0; i < 30; ++i) raw.push_back(10000 * i);
    const auto block = pel::records::EncodeDataBlock(raw, pel::records::BlockFormat::Scope, true);
    return {block.begin(), block.end()};
  };
  // The pause after each request of the read: the longest sleep until the next.
  const auto pauses = [&] {
    const std::vector<int>& slept = rig.host->slept;
    std::vector<int> out;
    for (std::size_t i = 0; i < requestAt.size(); ++i) {
      const std::size_t end = i + 1 < requestAt.size() ? requestAt[i + 1] : slept.size();
      out.push_back(*std::max_element(slept.begin() + static_cast<long>(requestAt[i]),
                                      slept.begin() + static_cast<long>(end)));
    }
    requestAt.clear();
    return out;
  };
  ASSERT_EQ(p->Pelmora(true), 0);
  ASSERT_EQ(p->NoOfData(), 200);
  p->ReadScopeData(true);
  EXPECT_EQ(pauses(), (std::vector<int>{50, 51, 51, 51, 51, 51, 51, 51}));
  EXPECT_EQ(p->Pelmora(false), 0);

  ASSERT_EQ(p->Pelmora(true), 0);
  p->ReadScopeData(true);
  EXPECT_EQ(pauses(), (std::vector<int>{50, 50, 50, 50, 50, 50, 50}));
  EXPECT_EQ(p->Pelmora(false), 0);
  EXPECT_TRUE(errors.empty());
}

// A stop from a host timer while block 2 of a download or a scope read is
// awaited, in each wait of the loop: in the pumps of its request's send, in
// the pause after it, in the block wait. The box answers in order and block
// 2 late: within the block wait (the transfer ends after it, a download's
// request for block 3 goes out and its answer is taken off the line) or
// beyond it (the transfer ends without it). A scope run stopped meanwhile
// ends its read with what is in: its receive side is back in text mode. The
// same transfer again at once reads exactly the box's values, none shifted.
TEST_F(HighSpeedTest, StopFromAHostTimerWhileABlockIsAwaitedLeavesNothingForTheNextTransfer) {
  enum class Stop { Download, ScopeRead, ScopeRun };
  enum class Where { Send, Pause, BlockWait };
  using pel::records::FormatFixed;
  constexpr int kValues = 90;
  const std::function<void(TPelmora&)> stops[] = {
      [](TPelmora& c) { c.LoadMemoryData(1, false); },
      [](TPelmora& c) { c.ReadScopeData(false); },
      [](TPelmora& c) { c.Pelmora(false); },
  };
  for (const Stop stop : {Stop::Download, Stop::ScopeRead, Stop::ScopeRun}) {
    for (const Where where : {Where::Send, Where::Pause, Where::BlockWait}) {
      for (const int lateMs : {200, 900}) {
        const bool scope = stop != Stop::Download;
        SCOPED_TRACE(std::string(scope ? "scope read" : "download") + ", stopped by " +
                     (stop == Stop::Download ? "LoadMemoryData" : stop == Stop::ScopeRead ? "ReadScopeData" : "Pelmora") +
                     " in " + (where == Where::Send ? "the send" : where == Where::Pause ? "the pause" : "the block wait") +
                     ", block 2 " + std::to_string(lateMs) + " ms late");
        SetUp();
        Connect(scope ? kQor : kAster);
        replies["s{80,10}"] = "{1,0}\r\n";
        replies["s{80,11,1}"] = "{1,0,12,0,0,90}\r\n";
        // Block requests are answered in order: one that comes late holds
        // back the answers after it.
        const std::string blockRequest = scope ? "s{88,2," : "s{80,12,";
        int asked = 0;
        long long due = 0;
        answer = [&](const std::string& cmd) -> std::string {
          if (cmd.rfind(blockRequest, 0) != 0) return {};
          const int from = std::stoi(cmd.substr(blockRequest.size()));
          std::vector<std::int32_t> raw;
          for (int i = from; i < std::min(from + 30, kValues); ++i) raw.push_back(i * 10000 + i);
          const auto bytes = pel::records::EncodeDataBlock(
              raw, scope ? pel::records::BlockFormat::Scope : pel::records::BlockFormat::Aster, true);
          due = std::max(due + 2, rig.host->now + (++asked == 2 ? lateMs : 3));
          rig.host->After(static_cast<int>(due - rig.host->now),
                          [this, text = std::string(bytes.begin(), bytes.end())] { Deliver(text); });
          return {};
        };
        const auto startScope = [&] {
          ASSERT_EQ(p->Pelmora(true), 0);
          p->F_.NoOfData = kValues;
        };
        if (scope) {
          p->SetScopeTime(40);
          p->SetScopeSensor("1");
          p->F_.CHInputMode = CHInput::Scope;
          ASSERT_NO_FATAL_FAILURE(startScope());
        } else {
          ASSERT_EQ(p->HighSpeedExplorer(), 0);
          ASSERT_EQ(p->MemoryTotalIndex(), 1);
        }
        const auto transfer = [&] { scope ? p->ReadScopeData(true) : p->LoadMemoryData(1, true); };
        std::vector<std::string> records;
        p->DataReceived([&](TPelmora&, const std::wstring& d) { records.emplace_back(d.begin(), d.end()); });
        // The host's timer, run by the pumps: it stops the transfer once, in
        // the chosen wait of block 2 (the pumps of a send come first, then
        // the three of a pause).
        int pumpsSince = 0;
        long long sentAt = -1;
        bool stopped = false;
        rig.host->onPump = [&] {
          if (stopped || asked < 2) return;
          if (sentAt < 0) sentAt = rig.host->now;
          ++pumpsSince;
          const bool now = where == Where::Send    ? pumpsSince == 1
                           : where == Where::Pause ? pumpsSince == 3
                                                   : rig.host->now >= sentAt + 100;
          if (!now) return;
          stopped = true;
          stops[static_cast<int>(stop)](*p);
        };
        transfer();
        rig.host->onPump = nullptr;
        ASSERT_TRUE(stopped);
        // Block 2 is in by the end of the block wait only when 200 ms late,
        // and the run's stop leaves the read nothing to wait for.
        const bool block2 = lateMs == 200 && stop != Stop::ScopeRun;
        EXPECT_EQ(records.size(), block2 ? 60u : 30u);
        const Strings first = MemorySent();
        EXPECT_EQ(std::count(first.begin(), first.end(), blockRequest + "60,30}"), !scope && block2 ? 1 : 0)
            << "a download asks for block 3 only after block 2";
        EXPECT_EQ(errors, scope ? std::vector<int>{} : std::vector<int>{27}) << "a download's stop reports the busy link";

        errors.clear();
        records.clear();
        if (stop == Stop::ScopeRun) {
          ASSERT_NO_FATAL_FAILURE(startScope());
        }
        transfer();
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(records.size(), static_cast<std::size_t>(kValues));
        for (int i = 0; i < kValues; ++i) {
          const std::string value = FormatFixed(i + i / 10000.0, 10, 6);
          EXPECT_EQ(records[static_cast<std::size_t>(i)],
                    scope ? std::to_string(i) + "," + FormatFixed(i * 0.001, 10, 8) + "," + value +
                                ",0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00;"
                          : std::to_string(i + 1) + "," + FormatFixed(i * 0.001, 10, 8) + "," + value + ",0.0,0.0;")
              << i;
        }
        EXPECT_TRUE(ProcessState().highSpeed.owedAnswers.Empty());
        if (scope) {
          EXPECT_EQ(p->Pelmora(false), 0);
        }
      }
    }
  }
}

// Answers the box still owes reach no later exchange, and cost nothing once
// they have come or can no longer come: a text command right after a
// download stopped while its next block is late goes out after that block
// and reads its own reply; answers that reached no transfer (a scope read
// before the scope run, whose answers land in the text buffer; a read whose
// run a handler stopped with a block under way) are not owed for ever: a
// steady scope buffer of 210 values is then read with one request a block,
// read after read.
TEST_F(HighSpeedTest, AnswersTheBoxStillOwesReachNoLaterExchange) {
  using pel::records::BlockFormat;
  const auto blockText = [](int from, int total, BlockFormat format, bool steady) {
    std::vector<std::int32_t> raw;
    for (int i = from; i < std::min(from + 30, total); ++i) raw.push_back(steady ? 70000 : 10000 * i);
    const auto bytes = pel::records::EncodeDataBlock(raw, format, true);
    return std::string(bytes.begin(), bytes.end());
  };
  struct Command {
    const char* model;
    const char* name;
    std::function<void(TPelmora&)> call;
    const char* command;  // must go out only after the late block came
  };
  const Command commands[] = {
      {kSorn, "directory", [](TPelmora& c) { EXPECT_EQ(c.HighSpeedExplorer(), 0); }, "s{80,3}"},
      {kAster, "erase", [](TPelmora& c) { EXPECT_EQ(c.EraseMemoryData(1, false), 0); }, "s{80,14,1}"},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    SetUp();
    Connect(c.model);
    const bool aster = c.model == kAster;
    replies["s{80,3}"] = "[01,00001,00,012,000,000,0003]\r\n";
    replies["s{80,10}"] = "{1,0}\r\n";
    replies["s{80,11,1}"] = "{00001,00,012,000,000,00090}\r\n";
    replies["s{80,14,1}"] = "{1}\r\n";
    ASSERT_EQ(p->HighSpeedExplorer(), 0);
    ASSERT_EQ(p->MemoryTotalIndex(), 1);
    long long lateAt = -1, commandAt = -1;
    answer = [&](const std::string& cmd) -> std::string {
      if (cmd == c.command) commandAt = rig.host->now;
      const std::string prefix = aster ? "s{80,12," : "s{80,4,";
      if (cmd.rfind(prefix, 0) != 0) return {};
      const int n = std::stoi(cmd.substr(prefix.size()));
      const std::string block = blockText(aster ? n : n * 30, 90, aster ? BlockFormat::Aster : BlockFormat::SornQor, false);
      if (n == 0) return block;
      lateAt = rig.host->now + 900;  // the next block, beyond the block wait
      rig.host->After(900, [this, block] { Deliver(block); });
      return {};
    };
    int records = 0;
    p->DataReceived([&](TPelmora& t, const std::wstring&) {
      if (++records == 10) t.LoadMemoryData(1, false);
    });
    p->LoadMemoryData(1, true);
    EXPECT_EQ(records, 30);
    ASSERT_GT(lateAt, 0);
    errors.clear();
    c.call(*p);
    EXPECT_GE(commandAt, lateAt);
    EXPECT_EQ(p->MemoryTotalIndex(), 1);
    EXPECT_EQ(ProcessState().highSpeed.directory.banks[0].recordsPerChannel, 90);
    EXPECT_TRUE(errors.empty());
    answer = nullptr;
  }

  struct Before {
    const char* name;
    std::function<void(TPelmora&, const int& asked)> run;
  };
  const Before befores[] = {
      {"a read before the run", [](TPelmora& c, const int&) { c.ReadScopeData(true); }},
      {"the run stopped with a block under way", [this](TPelmora& c, const int& asked) {
         ASSERT_EQ(c.Pelmora(true), 0);
         c.F_.NoOfData = 210;
         bool stopped = false;
         rig.host->onPump = [&] {  // the host's timer, while the late block is awaited
           if (asked == 3 && !stopped) stopped = true, c.Pelmora(false);
         };
         c.ReadScopeData(true);
         rig.host->onPump = nullptr;
         EXPECT_TRUE(stopped);
       }},
  };
  for (const Before& b : befores) {
    SCOPED_TRACE(b.name);
    SetUp();
    Connect(kQor);
    p->SetScopeTime(40);
    p->SetScopeSensor("1");
    p->F_.CHInputMode = CHInput::Scope;
    int asked = 0;
    answer = [&](const std::string& cmd) -> std::string {
      if (cmd.rfind("s{88,2,", 0) != 0) return {};
      const std::string block = blockText(std::stoi(cmd.substr(7)), 210, BlockFormat::Scope, true);
      if (++asked == 3) {  // the third block comes late
        rig.host->After(300, [this, block] { Deliver(block); });
        return {};
      }
      return block;
    };
    b.run(*p, asked);
    for (int read = 0; read < 2; ++read) {
      ASSERT_EQ(p->Pelmora(true), 0);
      p->F_.NoOfData = 210;
      std::vector<std::string> got;
      p->DataReceived([&](TPelmora&, const std::wstring& d) { got.emplace_back(d.begin(), d.end()); });
      MemorySent();
      p->ReadScopeData(true);
      const Strings sent = MemorySent();
      EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& x) { return x.rfind("s{88,2,", 0) == 0; }),
                7)
          << "read " << read;
      ASSERT_EQ(got.size(), 210u);
      EXPECT_EQ(got[209], "209," + pel::records::FormatFixed(209 * p->SamplingTime(), 10, 8) +
                              ",  7.000000,0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00;");
      EXPECT_EQ(p->Pelmora(false), 0);
    }
  }
}

// The box's scope buffer of 90 values of channel A: the block a request
// "s{88,2,pos,30}" asks for.
std::string ScopeBlockAt(const std::string& request) {
  const int from = std::stoi(request.substr(7));
  std::vector<std::int32_t> raw;
  for (int i = from; i < std::min(from + 30, 90); ++i) raw.push_back(10000 * i);
  const auto bytes = pel::records::EncodeDataBlock(raw, pel::records::BlockFormat::Scope, true);
  return std::string(bytes.begin(), bytes.end());
}

bool IsScopeRequest(const std::string& cmd) { return cmd.rfind("s{88,2,", 0) == 0; }

// Over TCP a piece the worker took in but has not handed over yet is still
// input when the read asks again: the flush before the request keeps what
// binary mode receives. The late block then answers the first request, and
// the read waits for no answer that already came.
TEST_F(HighSpeedTest, OverTcpABlockAwaitingItsHandOverStillReachesTheRead) {
  p->AutoDetect(false);
  p->UseOnlyTolemic(true);
  int asked30 = 0;
  rig.worker->peer = [&](const std::string& cmd) -> std::string {
    if (cmd == "s{10,3}") return "{Pelmora SORN}\r\n";
    if (cmd == "s{20}") return idReply;
    if (!IsScopeRequest(cmd)) return {};
    if (cmd == "s{88,2,30,30}" && ++asked30 == 1) {
      // In, but its hand-over has not run when the read asks again.
      rig.host->After(200, [this, block = ScopeBlockAt(cmd)] { rig.worker->received.push_back(block); });
      return {};
    }
    return ScopeBlockAt(cmd);
  };
  ASSERT_EQ(p->InitializeComm(), 0);
  ASSERT_EQ(p->PelmoraType(), "Tolemic");
  p->F_.CheckForExperiment = false;
  p->SetScopeTime(40);
  p->SetScopeSensor("1");
  p->F_.CHInputMode = CHInput::Scope;
  ASSERT_EQ(p->Pelmora(true), 0);
  ASSERT_EQ(p->RunningMode(), 6);
  p->F_.NoOfData = 90;
  std::vector<std::string> got;
  p->DataReceived([&](TPelmora&, const std::wstring& d) { got.emplace_back(d.begin(), d.end()); });
  const long long start = rig.host->now;
  p->ReadScopeData(true);
  EXPECT_EQ(asked30, 2);
  ASSERT_EQ(got.size(), 90u);
  EXPECT_EQ(got[89], "89," + pel::records::FormatFixed(89 * p->SamplingTime(), 10, 8) +
                         ", 89.000000,0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00;");
  EXPECT_LT(rig.host->now - start, pel::records::kLateAnswerHorizonMs);
  EXPECT_TRUE(errors.empty());
}

// A close with an answer still owed closes at once: what the box still sends
// is nobody's once the link is gone, so the stop commands of the scope run
// wait for no answer. The read ended with its third block lost: stopped from
// a host timer while that block is awaited (then CloseComm), or by a
// CloseComm from that timer.
TEST_F(HighSpeedTest, CloseWithAnAnswerStillOwedClosesAtOnce) {
  for (bool closeFromTimer : {false, true}) {
    SCOPED_TRACE(closeFromTimer ? "CloseComm from the timer" : "CloseComm after the read");
    SetUp();
    Connect(kQor);
    p->SetScopeSensor("1");
    p->F_.CHInputMode = CHInput::Scope;
    int asked = 0;
    answer = [&](const std::string& cmd) -> std::string {
      if (!IsScopeRequest(cmd)) return {};
      return ++asked == 3 ? std::string() : ScopeBlockAt(cmd);  // the third block is lost
    };
    ASSERT_EQ(p->Pelmora(true), 0);
    p->F_.NoOfData = 90;
    bool fired = false;
    rig.host->onPump = [&] {
      if (asked != 3 || fired) return;
      fired = true;
      if (closeFromTimer)
        p->CloseComm();
      else
        p->ReadScopeData(false);
    };
    Sent();
    long long start = rig.host->now;
    p->ReadScopeData(true);  // with the close from its timer
    rig.host->onPump = nullptr;
    ASSERT_TRUE(fired);
    if (!closeFromTimer) {
      EXPECT_EQ(p->RunningMode(), 6);
      start = rig.host->now;
      EXPECT_EQ(p->CloseComm(), 0);
    }
    EXPECT_EQ(p->RunningMode(), -1);
    EXPECT_EQ(stops, 1);
    const Strings sent = Sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "s{88,0}"), sent.end());
    // No wait for the lost block beyond the read's one block wait.
    EXPECT_LT(rig.host->now - start, pel::records::kLateAnswerHorizonMs / 2);
  }
}

// A scope read during a normal run (ReadScopeData does not look at the run)
// finds nothing to read and fails; its requests may still be answered, but
// the run's frames are no such answer: every one makes its record.
TEST_F(HighSpeedTest, ARunsFramesAreNoAnswerOfAReadDuringTheRun) {
  Connect(kQor);
  p->F_.NoOfData = 1000;
  std::vector<std::string> got;
  p->DataReceived([&](TPelmora&, const std::wstring& d) { got.emplace_back(d.begin(), d.end()); });
  ASSERT_EQ(p->Pelmora(true), 0);
  ASSERT_EQ(p->RunningMode(), 1);
  p->ReadScopeData(true);  // the box answers none of its requests
  EXPECT_EQ(errors, std::vector<int>{22});
  EXPECT_TRUE(got.empty());
  const auto frame = [](int n) {
    std::string body = std::to_string(n) + ".5";
    body.insert(0, 36 - body.size(), ' ');
    return "{" + body + "}\r\n";  // a frame of length 39
  };
  for (int i = 1; i <= 5; ++i) Deliver(frame(i));
  EXPECT_EQ(got.size(), 5u);
  EXPECT_EQ(p->Pelmora(false), 0);
}

TEST_F(HighSpeedTest, EightPortSwitch) {
  struct Case {
    bool mode8Port, value, result;
  };
  for (const Case c : {Case{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}}) {
    p->F_.Mode8Port = c.mode8Port;
    p->F_.GetModeFor8Port = !c.result;
    EXPECT_EQ(p->SetChangeModeFor8Port(c.value), c.result);
    EXPECT_EQ(p->GetModeFor8Port(), c.result);
  }
}

}  // namespace
