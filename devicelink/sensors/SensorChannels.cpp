/*
 * Loads names, units and resolutions from the sensor registry and writes the channels as a comma
 * list. reloadIfChanged compares each sensorId with lastLoadedId and, only if any differs, reloads
 * every channel: A to D through loadSensorInfo, the rest one at a time. It then sets the force and
 * photogate flags and stores the loaded IDs, so a later call with unchanged IDs does nothing. A
 * sensor the registry does not mark as keeping its sign-invert flag loses it.
 */
#include "devicelink/sensors/SensorChannels.h"

#include <array>

#include "devicelink/sensors/RegistryPaths.h"
#include "devicelink/sensors/TextNumbers.h"

namespace pel::sensors {
namespace {

void loadResolutionsAndSign(const SensorRegistry& reg, int id, SensorChannel& c, bool& signInvert) {
  // Resolution slots 0 to 2 come from the registry, and both callers set slot 3 to kUsbResolution.
  for (int r = 0; r < 3; ++r) c.resolution[r] = reg.resolution(id, r);
  // A listed sensor keeps the flag the host last set; every other loses it.
  if (id <= 0 || !reg.keepsSignInvert(id)) signInvert = false;
}

}  // namespace

void loadSensorInfo(const SensorRegistry& reg, int languageId, SensorChannels& t, SignInvertFlags& signInvert,
                    const std::array<int, 4>& idsAtoD) {
  for (int i = 0; i < 4; ++i) t.ch[i].name = reg.sensorName(languageId, idsAtoD[i]);
  for (int i = 0; i < 4; ++i) t.ch[i].unit = reg.sensorUnit(languageId, idsAtoD[i]);
  for (int i = 0; i < 4; ++i) loadResolutionsAndSign(reg, idsAtoD[i], t.ch[i], signInvert[i]);
  for (int i = 0; i < 4; ++i) t.ch[i].resolution[3] = kUsbResolution;
}

void loadChannelSensorInfo(const SensorRegistry& reg, int languageId, SensorChannels& t,
                           SignInvertFlags& signInvert, int channel) {
  // A channel number outside the table is ignored.
  if (channel < 0 || channel >= kChannels) return;
  SensorChannel& c = t.ch[channel];
  c.name = reg.sensorName(languageId, c.sensorId);
  c.unit = reg.sensorUnit(languageId, c.sensorId);
  loadResolutionsAndSign(reg, c.sensorId, c, signInvert[channel]);
  c.resolution[3] = kUsbResolution;
}

bool reloadIfChanged(const SensorRegistry& reg, int languageId, SensorChannels& t, SignInvertFlags& signInvert) {
  bool changed = false;
  // Once changed is true, the remaining comparisons are skipped.
  for (const auto& c : t.ch) changed = changed || c.sensorId != c.lastLoadedId;
  if (!changed) return false;
  loadSensorInfo(reg, languageId, t, signInvert,
                 {t.ch[0].sensorId, t.ch[1].sensorId, t.ch[2].sensorId, t.ch[3].sensorId});
  for (int i = 4; i < kChannels; ++i) loadChannelSensorInfo(reg, languageId, t, signInvert, i);
  // Both memberships are found for every channel before any is stored. A RegistryValueError from a
  // lookup therefore leaves lastLoadedId unchanged, and the next call reloads again.
  std::array<bool, kChannels> force{}, photogate{};
  for (int i = 0; i < kChannels; ++i) {
    force[i] = reg.channelSensorInList(t.ch[i].sensorId, paths::kForceSensor);
    photogate[i] = reg.channelSensorInList(t.ch[i].sensorId, paths::kPhotoGateSensor);
  }
  for (int i = 0; i < kChannels; ++i) {
    t.ch[i].lastLoadedId = t.ch[i].sensorId;
    t.ch[i].forceSensor = force[i];
    t.ch[i].photogate = photogate[i];
  }
  return true;
}

std::string sensorList(int modelState, bool mode8Port, bool terminalBlockUse, const SensorChannels& t) {
  // Only model states 0 to 5 and 7 produce a list; any other gives an empty string.
  const bool known = (modelState >= 0 && modelState <= 5) || modelState == 7;
  if (!known) return {};
  const int n = mode8Port ? kChannels : 4;
  std::string out;
  for (int i = 0; i < n; ++i) {
    const SensorChannel& c = t.ch[i];
    int field;
    // With the terminal block, a selected channel shows 0 and the others -1. Otherwise each shows
    // its ID, or -1 for 0: IDs 12, 0, 5, 0 give "12,-1,5,-1".
    if (terminalBlockUse)
      field = c.terminalSelection ? 0 : -1;
    else
      field = c.sensorId == 0 ? -1 : c.sensorId;
    if (i > 0) out += ',';
    out += decimal(field);
  }
  return out;
}

}  // namespace pel::sensors
