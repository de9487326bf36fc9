// The component's events and the host's calls around them, over in-process
// fakes: no event fires while a reply is awaited, so a handler's call runs
// by its own rules (refused only where it would break what runs); a start
// reports its own errors, wherever it is called from; a connect asked for
// while a close waits is refused, and a lost link is told once it is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicelink/Pelmora.h"
#include "devicelink/records/DataBlock.h"
#include "FakeLink.h"

namespace {
using pel::link::ProcessState;
using Strings = std::vector<std::string>;

const char* const kSorn = "{Pelmora SORN II}";
const char* const kAster = "{Pelmora ASTER}";
const char* const kQor = "{Pelmora QOR}";

enum class Event { Error, Start, Stop, Data };

class HostEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void Fresh() {
    p.reset();
    rig = fake::Rig{};
    replies.clear();
    answer = nullptr;
    idReply = "{0,0,0,0}\r\n";
    errors.clear();
    p = TPelmora::Create(nullptr, LinkFlavour::Studio(), rig.Env());
    auto& s = ProcessState();
    for (auto& c : s.sensors.ch) {
      c.resolution = {0.1, 0.1, 0.1, 0.000001};
      c.photogate = c.forceSensor = false;
    }
    s.pwmOptionStored = false;
    Watch(Event::Error, -1, nullptr);
  }
  // Box models on COM3; `answer`, then `replies`, answer what the connect
  // and the identification do not.
  void Serve(const std::string& identify) {
    rig.serial->listed.push_back("COM3");
    rig.serial->answering["COM3"] = [this, identify](const std::string& cmd) -> std::string {
      if (cmd == "s{10,3}") return identify + "\r\n";
      if (cmd == "s{16,0}" || cmd == "s{11,3}") return "{1}\r\n";
      if (cmd == "s{11,5}") return "{8}\r\n";
      if (cmd == "s{20}") return idReply;
      if (answer)
        if (std::string reply = answer(cmd); !reply.empty()) return reply;
      const auto it = replies.find(cmd);
      return it == replies.end() ? std::string() : it->second;
    };
    p->VCPort(3);
  }
  void Connect(const std::string& identify) {
    Serve(identify);
    ASSERT_EQ(p->InitializeComm(), 0);
    Ready();
  }
  void ConnectTolemic() {
    p->AutoDetect(false);
    p->UseOnlyTolemic(true);
    rig.worker->peer = [this](const std::string& cmd) -> std::string {
      if (cmd == "s{10,3}") return "{Pelmora QOR03}\r\n";
      if (cmd == "s{20}") return idReply;
      return {};
    };
    ASSERT_EQ(p->InitializeComm(), 0);
    Ready();
  }
  void Ready() {
    p->F_.CheckForExperiment = false;
    Active({0});
    errors.clear();
  }
  void Active(std::initializer_list<int> channels) {
    for (auto& c : ProcessState().sensors.ch) c.active = false;
    for (int c : channels) ProcessState().sensors.ch[static_cast<std::size_t>(c)].active = true;
  }
  // Every handler is set; `call` runs once, in the first event of the kind
  // (and error number) watched.
  void Watch(Event kind, int number, std::function<void(TPelmora&)> call) {
    const auto on = [this, kind, number, call](TPelmora& q, Event e, int n) {
      if (e != kind || (e == Event::Error && n != number) || !call || called) return;
      called = true;
      inExchange = q.InExchange();
      call(q);
    };
    called = false;
    p->PelmoraError([this, on](TPelmora& q, int n) {
      errors.push_back(n);
      on(q, Event::Error, n);
    });
    p->StartExperiment([on](TPelmora& q) { on(q, Event::Start, 0); });
    p->StopExperiment([on](TPelmora& q) { on(q, Event::Stop, 0); });
    p->DataReceived([this, on](TPelmora& q, const std::wstring& d) {
      records.emplace_back(d.begin(), d.end());
      on(q, Event::Data, 0);
    });
  }
  // Blocks of `values` values, value i being i + i/10000, answered in order
  // 3 ms after their request (a download of an Aster, a scope read).
  void BlockBox(const std::string& request, pel::records::BlockFormat format, int values) {
    answer = [this, request, format, values](const std::string& cmd) -> std::string {
      if (cmd.rfind(request, 0) != 0) return {};
      const int from = std::stoi(cmd.substr(request.size()));
      std::vector<std::int32_t> raw;
      for (int i = from; i < std::min(from + 30, values); ++i) raw.push_back(i * 10000 + i);
      const auto bytes = pel::records::EncodeDataBlock(raw, format, true);
      return {bytes.begin(), bytes.end()};
    };
  }
  // A capture on channel A, whose sensor the capture's identification finds.
  void Capture() {
    idReply = "{12,0,0,0}\r\n";
    replies["s{80,1}"] = "[01]\r\n";
  }
  void AsterBank() {
    replies["s{80,10}"] = "{1,0}\r\n";
    replies["s{80,11,1}"] = "{1,0,12,0,0,90}\r\n";
    BlockBox("s{80,12,", pel::records::BlockFormat::Aster, 90);
    ASSERT_EQ(p->HighSpeedExplorer(), 0);
    ASSERT_EQ(p->MemoryTotalIndex(), 1);
  }
  void ScopeRun() {
    BlockBox("s{88,2,", pel::records::BlockFormat::Scope, 90);
    p->SetScopeTime(40);
    p->SetScopeSensor("1");
    p->F_.CHInputMode = CHInput::Scope;
    ASSERT_EQ(p->Pelmora(true), 0);
    p->F_.NoOfData = 90;
  }
  bool Wrote(const std::string& line, std::size_t from) const {
    const auto& w = rig.serial->written;
    return std::find(w.begin() + static_cast<long>(from), w.end(), "COM3:" + line + "\r\n") != w.end();
  }

