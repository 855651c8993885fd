#include "db/db_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/folders.h"
#include "core/os_error.h"
#include "core/text.h"

namespace ov::db {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

constexpr const char* kSchemaSql =
    "CREATE TABLE IF NOT EXISTS parts ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "part_number TEXT NOT NULL UNIQUE, "
    "vendor_code TEXT, "
    "description TEXT, "
    "power REAL, "
    "rja REAL, "
    "rjb REAL, "
    "rjc REAL, "
    "tj_limit REAL, "
    "tc_limit REAL, "
    "package_type TEXT, "
    "footprint TEXT, "
    "height REAL, "
    "thermal_model_path TEXT, "
    "material_name TEXT, "
    "created_at TEXT NOT NULL DEFAULT (datetime('now')), "
    "updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
    "CREATE TABLE IF NOT EXISTS materials ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "name TEXT NOT NULL UNIQUE, "
    "thermal_conductivity REAL NOT NULL, "
    "thermal_conductivity_horizontal REAL, "
    "thermal_conductivity_vertical REAL, "
    "density REAL NOT NULL, "
    "specific_heat REAL NOT NULL, "
    "emissivity REAL NOT NULL, "
    "notes TEXT, "
    "created_at TEXT NOT NULL DEFAULT (datetime('now')), "
    "updated_at TEXT NOT NULL DEFAULT (datetime('now')));";

struct ColumnMigration {
  const char* table;
  const char* column;
  const char* alter_sql;
};

constexpr ColumnMigration kMigrations[] = {
    {"parts", "rja", "ALTER TABLE parts ADD COLUMN rja REAL"},
    {"parts", "material_name", "ALTER TABLE parts ADD COLUMN material_name TEXT"},
    {"materials", "thermal_conductivity_horizontal",
     "ALTER TABLE materials ADD COLUMN thermal_conductivity_horizontal REAL"},
    {"materials", "thermal_conductivity_vertical",
     "ALTER TABLE materials ADD COLUMN thermal_conductivity_vertical REAL"},
};

struct SeedMaterial {
  const char* name;
  double k;
  double kh;
  double kv;
  double density;
  double specific_heat;
  double emissivity;
  const char* notes;
};

constexpr SeedMaterial kSeedMaterials[] = {
    {"Copper", 385, 385, 385, 8960, 385, 0.2, "Copper plane and heat spreader reference"},
    {"Aluminum 6061", 167, 167, 167, 2700, 896, 0.85, "Common heat sink and chassis material"},
    {"FR-4", 0.3, 0.3, 0.3, 1850, 1200, 0.9, "Typical PCB substrate"},
    {"Solder (SAC305)", 58, 58, 58, 7400, 230, 0.15, "Lead-free solder joint reference"},
    {"Silicon", 130, 130, 130, 2330, 700, 0.7, "Semiconductor die reference"},
    {"Ceramic (Alumina)", 24, 24, 24, 3900, 880, 0.8, "Al2O3 substrate and package reference"},
    {"TIM-3", 3, 3, 3, 2500, 1000, 0.95, "Thermal interface material reference (3 W/mK)"},
    {"TIM-6", 6, 6, 6, 2500, 1000, 0.95, "Thermal interface material reference (6 W/mK)"},
    {"Via-3810", 10, 38, 10, 8900, 385, 0.35,
     "Thermal via reference, anisotropic conductivity: horizontal 38 W/mK, vertical 10 W/mK"},
    {"Typical Plastic Package", 5, 5, 5, 2000, 395, 0.92, "FloTHERM-style default plastic package material"},
};

// Positions in kSeedMaterials of the reference materials restored at every open.
constexpr std::size_t kTim3 = 6, kTim6 = 7, kVia3810 = 8, kPlasticPackage = 9;

constexpr const char* kInsertSeedSql =
    "INSERT INTO materials (name, thermal_conductivity, thermal_conductivity_horizontal, "
    "thermal_conductivity_vertical, density, specific_heat, emissivity, notes, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, datetime('now'))";

constexpr const char* kUpsertReferenceSql =
    "INSERT INTO materials (name, thermal_conductivity, thermal_conductivity_horizontal, "
    "thermal_conductivity_vertical, density, specific_heat, emissivity, notes, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, datetime('now')) "
    "ON CONFLICT(name) DO UPDATE SET "
    "thermal_conductivity = excluded.thermal_conductivity, "
    "thermal_conductivity_horizontal = excluded.thermal_conductivity_horizontal, "
    "thermal_conductivity_vertical = excluded.thermal_conductivity_vertical, "
    "density = excluded.density, "
    "specific_heat = excluded.specific_heat, "
    "emissivity = excluded.emissivity, "
    "notes = excluded.notes, "
    "updated_at = datetime('now')";

// An older release called TIM-3 "TIM (Silicone)": take that row over when TIM-3 is missing.
constexpr const char* kRenameOldTimSql =
    "UPDATE materials SET name = 'TIM-3', thermal_conductivity = 3.0, "
    "thermal_conductivity_horizontal = 3.0, thermal_conductivity_vertical = 3.0, "
    "density = 2500.0, specific_heat = 1000.0, emissivity = 0.95, "
    "notes = 'Thermal interface material reference (3 W/mK)', updated_at = datetime('now') "
    "WHERE name = 'TIM (Silicone)' AND NOT EXISTS (SELECT 1 FROM materials WHERE name = 'TIM-3')";

constexpr const char* kDeleteOldTimSql = "DELETE FROM materials WHERE name = 'TIM (Silicone)'";

constexpr const char* kCountMaterialsSql = "SELECT COUNT(1) FROM materials";

Status<> write_material(Statement& statement, const SeedMaterial& m) {
  statement.reset();
  auto bound = first_failure({statement.bind(1, std::string_view(m.name)), statement.bind(2, m.k),
                              statement.bind(3, m.kh), statement.bind(4, m.kv), statement.bind(5, m.density),
                              statement.bind(6, m.specific_heat), statement.bind(7, m.emissivity),
                              statement.bind(8, std::string_view(m.notes))});
  if (!bound) return bound;
  return statement.run();
}

Result<std::int64_t> count_materials(sqlite3* connection) {
  auto statement = Statement::prepare(connection, kCountMaterialsSql);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(std::string(kNoRowsText));
  return column_i64(*statement, 0);
}

Status<> upsert_reference(sqlite3* connection, std::size_t seed_index) {
  auto statement = Statement::prepare(connection, kUpsertReferenceSql);
  if (!statement) return fail(statement.error());
  return write_material(*statement, kSeedMaterials[seed_index]);
}

// Schema, migrations, seed and fix-ups, in this order.
Status<> prepare_schema(sqlite3* connection) {
  if (auto done = execute(connection, kSchemaSql); !done) return done;
  for (const auto& migration : kMigrations) {
    if (auto done = ensure_column(connection, migration.table, migration.column, migration.alter_sql); !done)
      return done;
  }
  auto count = count_materials(connection);
  if (!count) return fail(count.error());
  if (*count == 0) {
    auto insert = Statement::prepare(connection, kInsertSeedSql);
    if (!insert) return fail(insert.error());
    for (const auto& seed : kSeedMaterials) {
      if (auto done = write_material(*insert, seed); !done) return done;
    }
  }
  if (auto done = execute(connection, kRenameOldTimSql); !done) return done;
  for (std::size_t index : {kTim3, kTim6, kVia3810}) {
    if (auto done = upsert_reference(connection, index); !done) return done;
  }
  if (auto done = execute(connection, kDeleteOldTimSql); !done) return done;
  return upsert_reference(connection, kPlasticPackage);
}

constexpr const char* kHasTableSql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
// What the database holds of its own that is not SQLite's: its tables, views and triggers
// (an index always stands on a table).
constexpr const char* kSchemaObjectsSql =
    "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
constexpr const char* kApplicationIdSql = "PRAGMA application_id";

// The columns each table of the library has had in every release (all but the ones the
// migrations add): a table of that name without them belongs to another program.
struct TableMarks {
  const char* table;
  std::initializer_list<std::string_view> columns;
};
const TableMarks kTableMarks[] = {
    {"parts",
     {"id", "part_number", "vendor_code", "description", "power", "rjb", "rjc", "tj_limit", "tc_limit",
      "package_type", "footprint", "height", "thermal_model_path", "created_at", "updated_at"}},
    {"materials",
     {"id", "name", "thermal_conductivity", "density", "specific_heat", "emissivity", "notes", "created_at",
      "updated_at"}},
};
constexpr const char* kHasOldTimSql = "SELECT 1 FROM materials WHERE name = 'TIM (Silicone)'";
constexpr const char* kReferenceRowSql =
    "SELECT 1 FROM materials WHERE name = ?1 AND thermal_conductivity = ?2 AND "
    "thermal_conductivity_horizontal = ?3 AND thermal_conductivity_vertical = ?4 AND density = ?5 AND "
    "specific_heat = ?6 AND emissivity = ?7 AND notes = ?8";

Result<bool> has_row(Statement& statement) {
  auto row = statement.step();
  if (!row) return fail(row.error());
  return *row;
}

Result<bool> has_table(sqlite3* connection, const char* table) {
  auto statement = Statement::prepare(connection, kHasTableSql);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, std::string_view(table)); !bound) return fail(bound.error());
  return has_row(*statement);
}

