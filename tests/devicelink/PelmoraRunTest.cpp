// Runs over in-process fakes: the start sequence of every model and input
// mode, the stop, records and the automatic stop, errors 5, 6, 7 and 22,
// stops and starts from event handlers, the one-shot reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicelink/Pelmora.h"
#include "devicelink/records/NumberText.h"
#include "devicelink/sensors/SettingsSource.h"
#include "platform/Registry.h"
#include "FakeLink.h"

namespace {
using pel::link::ProcessState;

class PelmoraRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p = TPelmora::Create(nullptr, LinkFlavour::Studio(), rig.Env());
    p->PelmoraError([this](TPelmora&, int n) { errors.push_back(n); });
    p->StartExperiment([this](TPelmora&) { ++starts; });
    p->StopExperiment([this](TPelmora&) { ++stops; });
    p->DataReceived([this](TPelmora&, const std::wstring& d) { records.emplace_back(d.begin(), d.end()); });
    auto& s = ProcessState();
    for (std::size_t i = 0; i < 8; ++i) {
      s.sensors.ch[i].resolution = {0.1, 0.1, 0.1, 0.000001};
      s.sensors.ch[i].photogate = s.sensors.ch[i].forceSensor = false;
    }
    s.digitalTimingOptions = {true, false, false};
  }
  // Box models on COM3; replies as the interface gives them.
  void ConnectBox(const std::string& identify) {
    rig.serial->listed.push_back("COM3");
    rig.serial->answering["COM3"] = [this, identify](const std::string& cmd) -> std::string {
      if (cmd == "s{10,3}") return identify + "\r\n";
      if (cmd == "s{16,0}") return "{1}\r\n";
      if (cmd == "s{11,3}") return "{1}\r\n";
      if (cmd == "s{11,5}") return "{8}\r\n";
      if (cmd == "s{20}") return idReply;
      if (cmd == "s{20,2}") return "{0,0,0,0,0,0,0,0}\r\n";
      if (cmd == "s{10,5}") return currentReply;
      return {};
    };
    p->VCPort(3);
    ASSERT_EQ(p->InitializeComm(), 0);
    Ready();
  }
  void ConnectTolemic() {
    p->AutoDetect(false);
    p->UseOnlyTolemic(true);
    rig.worker->peer = [this](const std::string& cmd) -> std::string {
      if (cmd == "s{10,3}") return "{Pelmora SORN}\r\n";
      if (cmd == "s{20}") return idReply;
      if (cmd == "s{10,5}") return currentReply;
      return {};
    };
    ASSERT_EQ(p->InitializeComm(), 0);
    ASSERT_EQ(p->PelmoraType(), "Tolemic");
    Ready();
  }
  void Ready() {
    p->F_.CheckForExperiment = false;
    errors.clear();
    mark = rig.serial->written.size();
    tcpMark = rig.worker->sent.size();
  }
  void Active(std::initializer_list<int> channels) {
    auto& s = ProcessState();
    for (auto& c : s.sensors.ch) c.active = false;
    for (int c : channels) s.sensors.ch[static_cast<std::size_t>(c)].active = true;
  }
  // Commands written since the connect, without port prefix and line end.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (std::size_t i = mark; i < rig.serial->written.size(); ++i) {
      std::string w = rig.serial->written[i];
      w = w.substr(w.find(':') + 1);
      out.push_back(w.substr(0, w.size() - 2));
    }
    for (std::size_t i = tcpMark; i < rig.worker->sent.size(); ++i) {
      const std::string& w = rig.worker->sent[i];
      out.push_back(w.substr(0, w.size() - 2));
    }
    return out;
  }
  // A normal frame of length 39 (its CR counted).
  static std::string Frame39(const std::string& fields) {
    std::string body = fields;
    body.insert(0, 36 - body.size(), ' ');
    return "{" + body + "}\r\n";
  }
  // The same of length 51.
  static std::string Frame51(const std::string& fields) {
    std::string body = fields;
    body.insert(0, 48 - body.size(), ' ');
    return "{" + body + "}\r\n";
  }

  fake::Rig rig;
  std::shared_ptr<TPelmora> p;
  std::vector<int> errors;
  std::vector<std::string> records;
  int starts = 0, stops = 0;
  std::size_t mark = 0, tcpMark = 0;
  std::string currentReply;
  std::string idReply = "{0,0,0,0}\r\n";  // the sensor IDs of A to D
};

struct StartCase {
  const char* name;
  bool tolemic;
  std::function<void(TPelmora&)> setup;
  std::vector<std::string> commands;
  int experimentMode;
  int runningMode;
};

