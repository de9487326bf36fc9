// TPelmora with USB sensors over in-process fakes: the connect with its
// enumeration and stored slots, identification, runs polled by the timer and
// by the USB polling thread with their records, the range packet, the
// calibration hand-over, the one-shot reading and the Wow64 probe.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>

#include "FakeLink.h"
#include "devicelink/Pelmora.h"
#include "platform/HandOver.h"
#include "tests/devicelink/HostLoop.h"
#include "platform/Registry.h"
#include "setup/FakeSensors.h"
#include "tests/devicelink/usb/FakeSensors.h"

namespace {

using pel::link::ProcessState;
const char* const kSlotKey = "Software\\Pelmora\\USBSensor\\Enum";

// Vantiro (or libusb) with simulated sensors behind it; thread-safe, as the
// USB polling thread reads through it too.
class SensorLibs final : public pel::link::UsbLibraries {
 public:
  std::mutex m;
  std::vector<fakeusb::Sensor> sensors;
  bool libusb = false;
  std::atomic<int> closes{0};

  bool IsWow64() override { return false; }
  int UsbInit(int) override { return 1; }
  int UsbOpen() override { return libusb ? 0 : Present(); }
  int UsbClose() override {
    ++closes;
    return 44;
  }
  void LibUsbInit() override {}
  int LibUsbCount() override { return libusb ? Present() : 0; }
  void LibUsbClose() override {}
  int UsbCheckOpen() override { return Present(); }
  int LibUsbOpen() override { return LibUsbCount(); }
  int UsbWrite(const void* b, int n, int d) override { return Write(d, b, n) ? 1 : 0; }
  int UsbRead(void* b, int n, int d) override { return Read(d, b, n); }
  int LibUsbWrite(int d, const void* b, int n, int) override { return Write(d, b, n) ? n : -1; }
  int LibUsbRead(int d, void* b, int n, int) override {
    const int got = Read(d, b, n);
    return got > 0 ? got : -116;
  }

  int Present() {
    std::lock_guard lock(m);
    return static_cast<int>(sensors.size());
  }
  bool Write(int d, const void* b, int n) {
    std::lock_guard lock(m);
    if (d < 0 || d >= static_cast<int>(sensors.size())) return false;
    sensors[static_cast<std::size_t>(d)].Take(std::string(static_cast<const char*>(b), static_cast<std::size_t>(n)));
    return true;
  }
  int Read(int d, void* b, int n) {
    std::lock_guard lock(m);
    if (d < 0 || d >= static_cast<int>(sensors.size())) return -1;
    const auto got = sensors[static_cast<std::size_t>(d)].Give(static_cast<std::uint8_t*>(b), static_cast<std::size_t>(n));
    return got ? static_cast<int>(got) : -1;
  }
  void Push(int d, double v) {
    std::lock_guard lock(m);
    sensors[static_cast<std::size_t>(d)].Push(v);
  }
  std::vector<std::string> Keys(int d) {
    std::lock_guard lock(m);
    return sensors[static_cast<std::size_t>(d)].Keys();
  }
  void ClearSent() {
    std::lock_guard lock(m);
    for (auto& s : sensors) s.sent.clear();
  }
};

class UsbSensorsTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshSensors(); }
  // Three sensors as an earlier run left them, and their stored slot list.
  void FreshSensors() {
    libs = std::make_shared<SensorLibs>();
    pel::reg::deleteTree(pel::reg::Root::CurrentUser, kSlotKey);
    // Stored from an earlier run: the third sensor served channel A.
    pel::reg::writeString(pel::reg::Root::CurrentUser, kSlotKey, "0", "0400003");
    for (const char* id : {"0400001", "0400002", "0400003"}) {
      fakeusb::Sensor s;
      s.identifier = id;
      libs->sensors.push_back(s);
    }
    libs->sensors[0].sensorId = "S021";
    libs->sensors[1].sensorId = "S022";
    libs->sensors[2].sensorId = "S011";
    libs->sensors[2].range = "1";
  }
  void TearDown() override {
    p.reset();
    pel::reg::deleteTree(pel::reg::Root::CurrentUser, kSlotKey);
    ProcessState().useLibUsb = false;
  }
  void Connect() {
    auto env = rig.Env();
    env.usb = libs;
    p = TPelmora::Create(nullptr, LinkFlavour::Studio(), env);
    p->PelmoraError([this](TPelmora&, int n) { errors.push_back(n); });
    p->StartExperiment([this](TPelmora&) { ++starts; });
    p->StopExperiment([this](TPelmora&) { ++stops; });
    p->UseOnlyUSBSensor(true);
    p->AutoDetect(false);
    ASSERT_EQ(p->InitializeComm(), 0);
    ASSERT_EQ(p->PelmoraType(), "USB");
  }
  std::string Slot(int i) { return pel::reg::readString(pel::reg::Root::CurrentUser, kSlotKey, std::to_string(i)); }

  fake::Rig rig;
  std::shared_ptr<SensorLibs> libs;
  std::shared_ptr<TPelmora> p;
  std::vector<int> errors;
  int starts = 0, stops = 0;
};

