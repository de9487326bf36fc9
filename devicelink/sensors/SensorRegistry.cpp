/*
 * Answers sensor questions by reading the settings source afresh on each call, through the
 * registry path helpers and the text-number parsers. Language, class and resolution lookups turn a
 * missing value into a default. A malformed number becomes RegistryValueError. There are two list
 * tests: classListHolds skips items that are not numbers, while channelListHolds stops at the
 * first such item before a match, which channelSensorInList turns into a throw. The name and unit
 * cutting rules are free functions, so they work on any stored text.
 */
#include "devicelink/sensors/SensorRegistry.h"

#include "devicelink/LinkFraming.h"
#include "devicelink/sensors/RegistryPaths.h"
#include "devicelink/sensors/TextNumbers.h"

namespace pel::sensors {

int SensorRegistry::loadLanguageId(int systemDefault) const {
  int id = systemDefault;
  // A zero "LCID" in the Message key counts as unset. For example, systemDefault 1041 with a
  // Message "LCID" of 0 keeps 1041.
  if (const auto start = readInteger(src_, paths::kMessageKey, paths::kLcid); start && *start != 0) id = *start;
  const std::string key = paths::languageKey(id);
  // An empty language text means the language has no texts, so the result is 1033 whatever
  // systemDefault was.
  if (src_.text(key, paths::kLanguage).empty()) return kFallbackLanguage;
  // The language key's own "LCID" wins over the id used to find that key.
  if (const auto named = readInteger(src_, key, paths::kLcid)) id = *named;
  return id;
}

int SensorRegistry::setLanguageId(int current, int value) const {
  const std::string key = paths::languageKey(value);
  // An unknown language leaves the current one in place rather than falling back to 1033.
  if (src_.text(key, paths::kLanguage).empty()) return current;
  // Without its own "LCID", the language key keeps the requested value.
  return readInteger(src_, key, paths::kLcid).value_or(value);
}

int SensorRegistry::classValue(int sensorId, std::string_view classKeyName) const {
  // A missing value gives 0, so the three class tests below read false for it.
  return readInteger(src_, paths::classKey(classKeyName), paths::classMemberValue(sensorId)).value_or(0);
}

bool SensorRegistry::isMultiRange(int sensorId) const { return classValue(sensorId, paths::kSensorMultiRange) >= 1; }

bool SensorRegistry::isCalibratable(int sensorId) const {
  return classValue(sensorId, paths::kSensorCalibration) >= 1;
}

bool SensorRegistry::keepsSignInvert(int sensorId) const {
  return classValue(sensorId, paths::kSensorSignInvert) >= 1;
}

bool classListHolds(std::string_view list, int sensorId) {
  for (const auto& field : pel::link::SplitFields(trimBlanks(list), ',')) {
    // An item that does not parse is skipped, not fatal. For "12, x, 14", id 14 is found and id 13
    // is not.
    if (const auto v = parseDecimalInt(trimBlanks(field)); v && *v == sensorId) return true;
  }
  return false;
}

bool SensorRegistry::isPartOfSensor(int sensorId, std::string_view className) const {
  return classListHolds(src_.text(paths::kMessageKey, className), sensorId);
}

std::optional<bool> channelListHolds(std::string_view list, int sensorId) {
  const std::string_view text = trimBlanks(list);
  std::size_t start = 0;
  // The list is walked by hand so that the walk stops at the first match. Items after a match are
  // never parsed.
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const bool last = comma == std::string_view::npos;
    const std::string_view item = text.substr(start, last ? std::string_view::npos : comma - start);
    // An empty text, or nothing after the last comma, ends as false rather than as a parse
    // failure. With "3," and id 9: "3" misses, then the empty last item returns false.
    if (last && item.empty()) return false;
    const auto v = parseDecimalInt(trimBlanks(item));
    // An empty item between commas fails here. With "3,,7", id 7 gives nullopt, but id 3 returns
    // true first.
    if (!v) return std::nullopt;
    if (*v == sensorId) return true;
    if (last) return false;
    start = comma + 1;
  }
}

bool SensorRegistry::channelSensorInList(int sensorId, std::string_view className) const {
  // The raw list is kept so that the error can carry it.
  const std::string list = src_.text(paths::kMessageKey, className);
  const auto held = channelListHolds(list, sensorId);
  if (!held) throw RegistryValueError(paths::kMessageKey, className, list);
  return *held;
}

int SensorRegistry::findMultipleSensor(int sensorId) const {
  const std::string subs = src_.text(paths::kMultipleSensorKey, decimal(sensorId));
  // A sensor with no entry counts as a single sensor. A text of "101,102,103" gives 3.
  if (subs.empty()) return 1;
  return static_cast<int>(pel::link::SplitFields(subs, ',').size());
}

std::string SensorRegistry::sensorSubId(int sensorId) const {
  // A one-field text counts as not multiple, so only texts with two or more fields are returned.
  if (findMultipleSensor(sensorId) <= 1) return {};
  return src_.text(paths::kMultipleSensorKey, decimal(sensorId));
}

std::string SensorRegistry::sensorName(int languageId, int sensorId) const {
  return src_.text(paths::sensorInfoKey(languageId), paths::nameValue(sensorId));
}

std::string SensorRegistry::sensorUnit(int languageId, int sensorId) const {
  return src_.text(paths::sensorInfoKey(languageId), paths::unitValue(sensorId));
}

std::string SensorRegistry::getSensorName(int languageId, int sensorId, bool full) const {
  return shortSensorName(sensorName(languageId, sensorId), full);
}

std::string SensorRegistry::getSensorUnit(int languageId, int sensorId, bool full, bool name) const {
  return sensorUnitPart(sensorUnit(languageId, sensorId), full, name);
}

double SensorRegistry::resolution(int sensorId, int rangeOrdinal) const {
  const std::string name = paths::resolutionValue(sensorId, rangeOrdinal);
  const std::string t = src_.text(paths::kSensorResolutionKey, name);
  // Only a missing value gives 0.001. A present text that does not parse throws below.
  if (t.empty()) return kDefaultResolution;
  const auto v = parsePointNumber(t);
  if (!v) throw RegistryValueError(paths::kSensorResolutionKey, name, t);
  return *v;
}

std::string shortSensorName(std::string_view stored, bool full) {
  if (full) return std::string(stored);
  // With no "(", substr(0, npos) keeps the whole text. "Force(N)" gives "Force".
  return std::string(stored.substr(0, stored.find('(')));
}

std::string sensorUnitPart(std::string_view stored, bool full, bool name) {
  if (full) return std::string(stored);
  // "Force(N)" gives "Force" with name, "N" without it, and the whole text with full. A "(" with
  // no ")" after it keeps the whole text.
  const std::size_t open = stored.find('(');
  if (open == std::string_view::npos) return std::string(stored);
  const std::size_t close = stored.find(')', open + 1);
  if (close == std::string_view::npos) return std::string(stored);
  if (name) return std::string(stored.substr(0, open));
  return std::string(stored.substr(open + 1, close - open - 1));
}

}  // namespace pel::sensors
