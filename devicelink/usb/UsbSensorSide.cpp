/*
 * Drives the USB sensors over a bus. It enumerates devices into slots, reads their IDs and ranges,
 * sends command packets, and assembles each slot position's reply bytes. Bytes collect in a
 * per-position buffer until the end byte arrives. They are then parsed into reply text, series
 * values and the shared latest readings, which are atomics so that callers outside the lock can
 * read them. Each public call takes m_, and nested calls take it again (Identify into Enumerate
 * into Write), so it must allow re-entry by the same thread. PollPass holds it only while polling
 * and releases it before handing records to the sink.
 */
#include "devicelink/usb/UsbSensorSide.h"

#include <algorithm>

#include "devicelink/records/NumberText.h"

namespace pel::usb {
namespace {

// A sensor that never goes quiet must not hold the link: reads of one reply
// or one drain stop after this many chunks.
constexpr int kMaxChunks = 64;

bool validPosition(int p) { return p >= 0 && p < kSlots; }

}  // namespace

UsbSensorSide::UsbSensorSide(UsbSensorBus& bus, UsbSlotStore& store, UsbTables tables,
                             std::function<TimeOfDay()> clock)
    : bus_(bus), store_(store), t_(tables), clock_(std::move(clock)) {
  // Appends up to kReceiveBuffer then never reallocate.
  for (auto& b : buffers_) b.reserve(kReceiveBuffer);
}

bool UsbSensorSide::Write(int device, const UsbCommand& c) {
  std::lock_guard lock(m_);
  if (device < 0) return false;
  return bus_.Write(device, BuildUsbPacket(c));
}

void UsbSensorSide::Append(int position, const std::uint8_t* bytes, std::size_t n) {
  auto& b = buffers_[static_cast<std::size_t>(position)];
  // A reply that outgrows the buffer cannot be read: what came before goes.
  if (b.size() + n > kReceiveBuffer) b.clear();
  if (n > kReceiveBuffer) {
    bytes += n - kReceiveBuffer;
    n = kReceiveBuffer;
  }
  b.insert(b.end(), bytes, bytes + n);
  // A reply is complete only when the last byte appended is the end byte. Clearing after the parse
  // starts the next reply fresh.
  if (!b.empty() && b.back() == static_cast<std::uint8_t>(kEndByte)) {
    Parse(position);
    b.clear();
  }
}

void UsbSensorSide::Parse(int position) {
  const auto p = static_cast<std::size_t>(position);
  const auto& b = buffers_[p];
  const UsbReply r = ParseUsbReply(b.data(), b.size());
  // The series is cleared on every parse, even an invalid one, so a series is never recorded
  // twice. The reply text changes only when a reply carries text.
  series_[p].clear();
  if (!r.valid) return;
  if (r.hasText) replies_[p] = r.text;
  if (r.type == 'B' || r.type == 'b') series_[p] = r.series;
  // Command 3000 replies carry a reading. It becomes the position's latest value and flags a new
  // reading for the poll.
  if (r.command == 3000) {
    t_.latest[p].store(r.value);
    t_.newReading.store(true);
  }
}

// Discards pending bytes without parsing them. A full chunk means more may follow, up to
// kMaxChunks reads. An empty first read clears the position's reply text.
void UsbSensorSide::Drain(int device, int position) {
  std::uint8_t chunk[kReadChunk];
  for (int i = 0; i < kMaxChunks; ++i) {
    const std::size_t n = bus_.Read(device, chunk, sizeof chunk);
    if (n == 0) {
      replies_[static_cast<std::size_t>(position)].clear();
      return;
    }
    if (n < kReadChunk) return;
  }
}

std::string UsbSensorSide::Read(int device, bool wait, bool duringRun, int position) {
  std::lock_guard lock(m_);
  // A negative position means the device index itself is the position, as Enumerate uses it.
  const int p = position < 0 ? device : position;
  if (!validPosition(p) || device < 0) return {};
  // Cleared first, so a read that completes no reply returns an empty text rather than the
  // previous one.
  replies_[static_cast<std::size_t>(p)].clear();
  if (!wait) {
    Drain(device, p);
    return replies_[static_cast<std::size_t>(p)];
  }
  std::uint8_t chunk[kReadChunk];
  std::size_t got = bus_.Read(device, chunk, sizeof chunk);
  if (bus_.ReadsUntilSilent()) {
    // During a run the reply is left to the poll.
    if (duringRun) return {};
    std::uint8_t next[kReadChunk];
    // Each later chunk overwrites the front of chunk, and got follows it, so only the last
    // non-empty chunk is appended.
    for (int i = 0; got > 0 && i < kMaxChunks; ++i) {
      const std::size_t n = bus_.Read(device, next, sizeof next);
      if (n == 0) break;
      std::copy(next, next + n, chunk);
      got = n;
    }
  }
  if (got > 0) Append(p, chunk, got);
  return replies_[static_cast<std::size_t>(p)];
}

bool UsbSensorSide::PollPosition(int k) {
  std::lock_guard lock(m_);
  if (!validPosition(k)) return false;
  const int device = t_.slots[static_cast<std::size_t>(k)].device;
  if (device < 0) return false;
  std::uint8_t chunk[kReadChunk];
  const std::size_t n = bus_.Read(device, chunk, sizeof chunk);
  if (n == 0) return false;
  Append(k, chunk, n);
  return true;
}

bool UsbSensorSide::Enumerate(bool force) {
  std::lock_guard lock(m_);
  int n = bus_.Count();
  // An unchanged device count does nothing unless forced.
  if (n == t_.foundCount && !force) return false;
  bus_.Reopen();
  n = std::clamp(n, 0, kSlots);
  const auto stored = store_.Load();
  for (int i = 0; i < kSlots; ++i) t_.slots[static_cast<std::size_t>(i)] = {i, stored[static_cast<std::size_t>(i)]};

  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) {
    bus_.Pump();
    Write(i, Packet("1003", "0004"));
    std::string id = TrimBlanks(Read(i, true));
    // Two sensors must never share a slot: a blank or repeated identifier
    // is replaced (the first sensor keeps its own).
    if (i > 0 && (id.empty() || std::find(ids.begin(), ids.end(), id) != ids.end())) {
      const TimeOfDay now = clock_ ? clock_() : TimeOfDay{};
      id = NewIdentifier(now.minutes, now.seconds, now.milliseconds, ids);
      Write(i, Packet("1003", "0003", "S", id));
      Write(i, Packet("1008", "0100"));
      Write(i, Packet("3000", "0002"));
      Drain(i, i);
    }
    ids.push_back(id);
  }
  MergeSlots(t_.slots, ids);
  t_.foundCount = n;

