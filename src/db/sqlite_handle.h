// Owners of SQLite's handles and the few statement helpers the library needs. Every
// statement is prepared from constant SQL text; values only ever travel as bound
// parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov::db {

// The text of a single-row read that found no row.
inline constexpr std::string_view kNoRowsText = "Query returned no rows";

struct ConnectionCloser {
  void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};
// One open database connection; closing rolls back a transaction left open.
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// The connection's last error message, as SQLite words it; a file that is no database or a
// damaged one is named ("Cannot open the library "…": file is not a database", "The library
// "…" is damaged: database disk image is malformed").
std::string error_text(sqlite3* connection);

// Runs constant SQL text that binds nothing (one or more statements).
Status<> execute(sqlite3* connection, const char* sql);

// A prepared statement. Not copyable; finalized by its destructor.
class Statement {
 public:
  static Result<Statement> prepare(sqlite3* connection, std::string_view sql);

  Statement(Statement&& other) noexcept
      : connection_(other.connection_), handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(handle_); }

  // Binders by position (from 1) or by name (":name"). A name the statement lacks is a
  // programming error and reported as a failed bind.
  Status<> bind(int index, std::int64_t value);
  Status<> bind(int index, double value);
  Status<> bind(int index, std::string_view value);
  Status<> bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Status<> bind(int index, const std::optional<double>& value);
  Status<> bind(int index, const std::optional<std::string>& value);
  template <class T>
  Status<> bind(const char* name, const T& value) {
    int index = sqlite3_bind_parameter_index(handle_, name);
    if (index == 0) return fail(std::string("no SQL parameter named ") + name);
    return bind(index, value);
  }

  // One step: true when a row is ready, false when done; failures carry SQLite's text.
  Result<bool> step();
  // Steps a statement that returns no rows to its end.
  Status<> run();
  // Makes the statement ready for another set of values.
  void reset();

  sqlite3_stmt* get() const { return handle_; }

 private:
  Statement(sqlite3* connection, sqlite3_stmt* handle) : connection_(connection), handle_(handle) {}
  Status<> check_bind(int code);

  sqlite3* connection_;
  sqlite3_stmt* handle_;
};

// The first failure of several steps that were all run (binding values, mostly).
inline Status<> first_failure(std::initializer_list<Status<>> steps) {
  for (const auto& step : steps) {
    if (!step) return step;
  }
  return kDone;
}

// Readers of one column of the current row, by position. A stored type the column does
// not accept fails with the column-type text, which names the position, the column's
// name and the stored type.
Result<std::int64_t> column_i64(const Statement& row, int index);
Result<double> column_number(const Statement& row, int index);
Result<std::optional<double>> column_optional_number(const Statement& row, int index);
Result<std::string> column_text(const Statement& row, int index);
Result<std::optional<std::string>> column_optional_text(const Statement& row, int index);

}  // namespace ov::db
