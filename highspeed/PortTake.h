#pragma once
// The port probe's last step: taking the port it chose. Identification is
// pending before the parse thread handles a byte, so nothing it meets before
// the identify command goes out (what the reader put into the ring since the
// open, the end of a measurement an earlier start left running) can act as a
// reply; after 300 ms for the line to settle the driver's queue is purged and
// "S{10,3}" goes out. Whatever the program had received by then is dropped
// when the parse thread comes to it, however late that is, so the head of a
// line cut by the purge never joins the reply.
#include <cstdint>

#include "highspeed/AcquisitionModel.h"

namespace quillon {

// start(): starts the parse thread, false when it cannot; sleep(ms);
// purge(): empties the driver's receive queue and returns the ring's stored
// count after it (CSerialPort::PurgeRx); execute(effects): carries out the
// model's effects. False, with nothing sent and identification not pending,
// when the parse thread does not start.
template <class StartThread, class SleepMs, class Purge, class Execute>
bool TakeProbedPort(AcquisitionModel& model, StartThread start, SleepMs sleep, Purge purge, Execute execute) {
  model.SetIdentifyPending(true);
  if (!start()) {
    model.SetIdentifyPending(false);
    return false;
  }
  sleep(300);
  const std::uint64_t received = purge();
  execute(model.Identify(received));
  return true;
}

}  // namespace quillon
