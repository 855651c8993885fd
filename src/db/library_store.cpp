#include "db/library_store.h"

#include <algorithm>
#include <unordered_set>

#include "core/text.h"
#include "core/utf8.h"

namespace ov::db {
namespace {

// Column lists in table order; row readers go by these positions.
#define OV_PART_COLUMNS                                                                      \
  "id, part_number, vendor_code, description, power, rja, rjb, rjc, tj_limit, tc_limit, " \
  "package_type, footprint, height, thermal_model_path, material_name, created_at, updated_at"
#define OV_MATERIAL_COLUMNS                                                                            \
  "id, name, thermal_conductivity, thermal_conductivity_horizontal, thermal_conductivity_vertical, " \
  "density, specific_heat, emissivity, notes, created_at, updated_at"

constexpr const char* kAllPartsSql = "SELECT " OV_PART_COLUMNS " FROM parts ORDER BY part_number ASC";
constexpr const char* kSearchPartsSql =
    "SELECT " OV_PART_COLUMNS
    " FROM parts WHERE part_number LIKE ?1 ESCAPE '\\' OR vendor_code LIKE ?1 ESCAPE '\\'"
    " OR description LIKE ?1 ESCAPE '\\' ORDER BY part_number ASC";
constexpr const char* kPartByNumberSql = "SELECT " OV_PART_COLUMNS " FROM parts WHERE part_number = ?1";
constexpr const char* kBatchPartsHead = "SELECT " OV_PART_COLUMNS " FROM parts WHERE part_number IN (";
constexpr const char* kBatchPartsTail = ") ORDER BY part_number ASC";
// Part numbers per lookup statement: large enough that few statements run, small enough
// that preparing it stays cheap; never above SQLite's own limit on parameters.
constexpr std::size_t kBatchChunkSize = 1000;
constexpr const char* kDeletePartSql = "DELETE FROM parts WHERE part_number = ?1";
constexpr const char* kUpsertPartSql =
    "INSERT INTO parts (part_number, vendor_code, description, power, rja, rjb, rjc, tj_limit, tc_limit, "
    "package_type, footprint, height, thermal_model_path, material_name, updated_at) "
    "VALUES (:pn, :vc, :desc, :power, :rja, :rjb, :rjc, :tj, :tc, :pkg, :fp, :h, :tmp, :mat, datetime('now')) "
    "ON CONFLICT(part_number) DO UPDATE SET "
    "vendor_code = excluded.vendor_code, "
    "description = excluded.description, "
    "power = excluded.power, "
    "rja = excluded.rja, "
    "rjb = excluded.rjb, "
    "rjc = excluded.rjc, "
    "tj_limit = excluded.tj_limit, "
    "tc_limit = excluded.tc_limit, "
    "package_type = excluded.package_type, "
    "footprint = excluded.footprint, "
    "height = excluded.height, "
    "thermal_model_path = excluded.thermal_model_path, "
    "material_name = excluded.material_name, "
    "updated_at = datetime('now')";

constexpr const char* kAllMaterialsSql = "SELECT " OV_MATERIAL_COLUMNS " FROM materials ORDER BY name ASC";
constexpr const char* kSearchMaterialsSql =
    "SELECT " OV_MATERIAL_COLUMNS
    " FROM materials WHERE name LIKE ?1 ESCAPE '\\' OR notes LIKE ?1 ESCAPE '\\' ORDER BY name ASC";
constexpr const char* kMaterialByIdSql = "SELECT " OV_MATERIAL_COLUMNS " FROM materials WHERE id = ?1";
constexpr const char* kUpdateMaterialSql =
    "UPDATE materials SET name = :name, thermal_conductivity = :k, thermal_conductivity_horizontal = :kh, "
    "thermal_conductivity_vertical = :kv, density = :density, specific_heat = :cp, emissivity = :emi, "
    "notes = :notes, updated_at = datetime('now') WHERE id = :id";
constexpr const char* kInsertMaterialSql =
    "INSERT INTO materials (name, thermal_conductivity, thermal_conductivity_horizontal, "
    "thermal_conductivity_vertical, density, specific_heat, emissivity, notes, updated_at) "
    "VALUES (:name, :k, :kh, :kv, :density, :cp, :emi, :notes, datetime('now'))";
constexpr const char* kDeleteMaterialSql = "DELETE FROM materials WHERE id = ?1";

#undef OV_PART_COLUMNS
#undef OV_MATERIAL_COLUMNS

// Reads each field in turn; the first that fails ends the read with its text.
#define OV_READ(target, reader)            \
  do {                                     \
    auto value_ = (reader);                \
    if (!value_) return fail(value_.error()); \
    target = std::move(*value_);           \
  } while (false)

Result<PartRecord> map_part_row(const Statement& row) {
  PartRecord r;
  OV_READ(r.id, column_i64(row, 0));
  OV_READ(r.part_number, column_text(row, 1));
  OV_READ(r.vendor_code, column_optional_text(row, 2));
  OV_READ(r.description, column_optional_text(row, 3));
  OV_READ(r.power, column_optional_number(row, 4));
  OV_READ(r.rja, column_optional_number(row, 5));
  OV_READ(r.rjb, column_optional_number(row, 6));
  OV_READ(r.rjc, column_optional_number(row, 7));
  OV_READ(r.tj_limit, column_optional_number(row, 8));
  OV_READ(r.tc_limit, column_optional_number(row, 9));
  OV_READ(r.package_type, column_optional_text(row, 10));
  OV_READ(r.footprint, column_optional_text(row, 11));
  OV_READ(r.height, column_optional_number(row, 12));
  OV_READ(r.thermal_model_path, column_optional_text(row, 13));
  OV_READ(r.material_name, column_optional_text(row, 14));
  std::optional<std::string> created, updated;
  OV_READ(created, column_optional_text(row, 15));
  OV_READ(updated, column_optional_text(row, 16));
  r.created_at = created.value_or("");
  r.updated_at = updated.value_or("");
  return r;
}

Result<MaterialRecord> map_material_row(const Statement& row) {
  MaterialRecord r;
  OV_READ(r.id, column_i64(row, 0));
  OV_READ(r.name, column_text(row, 1));
  OV_READ(r.thermal_conductivity, column_number(row, 2));
  OV_READ(r.thermal_conductivity_horizontal, column_optional_number(row, 3));
  OV_READ(r.thermal_conductivity_vertical, column_optional_number(row, 4));
  OV_READ(r.density, column_number(row, 5));
  OV_READ(r.specific_heat, column_number(row, 6));
  OV_READ(r.emissivity, column_number(row, 7));
  OV_READ(r.notes, column_optional_text(row, 8));
  std::optional<std::string> created, updated;
  OV_READ(created, column_optional_text(row, 9));
  OV_READ(updated, column_optional_text(row, 10));
  r.created_at = created.value_or("");
  r.updated_at = updated.value_or("");
  return r;
}

#undef OV_READ

// The LIKE pattern of a search: rows holding the text as typed. "%" and "_" are common in
// part numbers, so they, and the escape character itself, match only themselves. A text
// longer than kMaxSearchLength is refused in the words of every text over its bound.
Result<std::string> contains_pattern(const std::string& q) {
  if (q.size() > kMaxSearchLength) {
    if (const std::size_t length = utf8_length(q); length > kMaxSearchLength)
      return fail("Search text is longer than " + std::to_string(kMaxSearchLength) + " characters (" +
                  std::to_string(length) + ")");
  }
  std::string pattern;
  pattern.reserve(q.size() + 2);
  pattern += '%';
  for (char c : q) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

// Binds the search's pattern as the statement's first value.
Status<> bind_search(Statement& statement, const std::string& q) {
  auto pattern = contains_pattern(q);
  if (!pattern) return fail(pattern.error());
  return statement.bind(1, *pattern);
}

// Steps a prepared statement to its end, reading every row, appending to `out`.
template <class R>
Status<> read_rows(Statement& statement, Result<R> (*map_row)(const Statement&), std::vector<R>& out) {
  for (;;) {
    auto more = statement.step();
    if (!more) return fail(more.error());
    if (!*more) return kDone;
    auto record = map_row(statement);
    if (!record) return fail(record.error());
    out.push_back(std::move(*record));
  }
}

template <class R>
Result<std::vector<R>> query_all(sqlite3* connection, const char* all_sql, const char* search_sql,
                                 const std::string& q, Result<R> (*map_row)(const Statement&)) {
  auto statement = Statement::prepare(connection, q.empty() ? all_sql : search_sql);
  if (!statement) return fail(statement.error());
  if (!q.empty()) {
    if (auto bound = bind_search(*statement, q); !bound) return fail(bound.error());
  }
  std::vector<R> records;
  if (auto read = read_rows(*statement, map_row, records); !read) return fail(read.error());
  return records;
}

// A single-row read; no row is "Query returned no rows".
template <class R, class Key>
Result<R> query_one(sqlite3* connection, const char* sql, const Key& key, Result<R> (*map_row)(const Statement&)) {
  auto statement = Statement::prepare(connection, sql);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, key); !bound) return fail(bound.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(std::string(kNoRowsText));
  return map_row(*statement);
}

Status<> bind_part(Statement& s, const PartRecordInput& p) {
  return first_failure({s.bind(":pn", p.part_number), s.bind(":vc", p.vendor_code),
                        s.bind(":desc", p.description), s.bind(":power", p.power), s.bind(":rja", p.rja),
                        s.bind(":rjb", p.rjb), s.bind(":rjc", p.rjc), s.bind(":tj", p.tj_limit),
                        s.bind(":tc", p.tc_limit), s.bind(":pkg", p.package_type), s.bind(":fp", p.footprint),
                        s.bind(":h", p.height), s.bind(":tmp", p.thermal_model_path),
                        s.bind(":mat", p.material_name)});
}

Status<> run_upsert(Statement& statement, const PartRecordInput& part) {
  statement.reset();
  if (auto bound = bind_part(statement, part); !bound) return bound;
  return statement.run();
}

// Runs `work` inside one transaction: committed when it succeeds, rolled back when it
// fails, so either every write lands or none does.
template <class T, class Work>
Result<T> in_transaction(sqlite3* connection, const char* begin_sql, Work&& work) {
  if (auto begun = execute(connection, begin_sql); !begun) return fail(begun.error());
  Result<T> outcome = work();
  if (!outcome) {
    execute(connection, "ROLLBACK");
    return outcome;
  }
  if (auto committed = execute(connection, "COMMIT"); !committed) {
    execute(connection, "ROLLBACK");
    return fail(committed.error());
  }
  return outcome;
}

}  // namespace

// ---- Parts -----------------------------------------------------------------------------

namespace {

// "U+0000": a control character as a refusal names it.
std::string code_point_name(unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("U+00") + kHex[byte >> 4] + kHex[byte & 0x0f];
}

// "Package type holds a control character (U+001B)" for a code holding one, none otherwise.
// A control character (a NUL, an escape, a line break) is no part of a code: it would cut
// the code short in every C string, rewrite a terminal's or a log's lines, and split a row
// of a workbook. The interface holds every code it reads to the same rule.
std::optional<std::string> control_character_refusal(std::string_view label, std::string_view code) {
  for (const char c : code) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      return std::string(label) + " holds a control character (" + code_point_name(byte) + ")";
  }
  return std::nullopt;
}

}  // namespace

