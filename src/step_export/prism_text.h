// Every exported solid is a flat profile swept straight up: the board's pieces by the
// thickness, each part's bodies by the part's height. Such a solid is written as STEP
// boundary text directly (a face per edge of the profile, the bottom face and the top face),
// each entity once, so the text grows with the profile's edges and holes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "step_export/outline_loops.h"
#include "step_export/placement.h"
#include "step_export/step_text.h"

namespace ov::step_export {

// The edge from one corner of a loop to the next: straight, or an arc about `centre`.
struct ProfileEdge {
  bool arc = false;
  Point2 centre;
  double radius = 0;
  bool counter_clockwise = true;
};

// Edge k runs from corner k to corner k + 1, the last back to corner 0; a full circle is one
// corner and one arc edge back to it.
struct ProfileLoop {
  std::vector<Point2> corners;
  std::vector<ProfileEdge> edges;
};

// The first loop bounds the profile, counter-clockwise; the others are cut out of it, each
// clockwise: the material lies left of every edge. z runs from 0 to `height`.
struct Prism {
  std::vector<ProfileLoop> loops;
  double height = 0;
};

// A traced loop as it runs, or run the other way round.
ProfileLoop profile_loop(const LoopPath& path, bool reversed);
// A circle starting and ending at its point furthest in x.
ProfileLoop circle_loop(Point2 centre, double radius, bool counter_clockwise);
// A rectangle, counter-clockwise.
ProfileLoop rectangle_loop(double x0, double y0, double x1, double y1);

// Writes the prism moved by `placement` (a rotation without mirror) as one named solid and
// answers the number of its MANIFOLD_SOLID_BREP.
std::uint64_t write_prism(StepStream& step, const Prism& prism, const Placement& placement, std::string_view name);

}  // namespace ov::step_export
