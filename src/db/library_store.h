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
#include "core/value_range.h"

namespace ov::db {

inline constexpr std::string_view kEmptyMaterialNameText = "Material name cannot be empty";
inline constexpr std::string_view kEmptyPartNumberText = "Part number cannot be empty";
// The bounds of a part's texts, in characters (code points, as check_part_number counts
// them), one per kind of field; the interface refuses the same lengths before it sends a
// part (tests/fixtures/cases/part_text_bounds.json holds the numbers both sides check).
// A short code (part number, vendor code, package type, footprint, material name): real
// libraries' codes run to a few dozen characters, so 256 leaves room for any of them while
// a pasted page of text is refused.
inline constexpr std::size_t kMaxPartCodeLength = 256;
// A free text or a path (description, thermal model path): distributors' descriptions run
// to a few hundred characters, and 4096 is the longest path Linux takes (PATH_MAX).
inline constexpr std::size_t kMaxPartTextLength = 4096;
// The longest part number the library keeps, in characters.
inline constexpr std::size_t kMaxPartNumberLength = kMaxPartCodeLength;
// The longest text a search of the parts or materials takes, in characters: it looks for
// codes and names, and SQLite itself refuses a far longer pattern in words that say nothing
// of the search ("LIKE or GLOB pattern too complex").
inline constexpr std::size_t kMaxSearchLength = kMaxPartCodeLength;

// Whether a part number may be written: not empty after trimming white space, at most
// kMaxPartNumberLength characters ("Part number is longer than 256 characters (n): {its
// start}…" otherwise), and without a control character (C0 or DEL: "Part number holds a
// control character (U+0000)").
Status<> check_part_number(std::string_view part_number);

// Whether a part's texts may be written as they stand: its part number (check_part_number),
// then each further text in column order within its bound ("Description is longer than 4096
// characters (n)" for the first that is not), each code among them (vendor code, package
// type, footprint, material name) without a control character, as the part number ("Package
// type holds a control character (U+001B)").
Status<> check_part_texts(const PartRecordInput& part);

// The range a part's number has on any real part, in its field's unit; the interface holds
// the same ranges (PART_VALUE_RANGES of interface/lib/core/fieldRange.ts, held to these by
// tests/fixtures/cases/part_value_bounds.json). Wide enough for every real part: a power
// module's few kilowatts, a tiny package's thousands of K/W, junction limits from the
// cryogenic to far past any silicon carbide, a part a metre tall.
struct PartValueRange {
  std::optional<double> PartRecordInput::*field;
  ValueRange range;
};
inline constexpr PartValueRange kPartValueRanges[] = {
    {&PartRecordInput::power, {"Power", "W", 0, 10000}},
    {&PartRecordInput::rja, {"Rja", "K/W", 0, 10000}},
    {&PartRecordInput::rjb, {"Rjb", "K/W", 0, 10000}},
    {&PartRecordInput::rjc, {"Rjc", "K/W", 0, 10000}},
    {&PartRecordInput::tj_limit, {"Tj limit", "\u00b0C", -273.15, 1000}},
    {&PartRecordInput::tc_limit, {"Tc limit", "\u00b0C", -273.15, 1000}},
    {&PartRecordInput::height, {"Height", "mm", 0, 1000}},
};

// Whether a part may be written as it stands: its texts (check_part_texts), then each number
// given within its range ("Power must be a number from 0 to 10000 W" for the first that is
// not). db_upsert_part refuses a part by this text.
Status<> check_part(const PartRecordInput& part);
// The same check for a row of an import, whose refusal names the row: the part number's
// own refusal, or "Part "{part number}": " before the field's.
Status<> check_import_row(const PartRecordInput& row);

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