  fake::Rig rig;
  std::shared_ptr<TPelmora> p;
  std::map<std::string, std::string> replies;
  std::function<std::string(const std::string&)> answer;
  std::string idReply;
  std::vector<int> errors;
  std::vector<std::string> records;
  bool called = false, inExchange = false;
};

// Each method that raises an event, with a handler of that event that sets
// line 5 (OutputLine). No event fires inside an exchange: the handler's call
// goes by OutputLine's own rules (allowed during a run, a capture, a start, a
// download or a scope read; refused with 22 only without a link), and the
// method goes on and returns what it raised itself.
TEST_F(HostEventsTest, EveryEventsHandlerCallsByItsOwnRules) {
  struct Case {
    const char* name;
    const char* model;  // null: the case connects itself
    std::function<void()> setUp;
    Event event;
    int number;                             // of an error event
    std::function<int(TPelmora&)> trigger;  // what it returns
    int result;
    int line;  // OutputLine's result in the handler; 0: s{50,5} went out
  };
  const auto none = [] {};
  const Case cases[] = {
      {"InitializeComm, 30 of its identification", nullptr,
       [this] {
         idReply = "{5,6}\r\n";
         Serve(kSorn);
       },
       Event::Error, 30, [](TPelmora& c) { return c.InitializeComm(); }, 30, 0},
      {"CloseComm, StopExperiment of the run it stops", kSorn, [this] { ASSERT_EQ(p->Pelmora(true), 0); },
       Event::Stop, 0, [](TPelmora& c) { return c.CloseComm(); }, 0, 0},
      {"Pelmora(true), StartExperiment", kSorn, none, Event::Start, 0, [](TPelmora& c) { return c.Pelmora(true); },
       0, 0},
      {"Pelmora(false), StopExperiment", kSorn, none, Event::Stop, 0, [](TPelmora& c) { return c.Pelmora(false); },
       0, 0},
      {"AutoSensorID, 30", kSorn, [this] { idReply = "{5,6}\r\n"; }, Event::Error, 30,
       [](TPelmora& c) { return c.AutoSensorID(); }, 30, 0},
      {"DemoOutput, 18: no stored output", kSorn, none, Event::Error, 18,
       [](TPelmora& c) { return c.DemoOutput(true); }, 18, 0},
      {"PWMOptionSetting, 22: not a Sorn II", kAster, none, Event::Error, 22,
       [](TPelmora& c) { return c.PWMOptionSetting(true, PWMOption::PWM, false, 500, 1, 2, 3); }, 22, 0},
      {"SensorRangeSetting, 13: not a multi-range sensor", kSorn, none, Event::Error, 13,
       [](TPelmora& c) { return c.SensorRangeSetting(1, SensorRangeType::General_Purpose); }, 13, 0},
      {"SensorZeroSetting, 19: not in zero-setting mode", kSorn, none, Event::Error, 19,
       [](TPelmora& c) { return c.SensorZeroSetting(1, true); }, 19, 0},
      {"HighSpeedSetting, 26: no acknowledgement", kSorn, none, Event::Error, 26,
       [](TPelmora& c) { return c.HighSpeedSetting(1, 0.001); }, 26, 0},
      {"HighSpeedExperiment, StartExperiment", kQor, [this] { Capture(); }, Event::Start, 0,
       [](TPelmora& c) { return c.HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode); }, 0, 0},
      {"HighSpeedExperiment, 25: channel not active", kQor, [] { ProcessState().highSpeed.channel = 2; },
       Event::Error, 25, [](TPelmora& c) { return c.HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode); },
       25, 0},
      {"HighSpeedExperiment, 28: refused", kQor,
       [this] {
         Capture();
         replies["s{80,1}"] = "[02]\r\n";
       },
       Event::Error, 28,
       [](TPelmora& c) { return c.HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode); }, 28, 0},
      {"HighSpeedExperiment, 30 of its identification", kQor,
       [this] {
         replies["s{80,1}"] = "[01]\r\n";
         ProcessState().sensors.ch[0].sensorId = 12;  // kept by a reply of too few IDs
         idReply = "{5,6}\r\n";
       },
       Event::Error, 30,
       [](TPelmora& c) { return c.HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode); }, 30, 0},
      {"HighSpeedExperiment stop, StopExperiment", kQor, none, Event::Stop, 0,
       [](TPelmora& c) { return c.HighSpeedExperiment(false, TxHighSpeedRunMode::CommandMode); }, 0, 0},
      {"end of a capture, StopExperiment", kQor,
       [this] {
         Capture();
         ASSERT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode), 0);
       },
       Event::Stop, 0,
       [this](TPelmora&) {
         rig.serial->Deliver("[01,00000,05,012,000,000,0003]\r\n");
         return 0;
       },
       0, 0},
      {"HighSpeedExplorer, 22: no directory", kSorn, none, Event::Error, 22,
       [](TPelmora& c) { return c.HighSpeedExplorer(); }, 22, 0},
      {"ReadBankInfo, 28", kSorn, none, Event::Error, 28,
       [](TPelmora& c) { return c.ReadBankInfo(1).empty() ? 28 : -1; }, 28, 0},
      {"EraseMemoryData, 28", kAster, none, Event::Error, 28, [](TPelmora& c) { return c.EraseMemoryData(1, false); },
       28, 0},
      {"LoadMemoryData, DataReceived", kAster, [this] { AsterBank(); }, Event::Data, 0,
       [](TPelmora& c) {
         c.LoadMemoryData(1, true);
         return c.ErrorNumber();
       },
       0, 0},
      {"LoadMemoryData, 22: a silent box", kAster,
       [this] {
         AsterBank();
         answer = nullptr;
       },
       Event::Error, 22,
       [](TPelmora& c) {
         c.LoadMemoryData(1, true);
         return c.ErrorNumber() == 0 ? 22 : -1;  // the handler's line cleared it
       },
       22, 0},
      {"ReadScopeData, DataReceived", kQor, [this] { ScopeRun(); }, Event::Data, 0,
       [](TPelmora& c) {
         c.ReadScopeData(true);
         return c.ErrorNumber();
       },
       0, 0},
      {"a lost link, 8 once it is closed", kSorn, [this] { rig.serial->failWrites = true; }, Event::Error, 8,
       [](TPelmora& c) { return c.OutputLine(1); }, 8, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.model) {
      ASSERT_NO_FATAL_FAILURE(Connect(c.model));
    }
    ASSERT_NO_FATAL_FAILURE(c.setUp());
    records.clear();
    int line = -1;
    std::size_t from = 0;
    Watch(c.event, c.number, [&](TPelmora& q) {
      from = rig.serial->written.size();
      line = q.OutputLine(5);
    });
    EXPECT_EQ(c.trigger(*p), c.result);
    ASSERT_TRUE(called) << "the event fired";
    EXPECT_FALSE(inExchange);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(Wrote("s{50,5}", from), c.line == 0);
    if (c.event == Event::Data) {
      EXPECT_EQ(records.size(), 90u) << "the transfer read on";
    }
  }
}