TEST_F(UsbSensorsTest, ConnectEnumeratesIdentifiesAndKeepsChannelsInTheRegistry) {
  Connect();
  EXPECT_EQ(Slot(0), "0400003");
  EXPECT_EQ(Slot(1), "0400001");
  EXPECT_EQ(Slot(2), "0400002");
  EXPECT_EQ(Slot(3), "");
  EXPECT_EQ(ProcessState().usbFoundCount, 3);
  EXPECT_EQ(ProcessState().usbSlots[0].device, 2);
  EXPECT_EQ(p->CHAID(), 11);
  EXPECT_EQ(p->CHBID(), 21);
  EXPECT_EQ(p->CHCID(), 22);
  EXPECT_EQ(p->CHDID(), -1);
  EXPECT_TRUE(p->CHA() && p->CHB() && p->CHC());
  EXPECT_FALSE(p->CHD());
  EXPECT_EQ(p->SensorRangeA(), SensorRangeType::General_Purpose);
  EXPECT_TRUE(errors.empty());

  // The sensor of channel B goes: C's moves up at the next identification.
  {
    std::lock_guard lock(libs->m);
    libs->sensors.erase(libs->sensors.begin());
  }
  ASSERT_EQ(p->AutoSensorID(), 0);
  EXPECT_EQ(Slot(0), "0400003");
  EXPECT_EQ(Slot(1), "0400002");
  EXPECT_EQ(Slot(2), "");
  EXPECT_EQ(p->CHBID(), 22);
  EXPECT_FALSE(p->CHC());
}

// Only an enumeration that goes through (the number of sensors changed, or
// a slot that failed forces one) clears TerminalBlockUse; an identification
// that finds the same sensors leaves the host's value.
TEST_F(UsbSensorsTest, IdentificationClearsTheTerminalBlockOnlyWhenItEnumerates) {
  Connect();
  struct Case {
    const char* name;
    std::function<void()> change;
    bool terminalBlockAfter;
  };
  const Case cases[] = {
      {"the same sensors", [] {}, true},
      {"zero-setting mode: no identification", [&] { p->SetZeroMode(true); }, true},
      {"a slot answering no number forces one",
       [&] {
         p->SetZeroMode(false);
         std::lock_guard lock(libs->m);
         libs->sensors[0].sensorId = "S0x1";
       },
       false},
      {"the same sensors again",
       [&] {
         std::lock_guard lock(libs->m);
         libs->sensors[0].sensorId = "S021";
       },
       true},
      {"a sensor goes",
       [&] {
         std::lock_guard lock(libs->m);
         libs->sensors.pop_back();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p->TerminalBlockUse(true);
    c.change();
    EXPECT_EQ(p->AutoSensorID(), 0);
    EXPECT_EQ(p->TerminalBlockUse(), c.terminalBlockAfter);
  }
  EXPECT_EQ(ProcessState().usbFoundCount, 2);
  EXPECT_TRUE(errors.empty());
}

TEST_F(UsbSensorsTest, TimerPolledRunDeliversRecordsAndStopsAfterTheLast) {
  Connect();
  p->SamplingTime(1.0);
  p->AutoStop(true);
  p->F_.NoOfData = 2;
  std::vector<std::wstring> records;
  p->DataReceived([&](TPelmora&, const std::wstring& r) { records.push_back(r); });
  libs->ClearSent();
  ASSERT_EQ(p->Pelmora(true), 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(libs->Keys(0), (std::vector<std::string>{"2001/0000", "2002/0001/D/1000", "1004/0001", "2000/0001"}));
  for (double v : {1.5, 2.5, 3.5}) {
    libs->Push(2, v);  // channel A's sensor
    p->PollInput();
  }
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].substr(0, 35), L"1,0.00000000,  1.500000,  0.000000,");
  EXPECT_EQ(records[1].substr(0, 24), L"2,1.00000000,  2.500000,");
  EXPECT_EQ(std::count(records[0].begin(), records[0].end(), L','), 9);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(libs->Keys(2).back(), "2000/0000");
}

TEST_F(UsbSensorsTest, ThreadPolledRunDeliversOnThePollingThreadAndTheTimerEndsIt) {
  Connect();
  p->SamplingTime(1.0);
  p->AutoStop(true);
  p->F_.NoOfData = 3;
  p->ThreadType(true);
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::wstring> records;
  const auto mainThread = std::this_thread::get_id();
  bool offMain = true;
  p->DataReceived([&](TPelmora&, const std::wstring& r) {
    std::lock_guard lock(m);
    offMain = offMain && std::this_thread::get_id() != mainThread;
    records.push_back(r);
    cv.notify_all();
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  for (int i = 0; i < 5; ++i) libs->Push(2, i + 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    p->PollInput();  // resumes the thread while no pass runs
    std::unique_lock lock(m);
    if (cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return records.size() >= 3; })) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "no records from the polling thread";
  }
  // The stop request reaches the main thread at its next poll.
  for (int i = 0; i < 2000 && p->RunningMode() != 0; ++i) {
    p->PollInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(stops, 1);
  std::lock_guard lock(m);
  EXPECT_EQ(records.size(), 3u);
  EXPECT_TRUE(offMain);
  EXPECT_EQ(records[2].substr(0, 24), L"3,2.00000000,  3.000000,");
}

// How the polling thread's handler reaches the main thread: not at all, by
// a message sent to a window of the main thread, or by a blocking hand-over
// (as the ActiveX control passes its events on).
enum class Reach { Plain, SendToWindow, HandOver };

// A ThreadType run whose polling thread delivers, each handler call
// reaching the main thread as asked. Returns once the first record is on
// its way; the main thread does not pump meanwhile, so a handler then waits
// in its send or hand-over.
class DeliveringRun {
 public:
  DeliveringRun(TPelmora& p, SensorLibs& libs, Reach reach) {
    handled() = 0;
    window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    p.ThreadType(true);
    p.DataReceived([this, reach](TPelmora&, const std::wstring&) {
      if (records.load() == 0)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
      ++records;
      if (reach == Reach::SendToWindow) SendMessageA(window_, WM_USER + 7, 0, 0);
      if (reach == Reach::HandOver) pel::HandOver::instance().synchronize([] { ++handled(); });
    });
    EXPECT_EQ(p.Pelmora(true), 0);
    for (int i = 0; i < 50; ++i) libs.Push(2, 1);
    p.PollInput();  // resumes the polling thread
    for (int i = 0; i < 2000 && records.load() == 0; ++i) Sleep(1);
    EXPECT_GT(records.load(), 0);
    Sleep(20);
  }
  ~DeliveringRun() {
    if (thread) CloseHandle(thread);
    DestroyWindow(window_);
  }
  static int& handled() {
    static int n = 0;  // main thread: the window's procedure
    return n;
  }
  // Pumps (bounded) until the polling thread has ended.
  bool ThreadEnds() {
    const DWORD until = GetTickCount() + 5000;
    while (thread && WaitForSingleObject(thread, 0) != WAIT_OBJECT_0 && GetTickCount() < until) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      Sleep(1);
    }
    return thread && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  }
  // No record arrives while the host pumps a while.
  void NoRecordAfterwards() {
    const int atEnd = records.load();
    const DWORD until = GetTickCount() + 150;
    while (GetTickCount() < until) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      Sleep(1);
    }
    EXPECT_EQ(records.load(), atEnd);
  }

  std::atomic<int> records{0};
  HANDLE thread = nullptr;  // the polling thread, taken by its first record

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 7) return ++handled();
    return DefWindowProcA(h, m, wp, lp);
  }
  HWND window_ = nullptr;
};