Result<bool> reference_is_current(sqlite3* connection, std::size_t seed_index) {
  auto statement = Statement::prepare(connection, kReferenceRowSql);
  if (!statement) return fail(statement.error());
  const SeedMaterial& m = kSeedMaterials[seed_index];
  auto bound = first_failure({statement->bind(1, std::string_view(m.name)), statement->bind(2, m.k),
                              statement->bind(3, m.kh), statement->bind(4, m.kv), statement->bind(5, m.density),
                              statement->bind(6, m.specific_heat), statement->bind(7, m.emissivity),
                              statement->bind(8, std::string_view(m.notes))});
  if (!bound) return fail(bound.error());
  return has_row(*statement);
}

// The names of the table's columns, read once (PRAGMA table_info).
Result<std::vector<std::string>> table_columns(sqlite3* connection, const char* table) {
  auto statement = Statement::prepare(connection, std::string("PRAGMA table_info(") + table + ")");
  if (!statement) return fail(statement.error());
  std::vector<std::string> names;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return names;
    if (auto name = column_text(*statement, 1)) names.push_back(std::move(*name));
  }
}

// Whether the names hold the column's, ASCII case ignored.
bool holds_column(const std::vector<std::string>& names, std::string_view column) {
  return std::any_of(names.begin(), names.end(),
                     [column](const std::string& name) { return equals_ascii_ci(name, column); });
}