Status<> check_part_number(std::string_view part_number) {
  if (trim(part_number).empty()) return fail(std::string(kEmptyPartNumberText));
  const std::size_t length = utf8_length(part_number);
  if (length > kMaxPartNumberLength) {
    // The start of it is enough to find the row; the whole may be far too long to show.
    constexpr std::size_t kShownBytes = 60;
    return fail("Part number is longer than " + std::to_string(kMaxPartNumberLength) + " characters (" +
                std::to_string(length) + "): " + std::string(utf8_prefix(part_number, kShownBytes)) + "\u2026");
  }
  if (auto refusal = control_character_refusal("Part number", part_number)) return fail(std::move(*refusal));
  return kDone;
}

namespace {

struct PartTextBound {
  std::string_view label;
  std::optional<std::string> PartRecordInput::*field;
  std::size_t max_length;
};

// The part's texts after its number, in column order: the first over its bound is named.
constexpr PartTextBound kPartTextBounds[] = {
    {"Vendor code", &PartRecordInput::vendor_code, kMaxPartCodeLength},
    {"Description", &PartRecordInput::description, kMaxPartTextLength},
    {"Package type", &PartRecordInput::package_type, kMaxPartCodeLength},
    {"Footprint", &PartRecordInput::footprint, kMaxPartCodeLength},
    {"Thermal model path", &PartRecordInput::thermal_model_path, kMaxPartTextLength},
    {"Material name", &PartRecordInput::material_name, kMaxPartCodeLength},
};

// The first text after the part number that is over its bound, or a code (a text of a code's
// bound) holding a control character, said so; none when all may be written.
std::optional<std::string> overlong_field(const PartRecordInput& part) {
  for (const PartTextBound& bound : kPartTextBounds) {
    const std::optional<std::string>& text = part.*bound.field;
    if (!text) continue;
    // No text holds more characters than bytes: most are answered without counting.
    const std::size_t length = text->size() <= bound.max_length ? 0 : utf8_length(*text);
    if (length > bound.max_length)
      return std::string(bound.label) + " is longer than " + std::to_string(bound.max_length) + " characters (" +
             std::to_string(length) + ")";
    if (bound.max_length == kMaxPartCodeLength)
      if (auto refusal = control_character_refusal(bound.label, *text)) return refusal;
  }
  return std::nullopt;
}

// The first number not within its range, said so; none when every number given is.
std::optional<std::string> out_of_range_field(const PartRecordInput& part) {
  for (const PartValueRange& entry : kPartValueRanges) {
    const std::optional<double>& value = part.*entry.field;
    if (!value || is_within_range(*value, entry.range)) continue;
    return range_refusal(entry.range);
  }
  return std::nullopt;
}

}  // namespace

