/*
 * Brings a box's ID reply into the channel table in two steps. readIdReply splits the reply body
 * on commas. readIds stages the new IDs in a copy and writes back only those read before the first
 * non-decimal field. settleChannels then clears negative IDs, decides terminal block use and the
 * active flags, and forces channel D active for module sensors. applyIdReply runs both steps in
 * order, and settleChannels runs even after a short reply, on the IDs kept.
 */
#include "devicelink/sensors/IdReply.h"

#include <vector>

#include "devicelink/LinkFraming.h"
#include "devicelink/sensors/RegistryPaths.h"
#include "devicelink/sensors/TextNumbers.h"

namespace pel::sensors {
namespace {

void readIds(const std::vector<std::string>& fields, bool mode8Port, SensorChannels& t) {
  // Staging in a copy keeps the IDs from the bad field onward at their previous values.
  std::array<int, kChannels> ids{};
  for (int i = 0; i < kChannels; ++i) ids[i] = t.ch[i].sensorId;
  // Reading stops at the first bad field; what was read before it counts.
  auto commit = [&](int upTo) {
    for (int i = 0; i < upTo; ++i) t.ch[i].sensorId = ids[i];
  };
  for (int i = 0; i < 4; ++i) {
    const auto v = parseDecimalInt(fields[i]);
    // commit(i) writes channels 0 to i - 1 only.
    if (!v) return commit(i);
    ids[i] = *v;
  }
  // In 8-port mode a reply with more than four fields needs a field for each channel from E on,
  // and reading stops at the first missing one.
  if (mode8Port && fields.size() > 4) {
    for (int i = 4; i < kChannels; ++i) {
      const auto v = i < static_cast<int>(fields.size()) ? parseDecimalInt(fields[i]) : std::nullopt;
      if (!v) return commit(i);
      ids[i] = *v;
    }
  } else {
    // A 4-port reply, or an 8-port reply with exactly four fields, sets the upper channels to 0.
    for (int i = 4; i < kChannels; ++i) ids[i] = 0;
  }
  commit(kChannels);
}

}  // namespace

int readIdReply(std::string_view reply, bool mode8Port, SensorChannels& t) {
  const std::vector<std::string> fields = pel::link::SplitFields(pel::link::ReplyBody(reply), ',');
  // This check has to come first, because readIds reads fields[0] to fields[3] without testing the
  // size.
  if (fields.size() < 4) return kErrorTooFewIds;
  readIds(fields, mode8Port, t);
  return 0;
}

void settleChannels(int modelState, const SensorRegistry& reg, SensorChannels& t, bool& terminalBlockUse) {
  for (auto& c : t.ch)
    if (c.sensorId < 0) c.sensorId = 0;

  // Terminal block use means a Sorn II whose channels A, B and C all read 0.
  terminalBlockUse =
      modelState == kModelSornII && t.ch[0].sensorId == 0 && t.ch[1].sensorId == 0 && t.ch[2].sensorId == 0;
  if (terminalBlockUse) {
    // Only A..D have a selection (set through CHA..CHD).
    for (int i = 0; i < kChannels; ++i) t.ch[i].active = i < 4 && t.ch[i].terminalSelection;
  } else {
    for (auto& c : t.ch) {
      c.terminalSelection = false;
      c.active = c.sensorId != 0;
    }
  }

  // A module on channel D is always in use; a list that cannot be read
  // leaves D as it is.
  const int d = t.ch[3].sensorId;
  try {
    // The first list that holds D's sensor skips the lookups in the rest.
    if (reg.channelSensorInList(d, paths::kAnalogModule) || reg.channelSensorInList(d, paths::kDigitalModule) ||
        reg.channelSensorInList(d, paths::kPowerModule))
      t.ch[3].active = true;
  } catch (const RegistryValueError&) {
  }
}

int applyIdReply(std::string_view reply, bool mode8Port, int modelState, const SensorRegistry& reg,
                 SensorChannels& t, bool& terminalBlockUse) {
  const int error = readIdReply(reply, mode8Port, t);
  settleChannels(modelState, reg, t, terminalBlockUse);
  return error;
}

}  // namespace pel::sensors