  for (int k = 0; k < n; ++k) {
    const int d = t_.slots[static_cast<std::size_t>(k)].device;
    Write(d, Packet("1008", "0020"));
    const std::string text = TrimBlanks(Read(d, true));
    int range = 0;
    if (!text.empty() && !records::ParseInteger(text, range)) range = 0;
    // A blank or unparsable range text gives 0. Values are clamped to fit an unsigned char, so
    // "300" becomes 255.
    t_.sensorRange[static_cast<std::size_t>(k)] = static_cast<unsigned char>(std::clamp(range, 0, 255));
  }
  std::array<std::string, kSlots> save;
  // IDs are saved for all kSlots slots, including positions with no device.
  for (int k = 0; k < kSlots; ++k) save[static_cast<std::size_t>(k)] = t_.slots[static_cast<std::size_t>(k)].id;
  store_.Save(save);
  return true;
}

IdentifiedSlots UsbSensorSide::Identify() {
  std::lock_guard lock(m_);
  IdentifiedSlots out;
  try {
    // Enumerate(false) does nothing while the device count is unchanged, so identification usually
    // reuses the slots.
    out.enumerated = Enumerate(false);
  } catch (...) {
    return out;  // the sensors cannot be reached: no channel has one
  }
  const auto reenumerate = [this, &out] {
    try {
      if (Enumerate(true)) out.enumerated = true;
    } catch (...) {
    }
  };
  for (int k = 0; k < kSlots; ++k) {
    // Positions beyond the found count are skipped and never marked active.
    if (k >= t_.foundCount) continue;
    const int d = t_.slots[static_cast<std::size_t>(k)].device;
    if (!Write(d, Packet("1003", "0002"))) continue;
    const std::string text = TrimBlanks(Read(d, true));
    int id = 0;
    // Only the last three characters are parsed, so "SN0123" gives 123. An unparsable text forces
    // a re-enumeration and leaves the position unmarked.
    if (!records::ParseInteger(text.size() > 3 ? text.substr(text.size() - 3) : text, id)) {
      reenumerate();
      continue;
    }
    out.ids[static_cast<std::size_t>(k)] = id;
    // A sensor 14 that answers "g" is reported as 114, and that ID is written to it.
    if (id == 14) {
      Write(d, Packet("1006", "0002"));
      if (Read(d, true) == "g") {
        Write(d, Packet("1003", "0001", "S", "0114"));
        Write(d, Packet("1008", "0100"));
        out.ids[static_cast<std::size_t>(k)] = 114;
      }
    }
    out.active[static_cast<std::size_t>(k)] = true;
  }
  return out;
}

