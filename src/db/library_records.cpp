#include "db/library_records.h"

#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

#include "core/command_args.h"
#include "core/json_string.h"

namespace ov::db {
namespace {

// One field of an input record: its key, whether it must be given, and how its JSON
// value is stored into the record (a member of the record or of a base it holds). Null reaches `read` only for required fields.
template <class R>
struct Field {
  std::string_view key;
  bool required;
  Status<> (*read)(R& record, const Json& value);
};

template <class R, auto member>
Status<> read_text(R& record, const Json& value) {
  auto text = read_string(value);
  if (!text) return fail(text.error());
  record.*member = std::move(*text);
  return kDone;
}

template <class R, auto member>
Status<> read_optional_text(R& record, const Json& value) {
  auto text = read_optional_string(value);
  if (!text) return fail(text.error());
  record.*member = std::move(*text);
  return kDone;
}

template <class R, auto member>
Status<> read_required_number(R& record, const Json& value) {
  auto number = read_number(value);
  if (!number) return fail(number.error());
  record.*member = *number;
  return kDone;
}

template <class R, auto member>
Status<> read_optional_number(R& record, const Json& value) {
  if (value.is_null()) return kDone;
  auto number = read_number(value);
  if (!number) return fail(number.error());
  record.*member = *number;
  return kDone;
}

template <class R, auto member>
Status<> read_optional_i64(R& record, const Json& value) {
  if (value.is_null()) return kDone;
  auto number = read_i64(value);
  if (!number) return fail(number.error());
  record.*member = *number;
  return kDone;
}

using P = PartRecordInput;
constexpr std::array<Field<P>, 14> kPartFields = {{
    {"partNumber", true, read_text<P, &P::part_number>},
    {"vendorCode", false, read_optional_text<P, &P::vendor_code>},
    {"description", false, read_optional_text<P, &P::description>},
    {"power", false, read_optional_number<P, &P::power>},
    {"rja", false, read_optional_number<P, &P::rja>},
    {"rjb", false, read_optional_number<P, &P::rjb>},
    {"rjc", false, read_optional_number<P, &P::rjc>},
    {"tjLimit", false, read_optional_number<P, &P::tj_limit>},
    {"tcLimit", false, read_optional_number<P, &P::tc_limit>},
    {"packageType", false, read_optional_text<P, &P::package_type>},
    {"footprint", false, read_optional_text<P, &P::footprint>},
    {"height", false, read_optional_number<P, &P::height>},
    {"thermalModelPath", false, read_optional_text<P, &P::thermal_model_path>},
    {"materialName", false, read_optional_text<P, &P::material_name>},
}};

using M = MaterialInput;
constexpr std::array<Field<M>, 9> kMaterialFields = {{
    {"id", false, read_optional_i64<M, &M::id>},
    {"name", true, read_text<M, &M::name>},
    {"thermalConductivity", true, read_required_number<M, &M::thermal_conductivity>},
    {"thermalConductivityHorizontal", false, read_optional_number<M, &M::thermal_conductivity_horizontal>},
    {"thermalConductivityVertical", false, read_optional_number<M, &M::thermal_conductivity_vertical>},
    {"density", true, read_required_number<M, &M::density>},
    {"specificHeat", true, read_required_number<M, &M::specific_heat>},
    {"emissivity", true, read_required_number<M, &M::emissivity>},
    {"notes", false, read_optional_text<M, &M::notes>},
}};

// Object members are read in the order they arrive, so the first bad value is the one
// reported; missing required keys are reported after that, in field order.
template <class R>
Result<R> read_record(const Json& value, std::span<const Field<R>> fields, std::string_view type_name) {
  R record{};
  if (value.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, member] : value.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        seen[i] = true;
        if (member.is_null() && !fields[i].required) break;
        if (auto read = fields[i].read(record, member); !read) return fail(read.error());
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i]) return fail(missing_field(fields[i].key));
    }
    return record;
  }
  if (value.is_array()) {
    if (value.size() != fields.size()) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected struct " +
                  std::string(type_name) + " with " + std::to_string(fields.size()) + " elements");
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Json& element = value[i];
      if (element.is_null() && !fields[i].required) continue;
      if (auto read = fields[i].read(record, element); !read) return fail(read.error());
    }
    return record;
  }
  return fail(invalid_type(value, "struct " + std::string(type_name)));
}

}  // namespace