Status<> check_part_texts(const PartRecordInput& part) {
  if (auto checked = check_part_number(part.part_number); !checked) return checked;
  if (auto refusal = overlong_field(part)) return fail(std::move(*refusal));
  return kDone;
}

Status<> check_part(const PartRecordInput& part) {
  if (auto checked = check_part_texts(part); !checked) return checked;
  if (auto refusal = out_of_range_field(part)) return fail(std::move(*refusal));
  return kDone;
}

Status<> check_import_row(const PartRecordInput& row) {
  if (auto checked = check_part_number(row.part_number); !checked) return checked;
  if (auto refusal = overlong_field(row)) return fail("Part \"" + row.part_number + "\": " + *refusal);
  if (auto refusal = out_of_range_field(row)) return fail("Part \"" + row.part_number + "\": " + *refusal);
  return kDone;
}

Result<std::vector<PartRecord>> list_parts(sqlite3* connection, const std::string& q) {
  return query_all<PartRecord>(connection, kAllPartsSql, kSearchPartsSql, q, map_part_row);
}

Result<std::size_t> list_parts_json_lines(sqlite3* connection, const std::string& q, std::string& out) {
  auto statement = Statement::prepare(connection, q.empty() ? kAllPartsSql : kSearchPartsSql);
  if (!statement) return fail(statement.error());
  if (!q.empty()) {
    if (auto bound = bind_search(*statement, q); !bound) return fail(bound.error());
  }
  std::size_t count = 0;
  for (;;) {
    auto more = statement->step();
    if (!more) return fail(more.error());
    if (!*more) return count;
    auto record = map_part_row(*statement);
    if (!record) return fail(record.error());
    append_part_record_json(out, *record);
    out.push_back('\n');
    ++count;
  }
}

