#pragma once
// The list of recent records behind GetDataList. Appended from the main thread
// and from the USB polling thread, read by the host: one mutex guards it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace pel::records {

class RecentRecords {
 public:
  static constexpr size_t kKeptLimit = 5000;  // the list settles at kKeptLimit + 1

  // Drops the oldest record first when more than kKeptLimit are held.
  void Append(std::string record);
  // The record of a run that ended while its delivery ran host code: listed
  // as Append does, unless the list was cleared since `mark` (a handler
  // started the next run, whose list it is not). GetDataList does not count
  // as a clear.
  std::uint64_t Mark() const;
  void AppendSince(std::string record, std::uint64_t mark);
  // All records in order, concatenated (each ends in ";"); the list is emptied.
  std::string GetDataList();
  void Clear();
  size_t Size() const;

 private:
  void PushLocked(std::string record);
  mutable std::mutex mutex_;
  std::deque<std::string> records_;  // oldest first; guarded by mutex_
  std::uint64_t clears_ = 0;         // Clear calls; guarded by mutex_
};

}  // namespace pel::records
