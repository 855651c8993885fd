// Helpers of the library database tests: a database file in a fresh folder, and direct
// SQL on it (to build older schemas, plant odd rows and look at what was written).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/db_state.h"
#include "db/sqlite_handle.h"
#include "temp_dir.h"

namespace ov::testing {

inline db::Connection open_raw(const std::string& path) {
  sqlite3* handle = nullptr;
  sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  return db::Connection(handle);
}

inline void run_sql(const std::string& path, const char* sql) {
  auto connection = open_raw(path);
  auto done = db::execute(connection.get(), sql);
  ASSERT_TRUE(done.ok()) << done.error() << " in " << sql;
}

// The first column of every row, as text ("NULL" for null).
inline std::vector<std::string> column_texts(const std::string& path, const char* sql) {
  auto connection = open_raw(path);
  std::vector<std::string> out;
  auto statement = db::Statement::prepare(connection.get(), sql);
  EXPECT_TRUE(statement.ok()) << (statement.ok() ? "" : statement.error());
  if (!statement) return out;
  while (true) {
    auto row = statement->step();
    if (!row || !*row) break;
    const unsigned char* text = sqlite3_column_text(statement->get(), 0);
    out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  return out;
}

inline std::string single_text(const std::string& path, const char* sql) {
  auto texts = column_texts(path, sql);
  return texts.empty() ? "<no row>" : texts.front();
}

class DbTest : public ::testing::Test {
 protected:
  std::string db_path() const { return dir_ / "lib/ostravane.db"; }
  TempDir dir_;
  db::DbState state_{db_path()};
};

}  // namespace ov::testing
