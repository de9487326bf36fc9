#pragma once
// The sensor ID reply of a box interface ("{12,0,5,0}", eight IDs in 8-port
// mode) brought into the channel tables: IDs, terminal block, active flags.
#include <string_view>

#include "devicelink/sensors/SensorChannels.h"

namespace pel::sensors {

// Error number for a reply with fewer than 4 IDs.
inline constexpr int kErrorTooFewIds = 30;
// Model state of the Sorn II, the one model with a terminal block.
inline constexpr int kModelSornII = 0;

// The two steps of a reply, which the identification runs with the error
// event between them (a handler sees the tables as they were):
// readIdReply takes the IDs from the raw reply as WaitReply collected it
// (empty after a time-out) and returns 0, or kErrorTooFewIds when the body
// holds fewer than 4 fields, the IDs then keeping their previous values. A
// field that is not a decimal integer ends the reading silently: IDs read
// before it take their new values, all others keep theirs.
int readIdReply(std::string_view reply, bool mode8Port, SensorChannels& t);
// settleChannels then clears negative IDs and sets the terminal block, the
// active flags and channel D's module; terminalBlockUse is the component's
// field of that name.
void settleChannels(int modelState, const SensorRegistry& reg, SensorChannels& t, bool& terminalBlockUse);

// Both steps at once; returns what readIdReply returned.
int applyIdReply(std::string_view reply, bool mode8Port, int modelState, const SensorRegistry& reg,
                 SensorChannels& t, bool& terminalBlockUse);

}  // namespace pel::sensors