std::string left_unchanged(const std::string& path, const std::string& why) {
  return "\"" + path + "\" is not a part library of this program (" + why +
         "), so it was left unchanged; choose another database folder in Tool > Option";
}

struct SchemaObject {
  std::string type;
  std::string name;
};

Result<std::vector<SchemaObject>> schema_objects(sqlite3* connection) {
  auto statement = Statement::prepare(connection, kSchemaObjectsSql);
  if (!statement) return fail(statement.error());
  std::vector<SchemaObject> objects;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return objects;
    auto type = column_text(*statement, 0);
    auto name = column_text(*statement, 1);
    objects.push_back({type ? *type : std::string(), name ? *name : std::string()});
  }
}

// The mark a program may set in the file's header to say the file is its own; this
// library never sets one.
Result<std::int64_t> application_id(sqlite3* connection) {
  auto statement = Statement::prepare(connection, kApplicationIdSql);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::int64_t{0};
  return column_i64(*statement, 0);
}

// The 32 bits of the header's field as hex, the way file formats publish their marks.
std::string hex_text(std::int64_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return text;
}

// "orders", "totals (view)", "on_insert (trigger)": what a foreign database holds, for its refusal.
std::string listed_objects(const std::vector<SchemaObject>& objects) {
  std::string listed;
  for (const auto& object : objects) {
    listed += (listed.empty() ? "" : ", ") + object.name;
    if (object.type != "table") listed += " (" + object.type + ")";
  }
  return listed;
}

// Whether the database is ours to change, found by reading alone: a new one (nothing in
// it yet, no other program's mark in its header), or one whose tables of our names carry
// every column they have always had, with at least one of them there. A database of
// another program is never given our tables or columns.
Status<> check_library_marks(sqlite3* connection, const std::string& path) {
  auto objects = schema_objects(connection);
  if (!objects) return fail(objects.error());
  if (objects->empty()) {
    // An empty database is ours to fill only if no other program has marked it as its own.
    auto id = application_id(connection);
    if (!id) return fail(id.error());
    if (*id != 0)
      return fail(left_unchanged(path, "its header marks it as another program's file, application_id " + hex_text(*id)));
    return kDone;
  }
  bool ours = false;
  for (const auto& marks : kTableMarks) {
    const bool present = std::any_of(objects->begin(), objects->end(), [&marks](const SchemaObject& object) {
      return object.type == "table" && object.name == marks.table;
    });
    if (!present) continue;
    ours = true;
    auto columns = table_columns(connection, marks.table);
    if (!columns) return fail(columns.error());
    for (std::string_view column : marks.columns) {
      if (!holds_column(*columns, column))
        return fail(left_unchanged(path, "its " + std::string(marks.table) + " table has no column " +
                                             std::string(column)));
    }
  }
  if (!ours) return fail(left_unchanged(path, "it has no parts or materials table, only " + listed_objects(*objects)));
  return kDone;
}