ImportResult make_import_result(std::uint64_t imported) {
  return {imported, "Imported " + std::to_string(imported) + (imported == 1 ? " part" : " parts")};
}

Result<PartRecordInput> read_part_record_input(const Json& value) {
  return read_record<PartRecordInput>(value, kPartFields, "PartRecordInput");
}

Result<MaterialInput> read_material_input(const Json& value) {
  return read_record<MaterialInput>(value, kMaterialFields, "MaterialInput");
}

Result<std::vector<PartRecordInput>> read_part_record_inputs(const Json& value) {
  if (!value.is_string()) return read_list<PartRecordInput>(value, read_part_record_input);
  // JSON lines: one row per line, so the page writes a long list a slice at a time.
  const std::string& text = value.get_ref<const std::string&>();
  std::vector<PartRecordInput> rows;
  std::size_t line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++line_number;
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    Json row = Json::parse(line, nullptr, false);
    if (row.is_discarded()) return fail("line " + std::to_string(line_number) + " of the rows is not JSON");
    auto read = read_part_record_input(row);
    if (!read) return fail("line " + std::to_string(line_number) + " of the rows: " + read.error());
    rows.push_back(std::move(*read));
  }
  return rows;
}

namespace {

// The part's own fields under their keys, in the order every answer writes them.
template <class Visit>
void visit_part_fields(const PartRecordInput& p, Visit&& visit) {
  visit("partNumber", p.part_number);
  visit("vendorCode", p.vendor_code);
  visit("description", p.description);
  visit("power", p.power);
  visit("rja", p.rja);
  visit("rjb", p.rjb);
  visit("rjc", p.rjc);
  visit("tjLimit", p.tj_limit);
  visit("tcLimit", p.tc_limit);
  visit("packageType", p.package_type);
  visit("footprint", p.footprint);
  visit("height", p.height);
  visit("thermalModelPath", p.thermal_model_path);
  visit("materialName", p.material_name);
}

}  // namespace

void to_json(Json& json, const PartRecord& r) {
  json = Json::object();
  json["id"] = r.id;
  visit_part_fields(r, [&json](std::string_view key, const auto& value) { json[std::string(key)] = value; });
  json["createdAt"] = r.created_at;
  json["updatedAt"] = r.updated_at;
}

namespace {

// Shortest text that reads back as the same double; not finite is null, as in Json.
void append_json_number(std::string& out, const std::optional<double>& number) {
  if (!number || !std::isfinite(*number)) {
    out += "null";
    return;
  }
  char buffer[32];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, *number);
  out.append(buffer, written.ptr);
}

void append_json_value(std::string& out, const std::string& text) { append_json_string(out, text); }
void append_json_value(std::string& out, const std::optional<std::string>& text) {
  if (text) append_json_string(out, *text);
  else out += "null";
}
void append_json_value(std::string& out, const std::optional<double>& number) { append_json_number(out, number); }

void append_key(std::string& out, std::string_view key) {
  if (out.back() != '{') out.push_back(',');
  out.push_back('"');
  out.append(key);
  out += "\":";
}

}  // namespace

void append_part_record_json(std::string& out, const PartRecord& r) {
  out.push_back('{');
  char id[24];
  auto id_end = std::to_chars(id, id + sizeof id, r.id).ptr;
  append_key(out, "id");
  out.append(id, id_end);
  visit_part_fields(r, [&out](std::string_view key, const auto& value) {
    append_key(out, key);
    append_json_value(out, value);
  });
  append_key(out, "createdAt");
  append_json_string(out, r.created_at);
  append_key(out, "updatedAt");
  append_json_string(out, r.updated_at);
  out.push_back('}');
}

void to_json(Json& json, const MaterialRecord& r) {
  json = Json::object();
  json["id"] = r.id;
  json["name"] = r.name;
  json["thermalConductivity"] = r.thermal_conductivity;
  json["thermalConductivityHorizontal"] = r.thermal_conductivity_horizontal;
  json["thermalConductivityVertical"] = r.thermal_conductivity_vertical;
  json["density"] = r.density;
  json["specificHeat"] = r.specific_heat;
  json["emissivity"] = r.emissivity;
  json["notes"] = r.notes;
  json["createdAt"] = r.created_at;
  json["updatedAt"] = r.updated_at;
}

void to_json(Json& json, const ImportResult& result) {
  json = Json::object();
  json["imported"] = result.imported;
  json["message"] = result.message;
}

}  // namespace ov::db
