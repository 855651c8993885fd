// The records the part and material libraries exchange with the interface: what the
// commands answer (PartRecord, MaterialRecord, ImportResult) and what they read
// (PartRecordInput, MaterialInput), with their lenient readers and JSON writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace ov::db {

// A material's own fields: what the commands read of it, and what a stored record holds
// besides its id and times.
struct MaterialFields {
  std::string name;
  double thermal_conductivity = 0;
  std::optional<double> thermal_conductivity_horizontal;
  std::optional<double> thermal_conductivity_vertical;
  double density = 0;
  double specific_heat = 0;
  double emissivity = 0;
  std::optional<std::string> notes;
};

// A stored material: its fields, its row id and when it was made and last changed.
struct MaterialRecord : MaterialFields {
  std::int64_t id = 0;
  std::string created_at;
  std::string updated_at;
};

struct ImportResult {
  std::uint64_t imported = 0;
  std::string message;
};

// A part's own fields: what the commands read of it, and what a stored record holds besides
// its id and times.
struct PartRecordInput {
  std::string part_number;
  std::optional<std::string> vendor_code;
  std::optional<std::string> description;
  std::optional<double> power;
  std::optional<double> rja;
  std::optional<double> rjb;
  std::optional<double> rjc;
  std::optional<double> tj_limit;
  std::optional<double> tc_limit;
  std::optional<std::string> package_type;
  std::optional<std::string> footprint;
  std::optional<double> height;
  std::optional<std::string> thermal_model_path;
  std::optional<std::string> material_name;
};

// A stored part: its fields, its row id and when it was made and last changed.
struct PartRecord : PartRecordInput {
  std::int64_t id = 0;
  std::string created_at;
  std::string updated_at;
};

// A material as the commands write it: its fields, and the row it replaces where it names one.
struct MaterialInput : MaterialFields {
  std::optional<std::int64_t> id;
};

// "Imported {n} parts" ("Imported 1 part" for one).
ImportResult make_import_result(std::uint64_t imported);

// Readers: an object (keys matched exactly, unknown keys skipped, null = absent for the
// optional ones) or an array of every field in declaration order. Failures are the JSON
// reader's texts ("missing field `partNumber`", "invalid type: ..., expected f64").
Result<PartRecordInput> read_part_record_input(const Json& value);
Result<MaterialInput> read_material_input(const Json& value);
// A list of rows, or a text of JSON lines, one row per line (blank lines skipped).
Result<std::vector<PartRecordInput>> read_part_record_inputs(const Json& value);

void to_json(Json& json, const PartRecord& record);
// The same object as to_json's, written straight onto the end of `out` as compact JSON text
// (no line feed): a list of many records is written without a JSON value per record.
void append_part_record_json(std::string& out, const PartRecord& record);
void to_json(Json& json, const MaterialRecord& record);
void to_json(Json& json, const ImportResult& result);

}  // namespace ov::db
