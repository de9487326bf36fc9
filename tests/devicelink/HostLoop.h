#pragma once
// The host's message loop, run by tests while the link works on its own
// threads and timers.
#include <windows.h>

#include <chrono>
#include <functional>
#include <map>

namespace hostloop {

// Runs the host's message loop until done() or the timeout.
template <class F>
bool PumpUntil(F done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(1);
  }
  return true;
}

// A host's timer on this thread: the message loop runs it, also the pumps of
// the component's waits. tick() runs every periodMs until it returns true.
class Timer {
 public:
  Timer(unsigned periodMs, std::function<bool()> tick) : tick_(std::move(tick)) {
    id_ = SetTimer(nullptr, 0, periodMs, &Timer::Proc);
    if (id_ != 0) Live()[id_] = this;
  }
  ~Timer() { Stop(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  bool Running() const { return id_ != 0; }

 private:
  void Stop() {
    if (id_ == 0) return;
    KillTimer(nullptr, id_);
    Live().erase(id_);
    id_ = 0;
  }
  static std::map<UINT_PTR, Timer*>& Live() {
    static std::map<UINT_PTR, Timer*> timers;
    return timers;
  }
  static void CALLBACK Proc(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Live().find(id);
    if (it == Live().end()) return;
    Timer* t = it->second;
    if (t->tick_()) t->Stop();
  }
  std::function<bool()> tick_;
  UINT_PTR id_ = 0;
};

}  // namespace hostloop
