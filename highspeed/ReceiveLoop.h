#pragma once
// The parse thread's loop: each pass sleeps 1 ms, hands the model the bytes
// the ring holds (also those that come while it runs), then the time. The
// time goes to the model after every pass, not only once the ring runs dry,
// and a pass takes at most a ring's worth: a line that never falls quiet, or
// one whose lines come faster than they are handled, must not keep a download
// from asking again or from giving up. Bytes that came while an effect took
// its time are read first, so a frame waiting in the ring is never taken for
// one that did not come.
#include <cstdint>

#include "highspeed/AcquisitionModel.h"
#include "highspeed/ReceiveRing.h"

namespace quillon {

// port: Running(), HasData(), Taken() and GetByte() of CSerialPort (one
// consumer: this loop); sleep(ms); now(): a steady clock in ms;
// execute(effects): carries out the model's effects.
template <class Port, class SleepMs, class NowMs, class Execute>
void RunReceiveLoop(Port& port, AcquisitionModel& model, SleepMs sleep, NowMs now, Execute execute) {
  while (port.Running()) {
    sleep(1);
    for (int n = 0; n < ReceiveRing::kSize && port.HasData(); ++n) {
      const std::uint64_t at = port.Taken();
      execute(model.OnByte(port.GetByte(), at, now()));
    }
    execute(model.OnIdle(now()));
  }
}

}  // namespace quillon
