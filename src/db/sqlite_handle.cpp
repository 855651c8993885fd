/*
 * Wraps SQLite's C interface in results that carry error text. Statements prepare and bind through
 * Statement, step to rows, and hand each row to the column readers, which check the stored type
 * before converting. Every failure takes its text from error_text, which names the library's file
 * when SQLite reports a non-database or damaged file.
 */
#include "db/sqlite_handle.h"

#include <climits>

#include "core/utf8.h"

namespace ov::db {
namespace {

// SQLITE_NULL and any code not listed both read as "Null".
const char* stored_type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// For example, text stored in column 2 named "power" gives "Invalid column type Text at index: 2,
// name: power".
std::string column_type_error(const Statement& row, int index) {
  const char* name = sqlite3_column_name(row.get(), index);
  return std::string("Invalid column type ") + stored_type_name(sqlite3_column_type(row.get(), index)) +
         " at index: " + std::to_string(index) + ", name: " + (name ? name : "");
}

// The bytes of a stored text, when they are valid UTF-8.
std::optional<std::string> stored_text(const Statement& row, int index) {
  // The text is fetched before its byte count so the count measures that UTF-8 form; a null
  // pointer becomes an empty string, which then passes the UTF-8 check.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row.get(), index));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(row.get(), index));
  std::string text(bytes ? bytes : "", bytes ? size : 0);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// SQLite's words for a file that is no database, or a damaged one ("file is not a database",
// "database disk image is malformed"), do not say which file it read: the library's path is
// put before them. Other failures are SQLite's words alone.
std::string with_file_named(sqlite3* connection, std::string text) {
  // Masking with 0xff turns the extended code into its primary code, so every kind of corruption
  // counts as SQLITE_CORRUPT.
  const int code = sqlite3_extended_errcode(connection) & 0xff;
  if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT) return text;
  const char* file = sqlite3_db_filename(connection, "main");
  // An in-memory or temporary database has an empty file name, so its message stays unchanged.
  if (file == nullptr || *file == '\0') return text;
  if (code == SQLITE_NOTADB) return "Cannot open the library \"" + std::string(file) + "\": " + text;
  return "The library \"" + std::string(file) + "\" is damaged: " + text;
}

}  // namespace

std::string error_text(sqlite3* connection) {
  const char* message = sqlite3_errmsg(connection);
  return with_file_named(connection, message ? message : "unknown database error");
}

Status<> execute(sqlite3* connection, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(connection, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The message sqlite3_exec fills is preferred; the connection's last error is the fallback
    // when exec gave none.
    std::string text = message ? with_file_named(connection, message) : error_text(connection);
    sqlite3_free(message);
    return fail(text);
  }
  return kDone;
}

Result<Statement> Statement::prepare(sqlite3* connection, std::string_view sql) {
  sqlite3_stmt* handle = nullptr;
  // sqlite3_prepare_v2 takes the length as an int, so a longer text is refused here rather than
  // truncated by the cast.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return fail("SQL text too long");
  int code = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &handle, nullptr);
  if (code != SQLITE_OK) {
    // The handle may be null on failure, which sqlite3_finalize accepts as a no-op.
    sqlite3_finalize(handle);
    return fail(error_text(connection));
  }
  return Statement(connection, handle);
}

Status<> Statement::check_bind(int code) {
  if (code != SQLITE_OK) return fail(error_text(connection_));
  return kDone;
}

Status<> Statement::bind(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(handle_, index, value));
}

Status<> Statement::bind(int index, double value) {
  return check_bind(sqlite3_bind_double(handle_, index, value));
}

Status<> Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may die right after binding.
  return check_bind(sqlite3_bind_text64(handle_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
}

Status<> Statement::bind(int index, const std::optional<double>& value) {
  // An empty optional is stored as SQL NULL rather than as a zero or an empty string.
  if (!value) return check_bind(sqlite3_bind_null(handle_, index));
  return bind(index, *value);
}

Status<> Statement::bind(int index, const std::optional<std::string>& value) {
  if (!value) return check_bind(sqlite3_bind_null(handle_, index));
  return bind(index, std::string_view(*value));
}

Result<bool> Statement::step() {
  int code = sqlite3_step(handle_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return fail(error_text(connection_));
}

// Any rows the statement yields are stepped past and dropped; only a failing step stops early.
Status<> Statement::run() {
  for (;;) {
    auto more = step();
    if (!more) return fail(more.error());
    if (!*more) return kDone;
  }
}

void Statement::reset() {
  // Resetting keeps the old bindings, so clearing them afterwards sets every parameter back to
  // NULL before the next use.
  sqlite3_reset(handle_);
  sqlite3_clear_bindings(handle_);
}

Result<std::int64_t> column_i64(const Statement& row, int index) {
  if (sqlite3_column_type(row.get(), index) != SQLITE_INTEGER) return fail(column_type_error(row, index));
  return static_cast<std::int64_t>(sqlite3_column_int64(row.get(), index));
}

Result<std::optional<double>> column_optional_number(const Statement& row, int index) {
  switch (sqlite3_column_type(row.get(), index)) {
    case SQLITE_NULL: return std::optional<double>{};
    case SQLITE_INTEGER:
      // Integers are widened to double, so values beyond 2^53 lose precision.
      return std::optional<double>{static_cast<double>(sqlite3_column_int64(row.get(), index))};
    case SQLITE_FLOAT: return std::optional<double>{sqlite3_column_double(row.get(), index)};
    default: return fail(column_type_error(row, index));
  }
}

Result<double> column_number(const Statement& row, int index) {
  auto number = column_optional_number(row, index);
  if (!number) return fail(number.error());
  // A stored NULL counts as the wrong type here and fails with the "Null" column-type text.
  if (!*number) return fail(column_type_error(row, index));
  return **number;
}

Result<std::optional<std::string>> column_optional_text(const Statement& row, int index) {
  int type = sqlite3_column_type(row.get(), index);
  if (type == SQLITE_NULL) return std::optional<std::string>{};
  if (type != SQLITE_TEXT) return fail(column_type_error(row, index));
  auto text = stored_text(row, index);
  // Text that is not valid UTF-8 fails with the same column-type text, even though its stored type
  // reads "Text".
  if (!text) return fail(column_type_error(row, index));
  return std::optional<std::string>{std::move(*text)};
}

Result<std::string> column_text(const Statement& row, int index) {
  auto text = column_optional_text(row, index);
  if (!text) return fail(text.error());
  if (!*text) return fail(column_type_error(row, index));
  return std::move(**text);
}

}  // namespace ov::db