// Ending mid-run (its handler waiting in a send or a hand-over, or not): the
// host's release returns at once, the component ends once the delivery is
// over, its polling thread is gone and its USB library closed, nothing
// arrives after the end and the slot list stays.
TEST_F(UsbSensorsTest, ComponentEndsWhileThePollingThreadRuns) {
  for (const Reach reach : {Reach::Plain, Reach::SendToWindow, Reach::HandOver}) {
    SCOPED_TRACE(static_cast<int>(reach));
    FreshSensors();
    Connect();
    DeliveringRun run(*p, *libs, reach);
    const int closes = libs->closes.load();
    p.reset();  // returns: a handler waiting in its send is no deadlock
    EXPECT_TRUE(run.ThreadEnds());
    EXPECT_GT(libs->closes.load(), closes);
    if (reach != Reach::Plain) {
      EXPECT_EQ(DeliveringRun::handled(), run.records.load());  // each one was answered
    }
    run.NoRecordAfterwards();
    EXPECT_EQ(Slot(0), "0400003");
    EXPECT_EQ(Slot(1), "0400001");
    EXPECT_EQ(Slot(2), "0400002");
  }
}

// The stop of a run waits (bounded) for the polling thread's pass, and
// answers the send its handler waits in meanwhile.
TEST_F(UsbSensorsTest, StopWhileThePollingThreadsHandlerSendsToItsWindow) {
  Connect();
  DeliveringRun run(*p, *libs, Reach::SendToWindow);
  EXPECT_EQ(p->Pelmora(false), 0);
  EXPECT_GE(DeliveringRun::handled(), 1);  // answered by the stop's wait, not by a later pump
  EXPECT_EQ(p->RunningMode(), 0);
  EXPECT_EQ(stops, 1);
  run.NoRecordAfterwards();
  p.reset();
  EXPECT_TRUE(run.ThreadEnds());
}

