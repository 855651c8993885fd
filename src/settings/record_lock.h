// The advisory lock that every read-modify-write of the settings file and the workspace
// index holds, so two processes (or two threads) never both read the old record and the
// later write drops the earlier one's change. Taken again by the same thread it nests.
#pragma once

#include <filesystem>
#include <string_view>

namespace ov {

inline constexpr std::string_view kRecordLockFileName = "records.lock";

class RecordLock {
 public:
  // Blocks until the lock on "records.lock" in the data folder is held. When the lock
  // file cannot be made (a read-only disk), the change goes ahead unlocked: the write
  // that follows reports its own failure.
  RecordLock();
  explicit RecordLock(const std::filesystem::path& data_folder);
  // For a change that writes only when the data folder already holds records: a missing
  // data folder is left missing.
  struct IfFolderExists {};
  explicit RecordLock(IfFolderExists);
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock();
};

}  // namespace ov
