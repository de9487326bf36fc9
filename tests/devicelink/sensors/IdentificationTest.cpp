// The sensor ID reply into the channel tables, and AutoSensorID's course
// with a scripted link.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeSettings.h"
#include "devicelink/sensors/Identification.h"

namespace {
using namespace pel::sensors;
using pel::sensors::testing::FakeSettings;
using pel::sensors::testing::kMessage;
using pel::sensors::testing::kResolution;
using Ids = std::array<int, 8>;

// Copies out the eight sensor IDs so that a whole table can be compared in one assertion.
Ids ids(const SensorChannels& t) {
  Ids out{};
  for (int i = 0; i < 8; ++i) out[i] = t.ch[i].sensorId;
  return out;
}
std::array<bool, 8> active(const SensorChannels& t) {
  std::array<bool, 8> out{};
  for (int i = 0; i < 8; ++i) out[i] = t.ch[i].active;
  return out;
}
// Writes only the IDs and leaves every other channel field at its default.
void setIds(SensorChannels& t, const Ids& v) {
  for (int i = 0; i < 8; ++i) t.ch[i].sensorId = v[i];
}

// Short names keep the case rows below in aligned columns.
constexpr bool T = true, F = false;

// Every case starts from IDs 1..8. An empty reply, fewer than four fields or no closing brace
// gives error 30 and leaves the IDs as they were. A non-number stops the reading at that field, so
// only the fields before it are written. When four fields apply, E..H become 0, while six IDs in
// 8-port mode leave G and H unchanged. Empty fields merge, and the terminal flag is true only for
// model 0 with A..C at 0.
TEST(IdReply, Table) {
  FakeSettings s;
  // Lists 3 as a module, which makes the "module on D" case a terminal block and not a sensor.
  s.set(kMessage, "AnalogModule", "3");
  const SensorRegistry reg(s);
  const Ids before{1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* what;
    const char* reply;
    bool mode8;
    int model;
    int wantError;
    Ids wantIds;
    bool wantTerminal;
  } cases[] = {
      {"4-port, one sensor", "{12,0,0,0}\r\n", F, 1, 0, {12, 0, 0, 0, 0, 0, 0, 0}, F},
      {"blank after the brace", "{ 12, 0, 5, 2}\r\n", F, 4, 0, {12, 0, 5, 2, 0, 0, 0, 0}, F},
      {"negatives become 0", "{5,-1,7,2}\r\n", F, 1, 0, {5, 0, 7, 2, 0, 0, 0, 0}, F},
      {"terminal block on a Sorn II", "{0,0,0,0}\r\n", F, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, T},
      {"no terminal block elsewhere", "{0,0,0,0}\r\n", F, 7, 0, {0, 0, 0, 0, 0, 0, 0, 0}, F},
      {"module on D with a terminal block", "{0,0,0,3}\r\n", F, 0, 0, {0, 0, 0, 3, 0, 0, 0, 0}, T},
      {"time-out", "", F, 1, 30, {1, 2, 3, 4, 5, 6, 7, 8}, F},
      {"two IDs", "{5,6}\r\n", F, 1, 30, {1, 2, 3, 4, 5, 6, 7, 8}, F},
      {"no closing brace", "{5,6,7,8\r\n", F, 1, 30, {1, 2, 3, 4, 5, 6, 7, 8}, F},
      {"letter in field 2", "{9,x,9,9}\r\n", F, 1, 0, {9, 2, 3, 4, 5, 6, 7, 8}, F},
      {"letter in field 1", "{x,9,9,9}\r\n", F, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, F},
      {"8-port with 4 IDs", "{1,2,3,4}\r\n", T, 4, 0, {1, 2, 3, 4, 0, 0, 0, 0}, F},
      {"8-port with 8 IDs", "{11,12,13,14,15,16,17,18}\r\n", T, 4, 0, {11, 12, 13, 14, 15, 16, 17, 18}, F},
      {"8-port with 6 IDs", "{11,12,13,14,15,16}\r\n", T, 4, 0, {11, 12, 13, 14, 15, 16, 7, 8}, F},
      {"8 IDs in 4-port mode", "{11,12,13,14,15,16,17,18}\r\n", F, 4, 0, {11, 12, 13, 14, 0, 0, 0, 0}, F},
      {"8-port, bad 7th", "{11,12,13,14,15,16,z,18}\r\n", T, 4, 0, {11, 12, 13, 14, 15, 16, 7, 8}, F},
      {"empty fields merge", "{1,,2,3,4}\r\n", F, 1, 0, {1, 2, 3, 4, 0, 0, 0, 0}, F},
  };
  for (const auto& c : cases) {
    SensorChannels t;
    setIds(t, before);
    // Starting from the opposite of the expected value shows that applyIdReply wrote the flag in
    // every case.
    bool terminal = !c.wantTerminal;  // overwritten either way
    EXPECT_EQ(applyIdReply(c.reply, c.mode8, c.model, reg, t, terminal), c.wantError) << c.what;
    EXPECT_EQ(ids(t), c.wantIds) << c.what;
    EXPECT_EQ(terminal, c.wantTerminal) << c.what;
  }
}

// Checks how the active flag of each channel follows from the IDs, the terminal block and the
// CHA..CHD selection.
TEST(IdReply, ActiveFlags) {
  FakeSettings s;
  s.set(kMessage, "AnalogModule", "3,4");
  s.set(kMessage, "PowerModule", "21");
  const SensorRegistry reg(s);

  SensorChannels t;
  bool terminal = false;
  t.ch[1].terminalSelection = true;
  // A has a sensor, so there is no terminal block: A is active from its ID, and the stale
  // selection on B is cleared.
  applyIdReply("{12,0,0,0}\r\n", false, 0, reg, t, terminal);
  EXPECT_EQ(active(t), (std::array<bool, 8>{T, F, F, F, F, F, F, F}));
  EXPECT_FALSE(t.ch[1].terminalSelection) << "cleared without a terminal block";

  // Terminal block: the activity is the CHA..CHD selection.
  t = {};
  t.ch[0].terminalSelection = true;
  t.ch[2].terminalSelection = true;
  applyIdReply("{0,0,0,0}\r\n", false, 0, reg, t, terminal);
  EXPECT_EQ(active(t), (std::array<bool, 8>{T, F, T, F, F, F, F, F}));
  EXPECT_TRUE(t.ch[0].terminalSelection);

  // D follows its selection unless it carries a module.
  t = {};
  // ID 7 is in no module list, so D follows its cleared selection. ID 3 is in AnalogModule, and 21
  // is in PowerModule under model 2, so D is active in both cases.
  applyIdReply("{0,0,0,7}\r\n", false, 0, reg, t, terminal);
  EXPECT_FALSE(t.ch[3].active);
  applyIdReply("{0,0,0,3}\r\n", false, 0, reg, t, terminal);
  EXPECT_TRUE(t.ch[3].active);
  t = {};
  applyIdReply("{0,0,0,21}\r\n", false, 2, reg, t, terminal);
  EXPECT_TRUE(t.ch[3].active);

  // A module list that cannot be read (an item before the match that is not
  // a number) leaves D to its selection; the failure goes no further.
  FakeSettings bad;
  // PowerModule lists 3, yet D stays inactive. The failed read of AnalogModule ends the module
  // check for D without looking at the other list, and it still returns 0.
  bad.set(kMessage, "AnalogModule", "x,3");
  bad.set(kMessage, "PowerModule", "3");
  const SensorRegistry badReg(bad);
  t = {};
  EXPECT_EQ(applyIdReply("{0,0,0,3}\r\n", false, 0, badReg, t, terminal), 0);
  EXPECT_FALSE(t.ch[3].active);

  // Error 30 recomputes the flags from the IDs kept.
  t = {};
  // The single-ID reply gives 30. The kept IDs still have the -1 cleared to 0, and the active
  // flags are worked out from them.
  setIds(t, {5, -1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(applyIdReply("{1}", false, 1, reg, t, terminal), 30);
  EXPECT_EQ(ids(t), (Ids{5, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(active(t), (std::array<bool, 8>{T, F, F, F, F, F, F, F}));
}

// In 8-port mode the commands are always "s{11,5}" and "s{20,2}". In 4-port mode Analog and Scope
// send "s{11,1}" whatever the timing, and Digital sends "s{11,2}" with timing and "s{11,0}"
// without.
TEST(IdentifyCommands, ByModeAndInput) {
  struct Case {
    bool mode8;
    InputMode input;
    bool timing;
    const char* first;
    const char* identify;
  } cases[] = {
      {F, InputMode::Analog, F, "s{11,1}", "s{20}"},  {F, InputMode::Scope, T, "s{11,1}", "s{20}"},
      {F, InputMode::Digital, T, "s{11,2}", "s{20}"}, {F, InputMode::Digital, F, "s{11,0}", "s{20}"},
      {T, InputMode::Digital, T, "s{11,5}", "s{20,2}"}, {T, InputMode::Analog, F, "s{11,5}", "s{20,2}"},
  };
  for (const auto& c : cases) {
    const auto cmd = identifyCommands(c.mode8, c.input, c.timing);
    EXPECT_EQ(cmd.inputMode, c.first);
    EXPECT_EQ(cmd.identify, c.identify);
  }
}

// Records what AutoSensorID does with the link and answers with a script.
class ScriptedLink final : public IdentifyLink {
 public:
  // Binds to the Component's errorNumber, so a raised error shows there as autoSensorId reads it.
  explicit ScriptedLink(int& errorNumber) : errorNumber_(errorNumber) {}
  // The hook lets a test change state in the middle of the pump, as host code would.
  void pumpAndPoll() override {
    log.push_back("pump");
    if (duringPump) duringPump();
  }
  void sendCommand(std::string_view c) override { log.emplace_back(c); }
  void flushInput() override { log.push_back("flush"); }
  // Returns the same scripted reply on every wait, so the 8-port switch's answer and the ID reply
  // read alike.
  std::string waitReply() override {
    log.push_back("wait");
    if (duringWait) duringWait();
    return reply;
  }
  // onRaise runs after errorNumber is set, so a test can see the tables exactly as they are when
  // the error goes out.
  void raiseDeviceError(int n) override {
    errorNumber_ = n;
    raised.push_back(n);
    if (onRaise) onRaise();
  }
  void beginExchange() override { log.push_back("exchange"); }
  void endExchange() override { log.push_back("end"); }
  std::string reply;
  std::function<void()> duringPump;
  std::function<void()> duringWait;
  std::function<void()> onRaise;
  std::vector<std::string> log;
  std::vector<int> raised;

 private:
  // A reference, so the link must not outlive the object that owns the integer.
  int& errorNumber_;
};

// fields() builds an IdentifyFields over these members on each call. The tests then check the
// members directly, which shows that autoSensorId's writes reach them.
struct Component {
  int runningMode = 0;
  int errorNumber = 0;
  bool terminalBlockUse = false;
  SignInvertFlags signInvert{};
  IdentifyFields fields() { return {runningMode, errorNumber, terminalBlockUse, signInvert}; }
  SensorChannels t;
  ScriptedLink link{errorNumber};
  // Model state 1, 4-port, analog input.
  IdentifyOptions opt{1, false, InputMode::Analog, false};
};

// Names for IDs 12 and 5 under the SensorInfo key for language 1033, the language every
// autoSensorId call below uses.
FakeSettings namedSensors() {
  FakeSettings s;
  const std::string info = kMessage + "\\1033\\SensorInfo";
  s.set(info, "Name12", "Light");
  s.set(info, "Name5", "Voltage");
  return s;
}

// The order under test is pump, exchange, input-mode command, flush, identify command, wait, end.
// The names of A and C are then loaded from the reply's IDs.
TEST(AutoSensorId, BoxPathSendsTheCommandsAndLoadsTexts) {
  const FakeSettings s = namedSensors();
  const SensorRegistry reg(s);
  Component c;
  c.link.reply = "{12,0,5,0}\r\n";
  EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 0);
  EXPECT_EQ(c.link.log, (std::vector<std::string>{"pump", "exchange", "s{11,1}", "flush", "s{20}", "wait", "end"}));
  EXPECT_EQ(c.runningMode, 0);
  EXPECT_EQ(c.t.ch[0].name, "Light");
  EXPECT_EQ(c.t.ch[2].name, "Voltage");
  EXPECT_EQ(c.t.ch[2].lastLoadedId, 5);

  // 8-port mode waits once more, after "s{11,5}" and before the flush.
  c.opt = {4, true, InputMode::Analog, false};
  c.link.log.clear();
  c.link.reply = "{12,0,5,0,0,0,0,0}\r\n";
  EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 0);
  // The 8-port switch's own answer is awaited, so it cannot pass for the IDs.
  EXPECT_EQ(c.link.log,
            (std::vector<std::string>{"pump", "exchange", "s{11,5}", "wait", "flush", "s{20,2}", "wait", "end"}));
}

// A second run with unchanged IDs reads just three settings. A new ID on A reloads its name.
TEST(AutoSensorId, TextsAreReadOnlyWhenAnIdChanged) {
  const FakeSettings s = namedSensors();
  const SensorRegistry reg(s);
  Component c;
  c.link.reply = "{12,0,0,0}\r\n";
  autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t);
  const int reads = s.reads;
  EXPECT_GT(reads, 0);
  autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t);
  EXPECT_EQ(s.reads - reads, 3) << "only the three module lists of channel D";
  c.link.reply = "{5,0,0,0}\r\n";
  autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t);
  EXPECT_EQ(c.t.ch[0].name, "Voltage");
}

// Both the empty reply and the two-ID reply raise 30, restore running mode 0 and keep A's ID and
// active flag. A following good run returns 0 and leaves errorNumber at 0.
TEST(AutoSensorId, TooFewIdsIsError30AndKeepsTheIds) {
  const FakeSettings s = namedSensors();
  const SensorRegistry reg(s);
  Component c;
  c.link.reply = "{12,0,0,0}\r\n";
  autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t);
  for (const char* reply : {"", "{5,6}\r\n"}) {
    c.link.reply = reply;
    EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 30) << reply;
    EXPECT_EQ(c.errorNumber, 30);
    EXPECT_EQ(c.runningMode, 0);
    EXPECT_EQ(c.t.ch[0].sensorId, 12);
    EXPECT_TRUE(c.t.ch[0].active);
  }
  EXPECT_EQ(c.link.raised, (std::vector<int>{30, 30}));
  c.link.reply = "{12,0,0,0}\r\n";
  EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 0);
  EXPECT_EQ(c.errorNumber, 0) << "cleared at entry";
}

