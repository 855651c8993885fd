/*
 * Reads the project document from JSON into a ProjectPayload. Each record may be a JSON object
 * keyed by field name or a JSON array ordered by field position. Each record reader keeps a static
 * table of Field entries and passes it to read_record, which handles both forms, duplicate keys,
 * required fields and array length. Per-field lambdas call small value readers that store into the
 * record, and nested records are read by calling their own record readers. The first failure stops
 * reading and becomes the error; read_project_payload adds the kInvalidProjectPayload prefix to
 * it.
 */
#include "project_payload.h"

#include <array>
#include <functional>

#include "core/command_args.h"

namespace ov::project {
namespace {

// One field of a record: its JSON key, an accepted second key, whether the object form
// needs it, whether the array form may leave it off at the end, and how to read it.
template <class Record>
struct Field {
  // Matched exactly against object keys.
  std::string_view key;
  // An empty alias means the field has no second key.
  std::string_view alias;
  // Checked only for the object form; in the array form every position must be present unless
  // may_be_left_off is set.
  bool required;
  // Checked only for the array form: when the array ends before this position, the field is
  // skipped instead of failing.
  bool may_be_left_off;
  // Stores the decoded value into the record and reports failure with the reader's message.
  Status<> (*read)(Record&, const Json&);
};

// The texts a record's failures use, e.g. "struct PcbBoard" and
// "struct PcbBoard with 3 elements".
struct RecordNames {
  // Used when the value is neither an object nor an array.
  std::string_view type;
  // Used when an array is too short.
  std::string_view with_length;
};

// For example, invalid_length(1, "struct PcbBoard with 3 elements") gives "invalid length 1,
// expected struct PcbBoard with 3 elements".
std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

template <class Record, std::size_t N>
Result<Record> read_record(const Json& value, const RecordNames& names,
                           const std::array<Field<Record>, N>& fields) {
  // The record is value-initialized, so fields that are never read keep their defaults and
  // optionals stay empty.
  Record record{};
  if (value.is_object()) {
    // Tracked per field index rather than per key, so a key and its alias count as one field: an
    // object with both "drilledHoles" and "holes" fails with duplicate field `drilledHoles`.
    std::array<bool, N> seen{};
    for (const auto& [key, field_value] : value.items()) {
      for (std::size_t i = 0; i < N; ++i) {
        const auto& field = fields[i];
        // A key that matches no field runs out this loop without a match and is ignored.
        if (key != field.key && (field.alias.empty() || key != field.alias)) continue;
        if (seen[i]) return fail("duplicate field `" + std::string(field.key) + "`");
        seen[i] = true;
        if (auto read = field.read(record, field_value); !read) return fail(read.error());
        break;
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      // Missing fields are reported only after every present key has been read without error.
      if (fields[i].required && !seen[i]) return fail(missing_field(fields[i].key));
    }
    return record;
  }
  if (value.is_array()) {
    // In the array form, position i is read by fields[i].
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= value.size()) {
        if (fields[i].may_be_left_off) continue;
        // The length reported is i, the number of elements present. For a PcbBoard array with one
        // element, position 1 (drilledHoles) is skipped, but position 2 (thicknessMm) gives
        // "invalid length 1, expected struct PcbBoard with 3 elements".
        return fail(invalid_length(i, names.with_length));
      }
      if (auto read = fields[i].read(record, value[i]); !read) return fail(read.error());
    }
    // Surplus elements are detected only after every field has been read, so a bad element earlier
    // in the array reports its own error first.
    if (value.size() > N) return fail(invalid_length(value.size(), "fewer elements in array"));
    return record;
  }
  return fail(invalid_type(value, names.type));
}

// Value readers by field type; each stores into its target and answers the reader's text.

Status<> read_f64(double& target, const Json& value) {
  auto number = read_number(value);
  if (!number) return fail(number.error());
  target = *number;
  return kDone;
}

Status<> read_optional_f64(std::optional<double>& target, const Json& value) {
  // A JSON null leaves the target unchanged, which for a fresh record means the optional stays
  // empty.
  if (value.is_null()) return kDone;
  auto number = read_number(value);
  if (!number) return fail(number.error());
  target = *number;
  return kDone;
}

Status<> read_optional_bool(std::optional<bool>& target, const Json& value) {
  if (value.is_null()) return kDone;
  // Only JSON booleans are accepted; numbers are not converted.
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  target = value.get<bool>();
  return kDone;
}

Status<> read_text(std::string& target, const Json& value) {
  auto text = read_string(value);
  if (!text) return fail(text.error());
  target = std::move(*text);
  return kDone;
}

Status<> read_id(std::int64_t& target, const Json& value) {
  auto number = read_i64(value);
  if (!number) return fail(number.error());
  target = *number;
  return kDone;
}

template <class T>
Status<> read_into_list(std::vector<T>& target, const Json& value,
                        const std::function<Result<T>(const Json&)>& read_element) {
  // The target is replaced only when the whole list reads.
  auto list = read_list<T>(value, read_element);
  if (!list) return fail(list.error());
  target = std::move(*list);
  return kDone;
}

template <class T>
Status<> read_into_map(std::unordered_map<std::string, T>& target, const Json& value,
                       Result<T> (*read_element)(const Json&)) {
  if (!value.is_object()) return fail(invalid_type(value, "a map"));
  // Cleared first so the map holds only this object's entries; any element failure returns early
  // and leaves the map partly filled.
  target.clear();
  target.reserve(value.size());
  for (const auto& [key, element] : value.items()) {
    auto item = read_element(element);
    if (!item) return fail(item.error());
    target.insert_or_assign(key, std::move(*item));
  }
  return kDone;
}

// Records.

Result<GeoPoint> read_geo_point(const Json& value) {
  // Built on the first call and reused afterwards. The "largeArc" key fills clockwise_flag.
  static const std::array<Field<GeoPoint>, 6> fields{{
      {"x", "", true, false, [](GeoPoint& p, const Json& v) { return read_f64(p.x, v); }},
      {"y", "", true, false, [](GeoPoint& p, const Json& v) { return read_f64(p.y, v); }},
      {"angle", "", false, false,
       [](GeoPoint& p, const Json& v) { return read_optional_f64(p.angle, v); }},
      {"arcCenterX", "", false, false,
       [](GeoPoint& p, const Json& v) { return read_optional_f64(p.arc_center_x, v); }},
      {"arcCenterY", "", false, false,
       [](GeoPoint& p, const Json& v) { return read_optional_f64(p.arc_center_y, v); }},
      {"largeArc", "", false, false,
       [](GeoPoint& p, const Json& v) { return read_optional_bool(p.clockwise_flag, v); }},
  }};
  // Nothing here may be left off, so an array form needs all six elements; the optional ones can
  // be null.
  return read_record(value, {"struct GeoPoint", "struct GeoPoint with 6 elements"}, fields);
}

Result<BoardOutlinePoint> read_outline_point(const Json& value) {
  using P = BoardOutlinePoint;
  // Unlike GeoPoint, id is required and sits at position 2 in the array form.
  static const std::array<Field<P>, 7> fields{{
      {"x", "", true, false, [](P& p, const Json& v) { return read_f64(p.x, v); }},
      {"y", "", true, false, [](P& p, const Json& v) { return read_f64(p.y, v); }},
      {"id", "", true, false, [](P& p, const Json& v) { return read_id(p.id, v); }},
      {"angle", "", false, false, [](P& p, const Json& v) { return read_optional_f64(p.angle, v); }},
      {"arcCenterX", "", false, false,
       [](P& p, const Json& v) { return read_optional_f64(p.arc_center_x, v); }},
      {"arcCenterY", "", false, false,
       [](P& p, const Json& v) { return read_optional_f64(p.arc_center_y, v); }},
      {"largeArc", "", false, false,
       [](P& p, const Json& v) { return read_optional_bool(p.clockwise_flag, v); }},
  }};
  return read_record(value, {"struct BoardOutlinePoint", "struct BoardOutlinePoint with 7 elements"},
                     fields);
}

Result<BoardHole> read_hole(const Json& value) {
  static const std::array<Field<BoardHole>, 3> fields{{
      {"x", "", true, false, [](BoardHole& h, const Json& v) { return read_f64(h.x, v); }},
      {"y", "", true, false, [](BoardHole& h, const Json& v) { return read_f64(h.y, v); }},
      {"dia", "", true, false, [](BoardHole& h, const Json& v) { return read_f64(h.dia, v); }},
  }};
  return read_record(value, {"struct BoardHole", "struct BoardHole with 3 elements"}, fields);
}

Result<std::vector<BoardOutlinePoint>> read_outline_loop(const Json& value) {
  // A loop is a list of points, each read as an object or an array.
  return read_list<BoardOutlinePoint>(value, read_outline_point);
}

Result<std::vector<GeoPoint>> read_geo_loop(const Json& value) {
  return read_list<GeoPoint>(value, read_geo_point);
}

Result<PcbBoard> read_board(const Json& value) {
  // In the object form only outlineLoops and thicknessMm are required; holes may also come under
  // the key "holes".
  static const std::array<Field<PcbBoard>, 3> fields{{
      {"outlineLoops", "", true, false,
       [](PcbBoard& b, const Json& v) {
         // Reads a list of loops, each of which is a list of outline points.
         return read_into_list<std::vector<BoardOutlinePoint>>(b.outline_loops, v, read_outline_loop);
       }},
      // Absent holes are an empty list.
      {"drilledHoles", "holes", false, true,
       [](PcbBoard& b, const Json& v) {
         return read_into_list<BoardHole>(b.drilled_holes, v, read_hole);
       }},
      {"thicknessMm", "", true, false,
       [](PcbBoard& b, const Json& v) { return read_f64(b.thickness_mm, v); }},
  }};
  return read_record(value, {"struct PcbBoard", "struct PcbBoard with 3 elements"}, fields);
}

Result<PartDefinition> read_part(const Json& value) {
  using P = PartDefinition;
  // All four fields are optional in the object form, but an array form still needs four elements.
  static const std::array<Field<P>, 4> fields{{
      {"lengthMm", "", false, false,
       [](P& p, const Json& v) { return read_optional_f64(p.length_mm, v); }},
      {"widthMm", "", false, false,
       [](P& p, const Json& v) { return read_optional_f64(p.width_mm, v); }},
      {"heightMm", "", false, false,
       [](P& p, const Json& v) { return read_optional_f64(p.height_mm, v); }},
      {"geometry", "", false, false,
       [](P& p, const Json& v) -> Status<> {
         // A null geometry leaves geometry unset, while an empty list sets it to an empty vector.
         if (v.is_null()) return kDone;
         std::vector<std::vector<GeoPoint>> loops;
         // Read into a local first, so p.geometry is set only when every loop reads.
         if (auto read = read_into_list<std::vector<GeoPoint>>(loops, v, read_geo_loop); !read)
           return read;
         p.geometry = std::move(loops);
         return kDone;
       }},
  }};
  return read_record(value, {"struct PartDefinition", "struct PartDefinition with 4 elements"},
                     fields);
}

Result<ComponentInstance> read_instance(const Json& value) {
  using C = ComponentInstance;
  // The object form requires all five fields, and partId may also arrive as "partNumber".
  static const std::array<Field<C>, 5> fields{{
      {"partId", "partNumber", true, false,
       [](C& c, const Json& v) { return read_text(c.part_id, v); }},
      {"x", "", true, false, [](C& c, const Json& v) { return read_f64(c.x, v); }},
      {"y", "", true, false, [](C& c, const Json& v) { return read_f64(c.y, v); }},
      {"rotation", "", true, false, [](C& c, const Json& v) { return read_f64(c.rotation, v); }},
      {"side", "", true, false, [](C& c, const Json& v) { return read_text(c.side, v); }},
  }};
  return read_record(value,
                     {"struct ComponentInstance", "struct ComponentInstance with 5 elements"}, fields);
}

Result<ProjectMetadata> read_metadata(const Json& value) {
  static const std::array<Field<ProjectMetadata>, 2> fields{{
      {"sourceFileName", "", false, false,
       [](ProjectMetadata& m, const Json& v) -> Status<> {
         // Whatever read_optional_string yields is stored as it is.
         auto text = read_optional_string(v);
         if (!text) return fail(text.error());
         m.source_file_name = std::move(*text);
         return kDone;
       }},
      // Later than the file name, so a one-element array form still reads.
      {"sourceFormat", "", false, true,
       [](ProjectMetadata& m, const Json& v) -> Status<> {
         auto text = read_optional_string(v);
         if (!text) return fail(text.error());
         m.source_format = std::move(*text);
         return kDone;
       }},
  }};
  // The length text says one element because sourceFormat may be left off: an empty array gives
  // "invalid length 0, expected struct ProjectMetadata with 1 element".
  return read_record(value, {"struct ProjectMetadata", "struct ProjectMetadata with 1 element"},
                     fields);
}

Result<ProjectPayload> read_payload(const Json& value) {
  using P = ProjectPayload;
  // Parts and instances are maps keyed by their JSON object keys; board is required, and metadata
  // may be null or absent.
  static const std::array<Field<P>, 4> fields{{
      {"parts", "", true, false,
       [](P& p, const Json& v) { return read_into_map<PartDefinition>(p.parts, v, read_part); }},
      {"instances", "", true, false,
       [](P& p, const Json& v) {
         return read_into_map<ComponentInstance>(p.instances, v, read_instance);
       }},
      {"board", "", true, false,
       [](P& p, const Json& v) -> Status<> {
         // Read into a local first, so p.board is assigned only when the board reads in full.
         auto board = read_board(v);
         if (!board) return fail(board.error());
         p.board = std::move(*board);
         return kDone;
       }},
      // Absent metadata is no metadata.
      {"metadata", "", false, true,
       [](P& p, const Json& v) -> Status<> {
         // A null value leaves metadata empty, the same result as leaving it off.
         if (v.is_null()) return kDone;
         auto metadata = read_metadata(v);
         if (!metadata) return fail(metadata.error());
         p.metadata = std::move(*metadata);
         return kDone;
       }},
  }};
  return read_record(value, {"struct ProjectPayload", "struct ProjectPayload with 4 elements"},
                     fields);
}

}  // namespace

// Returns the reader's message without a prefix.
Result<ProjectPayload> parse_project_payload(const Json& value) { return read_payload(value); }

Result<ProjectPayload> read_project_payload(const Json& value) {
  auto payload = read_payload(value);
  // For example, "Invalid project payload: missing field `side`".
  if (!payload) return fail(std::string(kInvalidProjectPayload) + payload.error());
  return payload;
}

}  // namespace ov::project