TEST_F(PelmoraRunTest, StartCommandSequencesPerModelAndInputMode) {
  const std::vector<StartCase> cases = {
      {"analog 4-port", false, [](TPelmora&) {}, {"s{11,1}", "s{13,0}", "s{12,0.200}", "s{23,0}", "s{10,1}"}, 1, 1},
      {"analog 8-port", false, [](TPelmora& c) { c.F_.GetModeFor8Port = true; c.F_.NoOfOverSampling = 4; },
       {"s{11,5}", "s{13,0}", "s{12,0.200}", "s{23,4}", "s{10,1}"}, 1, 1},
      {"fast, channel C", false,
       [](TPelmora& c) {
         for (auto& ch : ProcessState().sensors.ch) ch.active = false;
         ProcessState().sensors.ch[2].active = true;
         c.F_.FastSamplingMode = true;
         c.F_.SamplingTime = 0.001;
       },
       {"s{11,1}", "s{13,3}", "s{12,0.001}", "s{23,0}", "s{10,1}"}, 2, 1},
      {"digital timing mode", false,
       [](TPelmora& c) {
         c.F_.CHInputMode = CHInput::Digital;
         c.F_.DigitalTimmingMode = true;
         c.F_.NoOfStroboSlit = 3;
         ProcessState().digitalTimingOptions = {false, true, true};
       },
       {"s{11,2}", "s{16,1,0,1,1}", "s{16,2,3}", "s{10,1}"}, 1, 1},
      {"timing stream, channel B", false,
       [](TPelmora& c) {
         for (auto& ch : ProcessState().sensors.ch) ch.active = false;
         ProcessState().sensors.ch[1].active = true;
         c.F_.CHInputMode = CHInput::Digital;
         c.F_.DigitalTimmingMode = false;
       },
       {"s{11,0}", "s{13,2}", "s{10,1}"}, 3, 1},
      {"scope", false, [](TPelmora& c) { c.F_.CHInputMode = CHInput::Scope; }, {"s{11,3}", "s{88,1,20}"}, 0, 6},
      {"stored PWM output", false,
       [](TPelmora& c) {
         ProcessState().pwmOptionStored = true;
         c.F_.AControlIndex = PWMOption::Sine_Wave;
         ProcessState().pinValue[0] = 5;
       },
       {"s{11,1}", "s{13,0}", "s{12,0.200}", "s{23,0}", "s{14,3,   5,  50,  50}", "s{10,1}"}, 1, 1},
      {"stored PWM frequency", false,
       [](TPelmora& c) {
         ProcessState().pwmOptionStored = true;
         c.F_.PWMFreqSelect = true;
       },
       {"s{11,1}", "s{13,0}", "s{12,0.200}", "s{23,0}", "s{15, 500}", "s{10,1}"}, 1, 1},
      {"Tolemic 0.2 s", true, [](TPelmora&) {},
       {"s{146,0}", "s{11,1}", "s{12,0.200000,51}", "s{23,0}", "s{10,1}"}, 1, 1},
      {"Tolemic below 0.01 s", true,
       [](TPelmora& c) {
         c.F_.SamplingTime = 0.005;
         c.F_.NoOfData = 2001;
       },
       {"s{146,1}", "s{11,1}", "s{12,0.005000,2001}", "s{23,0}", "s{10,1}"}, 2, 1},
      {"Tolemic scope with a stored output", true,
       [](TPelmora& c) {
         c.F_.CHInputMode = CHInput::Scope;
         ProcessState().pwmOptionStored = true;
       },
       {"s{11,3}", "s{88,1,20}", "s{14,1,  50,  50,  50}"}, 0, 6},
  };
  bool first = true;
  for (const auto& c : cases) {
    if (!first) {  // a fresh component and rig per case
      p->CloseComm();
      p.reset();
      rig = fake::Rig{};
      starts = stops = 0;
      SetUp();
    }
    first = false;
    ProcessState().pwmOptionStored = false;
    if (c.tolemic)
      ConnectTolemic();
    else
      ConnectBox("{Pelmora ASTER}");
    Active({0});
    c.setup(*p);
    EXPECT_EQ(p->Pelmora(true), 0) << c.name;
    EXPECT_EQ(Sent(), c.commands) << c.name;
    EXPECT_EQ(p->ExperimentMode(), c.experimentMode) << c.name;
    EXPECT_EQ(p->RunningMode(), c.runningMode) << c.name;
    EXPECT_EQ(starts, 1) << c.name;
    // Every start ends with frame mode on, a scope start too; only the scope
    // start reads its bytes in binary mode.
    EXPECT_TRUE(ProcessState().receive.frameMode) << c.name;
    EXPECT_EQ(ProcessState().receive.binary, c.runningMode == 6) << c.name;
    EXPECT_TRUE(errors.empty()) << c.name;
  }
  ProcessState().pwmOptionStored = false;
}

TEST_F(PelmoraRunTest, DigitalStartSetsTheTimingThroughTheSetters) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  p->F_.CHInputMode = CHInput::Digital;
  p->F_.DigitalTimmingMode = true;
  p->F_.SamplingTime = 1.0;
  for (int slits : {0, -4, 300}) {
    p->F_.NoOfStroboSlit = slits;
    mark = rig.serial->written.size();
    ASSERT_EQ(p->Pelmora(true), 0);
    EXPECT_DOUBLE_EQ(p->F_.SamplingTime, 0.2);
    EXPECT_DOUBLE_EQ(p->F_.ExperimentLength, p->Max_Record_Count() * 0.2);
    EXPECT_EQ(p->F_.NoOfData, p->Max_Record_Count() + 1);
    // The slit count goes out as the host set it; only the timing parser
    // keeps it to 1 to 255.
    const auto sent = Sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "s{16,2," + std::to_string(slits) + "}"), sent.end()) << slits;
    EXPECT_EQ(p->F_.NoOfStroboSlit, slits);
    p->Pelmora(false);
  }
}

TEST_F(PelmoraRunTest, StopSendsTheStopCommandsAndFiresStopExperimentEvenWhenIdle) {
  ConnectBox("{Pelmora ASTER}");
  EXPECT_EQ(p->Pelmora(false), 0);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"s{10,0}", "s{50,0}"}));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(p->RunningMode(), 0);

  Active({0});
  p->F_.CHInputMode = CHInput::Scope;
  ASSERT_EQ(p->Pelmora(true), 0);
  ASSERT_EQ(p->RunningMode(), 6);
  ASSERT_TRUE(ProcessState().receive.binary);
  mark = rig.serial->written.size();
  EXPECT_EQ(p->Pelmora(false), 0);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"s{88,0}", "s{50,0}"}));
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_FALSE(p->F_.Run);
  EXPECT_FALSE(ProcessState().receive.binary);
  EXPECT_FALSE(ProcessState().receive.frameMode);
  EXPECT_EQ(stops, 2);
}