// A host whose handler passes each record to the main thread and stops the
// run there (or closes the link): the pass waits for that very call, so the
// stop must not wait for the pass. It returns at once, the run ends and the
// pass makes no more records, also when the same handler starts the next run.
TEST_F(UsbSensorsTest, StopInsideAPassedOverHandlerReturnsAtOnce) {
  enum class Then { Stop, StopAndStart, Close };
  for (const Then then : {Then::Stop, Then::StopAndStart, Then::Close}) {
    SCOPED_TRACE(static_cast<int>(then));
    FreshSensors();
    Connect();
    p->SamplingTime(1.0);
    p->ThreadType(true);
    std::atomic<int> records{0};
    std::chrono::steady_clock::duration stopTook{};
    int stopped = -1, restarted = -1, atStop = 0;
    p->DataReceived([&](TPelmora& q, const std::wstring&) {
      ++records;
      pel::HandOver::instance().synchronize([&] {
        if (stopped != -1) return;
        atStop = records.load();
        const auto t0 = std::chrono::steady_clock::now();
        stopped = then == Then::Close ? q.CloseComm() : q.Pelmora(false);
        stopTook = std::chrono::steady_clock::now() - t0;
        if (then == Then::StopAndStart) restarted = q.Pelmora(true);
      });
    });
    ASSERT_EQ(p->Pelmora(true), 0);
    for (int i = 0; i < 20; ++i) libs->Push(2, i + 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The host's loop: polls (resuming the thread) and runs its hand-overs.
    const auto hostLoop = [&] {
      p->PollInput();
      pel::HandOver::instance().runPending();
      Sleep(1);
    };
    while (stopped == -1 && std::chrono::steady_clock::now() < until) hostLoop();
    ASSERT_EQ(stopped, 0);
    EXPECT_LT(stopTook, std::chrono::milliseconds(1000));
    EXPECT_EQ(stops, 1);
    // The old pass records nothing more, whatever run goes now.
    for (int i = 0; i < 100; ++i) hostLoop();
    if (then == Then::StopAndStart) {
      EXPECT_EQ(restarted, 0);
      EXPECT_EQ(p->RunningMode(), 1);
      EXPECT_EQ(p->Pelmora(false), 0);
    } else {
      EXPECT_EQ(records.load(), atStop);
      EXPECT_EQ(p->RunningMode(), then == Then::Close ? -1 : 0);
    }
    p.reset();
    stops = 0;
  }
}

// The last planned record of a run (AutoStop) whose host stops the run and
// starts the next one: from its DataReceived handler, from the StopExperiment
// that stop raises, or (no handler) from host code the record's pump runs;
// polled by the USB polling thread (the handler passing to the main thread)
// or by the timer. The pass of the run that ended makes nothing more: the
// next run goes on with no stop nobody asked for, its list holds none of the
// old run's records, and its own records count from 1.
TEST_F(UsbSensorsTest, RestartAtTheLastRecordLeavesTheNextRunAlone) {
  enum class Restart { InHandler, InStopEvent, InPump };
  struct Case {
    bool thread;
    Restart restart;
  };
  const Case cases[] = {{true, Restart::InHandler},  {true, Restart::InStopEvent}, {false, Restart::InHandler},
                        {false, Restart::InStopEvent}, {false, Restart::InPump}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.thread ? "thread, " : "timer, ") + std::to_string(static_cast<int>(c.restart)));
    FreshSensors();
    Connect();
    p->SamplingTime(1.0);
    p->AutoStop(true);
    p->F_.NoOfData = 3;
    p->ThreadType(c.thread);
    std::mutex m;
    std::vector<std::string> delivered;  // guarded by m: the polling thread's handler adds
    std::atomic<bool> restarted{false};
    bool startInStop = false;  // main thread only
    const auto restart = [&](TPelmora& q) {
      if (c.restart == Restart::InStopEvent) startInStop = true;
      q.Pelmora(false);
      if (c.restart != Restart::InStopEvent) q.Pelmora(true);
      restarted = true;
    };
    p->StopExperiment([&](TPelmora& q) {
      ++stops;
      if (!startInStop) return;
      startInStop = false;
      q.Pelmora(true);
    });
    if (c.restart != Restart::InPump) {
      p->DataReceived([&, thread = c.thread](TPelmora& q, const std::wstring& r) {
        {
          std::lock_guard lock(m);
          delivered.emplace_back(r.begin(), r.end());
        }
        if (restarted || r.rfind(L"3,", 0) != 0) return;
        if (thread)
          pel::HandOver::instance().synchronize([&] { restart(q); });
        else
          restart(q);
      });
    }
    const auto hostLoop = [&] {
      p->PollInput();
      pel::HandOver::instance().runPending();
      Sleep(1);
    };
    const auto loopUntil = [&](const std::function<bool()>& done) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < until) hostLoop();
      return done();
    };
    ASSERT_EQ(p->Pelmora(true), 0);
    for (int i = 1; i <= 2; ++i) libs->Push(2, i);
    if (c.restart == Restart::InPump) {
      ASSERT_TRUE(loopUntil([&] { return p->Runs().recent.Size() == 2; }));
      rig.host->onPump = [&] {
        rig.host->onPump = nullptr;
        restart(*p);
      };
    }
    libs->Push(2, 3);
    ASSERT_TRUE(loopUntil([&] { return restarted.load(); }));
    // Long enough for a stop asked for by the old pass to reach the main thread.
    for (int i = 0; i < 100; ++i) hostLoop();
    EXPECT_EQ(p->RunningMode(), 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(p->GetDataList(), "") << "the old run's last record is not the new run's";

    libs->Push(2, 4);
    libs->Push(2, 5);
    std::string listed;
    EXPECT_TRUE(loopUntil([&] {
      listed += p->GetDataList();
      return std::count(listed.begin(), listed.end(), ';') >= 2;
    })) << "the next run makes its records";
    EXPECT_EQ(listed.substr(0, 24), "1,0.00000000,  4.000000,") << listed;
    EXPECT_NE(listed.find(";2,1.00000000,  5.000000,"), std::string::npos) << listed;
    if (c.restart != Restart::InPump) {
      std::lock_guard lock(m);
      EXPECT_EQ(delivered.size(), 5u);
      if (delivered.size() >= 4) {
        EXPECT_EQ(delivered[2].substr(0, 2), "3,");
        EXPECT_EQ(delivered[3].substr(0, 2), "1,");
      }
    }
    EXPECT_EQ(p->RunningMode(), 1);
    EXPECT_EQ(p->Pelmora(false), 0);
    EXPECT_EQ(stops, 2);
    p.reset();
    stops = starts = 0;
  }
}