// Error 30 goes out after the identification's exchange and before the flags
// are settled: its handler sees the IDs, terminal block and active flags as
// they were, and what it changes (a CHD selection) counts in the settling.
TEST(AutoSensorId, TooFewIdsIsRaisedBeforeTheFlagsAreSettled) {
  FakeSettings s = namedSensors();
  s.set(kMessage, "AnalogModule", "3");
  const SensorRegistry reg(s);
  Component c;
  c.opt.modelState = 0;  // Sorn II: IDs A..C of 0 make a terminal block
  setIds(c.t, {5, -1, 0, 3, 0, 0, 0, 0});
  c.terminalBlockUse = true;  // as an earlier reply left it
  c.t.ch[2].active = true;
  c.t.ch[3].terminalSelection = true;
  c.link.reply = "{5,6}\r\n";
  Ids idsSeen{};
  std::array<bool, 8> activeSeen{};
  bool terminalSeen = false;
  std::string loggedLast;
  // Captures the last logged call and the tables at the moment 30 is raised.
  c.link.onRaise = [&] {
    loggedLast = c.link.log.back();
    idsSeen = ids(c.t);
    activeSeen = active(c.t);
    terminalSeen = c.terminalBlockUse;
  };
  EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 30);
  EXPECT_EQ(idsSeen, (Ids{5, -1, 0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(activeSeen, (std::array<bool, 8>{F, F, T, F, F, F, F, F}));
  EXPECT_TRUE(terminalSeen);
  EXPECT_EQ(loggedLast, "end") << "raised outside the exchange";
  // Then settled from the IDs kept: the negative cleared, no terminal block
  // (A has a sensor), D active for its module.
  EXPECT_EQ(ids(c.t), (Ids{5, 0, 0, 3, 0, 0, 0, 0}));
  EXPECT_FALSE(c.terminalBlockUse);
  EXPECT_EQ(active(c.t), (std::array<bool, 8>{T, F, F, T, F, F, F, F}));
  EXPECT_FALSE(c.t.ch[3].terminalSelection);
  EXPECT_EQ(c.runningMode, 0);
}

// Host code in the pump before the traffic may close the link (RunningMode
// -1): the identification then sends nothing and changes nothing.
TEST(AutoSensorId, EndedInItsFirstPumpItSendsNothing) {
  const FakeSettings s = namedSensors();
  const SensorRegistry reg(s);
  Component c;
  c.link.reply = "{12,0,0,0}\r\n";
  // The pump hook closes the link before any traffic, so the run only logs "pump", returns 0 and
  // leaves the mode at -1.
  c.link.duringPump = [&] { c.runningMode = -1; };
  EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 0);
  EXPECT_EQ(c.link.log, std::vector<std::string>{"pump"});
  EXPECT_TRUE(c.link.raised.empty());
  EXPECT_EQ(c.runningMode, -1);
  EXPECT_EQ(c.t.ch[0].sensorId, 0);
}

TEST(AutoSensorId, RefusedWhenNotIdleWithNothingSent) {
  const FakeSettings s = namedSensors();
  const SensorRegistry reg(s);
  // Every non-zero running mode tried is refused with 22 before any link call, and the mode and
  // IDs are left as they were.
  for (int mode : {-1, 1, 3, 4, 5, 6}) {
    Component c;
    c.runningMode = mode;
    c.link.reply = "{12,0,0,0}\r\n";
    EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 22);
    EXPECT_TRUE(c.link.log.empty());
    EXPECT_EQ(c.link.raised, (std::vector<int>{22}));
    EXPECT_EQ(c.runningMode, mode);
    EXPECT_EQ(c.t.ch[0].sensorId, 0);
  }
}