Status<> write_part(sqlite3* connection, const PartRecordInput& part) {
  auto statement = Statement::prepare(connection, kUpsertPartSql);
  if (!statement) return fail(statement.error());
  return run_upsert(*statement, part);
}

Result<std::vector<PartRecord>> batch_get_parts(sqlite3* connection, const std::vector<std::string>& part_numbers) {
  // Sorted and without repeats, so that chunks cover consecutive ranges of part numbers
  // and their results, each in part-number order, join up in order. std::string compares
  // bytes as unsigned, like SQLite's default collation.
  std::vector<std::string> keys = part_numbers;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (keys.empty()) return std::vector<PartRecord>{};

  // One statement of a fixed number of "?" placeholders, bound by position and run once
  // per chunk; the last chunk repeats its last part number to fill its places.
  const int limit = sqlite3_limit(connection, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  const std::size_t chunk_size =
      std::min({kBatchChunkSize, keys.size(), static_cast<std::size_t>(std::max(limit, 1))});
  std::string sql = kBatchPartsHead;
  for (std::size_t i = 0; i < chunk_size; ++i) sql += i == 0 ? "?" : ", ?";
  sql += kBatchPartsTail;

  // One read transaction: every chunk sees the same library and takes no lock of its own.
  return in_transaction<std::vector<PartRecord>>(connection, "BEGIN", [&]() -> Result<std::vector<PartRecord>> {
    auto statement = Statement::prepare(connection, sql);
    if (!statement) return fail(statement.error());
    std::vector<PartRecord> records;
    for (std::size_t start = 0; start < keys.size(); start += chunk_size) {
      statement->reset();
      for (std::size_t i = 0; i < chunk_size; ++i) {
        const std::string& key = keys[std::min(start + i, keys.size() - 1)];
        if (auto bound = statement->bind(static_cast<int>(i + 1), key); !bound) return fail(bound.error());
      }
      if (auto read = read_rows(*statement, map_part_row, records); !read) return fail(read.error());
    }
    return records;
  });
}

Result<ImportResult> import_rows(sqlite3* connection, const std::vector<PartRecordInput>& rows) {
  return in_transaction<ImportResult>(connection, "BEGIN IMMEDIATE", [&]() -> Result<ImportResult> {
    auto statement = Statement::prepare(connection, kUpsertPartSql);
    if (!statement) return fail(statement.error());
    // A part number given in several rows is one part, written by its last row: it counts once.
    std::unordered_set<std::string_view> imported;
    for (const auto& row : rows) {
      if (trim(row.part_number).empty()) continue;
      if (auto checked = check_import_row(row); !checked) return fail(checked.error());
      if (auto written = run_upsert(*statement, row); !written) return fail(written.error());
      imported.insert(row.part_number);
    }
    return make_import_result(imported.size());
  });
}

Result<std::vector<PartRecord>> list_parts(DbState& state, const std::optional<std::string>& q) {
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  return list_parts(connection->get(), q.value_or(""));
}

Result<std::size_t> list_parts_json_lines(DbState& state, const std::optional<std::string>& q, std::string& out) {
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  return list_parts_json_lines(connection->get(), q.value_or(""), out);
}

Result<PartRecord> upsert_part(DbState& state, const PartRecordInput& part) {
  if (auto checked = check_part(part); !checked) return fail(checked.error());
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  if (auto written = write_part(connection->get(), part); !written) return fail(written.error());
  return query_one<PartRecord>(connection->get(), kPartByNumberSql, part.part_number, map_part_row);
}

Status<> delete_part(DbState& state, const std::string& part_number) {
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  auto statement = Statement::prepare(connection->get(), kDeletePartSql);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, part_number); !bound) return bound;
  return statement->run();
}