// Whether prepare_schema would find nothing to do, found by reading alone: a library
// that another program holds in a write stays usable for reading, and an open that
// has nothing to write never waits for the write lock.
Result<bool> schema_is_current(sqlite3* connection) {
  for (const char* table : {"parts", "materials"}) {
    auto present = has_table(connection, table);
    if (!present || !*present) return present;
  }
  for (const auto& migration : kMigrations) {
    auto present = has_column(connection, migration.table, migration.column);
    if (!present || !*present) return present;
  }
  auto count = count_materials(connection);
  if (!count) return fail(count.error());
  if (*count == 0) return false;
  auto old_tim = Statement::prepare(connection, kHasOldTimSql);
  if (!old_tim) return fail(old_tim.error());
  auto has_old_tim = has_row(*old_tim);
  if (!has_old_tim) return has_old_tim;
  if (*has_old_tim) return false;
  for (std::size_t index : {kTim3, kTim6, kVia3810, kPlasticPackage}) {
    auto current = reference_is_current(connection, index);
    if (!current || !*current) return current;
  }
  return true;
}

// One transaction around the schema work: either all of it lands or none of it does,
// and the next open starts again from a clean file.
Status<> prepare_schema_atomically(sqlite3* connection) {
  if (auto current = schema_is_current(connection); current && *current) return kDone;
  if (auto begun = execute(connection, "BEGIN IMMEDIATE"); !begun) return begun;
  auto done = prepare_schema(connection);
  if (!done) {
    execute(connection, "ROLLBACK");
    return done;
  }
  if (auto committed = execute(connection, "COMMIT"); !committed) {
    execute(connection, "ROLLBACK");
    return committed;
  }
  return kDone;
}

// The system's own words when the file system refused (a folder that takes no file, a
// full or read-only disk), SQLite's otherwise.
std::string failure_text(sqlite3* handle) {
  if (int code = sqlite3_system_errno(handle); code != 0) return os_error_text(code);
  return error_text(handle);
}

}  // namespace

Result<bool> has_column(sqlite3* connection, const char* table, std::string_view column) {
  auto columns = table_columns(connection, table);
  if (!columns) return fail(columns.error());
  return holds_column(*columns, column);
}

Status<> ensure_column(sqlite3* connection, const char* table, std::string_view column, const char* alter_sql) {
  auto present = has_column(connection, table, column);
  if (!present) return fail(present.error());
  if (*present) return kDone;
  return execute(connection, alter_sql);
}

Result<Connection> open_library_database(const std::string& file_path, BusyBudget* busy) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(file_path, error);
  if (error) return fail(os_error_text(error));
  if (auto made = create_folders(path.parent_path()); !made) return fail(made.error());
  // SQLite would open a named pipe or a device and fail later in words of its own.
  if (struct stat info {}; ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return fail("Cannot open the library \"" + path.string() + "\": it is " +
                std::string(entry_kind_text(info.st_mode)) + ", not a regular file");
  sqlite3* handle = nullptr;
  int code = sqlite3_open_v2(path.c_str(), &handle, kOpenFlags, nullptr);
  Connection connection(handle);
  if (code != SQLITE_OK) {
    if (!handle) return fail("out of memory");
    return fail(failure_text(handle));
  }
  sqlite3_extended_result_codes(handle, 1);
  if (busy)
    sqlite3_busy_handler(handle, BusyBudget::on_busy, busy);
  else
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  // A page cache of this connection (not a setting of the file) big enough that large
  // part-number lookups read a library of some 100k parts from memory once it is warm.
  execute(handle, "PRAGMA cache_size = -32768");
  // A file that is no database, or a damaged one, is named in the failure (error_text).
  if (auto marked = check_library_marks(handle, path.string()); !marked) return fail(marked.error());
  if (auto prepared = prepare_schema_atomically(handle); !prepared) return fail(prepared.error());
  return connection;
}