// Thread mode as the host changes it mid-run, from the main thread (through
// a hand-over from the handler, as the ActiveX control passes events on):
// clearing ThreadType ends the polling thread's pass, the timer's own poll
// delivering the next records on the main thread; and each record goes to
// the DataReceived handler set at that moment, none once it is cleared.
TEST_F(UsbSensorsTest, ThreadModeFollowsThreadTypeAndTheHandlerSetNow) {
  enum class Change { ThreadTypeOff, NewHandler, NoHandler };
  for (const Change change : {Change::ThreadTypeOff, Change::NewHandler, Change::NoHandler}) {
    SCOPED_TRACE(static_cast<int>(change));
    FreshSensors();
    Connect();
    p->SamplingTime(1.0);
    p->ThreadType(true);
    const auto mainThread = std::this_thread::get_id();
    std::mutex m;
    std::vector<std::string> toFirst, toSecond;  // "main" or "thread" per record
    const auto note = [&](std::vector<std::string>& to) {
      std::lock_guard lock(m);
      to.push_back(std::this_thread::get_id() == mainThread ? "main" : "thread");
      return to.size();
    };
    const TEventDataReceived second = [&](TPelmora&, const std::wstring&) { note(toSecond); };
    p->DataReceived([&](TPelmora& q, const std::wstring&) {
      if (note(toFirst) != 1) return;
      pel::HandOver::instance().synchronize([&] {
        if (change == Change::ThreadTypeOff) q.ThreadType(false);
        if (change == Change::NewHandler) q.DataReceived(second);
        if (change == Change::NoHandler) q.DataReceived(nullptr);
      });
    });
    ASSERT_EQ(p->Pelmora(true), 0);
    // Readings wait from the start on, so the polling thread's pass goes
    // round after round; the host runs its loop until all are listed.
    constexpr int kReadings = 40;
    for (int k = 1; k <= kReadings; ++k) libs->Push(2, k);
    std::string listed;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::count(listed.begin(), listed.end(), ';') < kReadings) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << listed;
      p->PollInput();
      pel::HandOver::instance().runPending();
      listed += p->GetDataList();
      Sleep(1);
    }
    EXPECT_EQ(p->Pelmora(false), 0);
    EXPECT_EQ(listed.substr(0, 2), "1,");
    EXPECT_NE(listed.find(";40,"), std::string::npos) << listed;
    const std::vector<std::string> rest(kReadings - 1, change == Change::ThreadTypeOff ? "main" : "thread");
    std::lock_guard lock(m);
    switch (change) {
      case Change::ThreadTypeOff:
        ASSERT_EQ(toFirst.size(), std::size_t{kReadings});
        EXPECT_EQ(toFirst.front(), "thread");
        EXPECT_EQ(std::vector<std::string>(toFirst.begin() + 1, toFirst.end()), rest);
        break;
      case Change::NewHandler:
        EXPECT_EQ(toFirst, std::vector<std::string>{"thread"});
        EXPECT_EQ(toSecond, rest);
        break;
      case Change::NoHandler:
        EXPECT_EQ(toFirst, std::vector<std::string>{"thread"});
        EXPECT_TRUE(toSecond.empty());
        break;
    }
    p.reset();
  }
}

// A release on the main thread while the polling thread's handler runs:
// the release returns only once that handler did, so no host code of the
// component runs after it.
TEST_F(UsbSensorsTest, ReleaseWaitsForTheHandlerInFlightOnThePollingThread) {
  Connect();
  p->SamplingTime(1.0);
  p->ThreadType(true);
  std::atomic<bool> inHandler{false}, handlerDone{false};
  std::atomic<int> calls{0};
  p->DataReceived([&](TPelmora&, const std::wstring&) {
    if (++calls > 1) return;
    inHandler = true;
    Sleep(200);
    handlerDone = true;
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  for (int i = 0; i < 20; ++i) libs->Push(2, 1);
  for (int i = 0; i < 5000 && !inHandler; ++i) {
    p->PollInput();
    Sleep(1);
  }
  ASSERT_TRUE(inHandler);
  p.reset();
  EXPECT_TRUE(handlerDone);
  const int atRelease = calls.load();
  hostloop::PumpUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(calls.load(), atRelease);
}

// A host that lets go inside the start's pump: no sensor is started.
TEST_F(UsbSensorsTest, ReleaseInsideTheStartsPumpStartsNoSensor) {
  Connect();
  p->SamplingTime(1.0);
  libs->ClearSent();
  rig.host->onPump = [&] {
    rig.host->onPump = nullptr;
    p.reset();
  };
  TPelmora* raw = p.get();
  raw->Pelmora(true);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(libs->Keys(d), std::vector<std::string>{}) << "device " << d;
  EXPECT_TRUE(rig.workerStopped);
}

// The USB start raises StartExperiment outside any reply wait: a range set
// there goes to the channel's sensor; an identification is refused by its
// own rule, the run being under way.
TEST_F(UsbSensorsTest, CallsFromTheStartEventFollowTheirOwnRules) {
  Connect();
  auto catalog = std::make_shared<pel::setup::test::FakeSensors>();
  catalog->Class("SensorMultiRange", 11);
  p->Outputs().catalog = catalog;
  p->SamplingTime(1.0);
  int range = -1, identified = -1;
  p->StartExperiment([&](TPelmora& q) {
    range = q.SensorRangeSetting(1, 2);
    identified = q.AutoSensorID();
  });
  libs->ClearSent();
  ASSERT_EQ(p->Pelmora(true), 0);
  EXPECT_EQ(range, 0);
  EXPECT_EQ(identified, 22);
  EXPECT_EQ(errors, std::vector<int>{22});
  EXPECT_EQ(libs->Keys(2), (std::vector<std::string>{"2001/0000", "2002/0001/D/1000", "1004/0001", "2000/0001",
                                                     "1008/0019/D/2"}));
  EXPECT_EQ(p->RunningMode(), 1);
  p->Pelmora(false);
}

TEST_F(UsbSensorsTest, RangeCalibrationAndCurrentValueGoToTheChannelsSensor) {
  Connect();
  auto catalog = std::make_shared<pel::setup::test::FakeSensors>();
  catalog->Class("SensorMultiRange", 11).Class("SensorCalibration", 11);
  p->Outputs().catalog = catalog;
  p->Outputs().countUsbDevices = [] { return 3; };
  libs->ClearSent();
  EXPECT_EQ(p->SensorRangeSetting(1, 2), 0);  // channel A: device 2
  EXPECT_EQ(libs->Keys(2), std::vector<std::string>{"1008/0019/D/2"});

  libs->sensors[2].reading = 4.25;
  libs->sensors[0].reading = 1.0;
  const std::string v = p->GetCurrentValue();
  EXPECT_EQ(v.substr(0, 22), "  4.250000,  1.000000,");

  p->SetZeroMode(true);
  ASSERT_EQ(p->SensorZeroSetting(1, false), 0);
  ASSERT_TRUE(p->Outputs().calibration.Pending());
  p->SamplingTime(1.0);
  ASSERT_EQ(p->Pelmora(true), 0);
  libs->ClearSent();
  p->PollInput();  // nothing read, the calibration still goes
  EXPECT_FALSE(p->Outputs().calibration.Pending());
  const auto sent = libs->Keys(2);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "1008/0019/D/2");  // the reset sends the channel's range back
  p->Pelmora(false);
}

// A broken-line sensor whose reading at a reference level no packet can
// carry as the segment break: the calibration is refused (error 11) and
// nothing goes to the sensor, which keeps the calibration it has.
TEST_F(UsbSensorsTest, CalibrationThePacketsCannotCarryIsRefused) {
  libs->sensors[2].sensorId = "S005";  // channel A
  Connect();
  auto catalog = std::make_shared<pel::setup::test::FakeSensors>();
  catalog->Class("SensorCalibration", 5);
  p->Outputs().catalog = catalog;
  p->Outputs().countUsbDevices = [] { return 3; };
  p->SetZeroMode(true);
  libs->sensors[2].reading = 1e16;
  p->GetCurrentValue();
  ASSERT_TRUE(p->SetCalibratData(1, 7.0));  // the middle reference level
  errors.clear();
  EXPECT_EQ(p->SensorZeroSetting(1, true), 11);
  EXPECT_EQ(errors, std::vector<int>{11});
  EXPECT_FALSE(p->Outputs().calibration.Pending());
  p->SamplingTime(1.0);
  ASSERT_EQ(p->Pelmora(true), 0);
  libs->ClearSent();
  p->PollInput();
  for (const auto& k : libs->Keys(2)) EXPECT_TRUE(k.rfind("1008/", 0) != 0 && k.rfind("9998/", 0) != 0) << k;
  p->Pelmora(false);
}

TEST_F(UsbSensorsTest, LibusbPathReadsRepliesUntilQuiet) {
  libs->libusb = true;
  Connect();
  EXPECT_TRUE(ProcessState().useLibUsb);
  EXPECT_EQ(p->F_.libUsbHandleCount, 3);
  EXPECT_EQ(Slot(0), "0400003");
  EXPECT_EQ(Slot(1), "0400001");
  EXPECT_EQ(p->CHAID(), 11);
}

// The digital channel that the input-mode setter chose (the first active
// one, B here) is the one every reader uses: the start's run-state reset
// keeps it, the USB start packets address it, and the stream reads it.
TEST_F(UsbSensorsTest, DigitalChannelChosenByTheSetterDrivesTheStart) {
  Connect();
  ProcessState().sensors.ch[0].active = false;  // B and C active
  p->CHInputMode(CHInput::Digital);
  ASSERT_EQ(ProcessState().digitalChannel, 1);
  libs->ClearSent();
  ASSERT_EQ(p->Pelmora(true), 0);
  EXPECT_EQ(ProcessState().digitalChannel, 1);
  EXPECT_EQ(p->Runs().stream.digitalChannel(), 1);
  const int b = ProcessState().usbSlots[1].device;
  for (int k = 0; k < 3; ++k) {
    const int device = ProcessState().usbSlots[static_cast<std::size_t>(k)].device;
    const auto keys = libs->Keys(device);
    const bool timed = device == b;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "2001/0001"), timed ? 1 : 0) << k;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "2001/0000"), timed ? 0 : 1) << k;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "2000/0001"), timed ? 1 : 0) << k;
  }
  p->Pelmora(false);
  ProcessState().digitalChannel = 0;
}