TEST(AutoSensorId, UnnamedModelSendsNothing) {
  const FakeSettings s = namedSensors();
  const SensorRegistry reg(s);
  Component c;
  c.opt.modelState = 9;
  // No command goes out for model state 9. The stale ID still differs from lastLoadedId, so its
  // name is loaded.
  c.t.ch[1].sensorId = 12;  // left from before: loads, as the IDs differ from the loaded ones
  EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 0);
  EXPECT_TRUE(c.link.log.empty());
  EXPECT_EQ(c.t.ch[1].sensorId, 12);
  EXPECT_EQ(c.t.ch[1].name, "Light");
  EXPECT_EQ(c.runningMode, 0);

  int usbRuns = 0;
  // With model state 3, the callback runs once between beginExchange and endExchange, in place of
  // the commands.
  c.opt.modelState = 3;
  autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t, [&] {
    ++usbRuns;
    c.link.log.push_back("usb");
  });
  EXPECT_EQ(usbRuns, 1);
  EXPECT_EQ(c.link.log, (std::vector<std::string>{"exchange", "usb", "end"})) << "the USB path's packets are its exchange";
}

TEST(AutoSensorId, RunningModeIsRestoredWhenTheReloadThrows) {
  FakeSettings s = namedSensors();
  // "fine" is not a number, so the reload throws RegistryValueError.
  s.set(kResolution, "Resolution12_1", "fine");
  const SensorRegistry reg(s);
  Component c;
  c.link.reply = "{12,0,0,0}\r\n";
  EXPECT_THROW(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), RegistryValueError);
  EXPECT_EQ(c.runningMode, 0);
  EXPECT_EQ(c.t.ch[0].lastLoadedId, 0) << "not noted as loaded: the next identification tries again";
  // Another operation is possible at once.
  s.set(kResolution, "Resolution12_1", "0.1");
  EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 0);
  EXPECT_EQ(c.t.ch[0].resolution[0], 0.1);
}

