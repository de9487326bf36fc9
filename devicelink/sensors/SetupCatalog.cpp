/*
 * Adapts the registry to the set-up rules' catalog, reading the component's language through the
 * held reference at each call.
 */
#include "devicelink/sensors/SetupCatalog.h"

#include "devicelink/sensors/RegistryPaths.h"

namespace pel::sensors {

pel::setup::SensorInfo SetupCatalog::Describe(int sensorId) const {
  pel::setup::SensorInfo info;
  info.name = reg_.sensorName(languageId_, sensorId);
  info.unit = reg_.sensorUnit(languageId_, sensorId);
  for (int r = 0; r < 3; ++r) {
    try {
      info.resolution[r] = reg_.resolution(sensorId, r);
    } catch (const RegistryValueError&) {
      info.resolution[r] = kDefaultResolution;
    }
  }
  return info;
}

bool SetupCatalog::InClass(const std::string& className, int sensorId) const {
  if (className == paths::kSensorMultiRange || className == paths::kSensorCalibration ||
      className == paths::kSensorSignInvert)
    return reg_.classValue(sensorId, className) >= 1;
  return reg_.channelSensorInList(sensorId, className);
}

}  // namespace pel::sensors