// A box model's stop ends in OutputLine(0), which clears ErrorNumber: it
// returns 0, also after a start that raised 5 or 30. The unnamed model and
// USB sensors do not get there and return ErrorNumber as they find it.
TEST_F(PelmoraRunTest, StopReturnsZeroOnBoxModelsElseTheErrorNumberItFinds) {
  const auto box = [this](const char* identify) { return [this, identify] { ConnectBox(identify); }; };
  const auto tolemic = [this] { ConnectTolemic(); };
  const auto usb = [this] {
    rig.usb->devices = 1;
    p->UseOnlyUSBSensor(true);
    p->AutoDetect(false);
    ASSERT_EQ(p->InitializeComm(), 0);
    ASSERT_EQ(p->PelmoraType(), "USB");
    Ready();
  };
  // Each leaves ErrorNumber non-zero and returns it.
  const auto digitalModuleStart = [this] {  // error 5
    Active({0, 3});
    ProcessState().sensors.ch[3].sensorId = 77;
    p->Runs().sensorInClass = [](const std::string& cls, int id) { return cls == "DigitalModule" && id == 77; };
    return p->Pelmora(true);
  };
  const auto fewIdsStart = [this] {  // error 30 from the start's identification
    Active({0});
    idReply = "{0,0}\r\n";
    p->F_.CheckForExperiment = true;
    return p->Pelmora(true);
  };
  const auto earlier = [this](int n) {
    return [this, n] {
      p->F_.ErrorNumber = n;
      return n;
    };
  };
  struct StopCase {
    const char* name;
    std::function<void()> connect;
    std::function<int()> leaveError;
    int left;    // what leaveError leaves
    int result;  // of the stop, and ErrorNumber after it
    std::vector<std::string> commands;
  };
  const std::vector<std::string> boxStop = {"s{10,0}", "s{50,0}"};
  const std::vector<StopCase> cases = {
      {"Sorn II, idle", box("{Pelmora SORN}"), earlier(13), 13, 0, boxStop},
      {"Aster after a start that raised 5", box("{Pelmora ASTER}"), digitalModuleStart, 5, 0, boxStop},
      {"Qor-3 after a start that raised 30", box("{Pelmora QOR03}"), fewIdsStart, 30, 0, boxStop},
      {"Tolemic after a start that raised 30", tolemic, fewIdsStart, 30, 0, boxStop},
      {"unnamed model", box("{Pelmora X-9}"), earlier(13), 13, 13, {}},
      {"USB sensors", usb, earlier(14), 14, 14, {}},
  };
  bool first = true;
  for (const auto& c : cases) {
    if (!first) {
      p->CloseComm();
      p.reset();
      rig = fake::Rig{};
      starts = stops = 0;
      idReply = "{0,0,0,0}\r\n";
      SetUp();
    }
    first = false;
    c.connect();
    ASSERT_EQ(c.leaveError(), c.left) << c.name;
    ASSERT_EQ(p->ErrorNumber(), c.left) << c.name;
    errors.clear();
    mark = rig.serial->written.size();
    tcpMark = rig.worker->sent.size();
    EXPECT_EQ(p->Pelmora(false), c.result) << c.name;
    EXPECT_EQ(p->ErrorNumber(), c.result) << c.name;
    EXPECT_EQ(Sent(), c.commands) << c.name;
    EXPECT_TRUE(errors.empty()) << c.name;
    EXPECT_EQ(stops, 1) << c.name;
    EXPECT_EQ(p->RunningMode(), 0) << c.name;
  }
}

// A start reports what it raised itself, not an error left from earlier; a
// start while a run is going only clears the recent records and returns
// ErrorNumber as it is.
TEST_F(PelmoraRunTest, StartReportsItsOwnErrorAndDuringARunErrorNumberAsItIs) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  p->F_.ErrorNumber = 13;
  EXPECT_EQ(p->Pelmora(true), 0);
  EXPECT_EQ(p->ErrorNumber(), 0);
  p->Pelmora(false);

  Active({0, 3});
  ProcessState().sensors.ch[3].sensorId = 77;
  p->Runs().sensorInClass = [](const std::string& cls, int id) { return cls == "DigitalModule" && id == 77; };
  ASSERT_EQ(p->Pelmora(true), 5);
  ASSERT_EQ(p->RunningMode(), 1);
  p->DeliverRecord("1;");
  errors.clear();
  mark = rig.serial->written.size();
  EXPECT_EQ(p->Pelmora(true), 5);
  EXPECT_EQ(p->ErrorNumber(), 5);
  EXPECT_EQ(p->GetDataList(), "");
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(p->RunningMode(), 1);

  // A handler that raises an error during the run: the next start returns it.
  p->F_.ErrorNumber = 12;
  EXPECT_EQ(p->Pelmora(true), 12);
  p->Pelmora(false);
}