// From DataReceived of a download and of a scope read: a call that would
// break the transfer (another transfer) is refused with 22; the rest go by
// their own rules, a set-up command going out. The transfer then reads
// every value of the box, none shifted.
TEST_F(HostEventsTest, CallsFromATransfersRecordsThatWouldBreakItAreRefused) {
  struct Call {
    const char* name;
    std::function<int(TPelmora&)> run;
    int download, scope;  // results
  };
  const Call calls[] = {
      {"OutputLine", [](TPelmora& c) { return c.OutputLine(5); }, 0, 0},
      {"Pelmora(true)", [](TPelmora& c) { return c.Pelmora(true); }, 22, 0},  // a scope run goes on
      {"SensorRangeSetting", [](TPelmora& c) { return c.SensorRangeSetting(1, SensorRangeType::General_Purpose); },
       13, 13},
      {"ReadScopeData", [](TPelmora& c) {
         c.ReadScopeData(true);
         return c.ErrorNumber();
       },
       22, 22},
      {"LoadMemoryData", [](TPelmora& c) {
         c.LoadMemoryData(1, true);
         return c.ErrorNumber();
       },
       27, 27},
      {"AutoSensorID", [](TPelmora& c) { return c.AutoSensorID(); }, 22, 22},
      {"InitializeComm", [](TPelmora& c) { return c.InitializeComm(); }, 0, 0},
  };
  for (const bool scope : {false, true}) {
    SCOPED_TRACE(scope ? "scope read" : "download");
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Connect(scope ? kQor : kAster));
    if (scope) {
      ASSERT_NO_FATAL_FAILURE(ScopeRun());
    } else {
      ASSERT_NO_FATAL_FAILURE(AsterBank());
    }
    std::vector<int> results;
    const std::size_t from = rig.serial->written.size();
    Watch(Event::Data, 0, [&](TPelmora& q) {
      for (const Call& call : calls) results.push_back(call.run(q));
    });
    records.clear();
    errors.clear();
    if (scope)
      p->ReadScopeData(true);
    else
      p->LoadMemoryData(1, true);
    ASSERT_TRUE(called);
    for (std::size_t i = 0; i < std::size(calls); ++i)
      EXPECT_EQ(results[i], scope ? calls[i].scope : calls[i].download) << calls[i].name;
    EXPECT_TRUE(Wrote("s{50,5}", from));
    ASSERT_EQ(records.size(), 90u);
    for (int i = 0; i < 90; ++i) {
      const std::string value = std::to_string(i) + "." + std::string(4 - std::to_string(i).size(), '0') +
                                std::to_string(i);
      EXPECT_NE(records[static_cast<std::size_t>(i)].find(value), std::string::npos) << i << " " << records[i];
    }
    EXPECT_TRUE(p->PelmoraConnected());
  }
}

