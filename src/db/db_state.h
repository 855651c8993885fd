// The library database state shared by every library command: one connection for the
// whole process, opened on first use, and the path of the database file.
//
// Two locks, always taken connection first, then path, never the other way round. A
// command that throws while it holds a lock leaves that lock marked as poisoned: the
// next command that takes it answers kPoisonedLockText and drops the connection (it may
// be inside a half-done write), and the command after that opens the database afresh.
#pragma once

#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/busy_budget.h"
#include "db/import_staging.h"
#include "db/sqlite_handle.h"
#include "core/result.h"

namespace ov::db {

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

// Marks a lock as poisoned when it is released while an exception is on its way out.
class PoisonOnUnwind {
 public:
  explicit PoisonOnUnwind(bool& poisoned)
      : poisoned_(&poisoned), exceptions_at_start_(std::uncaught_exceptions()) {}
  PoisonOnUnwind(PoisonOnUnwind&& other) noexcept
      : poisoned_(other.poisoned_), exceptions_at_start_(other.exceptions_at_start_) {
    other.poisoned_ = nullptr;
  }
  PoisonOnUnwind(const PoisonOnUnwind&) = delete;
  PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;
  PoisonOnUnwind& operator=(PoisonOnUnwind&&) = delete;
  ~PoisonOnUnwind() {
    if (poisoned_ && std::uncaught_exceptions() > exceptions_at_start_) *poisoned_ = true;
  }

 private:
  bool* poisoned_;
  int exceptions_at_start_;
};

class DbState;

// One library command's wait for a locked library, from its start to its end.
class CommandWait {
 public:
  explicit CommandWait(BusyBudget& budget) : budget_(&budget) { budget.begin_command(); }
  CommandWait(CommandWait&& other) noexcept : budget_(other.budget_) { other.budget_ = nullptr; }
  CommandWait(const CommandWait&) = delete;
  CommandWait& operator=(const CommandWait&) = delete;
  CommandWait& operator=(CommandWait&&) = delete;
  ~CommandWait() {
    if (budget_) budget_->end_command();
  }

 private:
  BusyBudget* budget_;
};

// The locked connection slot a library command works through. Releasing it while an
// exception is on its way out marks the lock as poisoned; releasing it ends the command's
// wait for a locked library.
class LockedConnection {
 public:
  LockedConnection(LockedConnection&& other) noexcept = default;
  LockedConnection(const LockedConnection&) = delete;
  LockedConnection& operator=(const LockedConnection&) = delete;
  LockedConnection& operator=(LockedConnection&&) = delete;

  // The open connection; null only when the slot is empty.
  sqlite3* get() const;

 private:
  friend class DbState;
  LockedConnection(DbState& state, std::unique_lock<std::mutex> lock, CommandWait wait);

  DbState* state_;
  std::unique_lock<std::mutex> lock_;
  PoisonOnUnwind guard_;
  CommandWait wait_;
};

// Opens (or creates) the library database at `file_path`: the folder and every missing
// parent, the file, the tables, the column migrations, the seed materials and the
// reference fix-ups. The schema work runs in one transaction, so a failure leaves the
// file as it was. The path is made absolute first, so a folder named like "file:..."
// is a folder, not a URI. A locked file is waited for as `busy` allows (without one, up
// to kBusyTimeoutMs per statement).
Result<Connection> open_library_database(const std::string& file_path, BusyBudget* busy = nullptr);

// Whether `table` has a column of that name (ASCII case ignored).
Result<bool> has_column(sqlite3* connection, const char* table, std::string_view column);

// Adds a column unless `table` already has one of that name (ASCII case ignored).
Status<> ensure_column(sqlite3* connection, const char* table, std::string_view column,
                       const char* alter_sql);

// What an open of a new database file may create: the file (and its journal) and the
// folders above it that were missing. `undo` removes what was not there before, so a
// change of folder that fails leaves the disk as it found it.
class CreatedByOpen {
 public:
  explicit CreatedByOpen(const std::string& file_path);
  void undo() const;

 private:
  std::filesystem::path file_;
  bool file_existed_ = false;
  std::vector<std::filesystem::path> missing_folders_;  // nearest first
};

class DbState {
 public:
  // No connection is opened here; the first library command opens it.
  explicit DbState(std::string db_file_path, BusyTimes busy_times = {});
  DbState(const DbState&) = delete;
  DbState& operator=(const DbState&) = delete;

  // Opens the database when no connection is open.
  Status<> ensure_connection();
  // The connection slot, locked until the returned value goes away.
  Result<LockedConnection> lock_connection();
  // Both steps a library command starts with, as one command's wait for a locked library.
  Result<LockedConnection> connect();
  // Whether the last library command gave up waiting for a library another program holds.
  bool library_was_busy();

  // Opens the database at `new_file_path` first; only when that works is the old
  // connection closed and the new one and its path put in place. `before_swap` runs
  // between the open and the swap (the folder change saves its settings there); when
  // it fails, nothing changes and its text is answered.
  template <class BeforeSwap>
  Status<> set_database_path(const std::string& new_file_path, BeforeSwap&& before_swap);
  Status<> set_database_path(const std::string& new_file_path) {
    return set_database_path(new_file_path, [] { return Status<>(kDone); });
  }

  // The database file in use (or to be opened).
  Result<std::string> path();
  bool is_open();

  // The workbook imports sent in pieces that wait for their last piece.
  ImportStaging& import_staging() { return import_staging_; }

  // From now on an open that would create the library file `file_path` answers `text`
  // instead: that library is still to come from elsewhere (an earlier data folder), and an
  // empty one made meanwhile would take its place. Once the file exists it opens as ever.
  void hold_back_creation(const std::string& file_path, std::string text);

 private:
  friend class LockedConnection;

  // Take one lock each; a lock whose last holder failed inside answers the poisoned
  // text and is cleared, the connection lock also dropping the connection.
  Result<std::unique_lock<std::mutex>> take_connection_lock();
  Result<std::unique_lock<std::mutex>> take_path_lock();
  // Opens the database when no connection is open; the connection lock is held.
  Status<> open_under_lock();

  std::mutex connection_mutex_;
  Connection connection_;
  // Used under the connection lock only.
  BusyBudget busy_;
  bool connection_poisoned_ = false;

  std::mutex path_mutex_;
  std::string path_;
  bool path_poisoned_ = false;

  ImportStaging import_staging_;

  // Why the library may not be created at a path, held under the path lock.
  Status<> creation_allowed(const std::string& file_path) const;
  std::string held_back_path_;
  std::string held_back_text_;
};

template <class BeforeSwap>
Status<> DbState::set_database_path(const std::string& new_file_path, BeforeSwap&& before_swap) {
  auto connection_lock = take_connection_lock();
  if (!connection_lock) return fail(connection_lock.error());
  PoisonOnUnwind connection_guard(connection_poisoned_);
  auto path_lock = take_path_lock();
  if (!path_lock) return fail(path_lock.error());
  PoisonOnUnwind path_guard(path_poisoned_);

  if (auto allowed = creation_allowed(new_file_path); !allowed) return allowed;
  const CreatedByOpen created(new_file_path);
  CommandWait wait(busy_);
  auto opened = open_library_database(new_file_path, &busy_);
  if (!opened) {
    created.undo();
    return fail(opened.error());
  }
  Status<> ready = before_swap();
  if (!ready) {
    opened->reset();
    created.undo();
    return ready;
  }
  connection_ = std::move(*opened);
  path_ = new_file_path;
  return kDone;
}

}  // namespace ov::db