// CloseComm stops what runs on the box though ExperimentMode is 0 there (a
// demo output, a scope run); the Run flag that a demo output's stop leaves
// set is no run and sends nothing.
TEST_F(PelmoraRunTest, CloseCommStopsDemoOutputAndScopeRunsButNoLeftOverRunFlag) {
  ConnectBox("{Pelmora SORN}");
  const auto reconnect = [this] {
    ASSERT_EQ(p->InitializeComm(), 0);
    Ready();
  };
  ASSERT_EQ(p->PWMOptionSetting(true, PWMOption::Square_Wave, false, 0, 100, 200, 300), 0);
  ASSERT_EQ(p->DemoOutput(true), 0);
  ASSERT_EQ(p->RunningMode(), 3);
  mark = rig.serial->written.size();
  EXPECT_EQ(p->CloseComm(), 0);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"s{10,0}", "s{50,0}"}));
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(p->Run());

  reconnect();
  ASSERT_EQ(p->DemoOutput(true), 0);
  ASSERT_EQ(p->DemoOutput(false), 0);
  ASSERT_EQ(p->RunningMode(), 0);
  ASSERT_TRUE(p->Run());  // kept until the next stop of a run
  mark = rig.serial->written.size();
  EXPECT_EQ(p->CloseComm(), 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(stops, 1);
  ProcessState().pwmOptionStored = false;

  reconnect();
  Active({0});
  p->F_.CHInputMode = CHInput::Scope;
  ASSERT_EQ(p->Pelmora(true), 0);
  ASSERT_EQ(p->RunningMode(), 6);
  ASSERT_EQ(p->ExperimentMode(), 0);
  mark = rig.serial->written.size();
  EXPECT_EQ(p->CloseComm(), 0);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"s{88,0}", "s{50,0}"}));
  EXPECT_EQ(stops, 2);
  EXPECT_FALSE(p->Run());
  EXPECT_FALSE(ProcessState().receive.binary);
}