// Over TCP, a line set from a host timer while a scope block is in the
// worker and not yet handed over: the line's send keeps those bytes for the
// read, which reads every value, none lost to a repeat.
TEST_F(HostEventsTest, ALineSetDuringAScopeReadOverTcpLeavesItsBytesToTheRead) {
  ASSERT_NO_FATAL_FAILURE(ConnectTolemic());
  auto& worker = *rig.worker;
  worker.peer = [](const std::string& cmd) -> std::string {
    if (cmd.rfind("s{88,2,", 0) != 0) return {};
    const int from = std::stoi(cmd.substr(7));
    std::vector<std::int32_t> raw;
    for (int i = from; i < std::min(from + 30, 90); ++i) raw.push_back(i * 10000 + i);
    const auto bytes = pel::records::EncodeDataBlock(raw, pel::records::BlockFormat::Scope, true);
    return {bytes.begin(), bytes.end()};
  };
  // The worker's hand-over runs a millisecond after the piece came in.
  const auto handOver = worker.handlers.received;
  worker.handlers.received = [this, handOver] { rig.host->After(1, handOver); };
  p->SetScopeSensor("1");
  p->F_.CHInputMode = CHInput::Scope;
  ASSERT_EQ(p->Pelmora(true), 0);
  p->F_.NoOfData = 90;
  std::vector<int> lines;
  rig.host->onPump = [&] {
    if (worker.HasReceived()) lines.push_back(p->OutputLine(5));
  };
  records.clear();
  const std::size_t asked = worker.sent.size();
  p->ReadScopeData(true);
  rig.host->onPump = nullptr;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), 0), static_cast<long>(lines.size()));
  EXPECT_EQ(records.size(), 90u);
  EXPECT_EQ(std::count_if(worker.sent.begin() + static_cast<long>(asked), worker.sent.end(),
                          [](const std::string& c) { return c.rfind("s{88,2,", 0) == 0; }),
            3)
      << "no block asked for twice";
  EXPECT_TRUE(errors.empty());
}

