/*
 * Turns a component's pose into a rigid motion and applies it. component_placement takes the
 * turn's sign from the source format and the mirror from the side, then builds the 3 × 4 rows;
 * place_point multiplies by those rows including the translation column, and place_direction
 * leaves that column out.
 */
#include "step_export/placement.h"

#include <cmath>
#include <numbers>

#include "core/text.h"

namespace ov::step_export {
bool is_top_board_side(std::string_view side) {
  std::string word = to_ascii_lower(trim_padding(side));
  return word != "bottom" && word != "bot";
}

bool uses_idf_footprint_placement(const std::optional<std::string>& source_format) {
  return to_ascii_lower(trim_padding(source_format.value_or("idf"))) != "odb";
}

Placement component_placement(const ComponentPose& pose, double board_thickness,
                              const std::optional<std::string>& source_format) {
  double r = pose.rotation_deg * std::numbers::pi / 180;
  double q = uses_idf_footprint_placement(source_format) ? r : -r;
  double c = std::cos(q), s = std::sin(q);
  bool top = is_top_board_side(pose.side);
  // For example, top side, IDF, 90°: c = 0 and s = 1, so local x lands on board y and local y
  // lands on board -x. On the bottom, the first and third columns change sign.
  double mirror = top ? 1 : -1;
  // Columns: where local x and local y land on the board; z keeps the frame right-handed.
  return {{{mirror * c, -mirror * s, 0, pose.x},
           {s, c, 0, pose.y},
           {0, 0, mirror, top ? board_thickness : 0}}};
}

std::array<double, 3> place_point(const Placement& m, std::array<double, 3> p) {
  std::array<double, 3> out{};
  for (int row = 0; row < 3; ++row) {
    out[row] = m[row][0] * p[0] + m[row][1] * p[1] + m[row][2] * p[2] + m[row][3];
  }
  return out;
}

std::array<double, 3> place_direction(const Placement& m, std::array<double, 3> d) {
  std::array<double, 3> out{};
  for (int row = 0; row < 3; ++row) out[row] = m[row][0] * d[0] + m[row][1] * d[1] + m[row][2] * d[2];
  return out;
}

}  // namespace ov::step_export
