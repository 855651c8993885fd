// The project document as the STEP export needs it: the board outline, holes and thickness,
// each part's size and outline, each instance's part, position, rotation and side, and the
// source file name and format. Every other key of the interface's document is skipped unread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace ov::project {

// Field order matters: the positional-array form of each record follows it.

struct GeoPoint {
  double x = 0;
  double y = 0;
  std::optional<double> angle;
  std::optional<double> arc_center_x;
  std::optional<double> arc_center_y;
  // The ODB++ arc record's clockwise flag (JSON key "largeArc"), kept; `angle` holds its sweep.
  std::optional<bool> clockwise_flag;
};

struct BoardOutlinePoint {
  double x = 0;
  double y = 0;
  std::int64_t id = 0;
  std::optional<double> angle;
  std::optional<double> arc_center_x;
  std::optional<double> arc_center_y;
  // The ODB++ arc record's clockwise flag (JSON key "largeArc"), kept; `angle` holds its sweep.
  std::optional<bool> clockwise_flag;
};

struct BoardHole {
  double x = 0;
  double y = 0;
  double dia = 0;
};

struct PcbBoard {
  std::vector<std::vector<BoardOutlinePoint>> outline_loops;
  std::vector<BoardHole> drilled_holes;  // also read from the key "holes"
  double thickness_mm = 0;
};

struct PartDefinition {
  std::optional<double> length_mm;
  std::optional<double> width_mm;
  std::optional<double> height_mm;
  std::optional<std::vector<std::vector<GeoPoint>>> geometry;
};

struct ComponentInstance {
  std::string part_id;  // also read from the key "partNumber"
  double x = 0;
  double y = 0;
  double rotation = 0;
  std::string side;
};

struct ProjectMetadata {
  std::optional<std::string> source_file_name;
  // "idf" or "odb": which footprint placement rule the components follow.
  std::optional<std::string> source_format;
};

struct ProjectPayload {
  std::unordered_map<std::string, PartDefinition> parts;
  std::unordered_map<std::string, ComponentInstance> instances;
  PcbBoard board;
  std::optional<ProjectMetadata> metadata;
};

inline constexpr std::string_view kInvalidProjectPayload = "Invalid project payload: ";

// Reads the document from its object form (by key) or array form (by position). The error
// is the reader's own message, such as "missing field `side`".
Result<ProjectPayload> parse_project_payload(const Json& value);

// The same, with failures worded as the export reports them:
// "Invalid project payload: " followed by the reader's message.
Result<ProjectPayload> read_project_payload(const Json& value);

}  // namespace ov::project
