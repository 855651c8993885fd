// Outline loops as the solid builder sees them: which points close a loop, how an arc is
// found from its end points, the signed area that orients a loop, and the exact edges a
// loop turns into. Pure functions of the points; the kernel is called elsewhere.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/result.h"
#include "project/project_payload.h"

namespace ov::step_export {

using project::GeoPoint;
using Loop = std::vector<GeoPoint>;

// Two points coincide when both their x and their y differ by at most this (mm).
inline constexpr double kCoincidenceMm = 1e-6;
// Radius, chord and doubled half-angle sine must be above this.
inline constexpr double kTinyValue = 1e-9;
// |angle| below this (degrees) is a straight segment; from kFullCircleDeg on, a full circle.
inline constexpr double kMinArcDeg = 0.01;
inline constexpr double kFullCircleDeg = 359.9;

struct Point2 {
  double x = 0;
  double y = 0;
};

struct ArcDescription {
  Point2 centre;
  double radius = 0;
  double start_angle = 0;  // radians, from the centre towards the arc's start
};

bool points_coincide(const GeoPoint& a, const GeoPoint& b);
// The segment ending at this point is an arc (not straight, not a full circle).
bool ends_arc(const GeoPoint& point);

// A copy without a last point that repeats the first, unless that point ends an arc.
Loop trim_closing_point(const Loop& loop);

// Centre, radius and start angle of the arc from `start` to `end`: from the end point's
// centre data when it has both coordinates, else from the chord and the angle (degrees).
Result<ArcDescription> arc_from_points(const GeoPoint& start, const GeoPoint& end, double angle_deg);

// Signed sweep (radians) from the arc's start to `end`; its sign follows the angle's.
double arc_sweep(const ArcDescription& arc, const GeoPoint& end, double angle_deg);

// How an arc is drawn in straight pieces; each caller names its own (the interface's
// ArcTolerance, interface/lib/geometry/arcs.ts, holds the same rule).
struct ArcTolerance {
  double chord_error_mm = 0;     // the furthest a piece may stray from its arc
  int fewest_pieces = 1;         // a full circle included
  double widest_piece_deg = 0;   // above 0: no piece spans more
};

// No piece spans less than this (degrees): a whole turn is at most 3600 pieces.
inline constexpr double kNarrowestPieceDeg = 0.1;
// An arc whose chord is shorter than this (mm) is drawn straight, as the interface's arcs are.
inline constexpr double kShortestArcChordMm = 0.001;
// The samples that judge areas and nesting, the same as the interface's board plan takes.
inline constexpr ArcTolerance kPlanArcTolerance{0.02, 4, 0};

// The pieces an arc of this radius and sweep (radians) is drawn with: as few as keep every
// piece within the chord error (a chord over angle a strays r(1 - cos(a/2)) from its arc)
// and the widest piece, never fewer than the fewest, a whole turn in a multiple of 4 (a
// circle from angle 0 keeps its extreme points); the fewest for a radius or sweep that is
// not finite.
int arc_pieces(double radius, double sweep, const ArcTolerance& tolerance);

// The loop's polygon as the interface's board plan samples it (`kPlanArcTolerance`): each
// edge's start, arcs in their pieces; a loop holding a full circle is that circle alone,
// from angle 0. Lines of no length are left out; an arc that cannot be found, or whose chord
// is under kShortestArcChordMm, counts as straight.
std::vector<Point2> area_polygon(const Loop& loop);

// Signed area (mm²) of the loop's polygon (`area_polygon`). Positive for a counter-clockwise loop.
double loop_signed_area(const Loop& loop);
double polygon_signed_area(const std::vector<Point2>& polygon);

// Even-odd rule over the polygon's points: inside when an odd number of its edges cross the
// ray from the point towards +x (`edge_crosses_ray`).
bool polygon_contains(const std::vector<Point2>& polygon, Point2 point);
inline bool edge_crosses_ray(Point2 a, Point2 b, Point2 p) {
  return (a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x;
}

// One shape of an outline: an outer loop and the cut-outs directly inside it.
struct OutlineShape {
  std::size_t outer = 0;
  std::vector<std::size_t> cutouts;
  double area = 0;
};

// The one rule of which loop is what, for the board and a part's body alike (the interface's
// board plan holds the same rule; both read the shared case table): the loops nested by
// containment, the largest shape first (equal areas in list order). A loop inside no other,
// or inside a cut-out, is the outer loop of a shape; a loop directly inside an outer loop is
// a cut-out of its shape; shapes beside each other are further shapes. Loops without an
// area belong to no shape.
std::vector<OutlineShape> plan_outline_shapes(const std::vector<Loop>& loops);

// The edges a loop is built from. A full circle is one closed edge; otherwise straight
// lines and arcs between numbered vertices, the last edge ending on vertex 0.
struct LoopEdge {
  enum class Kind { Line, Arc } kind = Kind::Line;
  std::size_t from = 0;
  std::size_t to = 0;
  Point2 transit;  // arcs: the middle of the sweep
  ArcDescription arc;
  double sweep = 0;
};

struct LoopPath {
  struct Circle {
    Point2 centre;
    double radius = 0;
    Point2 through;  // the circle starts and ends here, counter-clockwise
  };
  std::optional<Circle> circle;
  std::vector<Point2> vertices;
  std::vector<LoopEdge> edges;
};

// The loop's edges, or the reason it cannot be built. A point that coincides with the one
// before it and ends a straight segment adds no edge: a zero-length line has no direction.
Result<LoopPath> trace_loop(const Loop& loop);

// Points on the loop's path with at most `sagitta` between a piece and the true arc.
std::vector<Point2> path_polygon(const LoopPath& path, double sagitta);

// Whether an arc edge sweeps past the direction `angle` (radians, from its centre), its
// ends included.
bool arc_passes(const LoopEdge& edge, double angle);

// Shortest distance from a point to the path's edges (exact for lines, arcs and circles),
// and to one edge of it.
double distance_to_path(const LoopPath& path, Point2 point);
double distance_to_edge(const LoopPath& path, const LoopEdge& edge, Point2 point);

}  // namespace ov::step_export