Result<std::vector<PartRecord>> batch_get_parts(DbState& state, const std::vector<std::string>& part_numbers) {
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  return batch_get_parts(connection->get(), part_numbers);
}

Result<ImportResult> import_rows(DbState& state, const std::vector<PartRecordInput>& rows) {
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  return import_rows(connection->get(), rows);
}

// ---- Materials -------------------------------------------------------------------------

Result<std::vector<MaterialRecord>> list_materials(DbState& state, const std::optional<std::string>& q) {
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  return query_all<MaterialRecord>(connection->get(), kAllMaterialsSql, kSearchMaterialsSql, q.value_or(""),
                                   map_material_row);
}

Result<MaterialRecord> upsert_material(DbState& state, const MaterialInput& m) {
  if (trim(m.name).empty()) return fail(std::string(kEmptyMaterialNameText));
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  sqlite3* db = connection->get();

  auto statement = Statement::prepare(db, m.id ? kUpdateMaterialSql : kInsertMaterialSql);
  if (!statement) return fail(statement.error());
  Statement& s = *statement;
  auto bound = first_failure({s.bind(":name", m.name), s.bind(":k", m.thermal_conductivity),
                              s.bind(":kh", m.thermal_conductivity_horizontal.value_or(m.thermal_conductivity)),
                              s.bind(":kv", m.thermal_conductivity_vertical.value_or(m.thermal_conductivity)),
                              s.bind(":density", m.density), s.bind(":cp", m.specific_heat),
                              s.bind(":emi", m.emissivity), s.bind(":notes", m.notes)});
  if (!bound) return fail(bound.error());
  if (m.id) {
    if (auto id_bound = s.bind(":id", *m.id); !id_bound) return fail(id_bound.error());
  }
  if (auto ran = s.run(); !ran) return fail(ran.error());

  // The row just written, by its id: an update that matched nothing wrote nothing and
  // must not answer some other material that happens to carry the name.
  std::int64_t id = 0;
  if (m.id) {
    if (sqlite3_changes(db) == 0) return fail(std::string(kNoRowsText));
    id = *m.id;
  } else {
    id = sqlite3_last_insert_rowid(db);
  }
  return query_one<MaterialRecord>(db, kMaterialByIdSql, id, map_material_row);
}

Status<> delete_material(DbState& state, std::int64_t id) {
  auto connection = state.connect();
  if (!connection) return fail(connection.error());
  auto statement = Statement::prepare(connection->get(), kDeleteMaterialSql);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, id); !bound) return bound;
  return statement->run();
}

}  // namespace ov::db