// A host that runs its next cycle from StopExperiment after the automatic
// stop: that start reports the errors its own steps raise (too few sensor
// IDs, the fast-mode fall-back, a lost link), as a start called from
// anywhere else does.
TEST_F(HostEventsTest, AStartFromStopExperimentReportsItsOwnErrors) {
  struct Case {
    int error;
    std::function<void()> setUp;  // in the handler, before the start
  };
  const Case cases[] = {
      {30, [this] {
         p->F_.CheckForExperiment = true;
         idReply = "{5,6}\r\n";
       }},
      {7, [this] {
         Active({0, 1});
         p->F_.DigitalTimmingMode = false;
         p->F_.FastSamplingMode = true;
       }},
      {8, [this] { rig.serial->failWrites = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Connect(kAster));
    p->F_.AutoStop = true;
    p->F_.NoOfData = 2;
    int next = -1, errorNumber = -1;
    Watch(Event::Stop, 0, [&](TPelmora& q) {
      c.setUp();
      next = q.Pelmora(true);
      errorNumber = q.ErrorNumber();
    });
    ASSERT_EQ(p->Pelmora(true), 0);
    rig.serial->Deliver("{" + std::string(35, ' ') + "1}\r\n{" + std::string(35, ' ') + "2}\r\n");
    ASSERT_TRUE(called);
    EXPECT_EQ(next, c.error);
    EXPECT_EQ(errorNumber, c.error);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), c.error), 1);
    EXPECT_EQ(p->RunningMode(), c.error == 8 ? -1 : 1);
  }
}

// A host timer whose call the start refuses (a one-shot reading, an
// identification) during the start's pumps: its 22 is the timer's, and the
// start, which went through, reports 0.
TEST_F(HostEventsTest, ARefusedCallOfAHostTimerDuringAStartIsNotTheStarts) {
  const std::function<int(TPelmora&)> calls[] = {
      [](TPelmora& c) { return c.GetCurrentValue().empty() ? c.ErrorNumber() : -1; },
      [](TPelmora& c) { return c.AutoSensorID(); },
  };
  for (const auto& call : calls) {
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Connect(kAster));
    int timer = -1;
    rig.host->onPump = [&] {
      if (p->F_.RunningMode != 0 || timer != -1) return;
      timer = call(*p);
    };
    EXPECT_EQ(p->Pelmora(true), 0);
    rig.host->onPump = nullptr;
    EXPECT_EQ(timer, 22);
    EXPECT_EQ(errors, std::vector<int>{22});
    EXPECT_EQ(p->ErrorNumber(), 0);
    EXPECT_EQ(p->RunningMode(), 1);
  }
}

