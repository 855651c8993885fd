/*
 * Checks the numbers in a read ProjectPayload against ranges listed in kProjectFieldRanges and
 * kBoardValueRanges. It reports the first value out of range as a path, the value and the range's
 * refusal text. Fields looks up each range once per check. project_value_fault then checks the
 * board outline, holes and thickness, the parts and the instances, in that order, taking map
 * entries in the order in_key_order yields. A field with no range found is not checked. shown_key
 * and entry_path build the quoted, possibly shortened map keys used in these paths.
 */
#include "project/project_values.h"

#include "core/json_string.h"

namespace ov::project {
namespace {

// A long key is shown by its first characters (SHOWN_TEXT_CHARACTERS of the interface).
constexpr std::size_t kShownKeyCharacters = 60;

// Two lookups: the field name gives a range key in kProjectFieldRanges, and that key gives the
// range in kBoardValueRanges. If no entry leads to a row, the result is nullptr.
const ValueRange* range_of(std::string_view field) {
  for (const auto& entry : kProjectFieldRanges) {
    if (entry.field != field) continue;
    for (const auto& row : kBoardValueRanges) {
      if (row.key == entry.range) return &row.range;
    }
  }
  return nullptr;
}

// The ranges of one kind of record's fields, found once per check.
struct Fields {
  const ValueRange* x = range_of("point.x");
  const ValueRange* y = range_of("point.y");
  const ValueRange* angle = range_of("point.angle");
  const ValueRange* arc_x = range_of("point.arcCenterX");
  const ValueRange* arc_y = range_of("point.arcCenterY");
  const ValueRange* hole_dia = range_of("hole.dia");
  const ValueRange* hole_x = range_of("hole.x");
  const ValueRange* hole_y = range_of("hole.y");
  const ValueRange* thickness = range_of("board.thicknessMm");
  const ValueRange* length = range_of("part.lengthMm");
  const ValueRange* width = range_of("part.widthMm");
  const ValueRange* height = range_of("part.heightMm");
  const ValueRange* instance_x = range_of("instance.x");
  const ValueRange* instance_y = range_of("instance.y");
  const ValueRange* rotation = range_of("instance.rotation");
};

// For example, a thickness fault reads "board.thicknessMm = " followed by the number text, ": "
// and range_refusal's text.
std::optional<std::string> fault(const ValueRange* range, double value, const std::string& where, std::string_view key) {
  if (range == nullptr || is_within_range(value, *range)) return std::nullopt;
  return where + "." + std::string(key) + " = " + script_number_text(value) + ": " + range_refusal(*range);
}

std::optional<std::string> optional_fault(const ValueRange* range, const std::optional<double>& value,
                                          const std::string& where, std::string_view key) {
  // An empty optional never faults.
  return value ? fault(range, *value, where, key) : std::nullopt;
}

// Shared by board outline points and part geometry points; only coordinates, angle and arc centres
// are checked, not id or clockwise_flag.
template <class Point>
std::optional<std::string> loops_fault(const Fields& f, const std::vector<std::vector<Point>>& loops,
                                       const std::string& where) {
  for (std::size_t l = 0; l < loops.size(); ++l) {
    for (std::size_t p = 0; p < loops[l].size(); ++p) {
      const Point& point = loops[l][p];
      // For example, "board.outlineLoops[0][3]".
      std::string at = where + "[" + std::to_string(l) + "][" + std::to_string(p) + "]";
      if (auto found = fault(f.x, point.x, at, "x")) return found;
      if (auto found = fault(f.y, point.y, at, "y")) return found;
      if (auto found = optional_fault(f.angle, point.angle, at, "angle")) return found;
      if (auto found = optional_fault(f.arc_x, point.arc_center_x, at, "arcCenterX")) return found;
      if (auto found = optional_fault(f.arc_y, point.arc_center_y, at, "arcCenterY")) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

// Counts UTF-8 lead bytes and skips continuation bytes (10xxxxxx), so the cut never splits a
// character. A 61-character key is cut at the lead byte of its 61st character, keeping 60
// characters. A key of exactly 60 characters is never cut.
std::string shown_key(std::string_view key) {
  // Characters, not bytes: a key is cut before the first character past the shown ones.
  std::size_t characters = 0, cut = key.size();
  for (std::size_t at = 0; at < key.size(); ++at) {
    if ((static_cast<unsigned char>(key[at]) & 0xC0) == 0x80) continue;
    if (characters++ == kShownKeyCharacters) {
      cut = at;
      break;
    }
  }
  std::string shown(key.substr(0, cut));
  // The ellipsis marks only keys that were actually shortened.
  if (cut < key.size()) shown += "\u2026";
  std::string quoted;
  // JSON-quoted, so the result carries its quotes and any escapes.
  append_json_string(quoted, shown);
  return quoted;
}

// For example, parts["R1"].
std::string entry_path(std::string_view map, std::string_view key) { return std::string(map) + "[" + shown_key(key) + "]"; }

std::optional<std::string> project_value_fault(const ProjectPayload& project) {
  const Fields f;
  if (auto found = loops_fault(f, project.board.outline_loops, "board.outlineLoops")) return found;
  for (std::size_t h = 0; h < project.board.drilled_holes.size(); ++h) {
    const BoardHole& hole = project.board.drilled_holes[h];
    std::string at = "board.drilledHoles[" + std::to_string(h) + "]";
    if (auto found = fault(f.hole_dia, hole.dia, at, "dia")) return found;
    if (auto found = fault(f.hole_x, hole.x, at, "x")) return found;
    if (auto found = fault(f.hole_y, hole.y, at, "y")) return found;
  }
  if (auto found = fault(f.thickness, project.board.thickness_mm, "board", "thicknessMm")) return found;
  for (const auto* entry : in_key_order(project.parts)) {
    const PartDefinition& part = entry->second;
    std::string at = entry_path("parts", entry->first);
    if (auto found = optional_fault(f.length, part.length_mm, at, "lengthMm")) return found;
    if (auto found = optional_fault(f.width, part.width_mm, at, "widthMm")) return found;
    if (auto found = optional_fault(f.height, part.height_mm, at, "heightMm")) return found;
    // A part without geometry still has its sizes checked above.
    if (!part.geometry) continue;
    if (auto found = loops_fault(f, *part.geometry, at + ".geometry")) return found;
  }
  for (const auto* entry : in_key_order(project.instances)) {
    std::string at = entry_path("instances", entry->first);
    if (auto found = fault(f.instance_x, entry->second.x, at, "x")) return found;
    if (auto found = fault(f.instance_y, entry->second.y, at, "y")) return found;
    if (auto found = fault(f.rotation, entry->second.rotation, at, "rotation")) return found;
  }
  return std::nullopt;
}

}  // namespace ov::project