TEST(UsbWow64, AnswersWithItsMessage) {
  std::string message;
  const bool wow = TPelmora::IsWow64(message);
  // The tests run on a 64-bit system: the 32-bit build runs under Wow64.
  EXPECT_EQ(wow, sizeof(void*) == 4);
  EXPECT_EQ(message, wow ? "Process is running on Wow64" : "Process is NOT running on Wow64");
}

}  // namespace

// The timer resumes the polling thread, and the host stops the run and starts
// the next with other settings before that thread got to run. The pass it
// then runs was resumed for the run that ended: it makes nothing of the next
// one, whose records the next pass makes with that run's own settings.
TEST_F(UsbSensorsTest, APassResumedForARunThatEndedLeavesTheNextRunAlone) {
  Connect();
  p->SamplingTime(1.0);
  p->ThreadType(true);
  std::mutex m;
  std::vector<std::string> delivered;  // guarded by m
  HANDLE thread = nullptr;             // the polling thread, taken by its first record
  p->DataReceived([&](TPelmora&, const std::wstring& r) {
    std::lock_guard lock(m);
    if (!thread)
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    delivered.emplace_back(r.begin(), r.end());
  });
  const auto deliveredCount = [&] {
    std::lock_guard lock(m);
    return delivered.size();
  };
  const auto loopUntil = [&](const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
      p->PollInput();
      Sleep(1);
    }
    return done();
  };
  ASSERT_EQ(p->Pelmora(true), 0);
  libs->Push(2, 1);
  ASSERT_TRUE(loopUntil([&] { return deliveredCount() == 1 && !ProcessState().usbBusy.load(); }));
  ASSERT_NE(thread, nullptr);

  // Held between passes: the resume below finds it waiting.
  ASSERT_NE(SuspendThread(thread), static_cast<DWORD>(-1));
  CONTEXT c{};
  c.ContextFlags = CONTEXT_CONTROL;
  GetThreadContext(thread, &c);  // returns once the thread is held
  p->PollInput();
  ASSERT_TRUE(ProcessState().usbBusy.load()) << "the timer resumed the polling thread";
  EXPECT_EQ(p->Pelmora(false), 0);
  p->SamplingTime(2.0);
  ASSERT_EQ(p->Pelmora(true), 0);
  for (int v = 2; v <= 4; ++v) libs->Push(2, v);
  ResumeThread(thread);

  ASSERT_TRUE(loopUntil([&] { return deliveredCount() == 4; }));
  for (int i = 0; i < 50; ++i) p->PollInput();
  EXPECT_EQ(p->Pelmora(false), 0);
  std::lock_guard lock(m);
  ASSERT_EQ(delivered.size(), 4u);
  EXPECT_EQ(delivered[1].substr(0, 24), "1,0.00000000,  2.000000,");
  EXPECT_EQ(delivered[2].substr(0, 24), "2,2.00000000,  3.000000,");
  EXPECT_EQ(delivered[3].substr(0, 24), "3,4.00000000,  4.000000,");
  CloseHandle(thread);
}