// A DataReceived handler that throws ends that record's delivery: the record
// is not listed and the message loop is not pumped for it; the run and the
// records after it go on.
TEST_F(PelmoraRunTest, AThrowingDataReceivedHandlerEndsThatRecordsDelivery) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  std::vector<std::string> course;
  p->DataReceived([&](TPelmora&, const std::wstring& d) {
    records.emplace_back(d.begin(), d.end());
    course.push_back("record " + std::to_string(records.size()));
    if (records.size() == 2) throw std::runtime_error("host failed");
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  rig.host->onPump = [&] { course.push_back("pump"); };
  rig.serial->Deliver(Frame39("1") + Frame39("2") + Frame39("3"));
  rig.host->onPump = nullptr;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(course, (std::vector<std::string>{"record 1", "pump", "record 2", "record 3", "pump"}));
  EXPECT_EQ(p->RunningMode(), 1);
  EXPECT_EQ(p->GetDataList(), records[0] + records[2]);
}

// A record is in its own run's list only, whatever its handler asks for: a
// start while the run goes only clears the list, a stop lists the record
// first, and the start of the next run clears it for that run.
TEST_F(PelmoraRunTest, ARecordIsListedInItsOwnRunsListOnly) {
  struct Case {
    const char* name;
    std::vector<bool> calls;  // Pelmora(...) from the handler of record 2, in order
    int runningMode;
    std::vector<int> listed;  // records in the list after it
  };
  const Case cases[] = {
      {"start while the run goes", {true}, 1, {1}},
      {"stop", {false}, 0, {0, 1}},
      {"stop and start", {false, true}, 1, {}},
      {"start while the run goes, then stop", {true, false}, 0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ConnectBox("{Pelmora ASTER}");
    Active({0});
    records.clear();
    p->DataReceived([&](TPelmora& t, const std::wstring& d) {
      records.emplace_back(d.begin(), d.end());
      if (records.size() == 2)
        for (bool run : c.calls) t.Pelmora(run);
    });
    ASSERT_EQ(p->Pelmora(true), 0);
    rig.serial->Deliver(Frame39("1") + Frame39("2"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(p->RunningMode(), c.runningMode);
    std::string list;
    for (int i : c.listed) list += records[static_cast<std::size_t>(i)];
    EXPECT_EQ(p->GetDataList(), list);
  }
}

// The next cycle run from StopExperiment is a run of its own: a stop asked
// for from there ends it.
TEST_F(PelmoraRunTest, ARunStartedFromStopExperimentCanBeStoppedThere) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  int cycles = 0;
  p->StopExperiment([&](TPelmora& t) {
    ++stops;
    if (++cycles != 1) return;
    EXPECT_EQ(t.Pelmora(true), 0);
    EXPECT_EQ(t.RunningMode(), 1);
    t.Pelmora(false);
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  p->Pelmora(false);
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(stops, 2);
}

// A handler that pumps the host's messages may let the next input in: its
// frames are taken once the frame being parsed is done, so records come one
// after the other, in order, each listed in turn.
TEST_F(PelmoraRunTest, InputArrivingInAHandlersPumpIsTakenAfterTheFrameUnderWay) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  int depth = 0, deepest = 0;
  p->DataReceived([&](TPelmora&, const std::wstring& d) {
    ++depth;
    deepest = std::max(deepest, depth);
    records.emplace_back(d.begin(), d.end());
    if (records.size() == 1) rig.serial->Deliver(Frame39("2") + Frame39("3"));  // a pump's hand-over
    --depth;
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  rig.serial->Deliver(Frame39("1"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(records[0].substr(0, 2), "1,");
  EXPECT_EQ(records[2].substr(0, 2), "3,");
  EXPECT_EQ(p->GetDataList(), records[0] + records[1] + records[2]);
}

TEST_F(PelmoraRunTest, ClosedOrBusyComponentRefusesWithError6Or22) {
  EXPECT_EQ(p->Pelmora(true), 6);
  EXPECT_EQ(p->Pelmora(false), 6);
  EXPECT_EQ(errors, (std::vector<int>{6, 6}));
  EXPECT_EQ(stops, 0);
  ConnectBox("{Pelmora ASTER}");
  for (int busy : {3, 4, 5}) {
    p->F_.RunningMode = busy;
    EXPECT_EQ(p->Pelmora(true), 22);
  }
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(starts, 0);
}

TEST_F(PelmoraRunTest, DigitalModuleOnChannelDRaises5AndTheStartGoesOn) {
  ConnectBox("{Pelmora ASTER}");
  Active({0, 3});
  ProcessState().sensors.ch[3].sensorId = 77;
  p->Runs().sensorInClass = [](const std::string& cls, int id) { return cls == "DigitalModule" && id == 77; };
  p->F_.ErrorNumber = 9;  // left from earlier: not this start's
  EXPECT_EQ(p->Pelmora(true), 5);
  EXPECT_EQ(errors, std::vector<int>{5});
  EXPECT_EQ(p->RunningMode(), 1);
  auto sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "s{50,0}");
  EXPECT_EQ(sent.back(), "s{10,1}");
  p->Pelmora(false);

  // Slow enough: no error, the lines still go off; the digital branch's
  // setters do not hide an error of this start either.
  p->F_.SamplingTime = 0.5;
  errors.clear();
  EXPECT_EQ(p->Pelmora(true), 0);
  EXPECT_TRUE(errors.empty());
  p->Pelmora(false);
  p->F_.SamplingTime = 0.1;
  p->F_.CHInputMode = CHInput::Digital;
  p->F_.DigitalTimmingMode = true;
  EXPECT_EQ(p->Pelmora(true), 5);
  EXPECT_EQ(p->ErrorNumber(), 5);
}

TEST_F(PelmoraRunTest, FastModeWithSeveralChannelsFallsBackAndPlansTheRecordsAgain) {
  ConnectBox("{Pelmora ASTER}");
  Active({0, 1});
  p->F_.DigitalTimmingMode = false;
  p->F_.FastSamplingMode = true;
  p->F_.SamplingTime = 0.002;
  p->F_.ExperimentLength = 10.0;
  p->F_.NoOfData = 5001;
  p->F_.LoopCount = 5001;
  p->F_.AutoStop = true;
  EXPECT_EQ(p->Pelmora(true), 7);
  EXPECT_EQ(errors, std::vector<int>{7});
  EXPECT_FALSE(p->F_.FastSamplingMode);
  EXPECT_DOUBLE_EQ(p->F_.SamplingTime, 0.2);
  EXPECT_EQ(p->F_.NoOfData, 51);  // a 10 s run, not 5001 records of 0.2 s
  EXPECT_EQ(p->F_.LoopCount, 51);
  const auto sent = Sent();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "s{12,0.200}"), sent.end());
  EXPECT_EQ(p->ExperimentMode(), 1);
}

TEST_F(PelmoraRunTest, RecordsUntilTheAutomaticStopThenNothing) {
  ConnectBox("{Pelmora ASTER}");
  Active({0, 1});
  p->F_.AutoStop = true;
  p->F_.NoOfData = 3;
  p->F_.LoopCount = 3;
  ASSERT_EQ(p->Pelmora(true), 0);
  std::string burst;
  for (int i = 0; i < 5; ++i) burst += Frame39("1.24 " + std::to_string(i) + ".3");
  rig.serial->Deliver(burst);
  EXPECT_EQ(records, (std::vector<std::string>{"1,0.00000000,  1.200000,  0.300000, 0.0, 0.0;",
                                                "2,0.20000000,  1.200000,  1.300000, 0.0, 0.0;",
                                                "3,0.40000000,  1.200000,  2.300000, 0.0, 0.0;"}));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(p->RunningMode(), 0);
  const auto sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
            (std::vector<std::string>{"s{10,1}", "s{10,0}", "s{50,0}"}));
  rig.serial->Deliver(Frame39("9 9"));
  EXPECT_EQ(records.size(), 3u);
  EXPECT_EQ(p->GetDataList(), records[0] + records[1] + records[2]);
  EXPECT_EQ(p->GetDataList(), "");
}

// A host whose handler held the main thread lets a fast stream back up:
// the socket (or the port) then hands over one piece far beyond the bound
// of the receive text. Every complete frame in it is a record; only text
// that never completes a frame is bounded, and what that drops is counted.
TEST_F(PelmoraRunTest, EveryCompleteFrameOfALargePieceBecomesARecord) {
  using pel::link::ReceiveState;
  struct Transport {
    const char* name;
    std::function<void()> connect;
    std::function<void(const std::string&)> deliver;
  };
  const std::vector<Transport> transports = {
      {"COM", [this] { ConnectBox("{Pelmora ASTER}"); }, [this](const std::string& t) { rig.serial->Deliver(t); }},
      {"TCP",
       [this] {
         rig.serial->answering.erase("COM3");  // the box has gone; the same plan over TCP
         ConnectTolemic();
       },
       [this](const std::string& t) { rig.worker->Deliver(t); }},
  };
  constexpr int kPlanned = 1500;
  for (const auto& t : transports) {
    SCOPED_TRACE(t.name);
    t.connect();
    Active({0, 1});
    p->F_.AutoStop = true;
    p->F_.NoOfData = kPlanned;
    p->F_.LoopCount = kPlanned;
    records.clear();
    stops = 0;
    ASSERT_EQ(p->Pelmora(true), 0);
    ASSERT_EQ(p->ExperimentMode(), 1);
    auto& rx = ProcessState().receive;

    const std::size_t droppedBefore = rx.textDropped;
    t.deliver("{" + std::string(ReceiveState::kMaxText + 99, '7'));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(rx.buffer.size(), ReceiveState::kMaxText);
    EXPECT_EQ(rx.textDropped - droppedBefore, 100u);

    std::string piece = "\r\n";
    for (int k = 1; k <= kPlanned; ++k) piece += Frame51(std::to_string(k) + " 0.5");
    ASSERT_GT(piece.size(), ReceiveState::kMaxText);
    t.deliver(piece);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kPlanned));
    for (int k = 1; k <= kPlanned; ++k) {
      const std::string want = std::to_string(k) + "," + pel::records::FormatFixed((k - 1) * 0.2, 10, 8) + "," +
                               pel::records::FormatFixed(k, 10, 6) + ",  0.500000, 0.0, 0.0;";
      ASSERT_EQ(records[static_cast<std::size_t>(k - 1)], want);
    }
    EXPECT_EQ(rx.textDropped, droppedBefore + 100u);
    EXPECT_EQ(stops, 1);  // the plan was reached
    EXPECT_EQ(p->RunningMode(), 0);
    EXPECT_EQ(p->CloseComm(), 0);
  }
}

TEST_F(PelmoraRunTest, LoopCountRestartsTheTimeWhileNumbersRunOn) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  p->F_.NoOfData = 10;
  p->F_.LoopCount = 3;
  ASSERT_EQ(p->Pelmora(true), 0);
  std::string burst;
  for (int i = 0; i < 5; ++i) burst += Frame39("1");
  rig.serial->Deliver(burst);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[2].substr(0, 12), "3,0.40000000");
  EXPECT_EQ(records[3].substr(0, 12), "4,0.00000000");
  EXPECT_EQ(records[4].substr(0, 12), "5,0.20000000");
}

