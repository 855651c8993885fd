// Where a component body goes: the same rule as the board views. IDF projects (and
// projects without a format) turn footprints counter-clockwise and mirror bottom-side
// parts in x; ODB++ projects turn them clockwise. A bottom-side body hangs under the board.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ov::step_export {

// "BOTTOM" and "BOT" in any case, with Unicode white space and byte-order marks around
// them trimmed, are bottom; every other text is top. The interface reads side words by the
// same rule (shared case table).
bool is_top_board_side(std::string_view side);

// False only for "odb" (trimmed, any case).
bool uses_idf_footprint_placement(const std::optional<std::string>& source_format);

// A rigid motion: rows of a 3 × 4 matrix (rotation, then translation in the last column).
using Placement = std::array<std::array<double, 4>, 3>;

struct ComponentPose {
  double x = 0;
  double y = 0;
  double rotation_deg = 0;
  std::string_view side;
};

// Body coordinates (z = 0 on the part's seating face, up into the part) to board
// coordinates (z = 0 the board's bottom face, `board_thickness` its top face). The footprint
// lands where the views draw it; on the bottom the mirror in x becomes a half turn about
// y, so the body keeps its handedness and points down.
Placement component_placement(const ComponentPose& pose, double board_thickness,
                              const std::optional<std::string>& source_format);

inline constexpr Placement kUnmoved{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

std::array<double, 3> place_point(const Placement& placement, std::array<double, 3> point);
// A direction turned by the placement's rotation (not moved).
std::array<double, 3> place_direction(const Placement& placement, std::array<double, 3> direction);

}  // namespace ov::step_export
