#pragma once
// Where the records of a USB poll pass go: on the main thread (timer poll)
// they are delivered, listed and pumped as the stream parsers do and the
// last one stops the run; on the USB polling thread (ThreadType) the thread
// raises DataReceived and lists them itself and leaves the stop to the main
// thread's next timer poll.
//
// Both belong to the run their pass was made for. Each host call (a handler, a
// pump) may stop that run and start the next: after every one the sink looks
// again, and once its run is over it makes nothing more (no record, no stop
// of the next run, no listing into it).
#include <array>
#include <optional>

#include "devicelink/PelmoraUsb.h"

namespace pel::link {

// The records of a pass on the main thread: delivered, listed and pumped as
// the stream parsers do, the run stopped by the last one.
class MainThreadSink final : public usb::PassSink {
 public:
  MainThreadSink(TPelmora& p, UsbSensorsLink& link, const pel::records::StreamContext& ctx, int run)
      : p_(p), link_(link), ctx_(ctx), run_(run) {}
  bool Record(const std::array<double, 8>& readings) override {
    if (!link_.Going(run_)) return false;
    const bool running = p_.RunningMode() > 0, going = p_.ExperimentMode() != 0;
    const auto step = link_.WithCounters(
        [&](usb::UsbRunCounters& c) { return usb::NextUsbRecord(c, ctx_, readings, running, going); });
    if (!step.made) return true;
    if (step.raise && p_.DataReceived()) {
      if (!p_.DeliverRecord(step.record)) return false;  // a handler stopped
    } else {
      p_.Runs().recent.Append(step.record);
      p_.Host().PumpMessages();
    }
    // A handler, or host code the pump ran, ended the run.
    if (!link_.Going(run_)) return false;
    if (step.stop) {
      p_.F_.ExperimentMode = 0;
      p_.HaltAcquisition();
      return false;
    }
    return true;
  }
  bool Repeat() override { return false; }  // the timer calls again

 private:
  TPelmora& p_;
  UsbSensorsLink& link_;
  const pel::records::StreamContext& ctx_;
  const int run_;
};

// The records of a pass on the USB polling thread: it raises DataReceived
// and lists the records itself; the stop of the run it leaves to the main
// thread's next timer poll, as the rest of the component is the main
// thread's. Each record goes to the DataReceived handler set at that moment,
// and the pass goes round again only while the host keeps ThreadType on.
class PollingThreadSink final : public usb::PassSink {
 public:
  PollingThreadSink(TPelmora& p, UsbSensorsLink& link, int run) : p_(p), link_(link), run_(run) {}
  bool Record(const std::array<double, 8>& readings) override {
    // Counted only while the run goes, in one step with the counters' lock:
    // a start resets them under it once the stop has moved the run on.
    const auto step = link_.WithCounters([&](usb::UsbRunCounters& c) -> std::optional<usb::UsbRecordStep> {
      if (!link_.Going(run_)) return std::nullopt;
      return usb::NextUsbRecord(c, link_.threadRun.ctx, readings, true, true);
    });
    if (!step) return false;
    if (!step->made) return true;
    // Listed after its handler, or by the stop of its run if that comes first
    // (the handler's, or the main thread's meanwhile): a start after that
    // stop clears it with the rest of its run. A run stopped since the
    // record was counted gets none.
    if (!link_.HoldRecord(run_, step->record)) return false;
    const auto handler = step->raise ? p_.DataReceivedHandler() : TEventDataReceived{};
    if (handler) {
      p_.RaiseOffMain([&] {
        try {
          handler(p_, std::wstring(step->record.begin(), step->record.end()));
        } catch (...) {
          // A failing handler loses neither the record nor the run.
        }
      });
    }
    link_.ListHeldRecord();
    // The run ended in the handler (or on the main thread meanwhile).
    if (!link_.Going(run_)) return false;
    if (step->stop) {
      link_.EndRunFromPass(run_);
      return false;
    }
    return true;
  }
  bool Repeat() override {
    return link_.Going(run_) && !link_.stopRequested.load() && !p_.Released() && p_.ThreadType();
  }

 private:
  TPelmora& p_;
  UsbSensorsLink& link_;
  const int run_;
};

}  // namespace pel::link