// A connect asked for after a close was asked for, from the same handler,
// before that close could run (it waits for the start, or it runs and this
// is its StopExperiment): refused as busy, with nothing changed; the close
// then runs, and a connect after it goes through.
TEST_F(HostEventsTest, AConnectWhileACloseWaitsIsRefusedAsBusy) {
  struct Case {
    const char* name;
    Event event;
    std::function<void()> trigger;
  };
  const Case cases[] = {
      {"CloseComm in StartExperiment", Event::Start, [this] { EXPECT_EQ(p->Pelmora(true), 0); }},
      {"CloseComm of a run, in its StopExperiment", Event::Stop,
       [this] {
         ASSERT_EQ(p->Pelmora(true), 0);
         EXPECT_EQ(p->CloseComm(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Connect(kAster));
    int closed = -1, connected = -1;
    Watch(c.event, 0, [&](TPelmora& q) {
      closed = c.event == Event::Start ? q.CloseComm() : 0;
      connected = q.InitializeComm();
    });
    c.trigger();
    ASSERT_TRUE(called);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(connected, 22);
    EXPECT_EQ(errors, std::vector<int>{22});
    EXPECT_FALSE(p->PelmoraConnected());
    EXPECT_EQ(p->RunningMode(), -1);
    EXPECT_EQ(p->InitializeComm(), 0);
    EXPECT_EQ(p->RunningMode(), 0);
  }
}

// A link lost while a reply is awaited, or while a start runs: error 8 is
// told once the link is closed, so the retry a host makes in that handler
// connects again. The start reports the loss.
TEST_F(HostEventsTest, ALostLinkIsToldOnceClosedSoARetryConnects) {
  struct Case {
    const char* name;
    std::function<void()> run;  // loses the link in its first pump
  };
  const Case cases[] = {
      {"a reply wait", [this] { EXPECT_EQ(p->GetCurrentValue(), ""); }},
      {"a start", [this] { EXPECT_EQ(p->Pelmora(true), 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(ConnectTolemic());
    int retry = -1;
    bool openAtEight = true;
    Watch(Event::Error, 8, [&](TPelmora& q) {
      openAtEight = q.PelmoraConnected();
      retry = q.InitializeComm();
    });
    bool lost = false;
    rig.host->onPump = [&] {
      if (lost) return;
      lost = true;
      rig.worker->connected = false;
      rig.worker->handlers.lost();
    };
    c.run();
    rig.host->onPump = nullptr;
    ASSERT_TRUE(called);
    EXPECT_FALSE(openAtEight);
    EXPECT_EQ(retry, 0);
    EXPECT_TRUE(p->PelmoraConnected());
    EXPECT_EQ(p->RunningMode(), 0);
    EXPECT_EQ(p->PelmoraType(), "Tolemic");
  }
}

// The same over every moment: the link goes at the n-th pump of a reply
// wait, an identification, a start (with its identification) or a connect,
// for every n the operation reaches. Wherever it goes, no event fires inside
// an exchange, 8 is told at most once, with the link closed, the retry in
// its handler connects, and the call cut short reports 8 (a connect that
// had found nothing yet: 1).
TEST_F(HostEventsTest, ALinkLostAtAnyPumpIsToldOnceClosedSoARetryConnects) {
  struct Op {
    const char* name;
    std::function<void(TPelmora&)> prepare;
    std::function<int(TPelmora&)> run;
  };
  const auto none = [](TPelmora&) {};
  const Op ops[] = {
      {"GetCurrentValue", none, [](TPelmora& c) { return c.GetCurrentValue().empty() ? 8 : -1; }},
      {"AutoSensorID", none, [](TPelmora& c) { return c.AutoSensorID(); }},
      {"Pelmora(true) with its identification", [](TPelmora& c) { c.F_.CheckForExperiment = true; },
       [](TPelmora& c) { return c.Pelmora(true); }},
      {"InitializeComm", [](TPelmora& c) { ASSERT_EQ(c.CloseComm(), 0); },
       [](TPelmora& c) { return c.InitializeComm(); }},
  };
  for (const Op& op : ops) {
    for (int n = 1; n < 400; ++n) {
      SCOPED_TRACE(std::string(op.name) + ", lost at pump " + std::to_string(n));
      Fresh();
      ASSERT_NO_FATAL_FAILURE(ConnectTolemic());
      op.prepare(*p);
      int inExchanges = 0, eights = 0, retry = -1;
      bool openAtEight = false;
      const auto seen = [&](TPelmora& q) { inExchanges += q.InExchange() ? 1 : 0; };
      p->PelmoraError([&](TPelmora& q, int e) {
        seen(q);
        if (e != 8) return;
        ++eights;
        openAtEight = q.PelmoraConnected();
        retry = q.InitializeComm();
      });
      p->StartExperiment(seen);
      p->StopExperiment(seen);
      int pumps = 0;
      bool lost = false;
      rig.host->onPump = [&] {
        if (lost || ++pumps != n) return;
        lost = true;
        rig.worker->connected = false;
        rig.worker->handlers.lost();
      };
      const int result = op.run(*p);
      rig.host->onPump = nullptr;
      if (!lost) break;  // the operation was over before its n-th pump
      EXPECT_EQ(inExchanges, 0);
      EXPECT_LE(eights, 1);
      if (eights == 0) {
        // Only a connect that had not found the interface yet: nothing was up.
        EXPECT_STREQ(op.name, "InitializeComm");
        EXPECT_EQ(result, 1);
        continue;
      }
      EXPECT_EQ(result, 8);
      EXPECT_FALSE(openAtEight);
      EXPECT_EQ(retry, 0);
      EXPECT_TRUE(p->PelmoraConnected());
      EXPECT_EQ(p->RunningMode(), 0);
      if (HasFailure()) break;
    }
  }
}

// A handler that throws in an event told as an exchange or a transfer ends
// (held meanwhile, or the error 8 of a lost link closed there): that event
// ends, the events after it still go out in order, the call returns what it
// raised, and the component goes on (a lost link is closed and connects
// again).
TEST_F(HostEventsTest, AHandlerThatThrowsAsAnExchangeOrATransferEndsEndsOnlyItsEvent) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    int throwOn;
    std::function<int()> run;
    int result;
    std::vector<int> errors;  // told, in order
  };
  const Case cases[] = {
      {"errors of host code in a reply wait, then the call's own",
       [this] {
         ASSERT_NO_FATAL_FAILURE(Connect(kSorn));
         rig.host->onPump = [this] {
           rig.host->onPump = nullptr;
           p->HighSpeedSetting(9, 1.0);    // 23: no such channel
           p->HighSpeedSetting(1, 100.0);  // 24: too slow
         };
       },
       23, [this] { return p->HighSpeedExplorer(); }, 22, {23, 24, 22}},
      {"a link lost in a reply wait",
       [this] {
         ASSERT_NO_FATAL_FAILURE(ConnectTolemic());
         rig.host->onPump = [this] {
           rig.host->onPump = nullptr;
           rig.worker->connected = false;
           rig.worker->handlers.lost();
         };
       },
       8, [this] { return p->GetCurrentValue().empty() ? 8 : -1; }, 8, {8}},
      {"a link lost in a download",
       [this] {
         ASSERT_NO_FATAL_FAILURE(Connect(kAster));
         ASSERT_NO_FATAL_FAILURE(AsterBank());
         p->DataReceived([this](TPelmora&, const std::wstring&) { rig.serial->failWrites = true; });
       },
       8,
       [this] {
         p->LoadMemoryData(1, true);
         return p->RunningMode();
       },
       -1, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(c.setUp());
    std::vector<int> told;
    p->PelmoraError([&](TPelmora&, int n) {
      told.push_back(n);
      if (n == c.throwOn) throw std::runtime_error("host failed");
    });
    EXPECT_EQ(c.run(), c.result);
    rig.host->onPump = nullptr;
    EXPECT_EQ(told, c.errors);
    rig.serial->failWrites = false;
    if (c.errors.front() == 8) {
      EXPECT_FALSE(p->PelmoraConnected());
      EXPECT_EQ(p->InitializeComm(), 0) << "connects again";
    }
    EXPECT_EQ(p->RunningMode(), 0);
  }
}

// A connect whose search finds no interface, while the handler of a port's
// error it told after the search connected (a retry once the port works):
// there is an interface, so no "no interface" (1) is told and the connect
// returns 0, the link up as the retry opened it.
TEST_F(HostEventsTest, ARetryInTheHandlerOfAPortsErrorLeavesNoNoInterfaceError) {
  Serve(kSorn);
  rig.serial->failWrites = true;  // the port takes no command: 8
  int retry = -1;
  Watch(Event::Error, 8, [&](TPelmora& q) {
    rig.serial->failWrites = false;
    q.VCPort(3);
    retry = q.InitializeComm();
  });
  EXPECT_EQ(p->InitializeComm(), 0);
  EXPECT_EQ(retry, 0);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), 1), 0) << "no 'no interface'";
  EXPECT_TRUE(p->PelmoraConnected());
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(p->PelmoraType(), "Sorn II");
}

// A host timer whose call is refused as busy (an identification) while a
// call pumps: its 22 is the timer's, and the call reports what it raised
// itself. A connect whose link the timer also closed found the interface.
TEST_F(HostEventsTest, ARefusedCallOfAHostTimerIsNotTheResultOfTheCallThatPumps) {
  struct Case {
    const char* name;
    const char* model;  // null: the case connects
    std::function<void()> setUp;
    std::function<int(TPelmora&)> call;
    bool closeToo;  // the timer also closes, once the link is up
  };
  const Case cases[] = {
      {"HighSpeedExplorer", kAster,
       [this] {
         replies["s{80,10}"] = "{1,0}\r\n";
         replies["s{80,11,1}"] = "{1,0,12,0,0,90}\r\n";
       },
       [](TPelmora& c) { return c.HighSpeedExplorer(); }, false},
      {"HighSpeedSetting", kAster, [this] { replies["s{82,1,10}"] = "{1}\r\n"; },
       [](TPelmora& c) { return c.HighSpeedSetting(1, 0.001); }, false},
      {"HighSpeedExperiment stop", kQor,
       [this] {
         Capture();
         ASSERT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode), 0);
       },
       [](TPelmora& c) { return c.HighSpeedExperiment(false, TxHighSpeedRunMode::CommandMode); }, false},
      {"InitializeComm, closed by the timer", nullptr, [this] { Serve(kSorn); },
       [](TPelmora& c) { return c.InitializeComm(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.model) {
      ASSERT_NO_FATAL_FAILURE(Connect(c.model));
    }
    ASSERT_NO_FATAL_FAILURE(c.setUp());
    errors.clear();
    int timer = -1;
    rig.host->onPump = [&] {
      if (timer != -1 || !p->PelmoraConnected()) return;
      timer = p->AutoSensorID();
      if (c.closeToo) p->CloseComm();
    };
    EXPECT_EQ(c.call(*p), 0);
    rig.host->onPump = nullptr;
    EXPECT_EQ(timer, 22);
    EXPECT_EQ(errors, std::vector<int>{22});
    EXPECT_EQ(p->RunningMode(), c.closeToo ? -1 : 0);
  }
}

// A link lost in a send of a stop (a run's, a capture's) is closed there:
// the stop reports it (8, told once), sends nothing more, leaves the link
// closed (RunningMode -1, so a start refuses with 6) and StopExperiment is
// told once.
TEST_F(HostEventsTest, ALinkLostInAStopsSendLeavesItClosed) {
  struct Case {
    const char* name;
    const char* model;
    std::function<void()> start;
    std::function<int(TPelmora&)> stop;
  };
  const Case cases[] = {
      {"a run's stop", kAster, [this] { ASSERT_EQ(p->Pelmora(true), 0); },
       [](TPelmora& c) { return c.Pelmora(false); }},
      {"a capture's stop", kQor,
       [this] {
         Capture();
         ASSERT_EQ(p->HighSpeedExperiment(true, TxHighSpeedRunMode::CommandMode), 0);
       },
       [](TPelmora& c) { return c.HighSpeedExperiment(false, TxHighSpeedRunMode::CommandMode); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Connect(c.model));
    ASSERT_NO_FATAL_FAILURE(c.start());
    int stops = 0;
    p->StopExperiment([&](TPelmora&) { ++stops; });
    errors.clear();
    rig.serial->failWrites = true;
    EXPECT_EQ(c.stop(*p), 8);
    EXPECT_EQ(errors, std::vector<int>{8});
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(p->PelmoraConnected());
    EXPECT_EQ(p->RunningMode(), -1);
    rig.serial->failWrites = false;
    EXPECT_EQ(p->Pelmora(true), 6);
  }
}

}  // namespace