TEST_F(PelmoraRunTest, StopFromADataReceivedHandlerEndsDeliveryAtOnce) {
  ConnectTolemic();
  Active({0, 1});
  p->F_.SamplingTime = 0.005;
  p->DataReceived([this](TPelmora& c, const std::wstring& d) {
    records.emplace_back(d.begin(), d.end());
    if (records.size() == 2) c.Pelmora(false);
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  ASSERT_EQ(p->ExperimentMode(), 2);
  // One block frame of four samples of A and B, then another frame.
  std::string body = "{ 1 2 3 4 5 6 7 8";
  body += std::string(60 - body.size(), ' ') + "}\r\n";
  rig.worker->Deliver(body + body);
  // Block records separate their values by ", ".
  EXPECT_EQ(records, (std::vector<std::string>{"1,0.00000000,  1.000000,   2.000000,  0.0,  0.0;",
                                                "2,0.00500000,  3.000000,   4.000000,  0.0,  0.0;"}));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(p->RunningMode(), 0);
}

TEST_F(PelmoraRunTest, StopOrSecondStartFromStartExperimentIsNotUndone) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  int nested = -1;
  p->StartExperiment([&](TPelmora& c) {
    ++starts;
    nested = c.Pelmora(true);
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  EXPECT_EQ(nested, 0);
  auto sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "s{11,1}"), 1);
  EXPECT_EQ(starts, 1);
  p->Pelmora(false);

  mark = rig.serial->written.size();
  p->StartExperiment([&](TPelmora& c) { c.Pelmora(false); });
  EXPECT_EQ(p->Pelmora(true), 0);
  sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "s{10,1}"), 0);
  EXPECT_EQ(sent.back(), "s{50,0}");
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_FALSE(p->F_.Run);
  EXPECT_EQ(stops, 2);
}

// StartExperiment runs outside the start's reply waits: a call from it goes
// by its own rules (a line goes out, settings are checked as ever), and what
// would undo the set-up under way (another operation on the box, an
// identification, a reading whose reply the run's frames would take) is
// refused as busy. The run then starts as planned; the start returns 0, the
// calls' own errors being theirs.
TEST_F(PelmoraRunTest, CallsFromStartExperimentFollowTheirOwnRules) {
  const std::string sorn = "{Pelmora SORN}", aster = "{Pelmora ASTER}";
  struct Case {
    const char* call;
    const std::string& box;
    std::function<int(TPelmora&)> run;
    int result;
    std::vector<std::string> sent;  // by the call, before the run command
  };
  const Case cases[] = {
      {"OutputLine", sorn, [](TPelmora& c) { return c.OutputLine(5); }, 0, {"s{50,5}"}},
      {"PWMOptionSetting", sorn,
       [](TPelmora& c) { return c.PWMOptionSetting(false, PWMOption::PWM, false, 500, 1, 2, 3); }, 0, {}},
      {"SensorRangeSetting, not a multi-range sensor", sorn,
       [](TPelmora& c) { return c.SensorRangeSetting(1, SensorRangeType::General_Purpose); }, 13, {}},
      {"SensorZeroSetting, not in zero-setting mode", sorn, [](TPelmora& c) { return c.SensorZeroSetting(1, true); },
       19, {}},
      {"AutoSensorID", sorn, [](TPelmora& c) { return c.AutoSensorID(); }, 22, {}},
      {"DemoOutput", sorn, [](TPelmora& c) { return c.DemoOutput(true); }, 22, {}},
      {"HighSpeedSetting", sorn, [](TPelmora& c) { return c.HighSpeedSetting(1, 0.001); }, 22, {}},
      {"HighSpeedExperiment, stop", sorn,
       [](TPelmora& c) { return c.HighSpeedExperiment(false, TxHighSpeedRunMode::CommandMode); }, 22, {}},
      {"HighSpeedExplorer", sorn, [](TPelmora& c) { return c.HighSpeedExplorer(); }, 22, {}},
      {"GetCurrentValue", aster, [](TPelmora& c) { return c.GetCurrentValue().empty() ? c.ErrorNumber() : -1; },
       22, {}},
  };
  std::string connected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    if (connected != c.box) {
      p->CloseComm();
      ConnectBox(c.box);
      connected = c.box;
    }
    Active({0});
    errors.clear();
    mark = rig.serial->written.size();
    std::size_t setUp = 0;
    int result = -1;
    p->StartExperiment([&](TPelmora& q) {
      setUp = Sent().size();
      result = c.run(q);
    });
    EXPECT_EQ(p->Pelmora(true), 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(errors, c.result == 0 ? std::vector<int>{} : std::vector<int>{c.result});
    const auto sent = Sent();
    ASSERT_GT(sent.size(), setUp);
    EXPECT_EQ(sent.back(), "s{10,1}");
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(setUp), sent.end() - 1), c.sent);
    EXPECT_EQ(p->RunningMode(), 1);
    EXPECT_EQ(p->ErrorNumber(), 0);
    p->Pelmora(false);
  }
}

