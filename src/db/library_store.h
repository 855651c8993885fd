// Bodies of the part and material library commands. Each opens the database on first
// use (DbState::connect), works on the one connection while holding its lock, and
// answers a value or an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.h"
#include "db/library_records.h"
#include "core/result.h"

namespace ov::db {

inline constexpr std::string_view kEmptyMaterialNameText = "Material name cannot be empty";
inline constexpr std::string_view kEmptyPartNumberText = "Part number cannot be empty";
// The longest part number the library keeps, in characters.
inline constexpr std::size_t kMaxPartNumberLength = 256;

// Whether a part number may be written: not empty after trimming white space, and at most
// kMaxPartNumberLength characters ("Part number is longer than 256 characters (n): {its
// start}…" otherwise).
Status<> check_part_number(std::string_view part_number);

// Parts: the `parts` table, keyed by part number (byte for byte).
Result<std::vector<PartRecord>> list_parts(DbState& state, const std::optional<std::string>& q);
// The same rows as list_parts, each written onto `out` as one line of JSON text (the
// record's object, then a line feed); answers how many. A failing row fails the whole read.
Result<std::size_t> list_parts_json_lines(DbState& state, const std::optional<std::string>& q, std::string& out);
Result<PartRecord> upsert_part(DbState& state, const PartRecordInput& part);
Status<> delete_part(DbState& state, const std::string& part_number);
// Any number of part numbers; each stored part once, in part-number order.
Result<std::vector<PartRecord>> batch_get_parts(DbState& state, const std::vector<std::string>& part_numbers);
// All rows or none: the first failing row rolls the whole import back.
Result<ImportResult> import_rows(DbState& state, const std::vector<PartRecordInput>& rows);

// Materials: the `materials` table, keyed by name.
Result<std::vector<MaterialRecord>> list_materials(DbState& state, const std::optional<std::string>& q);
Result<MaterialRecord> upsert_material(DbState& state, const MaterialInput& material);
Status<> delete_material(DbState& state, std::int64_t id);

// Connection-level forms, used by the bodies above and by the benchmark.
Result<std::vector<PartRecord>> list_parts(sqlite3* connection, const std::string& q);
Result<std::size_t> list_parts_json_lines(sqlite3* connection, const std::string& q, std::string& out);
Status<> write_part(sqlite3* connection, const PartRecordInput& part);
Result<std::vector<PartRecord>> batch_get_parts(sqlite3* connection, const std::vector<std::string>& part_numbers);
Result<ImportResult> import_rows(sqlite3* connection, const std::vector<PartRecordInput>& rows);

}  // namespace ov::db