// A handler that passes its record to the main thread, which stops the run
// there; the host then reads the run's list and starts the next run before
// the polling thread got on after the hand-over. The stop listed the record
// whose handler asked for it, so the list read holds the whole run.
TEST_F(UsbSensorsTest, AStopFromTheHandlersHandOverListsItsRecordBeforeTheNextStart) {
  Connect();
  p->SamplingTime(1.0);
  p->ThreadType(true);
  HANDLE thread = nullptr;  // the polling thread, taken by its first record
  std::atomic<int> records{0};
  bool held = false;  // main thread: the hand-over stopped the run and holds the polling thread
  p->DataReceived([&](TPelmora& q, const std::wstring&) {
    if (++records == 1)
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    if (records.load() != 2) return;
    pel::HandOver::instance().synchronize([&] {
      q.Pelmora(false);
      // Held as it waits for this hand-over: it goes on only after the start below.
      SuspendThread(thread);
      CONTEXT c{};
      c.ContextFlags = CONTEXT_CONTROL;
      GetThreadContext(thread, &c);
      held = true;
    });
  });
  ASSERT_EQ(p->Pelmora(true), 0);
  libs->Push(2, 1);
  libs->Push(2, 2);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!held && std::chrono::steady_clock::now() < until) {
    p->PollInput();
    pel::HandOver::instance().runPending();
    Sleep(1);
  }
  ASSERT_TRUE(held);
  const std::string run = p->GetDataList();
  ASSERT_EQ(p->Pelmora(true), 0);
  ResumeThread(thread);
  for (int i = 0; i < 50; ++i) {
    p->PollInput();
    Sleep(1);
  }
  EXPECT_EQ(std::count(run.begin(), run.end(), ';'), 2) << run;
  EXPECT_NE(run.find(";2,1.00000000,  2.000000,"), std::string::npos) << run;
  EXPECT_EQ(p->GetDataList(), "") << "the next run's list holds none of the run before";
  EXPECT_EQ(p->Pelmora(false), 0);
  EXPECT_EQ(stops, 2);
  CloseHandle(thread);
}