// A PelmoraError handler of an error the start raises (5, 7, or 30 from its
// identification) runs outside the start's reply waits: its OutputLine goes
// out, and the start goes on and returns the error it raised, which
// ErrorNumber keeps though the handler's call cleared it.
TEST_F(PelmoraRunTest, CallsFromTheStartsErrorEventsFollowTheirOwnRules) {
  ConnectBox("{Pelmora ASTER}");
  p->Runs().sensorInClass = [](const std::string& cls, int id) { return cls == "DigitalModule" && id == 77; };
  struct Case {
    int error;
    std::function<void()> setUp;
  };
  const Case cases[] = {
      {5, [&] { Active({0, 3}); ProcessState().sensors.ch[3].sensorId = 77; }},
      {7, [&] {
         Active({0, 1});
         p->F_.DigitalTimmingMode = false;
         p->F_.FastSamplingMode = true;
       }},
      {30, [&] {
         Active({0});
         p->F_.CheckForExperiment = true;
         idReply = "{5,6}\r\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ProcessState().sensors.ch[3].sensorId = 0;
    c.setUp();
    errors.clear();
    mark = rig.serial->written.size();
    int line = -1;
    p->PelmoraError([&](TPelmora& q, int n) {
      errors.push_back(n);
      if (n == c.error) line = q.OutputLine(5);
    });
    EXPECT_EQ(p->Pelmora(true), c.error);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(errors, std::vector<int>{c.error});
    EXPECT_EQ(p->ErrorNumber(), c.error);
    const auto sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "s{50,5}"), 1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "s{10,1}");
    EXPECT_EQ(p->RunningMode(), 1);
    p->Pelmora(false);
    p->F_.CheckForExperiment = false;
  }
}

// A close asked for from StartExperiment waits until the start has unwound,
// and the start goes no further: no run command, then the link closes and
// the stop is told.
TEST_F(PelmoraRunTest, CloseFromStartExperimentEndsTheStartBeforeTheRun) {
  ConnectBox("{Pelmora ASTER}");
  Active({0});
  int closed = -1;
  bool openInHandler = false;
  p->StartExperiment([&](TPelmora& q) {
    closed = q.CloseComm();
    openInHandler = q.PelmoraConnected();
  });
  EXPECT_EQ(p->Pelmora(true), 0);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(openInHandler);
  const auto sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "s{10,1}"), 0);
  EXPECT_FALSE(p->PelmoraConnected());
  EXPECT_EQ(p->RunningMode(), -1);
  EXPECT_EQ(stops, 1);
}

TEST_F(PelmoraRunTest, GetCurrentValueQuantisesAndConverts) {
  EXPECT_EQ(p->GetCurrentValue(), "");  // not connected
  ConnectBox("{Pelmora ASTER}");
  ProcessState().sensors.ch[0].resolution = {0.05, 0.05, 0.05, 0};
  currentReply = "{ 1.27 0 2.5}\r\n";
  EXPECT_EQ(p->GetCurrentValue(), "  1.250000,0.0,  2.500000,0.0,0.0,0.0,0.0,0.0;");
  p->SetConvertUnit(1, 1, 2.0, 0.5);
  p->SetConvertUnit(0, 1, 9.0, 9.0);  // ignored
  p->SetConvertUnit(9, 1, 9.0, 9.0);  // ignored
  EXPECT_EQ(p->GetCurrentValue(), "  3.000000,0.0,  2.500000,0.0,0.0,0.0,0.0,0.0;");
  p->F_.RunningMode = 1;
  EXPECT_EQ(p->GetCurrentValue(), "");
}

TEST_F(PelmoraRunTest, RecentRecordsSettleAt5001AndSurviveAStop) {
  ConnectBox("{Pelmora ASTER}");
  for (int i = 0; i < 5003; ++i) p->DeliverRecord(std::to_string(i) + ";");
  p->Pelmora(false);
  const std::string list = p->GetDataList();
  EXPECT_EQ(std::count(list.begin(), list.end(), ';'), 5001);
  EXPECT_EQ(list.substr(0, 2), "2;");
  EXPECT_EQ(p->GetDataList(), "");
  p->DeliverRecord("x;");
  Active({0});
  ASSERT_EQ(p->Pelmora(true), 0);  // a start clears it
  EXPECT_EQ(p->GetDataList(), "");
}

