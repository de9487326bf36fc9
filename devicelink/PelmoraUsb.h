#pragma once
// The component's USB sensor side: the bus over the USB libraries of the link
// environment, the slot list in the registry, the sensor logic of
// devicelink/usb and the USB polling thread.
//
// Ownership and threads: TPelmora owns one UsbSensorsLink (usb_), made in its
// constructor and ended first in its destructor, which joins the polling
// thread. Every member is used on the host's main thread, except that during
// a run in thread mode the polling thread runs passes over the sensor logic
// (which locks its own state), the run counters (under their lock), its
// settings snapshot and the flags below, which are atomics. The main thread
// hands the snapshot over before each resume, while no pass runs (the busy
// flag). Of the host's settings a pass reads two live, each round: ThreadType
// (an atomic field), whose clearing ends the pass, and the DataReceived
// handler (under the component's lock). A pass belongs to the run it was
// resumed for: once that run stops (from its own handler too, or host code a
// pump ran), the pass makes nothing more: no record, no listing into the
// next run, no stop.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "devicelink/Pelmora.h"
#include "devicelink/UsbWatchThread.h"
#include "devicelink/records/StreamContext.h"
#include "devicelink/usb/UsbRecord.h"
#include "devicelink/usb/UsbSensorSide.h"

namespace pel::link {

// HKCU "\Software\Pelmora\USBSensor\Enum\", values "0" to "7".
inline constexpr const char* kUsbSlotKey = "\\Software\\Pelmora\\USBSensor\\Enum\\";

class UsbSensorsLink {
 public:
  UsbSensorsLink(TPelmora& p, UsbLibraries& libs);
  ~UsbSensorsLink();

  class Bus final : public usb::UsbSensorBus {
   public:
    Bus(TPelmora& p, UsbLibraries& libs) : p_(p), libs_(libs) {}
    int Count() override;
    void Reopen() override;
    bool Write(int device, const std::string& packet) override;
    std::size_t Read(int device, std::uint8_t* buffer, std::size_t max) override;
    bool ReadsUntilSilent() const override;
    void Pump() override;

   private:
    TPelmora& p_;
    UsbLibraries& libs_;
  };
  class RegistryStore final : public usb::UsbSlotStore {
   public:
    std::array<std::string, usb::kSlots> Load() override;
    void Save(const std::array<std::string, usb::kSlots>& ids) override;
  };

  // A run of thread-mode passes, as the main thread hands it over.
  struct ThreadRun {
    records::StreamContext ctx;  // a snapshot that owns its settings: deliberately not the live view
    bool digitalInput = false;
    // The run it was taken for: the thread may get to the pass only after
    // that run stopped and the next started, whose settings these are not.
    int run = 0;
  };

  Bus bus;
  RegistryStore store;
  usb::UsbSensorSide side;
  ThreadRun threadRun;  // written by the main thread only while no pass runs
  // Read lock-free by either thread. The polling thread writes them only in
  // EndRunFromPass, which the main thread's transitions below exclude.
  std::atomic<bool> started{false};        // the sensors were started and not stopped
  std::atomic<bool> stopRequested{false};  // the polling thread's last record ended the run
  std::atomic<int> run{0};                 // counts starts and stops: the run a pass belongs to

  // The transitions of a run, each one step under runLock_ against the
  // polling thread's EndRunFromPass. Main thread: a start moves the run on
  // (NewRun) before its packets and lets passes go (RunGoes) after them; a
  // stop ends it (RunStopped), drops any request of its passes and lists
  // the record whose handler runs (HoldRecord).
  void NewRun();
  void RunGoes();
  void RunStopped();
  // Polling thread: the last record of run ends it and asks the main thread
  // to stop it. Nothing changes once that run is over: a pass never ends the
  // run that followed its own.
  void EndRunFromPass(int run);
  // Polling thread: the record whose handler runs now, held while its run
  // goes (false once it stopped: no record then). The stop of that run lists
  // it, so a start asked for after the stop returned, the handler's hand-over
  // being over, cannot clear the list before it is in; else it is listed
  // after its handler (ListHeldRecord).
  bool HoldRecord(int run, std::string record);
  void ListHeldRecord();
  // The run goes on: started and not moved on since `run`.
  bool Going(int run) const { return started.load() && this->run.load() == run; }

  // The record and time counters of the run, under their lock (the main
  // thread's start and timer passes, the polling thread's passes).
  template <class F>
  auto WithCounters(F&& f) {
    std::lock_guard lock(countersLock_);
    return f(counters_);
  }

  void ThreadPass();
  TWatchThread& Watch() { return *watch_; }

 private:
  void ListHeldLocked();

  TPelmora& p_;
  std::mutex runLock_;  // the run transitions above; never held over host code
  std::optional<std::string> held_;  // guarded by runLock_
  std::mutex countersLock_;
  usb::UsbRunCounters counters_;         // guarded by countersLock_
  std::unique_ptr<TWatchThread> watch_;  // last: joined before the rest goes
};

}  // namespace pel::link
