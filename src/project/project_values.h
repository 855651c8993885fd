// The ranges of the board's numbers as the project file holds them, for the documents the
// native side is given: the same table as the interface's (BOARD_VALUE_RANGES of
// interface/lib/core/fieldRange.ts), and which field of the document takes which range;
// tests/fixtures/cases/part_value_bounds.json holds both sides to one table of cases.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value_range.h"
#include "project/project_payload.h"

namespace ov::project {

struct BoardValueRange {
  std::string_view key;
  ValueRange range;
};

// Far beyond any board in any unit, yet small enough that the geometry built on a value
// stays finite (MAX_FIELD_MAGNITUDE of the interface).
inline constexpr double kMaxFieldMagnitude = 1e15;

inline constexpr BoardValueRange kBoardValueRanges[] = {
    {"thicknessMm", {"Board thickness", "mm", 0, 100}},
    {"coordinate", {"Coordinate", "mm", -kMaxFieldMagnitude, kMaxFieldMagnitude}},
    {"size", {"Size", "mm", 0, 2 * kMaxFieldMagnitude}},
    {"height", {"Height", "mm", 0, 1000}},
    {"rotation", {"Rotation", "degrees", -36000, 36000}},
    {"arcAngle", {"Arc angle", "degrees", -360, 360}},
};

// The numbers the reader keeps, each by the range it is held to (a key of kBoardValueRanges).
// The check reads every number the reader keeps ("point.angle", "hole.dia",
// "part.heightMm", "instance.rotation" among them): a field listed here with its range's key
// is held to that range, any other is taken as it is.
struct ProjectFieldRange {
  std::string_view field;  // "board.thicknessMm", "point.x" (a point of any outline), "hole.y", ...
  std::string_view range;
};
inline constexpr ProjectFieldRange kProjectFieldRanges[] = {
    {"board.thicknessMm", "thicknessMm"}, {"point.x", "coordinate"},        {"point.y", "coordinate"},
    {"point.angle", "arcAngle"},          {"point.arcCenterX", "coordinate"}, {"point.arcCenterY", "coordinate"},
    {"hole.dia", "size"},                 {"hole.x", "coordinate"},          {"hole.y", "coordinate"},
    {"part.lengthMm", "size"},            {"part.widthMm", "size"},          {"part.heightMm", "height"},
    {"instance.x", "coordinate"},         {"instance.y", "coordinate"},      {"instance.rotation", "rotation"},
};

// The first number outside its range, said where it is as the project file's check says it
// ("instances[\"R1\"].x = 1e+300: Coordinate must be a number from -1e15 to 1e15 mm"): the
// board's loops, holes and thickness, then the parts and the instances in key order; none
// when every number is within.
std::optional<std::string> project_value_fault(const ProjectPayload& project);

// A map's entries in the order of their keys (byte for byte), the order the checks walk them.
template <class Map>
std::vector<const typename Map::value_type*> in_key_order(const Map& map) {
  std::vector<const typename Map::value_type*> order;
  order.reserve(map.size());
  for (const auto& entry : map) order.push_back(&entry);
  std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return order;
}

// A map's key as the project file's check shows it: quoted as JSON writes it, its first
// characters alone when it is long ("R0603", "VERY-LONG…").
std::string shown_key(std::string_view key);

// A map's entry as the project file's check names it: parts["R0603"].
std::string entry_path(std::string_view map, std::string_view key);

}  // namespace ov::project