// The class lists of the current user's settings key, removed again after.
struct ClassLists {
  static constexpr const char* kMessage = "Software\\VB and VBA Program Settings\\Pelmora\\Message";
  explicit ClassLists(std::initializer_list<std::pair<const char*, const char*>> lists) {
    pel::reg::deleteTree(pel::reg::Root::CurrentUser, kMessage);
    for (const auto& [name, list] : lists) EXPECT_TRUE(pel::reg::writeString(pel::reg::Root::CurrentUser, kMessage, name, list));
  }
  ~ClassLists() { pel::reg::deleteTree(pel::reg::Root::CurrentUser, kMessage); }
};

// The start's class tests read the registry's lists (a digital module on D,
// force sensors and photogates), each only up to its first match.
TEST_F(PelmoraRunTest, StartReadsTheSensorClassesFromTheRegistry) {
  {
    const ClassLists lists{{"DigitalModule", "3, 77,x"}};
    ConnectBox("{Pelmora ASTER}");
    Active({0, 3});
    ProcessState().sensors.ch[3].sensorId = 77;
    EXPECT_EQ(p->Pelmora(true), 5);
    EXPECT_EQ(errors, std::vector<int>{5});
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front(), "s{50,0}");
    p->Pelmora(false);
  }
  p->CloseComm();
  p.reset();
  rig = fake::Rig{};
  SetUp();
  const ClassLists lists{{"DigitalModule", "3"}, {"PhotoGateSensor", " 41 "}, {"ForceSensor", "7,42,"}};
  ConnectTolemic();
  Active({1, 2});
  auto& ch = ProcessState().sensors.ch;
  ch[1].sensorId = 41;
  ch[2].sensorId = 42;
  ch[3].sensorId = 0;
  EXPECT_EQ(p->Pelmora(true), 0);
  EXPECT_TRUE(ch[1].photogate);
  EXPECT_FALSE(ch[1].forceSensor);
  EXPECT_TRUE(ch[2].forceSensor);
  EXPECT_FALSE(ch[2].photogate);
  EXPECT_FALSE(ch[0].photogate || ch[0].forceSensor);
  p->Pelmora(false);
}

// An item before the match that is not a number (an empty one between commas
// too) is the registry's error: the start hands it to its caller before any
// run command goes out, and starts once the list is mended.
TEST_F(PelmoraRunTest, AClassListItemThatIsNoNumberEndsTheStartWithTheRegistryError) {
  struct Case {
    bool tolemic;
    const char* className;
    const char* list;
  } cases[] = {
      {false, "DigitalModule", "3, x,77"},
      {true, "DigitalModule", "3,,77"},
      {true, "ForceSensor", "a,42"},
      {true, "PhotoGateSensor", "41,,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + c.list);
    p.reset();
    rig = fake::Rig{};
    SetUp();
    starts = 0;
    const ClassLists lists{{c.className, c.list}};
    if (c.tolemic)
      ConnectTolemic();
    else
      ConnectBox("{Pelmora ASTER}");
    Active({0, 3});
    ProcessState().sensors.ch[0].sensorId = 41;
    ProcessState().sensors.ch[3].sensorId = 77;
    EXPECT_THROW(p->Pelmora(true), pel::sensors::RegistryValueError);
    const auto sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "s{10,1}"), 0);
    EXPECT_EQ(p->F_.RunningMode, 0);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(pel::reg::writeString(pel::reg::Root::CurrentUser, ClassLists::kMessage, c.className, "77"));
    EXPECT_NO_THROW(p->Pelmora(true));
    EXPECT_EQ(p->F_.RunningMode, 1);
    p->Pelmora(false);
    p->CloseComm();
  }
}

// A SetSignInvert made by a handler while the start's identification waits
// for its reply stays: the run's records carry the inverted sign.
TEST_F(PelmoraRunTest, SignInvertSetDuringTheIdentificationHoldsForTheRun) {
  ConnectBox("{Pelmora ASTER}");
  Active({0, 1});
  p->F_.CheckForExperiment = true;
  bool set = false;
  rig.host->onPump = [&] {
    if (p->RunningMode() == 4 && !set) {
      set = true;
      p->SetSignInvert(1, true);
    }
  };
  ASSERT_EQ(p->Pelmora(true), 0);
  rig.host->onPump = nullptr;
  ASSERT_TRUE(set) << "the identification pumped the host's messages";
  EXPECT_TRUE(p->GetSignInvert(1));
  EXPECT_FALSE(p->GetSignInvert(2));
  rig.serial->Deliver(Frame39("1.24 0.3"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "1,0.00000000, -1.200000,  0.300000, 0.0, 0.0;");
  p->Pelmora(false);
}

// The digital channel has one owner, kept per process: the start of a
// timing run chooses it, the box command names it, and a new component
// (whose constructor leaves it alone) reads the same one.
TEST_F(PelmoraRunTest, DigitalChannelChosenByTheStartIsTheLinksOne) {
  ConnectBox("{Pelmora ASTER}");
  Active({2});
  p->F_.CHInputMode = CHInput::Digital;
  p->F_.DigitalTimmingMode = false;
  ASSERT_EQ(p->Pelmora(true), 0);
  const auto sent = Sent();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "s{13,3}"), sent.end());
  EXPECT_EQ(ProcessState().digitalChannel, 2);
  EXPECT_EQ(p->Runs().stream.digitalChannel(), 2);
  EXPECT_EQ(ProcessState().sensors.ch[2].unit, "Time(s)");
  p->Pelmora(false);

  p->CloseComm();
  p.reset();
  rig = fake::Rig{};
  SetUp();
  EXPECT_EQ(ProcessState().digitalChannel, 2);
  EXPECT_EQ(p->Runs().stream.digitalChannel(), 2);
  ProcessState().digitalChannel = 0;
}

}  // namespace