void UsbSensorSide::SetUpRun(RunSetup base, bool digitalInput, int digitalChannel) {
  std::lock_guard lock(m_);
  for (int k = 0; k < std::min(t_.foundCount, kSlots); ++k) {
    // base is a copy, so the per-slot flag never reaches the caller. The flag is true only for the
    // digital channel in digital input mode.
    base.digitalPosition = digitalInput && k == digitalChannel;
    const int d = t_.slots[static_cast<std::size_t>(k)].device;
    for (const auto& c : RunSetupPackets(base)) Write(d, c);
    // A reading left over from a previous run is cleared.
    t_.latest[static_cast<std::size_t>(k)].store(0.0);
  }
}

void UsbSensorSide::StartSensors(bool start, bool digitalInput, int digitalChannel, double samplingTime,
                                 UsbRunCounters& counters) {
  std::lock_guard lock(m_);
  t_.newReading.store(false);
  if (start && samplingTime <= 0.5) counters.record = -1;
  const int n = std::min(t_.foundCount, kSlots);
  for (int k = 0; k < n; ++k) {
    const int d = t_.slots[static_cast<std::size_t>(k)].device;
    if (!start) {
      Write(d, Packet("2000", "0000"));
    } else if (!digitalInput) {
      Write(d, Packet("2000", "0001"));
    } else if (k == digitalChannel) {
      Write(d, Packet("2000", "0001"));
      for (auto& s : series_) s.clear();
    }
  }
  // On stop, each device index is drained into the position of the same number.
  if (!start)
    for (int d = 0; d < n; ++d) Drain(d, d);
}

void UsbSensorSide::PollPass(bool digitalInput, PassSink& sink, setup::CalibrationHandOver& calibration) {
  const auto snapshot = [this] {
    std::array<double, 8> r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = t_.latest[i].load();
    return r;
  };
  for (;;) {
    std::vector<std::array<double, 8>> readings;
    {
      std::lock_guard lock(m_);
      // A pass ends when position 0 yields no bytes, so position 0 paces the polling.
      if (!PollPosition(0)) break;
      for (int k = 1; k < std::min(t_.foundCount, kSlots); ++k) {
        if (digitalInput) Write(t_.slots[static_cast<std::size_t>(k)].device, Packet("3000", "0002"));
        PollPosition(k);
      }
      if (t_.newReading.load()) readings.push_back(snapshot());
      // Every series reading makes its own record, once.
      for (std::size_t p = 0; p < series_.size(); ++p) {
        auto& s = series_[p];
        // Series element 0 is skipped. Each later element becomes the latest value and makes one
        // record, so {a, b, c} gives two records, ending with c.
        for (std::size_t j = 1; j < s.size(); ++j) {
          t_.latest[p].store(s[j]);
          readings.push_back(snapshot());
        }
        s.clear();
      }
    }
    bool ended = false;
    // Records go to the sink after the lock is released. A false answer ends the pass, as do a
    // pending calibration and a false Repeat.
    for (const auto& r : readings) {
      if (!sink.Record(r)) {
        ended = true;
        break;
      }
    }
    if (ended || calibration.Pending() || !sink.Repeat()) break;
  }
  if (calibration.Pending()) SendCalibration(calibration);
}

void UsbSensorSide::SendCalibration(setup::CalibrationHandOver& calibration) {
  std::lock_guard lock(m_);
  // The pending order is peeked and then marked sent by its ticket. A channel outside the slots is
  // still marked sent, with no packets written.
  const auto taken = calibration.PeekPending();
  if (!taken) return;
  const int c = taken->order.channel;
  if (validPosition(c)) {
    const int d = t_.slots[static_cast<std::size_t>(c)].device;
    for (const auto& pk : CalibrationPackets(taken->order, t_.sensorRange[static_cast<std::size_t>(c)])) Write(d, pk);
  }
  calibration.MarkSent(taken->ticket);
}

std::array<double, 8> UsbSensorSide::CurrentReadings(bool duringRun) {
  std::lock_guard lock(m_);
  for (int i = 0; i < std::min(t_.foundCount, kSlots); ++i) {
    // The first command goes to device index i and the second to slot i's device, and both replies
    // land under position i. The readings returned come from the latest values that completed
    // replies updated.
    Write(i, Packet("1004", "0001"));
    Read(i, true, duringRun);
    const int d = t_.slots[static_cast<std::size_t>(i)].device;
    Write(d, Packet("3000", "0002"));
    Read(d, true, duringRun, i);
  }
  std::array<double, 8> r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = t_.latest[i].load();
  return r;
}

std::string UsbSensorSide::ReplyText(int position) const {
  std::lock_guard lock(m_);
  // A position outside the slots gives an empty text.
  return validPosition(position) ? replies_[static_cast<std::size_t>(position)] : std::string();
}

}  // namespace pel::usb