// A seeded search over host schedules. The host's loop pushes readings,
// polls, runs hand-overs, reads the list, stops, starts with other settings
// and switches ThreadType at random; so do the DataReceived handler (on the
// main thread, or through a hand-over from the polling thread) and host code
// the component's pumps run. Whatever the interleaving: each run's records
// count from 1 at that run's sampling time, none reaches the handler or the
// list of another run, the list holds every record of its run (a stop lists
// the record whose handler asked for it), StopExperiment follows each
// StartExperiment once, and a release mid-run ends cleanly.
TEST_F(UsbSensorsTest, SeededHostSchedulesKeepEachRunsRecordsApart) {
  constexpr int kSeeds = 16, kSteps = 250;
  enum Act { kNothing, kStop, kStart, kRestart, kStopStartStop, kClearOnly, kRead, kToggle, kPoll, kActs };
  struct Run {
    double samplingTime = 0;
    int planned = 0;       // NoOfData under AutoStop, else 0
    bool cleared = false;  // a start asked for while it went cleared the list
    std::vector<std::string> delivered, listed;
  };
  const auto number = [](const std::string& r) { return std::atoi(r.c_str()); };
  const auto time = [](const std::string& r) {
    const auto comma = r.find(',');
    return comma == std::string::npos ? -1.0 : std::strtod(r.c_str() + comma + 1, nullptr);
  };
  for (int seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    FreshSensors();
    Connect();
    // Host code reaches the component through this, also while a release in
    // flight ends it (the last reference is gone by then).
    TPelmora& q = *p;
    std::mt19937 rng(static_cast<unsigned>(seed));
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::recursive_mutex m;  // guards runs and handlerActs (the polling thread's handler reads them)
    std::map<int, Run> runs;
    std::vector<int> handlerActs;  // the handler's act for each delivery, drawn ahead
    for (int i = 0; i < 4000; ++i) handlerActs.push_back(pick(8) == 0 ? 1 + pick(kActs - 1) : kNothing);
    std::atomic<int> hostRun{0}, deliveries{0};
    std::atomic<bool> releaseInHandler{false};
    bool released = false;  // main thread
    int startEvents = 0, stopEvents = 0;  // main thread
    std::vector<std::string> faults;      // main thread
    int depth = 0;  // host code in the component's pumps, not nested
    const auto fault = [&](const std::string& what) {
      if (faults.size() < 8) faults.push_back(what);
    };
    const auto read = [&] {
      std::string list = q.GetDataList();
      std::lock_guard lock(m);
      for (std::size_t at = 0, end; (end = list.find(';', at)) != std::string::npos; at = end + 1)
        runs[hostRun].listed.push_back(list.substr(at, end + 1 - at));
    };
    // Settings change only while no run goes or starts.
    const auto settle = [&] {
      if (q.RunningMode() != 0 || q.Runs().starting) return;
      q.SamplingTime(1.0 + pick(3));
      q.AutoStop(pick(3) == 0);
      q.F_.NoOfData = 2 + pick(5);
    };
    const auto start = [&] {
      settle();
      read();  // the start clears the list: what is left of the run that ended is read first
      if (q.RunningMode() > 0) {
        std::lock_guard lock(m);
        runs[hostRun].cleared = true;
      }
      q.Pelmora(true);
    };
    // A stop waits for the polling thread's pass, whose handler may ask for
    // a stop (the same stop) or a start (which only clears the list) meanwhile.
    const auto stop = [&] {
      if (q.RunningMode() <= 0) return;
      q.Pelmora(false);
    };
    const auto act = [&](int what) {
      switch (what) {
        case kStop: stop(); break;
        case kStart:
          if (q.RunningMode() == 0) start();
          break;
        case kRestart:
          stop();
          start();
          break;
        case kStopStartStop:
          stop();
          start();
          stop();
          break;
        case kClearOnly:
          if (q.RunningMode() > 0) start();
          break;
        case kRead: read(); break;
        case kToggle: q.ThreadType(!q.ThreadType()); break;
        case kPoll: q.PollInput(); break;
        default: break;
      }
    };
    p->StartExperiment([&](TPelmora& c) {
      ++startEvents;
      if (startEvents != stopEvents + 1) fault("a start while a run went");
      std::lock_guard lock(m);
      auto& run = runs[++hostRun];
      run.samplingTime = c.F_.SamplingTime;
      run.planned = c.F_.AutoStop ? c.F_.NoOfData : 0;
    });
    p->StopExperiment([&](TPelmora&) {
      ++stopEvents;
      if (stopEvents != startEvents) fault("StopExperiment with no run going");
    });
    p->DataReceived([&](TPelmora&, const std::wstring& w) {
      const std::string r(w.begin(), w.end());
      const int run = hostRun.load();
      int what;
      std::size_t n;
      {
        std::lock_guard lock(m);
        runs[run].delivered.push_back(r);
        n = static_cast<std::size_t>(deliveries++);
        what = n < handlerActs.size() ? handlerActs[n] : kNothing;
      }
      const bool onMain = pel::HandOver::instance().onMainThread();
      if (releaseInHandler.exchange(false)) {
        const auto release = [&] {
          p.reset();
          released = true;
        };
        if (onMain)
          release();
        else
          pel::HandOver::instance().synchronize(release);
        return;
      }
      // Now and then the polling thread comes back late, so the host's loop
      // runs ahead of it.
      const auto late = [&] {
        if (!onMain && n % 4 == 1) Sleep(1);
      };
      if (what == kNothing) return late();
      if (onMain)
        act(what);
      else
        pel::HandOver::instance().synchronize([&] { act(what); });
      late();
    });
    rig.host->onPump = [&] {
      if (depth > 0 || pick(6) != 0) return;
      ++depth;
      act(1 + pick(kActs - 1));
      --depth;
    };
    p->ThreadType(pick(2) == 0);
    start();
    int pushed = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int step = 0; step < kSteps && std::chrono::steady_clock::now() < until; ++step) {
      switch (pick(12)) {
        case 0: case 1: case 2: case 3:
          for (int k = pick(3); k >= 0; --k) libs->Push(2, ++pushed % 50);
          break;
        case 4: case 5: p->PollInput(); break;
        case 6: pel::HandOver::instance().runPending(); break;
        case 7: Sleep(static_cast<DWORD>(pick(2))); break;
        default:
          ++depth;
          act(1 + pick(kActs - 1));
          --depth;
          break;
      }
    }
    // Drained: the run stopped, every hand-over answered, the list read.
    stop();
    for (int i = 0; i < 20; ++i) {
      pel::HandOver::instance().runPending();
      p->PollInput();
      Sleep(1);
    }
    stop();
    read();
    const int lastRead = hostRun;  // the lists of later runs are never read
    const auto ended = libs;         // its USB library is closed as the component ends
    const int closes = ended->closes.load();
    rig.host->onPump = nullptr;
    // Released while a run goes and records come, from the host's loop or
    // from a handler (heap checking catches a late touch).
    if (const int release = pick(3); release != 0) {
      start();
      for (int k = 0; k < 20; ++k) libs->Push(2, k);
      releaseInHandler = release == 2;
      for (int i = 0; i < 2000 && !released; ++i) {
        q.PollInput();
        if (!released) pel::HandOver::instance().runPending();
        Sleep(i < 3 ? 0 : 1);
        if (release == 1 && i == 3) break;
      }
    }
    releaseInHandler = false;
    p.reset();
    EXPECT_TRUE(hostloop::PumpUntil([&] { return ended->closes.load() > closes; }, std::chrono::seconds(5)));

    std::lock_guard lock(m);
    for (const auto& [id, run] : runs) {
      const std::string in = " in run " + std::to_string(id);
      if (run.planned > 0 && run.delivered.size() > static_cast<std::size_t>(run.planned))
        fault("past the planned records" + in);
      for (std::size_t i = 0; i < run.delivered.size(); ++i) {
        const std::string& r = run.delivered[i];
        if (number(r) != static_cast<int>(i) + 1) fault("delivered " + r + in);
        else if (time(r) != i * run.samplingTime) fault("time of " + r + in);
      }
      // The list: in order, each one delivered, none twice.
      std::size_t at = 0;
      for (const std::string& r : run.listed) {
        while (at < run.delivered.size() && run.delivered[at] != r) ++at;
        if (at == run.delivered.size()) {
          fault("listed " + r + in);
          break;
        }
        ++at;
      }
      if (run.cleared || id > lastRead) continue;
      if (run.listed != run.delivered)
        fault("list of run " + std::to_string(id) + ": " + std::to_string(run.listed.size()) + " of " +
              std::to_string(run.delivered.size()));
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
    stops = starts = 0;
    errors.clear();
  }
}