CreatedByOpen::CreatedByOpen(const std::string& file_path) {
  std::error_code error;
  file_ = std::filesystem::absolute(file_path, error);
  if (error) return;
  file_existed_ = std::filesystem::exists(std::filesystem::symlink_status(file_, error));
  for (auto folder = file_.parent_path(); !folder.empty() && !std::filesystem::exists(folder, error);
       folder = folder.parent_path()) {
    missing_folders_.push_back(folder);
    if (folder == folder.parent_path()) break;
  }
}

void CreatedByOpen::undo() const {
  if (file_.empty() || file_existed_) return;
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(file_.native() + suffix, ignored);
  // Only folders this open made, and only while they are still empty.
  for (const auto& folder : missing_folders_) std::filesystem::remove(folder, ignored);
}

LockedConnection::LockedConnection(DbState& state, std::unique_lock<std::mutex> lock, CommandWait wait)
    : state_(&state), lock_(std::move(lock)), guard_(state.connection_poisoned_), wait_(std::move(wait)) {}

sqlite3* LockedConnection::get() const { return state_->connection_.get(); }

DbState::DbState(std::string db_file_path, BusyTimes busy_times)
    : busy_(busy_times), path_(std::move(db_file_path)) {}

Result<std::unique_lock<std::mutex>> DbState::take_connection_lock() {
  std::unique_lock lock(connection_mutex_);
  if (connection_poisoned_) {
    // The failed command may have left a write half done: drop the connection (closing
    // rolls back what it left open); the next command opens the database again.
    connection_.reset();
    connection_poisoned_ = false;
    return fail(std::string(kPoisonedLockText));
  }
  return lock;
}

Result<std::unique_lock<std::mutex>> DbState::take_path_lock() {
  std::unique_lock lock(path_mutex_);
  if (path_poisoned_) {
    path_poisoned_ = false;
    return fail(std::string(kPoisonedLockText));
  }
  return lock;
}

Status<> DbState::open_under_lock() {
  if (connection_) return kDone;
  PoisonOnUnwind connection_guard(connection_poisoned_);
  auto path_lock = take_path_lock();
  if (!path_lock) return fail(path_lock.error());
  PoisonOnUnwind path_guard(path_poisoned_);
  if (auto allowed = creation_allowed(path_); !allowed) return allowed;
  auto opened = open_library_database(path_, &busy_);
  if (!opened) return fail(opened.error());
  connection_ = std::move(*opened);
  return kDone;
}

Status<> DbState::ensure_connection() {
  auto connection_lock = take_connection_lock();
  if (!connection_lock) return fail(connection_lock.error());
  CommandWait wait(busy_);
  return open_under_lock();
}

Result<LockedConnection> DbState::lock_connection() {
  auto lock = take_connection_lock();
  if (!lock) return fail(lock.error());
  return LockedConnection(*this, std::move(*lock), CommandWait(busy_));
}

Result<LockedConnection> DbState::connect() {
  auto lock = take_connection_lock();
  if (!lock) return fail(lock.error());
  CommandWait wait(busy_);
  if (auto open = open_under_lock(); !open) return fail(open.error());
  // Only reachable when the slot was emptied in between, which one thread never does.
  if (!connection_) return fail(std::string(kPoisonedLockText));
  return LockedConnection(*this, std::move(*lock), std::move(wait));
}

bool DbState::library_was_busy() {
  std::lock_guard lock(connection_mutex_);
  return busy_.library_was_busy();
}

Result<std::string> DbState::path() {
  auto lock = take_path_lock();
  if (!lock) return fail(lock.error());
  return path_;
}

namespace {

std::filesystem::path comparable(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return (error ? std::filesystem::path(path) : absolute).lexically_normal();
}

}  // namespace

void DbState::hold_back_creation(const std::string& file_path, std::string text) {
  std::lock_guard lock(path_mutex_);
  held_back_path_ = file_path;
  held_back_text_ = std::move(text);
}

Status<> DbState::creation_allowed(const std::string& file_path) const {
  if (held_back_path_.empty() || comparable(file_path) != comparable(held_back_path_)) return kDone;
  std::error_code error;
  if (std::filesystem::exists(file_path, error)) return kDone;
  return fail(held_back_text_);
}

bool DbState::is_open() {
  std::lock_guard lock(connection_mutex_);
  return connection_ != nullptr;
}

}  // namespace ov::db