// The force-sensor and photogate flags use the channel class test: a list
// item before a channel's match that is not a number is the registry's
// error, with no ID noted as loaded; once the list is mended the next
// identification loads and sets the flags.
TEST(AutoSensorId, AClassListItemBeforeTheMatchThatIsNoNumberThrows) {
  for (const char* className : {"ForceSensor", "PhotoGateSensor"}) {
    SCOPED_TRACE(className);
    FakeSettings s = namedSensors();
    s.set(kMessage, className, "x,12");
    const SensorRegistry reg(s);
    Component c;
    c.link.reply = "{12,0,0,0}\r\n";
    EXPECT_THROW(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), RegistryValueError);
    EXPECT_EQ(c.runningMode, 0);
    EXPECT_EQ(c.t.ch[0].lastLoadedId, 0);
    s.set(kMessage, className, "12");
    EXPECT_EQ(autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t), 0);
    EXPECT_EQ(c.t.ch[0].lastLoadedId, 12);
    // Checks the flag that belongs to the class under test, and checks that B, which has no
    // sensor, gets neither flag.
    EXPECT_EQ(std::string(className) == "ForceSensor" ? c.t.ch[0].forceSensor : c.t.ch[0].photogate, true);
    EXPECT_FALSE(c.t.ch[1].forceSensor || c.t.ch[1].photogate);
  }
}

TEST(AutoSensorId, CloseDuringTheWaitIsNotUndone) {
  const FakeSettings s = namedSensors();
  const SensorRegistry reg(s);
  Component c;
  c.link.reply = "{12,0,0,0}\r\n";
  // The mode set to -1 during the wait is kept: no reply is parsed, no texts are loaded and no
  // error is raised.
  c.link.duringWait = [&] { c.runningMode = -1; };
  autoSensorId(c.link, reg, 1033, c.opt, c.fields(), c.t);
  EXPECT_EQ(c.runningMode, -1);
  EXPECT_EQ(c.t.ch[0].name, "") << "no load once the identification was cut short";
  EXPECT_EQ(c.t.ch[0].sensorId, 0) << "nor a reply read";
  EXPECT_TRUE(c.link.raised.empty());
}

}  // namespace
