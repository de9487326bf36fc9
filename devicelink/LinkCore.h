#pragma once
// What TPelmora holds: its published fields, the transports, the hook table
// and the per-part state, in the order they are made (and, reversed, ended).
// Who owns what: the main thread all of it, except where a member says
// otherwise.
#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "devicelink/LinkEnvironment.h"
#include "devicelink/LinkHooks.h"
#include "devicelink/OutputsLink.h"
#include "devicelink/PelmoraFields.h"
#include "devicelink/RunParts.h"
#include "platform/HandOver.h"

namespace pel {
class Timer;
}

namespace pel::link {

class UsbSensorsLink;

// Counts host code on the main thread's stack while it runs (an event's
// handler, a wait that services the host's messages). The count is the
// main thread's: on another thread (a stop from a USB polling thread's
// handler) it is left alone.
class InHostCode {
 public:
  explicit InHostCode(int& depth) : depth_(pel::HandOver::instance().onMainThread() ? &depth : nullptr) {
    if (depth_) ++*depth_;
  }
  ~InHostCode() {
    if (depth_) --*depth_;
  }
  InHostCode(const InHostCode&) = delete;
  InHostCode& operator=(const InHostCode&) = delete;

 private:
  int* depth_;
};

// Sets a main-thread flag for a scope and puts back what it was.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = was_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  const bool was_;
};

class LinkCore {
 public:
  // The errors a call raises itself, told apart from those of the host code
  // it runs (its events' handlers, a host timer in its pumps): an error is
  // the call's when raised at the host depth the call began at. Main thread;
  // scopes nest with the calls.
  class OwnErrors {
   public:
    explicit OwnErrors(LinkCore& l)
        : l_(l), depth_(l.hostDepth_), losses_(l.linkLosses_), outer_(l.ownErrors_) {
      l_.ownErrors_ = this;
    }
    ~OwnErrors() { l_.ownErrors_ = outer_; }
    OwnErrors(const OwnErrors&) = delete;
    OwnErrors& operator=(const OwnErrors&) = delete;
    // The last error the call raised, 0 when none; 8 when the link was lost
    // while it ran, whoever noticed (a hand-over in its pumps too): the loss
    // cut it short.
    int Last() const { return l_.linkLosses_ != losses_ ? 8 : last_; }

   private:
    friend class LinkCore;
    LinkCore& l_;
    const int depth_;
    const int losses_;
    OwnErrors* const outer_;
    int last_ = 0;
  };

 protected:
  // Both where the USB side and the timer are complete.
  LinkCore(LinkFlavour flavour, LinkEnvironment env);
  ~LinkCore();
  LinkCore(const LinkCore&) = delete;
  LinkCore& operator=(const LinkCore&) = delete;

 public:
  PelmoraFields F_;

 protected:
  // Called by RaiseDeviceError: n is the error of every call at this depth.
  void NoteOwnError(int n) {
    for (OwnErrors* s = ownErrors_; s && s->depth_ == hostDepth_; s = s->outer_) s->last_ = n;
  }
  // F_.DataReceived is set on the main thread under this lock, and read
  // under it by the USB polling thread, which raises the event itself.
  mutable std::mutex dataReceivedLock_;
  RunParts runs_;
  struct PropertyState {
    // The channel Digital mode relabelled "Time(s)", -1 none.
    int timingLabelChannel = -1;
  };
  PropertyState props_;
  std::unique_ptr<UsbSensorsLink> usb_;  // owns the USB polling thread

  LinkFlavour flavour_;
  LinkEnvironment env_;
  LinkHooks hooks_;
  HWND hwnd_ = nullptr;
  std::shared_ptr<SerialLink> serial_;
  std::shared_ptr<SocketWorker> worker_;
  std::unique_ptr<pel::Timer> timer_;
  int exchangeDepth_ = 0;      // published exchanges running
  int transferDepth_ = 0;      // block transfers (downloads, scope reads) running
  bool closing_ = false;       // a close runs (its stop fires StopExperiment)
  bool closePending_ = false;  // a close asked for while one of the above or a start ran
  int linkLoss_ = 0;           // 0 none, 1 lost and being closed, 2 lost and closed
  int linkLosses_ = 0;         // losses taken since the component was made
  OutputsLink outputs_;
  bool inTick_ = false;  // the poll tick runs
  bool dispatching_ = false;  // frames are being taken and parsed
  // Host code on the main thread's stack: event handlers, and the pumps,
  // sleeps and hand-overs of the host loop (counted by the loop itself).
  int hostDepth_ = 0;
  // Events raised while an exchange is marked, raised as it ends.
  struct HeldEvent {
    enum class Kind { Error, Start, Stop } kind;
    int number;
  };
  std::vector<HeldEvent> heldEvents_;
  OwnErrors* ownErrors_ = nullptr;  // the innermost call collecting its own errors
  static constexpr UINT kEndMessage = WM_USER + 2;
};

}  // namespace pel::link
