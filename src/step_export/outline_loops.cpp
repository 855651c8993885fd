#include "step_export/outline_loops.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "step_export/spatial_index.h"

namespace ov::step_export {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
// The pieces of the polygon that classifies hole centres: never fewer than this per arc.
constexpr int kFewestPathPieces = 8;

double angle_of(const GeoPoint& point) { return point.angle.value_or(0.0); }

bool is_full_circle_angle(double angle) { return std::abs(angle) >= kFullCircleDeg; }

bool is_straight_angle(double angle) {
  return std::abs(angle) < kMinArcDeg || is_full_circle_angle(angle);
}

double distance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point2 at(const GeoPoint& point) { return {point.x, point.y}; }

bool positions_coincide(Point2 a, Point2 b) {
  return std::abs(a.x - b.x) <= kCoincidenceMm && std::abs(a.y - b.y) <= kCoincidenceMm;
}

// The full-circle rule: the first point after the first with a full-circle angle (a full
// circle's angle on the first point has no point before it to be centred on).
std::optional<std::size_t> full_circle_point(const Loop& loop) {
  for (std::size_t i = 1; i < loop.size(); ++i) {
    if (loop[i].angle && is_full_circle_angle(*loop[i].angle)) return i;
  }
  return std::nullopt;
}

// [0, 2π)
double wrap_turn(double angle) {
  double wrapped = std::fmod(angle, kTwoPi);
  return wrapped < 0 ? wrapped + kTwoPi : wrapped;
}

// The circle through three points and the signed sweep from `from` through `mid` to `to`.
Result<LoopEdge> arc_through(Point2 from, Point2 mid, Point2 to) {
  double ax = from.x, ay = from.y, bx = mid.x, by = mid.y, cx = to.x, cy = to.y;
  double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  double scale = std::max({distance(from, mid), distance(mid, to), distance(from, to)});
  if (std::abs(d) <= kTinyValue * scale * scale) return fail("Arc points lie on one straight line");
  double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  Point2 centre{(a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d,
                (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d};
  LoopEdge edge;
  edge.kind = LoopEdge::Kind::Arc;
  edge.transit = mid;
  edge.arc.centre = centre;
  edge.arc.radius = distance(from, centre);
  edge.arc.start_angle = std::atan2(from.y - centre.y, from.x - centre.x);
  double to_turn = wrap_turn(std::atan2(to.y - centre.y, to.x - centre.x) - edge.arc.start_angle);
  double mid_turn = wrap_turn(std::atan2(mid.y - centre.y, mid.x - centre.x) - edge.arc.start_angle);
  edge.sweep = mid_turn < to_turn ? to_turn : to_turn - kTwoPi;
  return edge;
}

double segment_distance(Point2 p, Point2 a, Point2 b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return distance(p, {a.x + t * dx, a.y + t * dy});
}

bool all_finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// The arc that ends at `point` as the board plan samples it, or nothing for a straight
// segment: an angle that ends no arc, a chord under kShortestArcChordMm, or no centre found.
std::optional<std::pair<ArcDescription, double>> sampled_arc(const GeoPoint& previous, const GeoPoint& point) {
  if (!ends_arc(point)) return std::nullopt;
  if (std::hypot(point.x - previous.x, point.y - previous.y) < kShortestArcChordMm) return std::nullopt;
  double angle = angle_of(point);
  auto arc = arc_from_points(previous, point, angle);
  if (!arc || !all_finite({arc->centre.x, arc->centre.y, arc->radius}) || !(arc->radius > 0)) return std::nullopt;
  return std::pair{*arc, arc_sweep(*arc, point, angle)};
}

// Where the arc's `pieces` pieces meet, from the piece after `first` to `last` (0 is the start).
void push_arc_points(std::vector<Point2>& polygon, Point2 centre, double radius, double start, double sweep, int pieces,
                     int first, int last) {
  for (int k = first; k <= last; ++k) {
    double t = start + sweep * k / pieces;
    polygon.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
  }
}

}  // namespace

int arc_pieces(double radius, double sweep, const ArcTolerance& tolerance) {
  int fewest = std::max(1, tolerance.fewest_pieces);
  double error = tolerance.chord_error_mm;
  double step = radius > error ? 2 * std::acos(1 - error / radius) : kPi;
  if (tolerance.widest_piece_deg > 0) step = std::min(step, tolerance.widest_piece_deg * kPi / 180);
  step = std::max(step, kNarrowestPieceDeg * kPi / 180);
  double pieces = std::ceil(std::abs(sweep) / step);
  if (!std::isfinite(pieces)) return fewest;
  int count = std::max(static_cast<int>(pieces), fewest);
  // A whole turn in a multiple of 4: a circle from angle 0 keeps its extreme points.
  return std::abs(sweep) >= kTwoPi ? (count + 3) / 4 * 4 : count;
}

bool points_coincide(const GeoPoint& a, const GeoPoint& b) { return positions_coincide(at(a), at(b)); }

bool ends_arc(const GeoPoint& point) {
  double angle = std::abs(angle_of(point));
  return angle >= kMinArcDeg && angle < kFullCircleDeg;
}

Loop trim_closing_point(const Loop& loop) {
  if (loop.size() < 2) return loop;
  if (points_coincide(loop.back(), loop.front()) && !ends_arc(loop.back())) {
    return Loop(loop.begin(), loop.end() - 1);
  }
  return loop;
}

Result<ArcDescription> arc_from_points(const GeoPoint& start, const GeoPoint& end, double angle_deg) {
  ArcDescription arc;
  if (end.arc_center_x && end.arc_center_y) {
    arc.centre = {*end.arc_center_x, *end.arc_center_y};
    arc.radius = distance(at(start), arc.centre);
    if (arc.radius <= kTinyValue) return fail("Arc radius from center metadata is too small");
  } else {
    double hx = end.x - start.x, hy = end.y - start.y;
    double chord = std::hypot(hx, hy);
    if (chord <= kTinyValue) return fail("Arc chord length is too small");
    double s = 2 * std::sin(angle_deg * kPi / 180 * 0.5);
    if (std::abs(s) <= kTinyValue) return fail("Arc angle too close to zero");
    double signed_radius = chord / s;
    arc.radius = std::abs(signed_radius);
    double d = std::sqrt(std::max(signed_radius * signed_radius - chord * chord / 4, 0.0));
    Point2 normal{-hy / chord, hx / chord};
    double side = ((angle_deg > 0 && angle_deg <= 180) || angle_deg < -180) ? 1.0 : -1.0;
    arc.centre = {(start.x + end.x) / 2 + side * d * normal.x, (start.y + end.y) / 2 + side * d * normal.y};
  }
  arc.start_angle = std::atan2(start.y - arc.centre.y, start.x - arc.centre.x);
  return arc;
}

double arc_sweep(const ArcDescription& arc, const GeoPoint& end, double angle_deg) {
  double sweep = std::atan2(end.y - arc.centre.y, end.x - arc.centre.x) - arc.start_angle;
  if (angle_deg >= 0) {
    while (sweep <= 0) sweep += kTwoPi;
  } else {
    while (sweep >= 0) sweep -= kTwoPi;
  }
  return sweep;
}

std::vector<Point2> area_polygon(const Loop& loop) {
  std::vector<Point2> polygon;
  if (loop.empty()) return polygon;
  if (auto circle_at = full_circle_point(loop)) {
    Point2 centre = at(loop[*circle_at - 1]);
    double radius = distance(at(loop[*circle_at]), centre);
    if (!(radius > 0) || !all_finite({centre.x, centre.y, radius})) return polygon;
    int pieces = arc_pieces(radius, kTwoPi, kPlanArcTolerance);
    push_arc_points(polygon, centre, radius, 0, kTwoPi, pieces, 0, pieces - 1);
    return polygon;
  }
  // Each edge adds its start: a line of no length adds nothing, an arc its pieces' points.
  auto line = [&](const GeoPoint& a, const GeoPoint& b) {
    if (!all_finite({a.x, a.y, b.x, b.y}) || (a.x == b.x && a.y == b.y)) return;
    polygon.push_back(at(a));
  };
  for (std::size_t i = 1; i < loop.size(); ++i) {
    auto arc = sampled_arc(loop[i - 1], loop[i]);
    if (!arc) {
      line(loop[i - 1], loop[i]);
      continue;
    }
    const auto& [description, sweep] = *arc;
    int pieces = arc_pieces(description.radius, sweep, kPlanArcTolerance);
    push_arc_points(polygon, description.centre, description.radius, description.start_angle, sweep, pieces, 0, pieces - 1);
  }
  line(loop.back(), loop.front());
  return polygon;
}

double loop_signed_area(const Loop& loop) {
  return polygon_signed_area(area_polygon(loop));
}

double polygon_signed_area(const std::vector<Point2>& polygon) {
  if (polygon.size() < 3) return 0;
  double twice = 0;
  for (std::size_t j = 0; j < polygon.size(); ++j) {
    const Point2& p = polygon[j];
    const Point2& q = polygon[(j + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice / 2;
}

Result<LoopPath> trace_loop(const Loop& loop) {
  LoopPath path;
  if (loop.empty()) return fail("Loop did not generate edges");
  if (auto k = full_circle_point(loop)) {
    Point2 centre = at(loop[*k - 1]);
    Point2 through = at(loop[*k]);
    double radius = distance(centre, through);
    if (radius <= kTinyValue) return fail("Circle radius is too small");
    path.circle = LoopPath::Circle{centre, radius, through};
    return path;
  }
  path.vertices.push_back(at(loop[0]));
  std::size_t previous = 0;
  const std::size_t n = loop.size();
  for (std::size_t i = 1; i < n; ++i) {
    const GeoPoint& point = loop[i];
    bool closes_on_first = i == n - 1 && points_coincide(point, loop[0]);
    double a = angle_of(point);
    if (is_straight_angle(a)) {
      if (positions_coincide(at(point), path.vertices[previous])) {
        // No edge; a loop that ends on its first point still has to end on vertex 0.
        if (closes_on_first && !path.edges.empty()) path.edges.back().to = 0;
        if (closes_on_first) previous = 0;
        continue;
      }
      std::size_t to = closes_on_first ? 0 : path.vertices.size();
      if (!closes_on_first) path.vertices.push_back(at(point));
      path.edges.push_back({LoopEdge::Kind::Line, previous, to, {}, {}, 0});
      previous = to;
      continue;
    }
    auto arc = arc_from_points(loop[i - 1], point, a);
    if (!arc) return fail(arc.error());
    std::size_t to = closes_on_first ? 0 : path.vertices.size();
    Point2 end = closes_on_first ? path.vertices[0] : at(point);
    if (positions_coincide(end, path.vertices[previous])) return fail("Arc starts and ends on the same point");
    double sweep = arc_sweep(*arc, point, a);
    double middle = arc->start_angle + sweep / 2;
    Point2 transit{arc->centre.x + arc->radius * std::cos(middle), arc->centre.y + arc->radius * std::sin(middle)};
    auto edge = arc_through(path.vertices[previous], transit, end);
    if (!edge) return fail(edge.error());
    if (!closes_on_first) path.vertices.push_back(end);
    edge->from = previous;
    edge->to = to;
    path.edges.push_back(*edge);
    previous = to;
  }
  if (!points_coincide(loop[n - 1], loop[0]) && previous != 0) {
    path.edges.push_back({LoopEdge::Kind::Line, previous, 0, {}, {}, 0});
  }
  if (path.edges.empty()) return fail("Loop did not generate edges");
  return path;
}

std::vector<Point2> path_polygon(const LoopPath& path, double sagitta) {
  std::vector<Point2> polygon;
  if (path.circle) {
    const auto& c = *path.circle;
    double start = std::atan2(c.through.y - c.centre.y, c.through.x - c.centre.x);
    int pieces = arc_pieces(c.radius, kTwoPi, {sagitta, kFewestPathPieces, 0});
    push_arc_points(polygon, c.centre, c.radius, start, kTwoPi, pieces, 0, pieces - 1);
    return polygon;
  }
  for (const auto& edge : path.edges) {
    polygon.push_back(path.vertices[edge.from]);
    if (edge.kind != LoopEdge::Kind::Arc) continue;
    int pieces = arc_pieces(edge.arc.radius, edge.sweep, {sagitta, kFewestPathPieces, 0});
    push_arc_points(polygon, edge.arc.centre, edge.arc.radius, edge.arc.start_angle, edge.sweep, pieces, 1, pieces - 1);
  }
  return polygon;
}

bool arc_passes(const LoopEdge& edge, double angle) {
  double turn = angle - edge.arc.start_angle;
  return edge.sweep >= 0 ? wrap_turn(turn) <= edge.sweep : wrap_turn(-turn) <= -edge.sweep;
}

double distance_to_edge(const LoopPath& path, const LoopEdge& edge, Point2 point) {
  Point2 from = path.vertices[edge.from];
  Point2 to = path.vertices[edge.to];
  if (edge.kind == LoopEdge::Kind::Line) return segment_distance(point, from, to);
  const auto& arc = edge.arc;
  bool within = arc_passes(edge, std::atan2(point.y - arc.centre.y, point.x - arc.centre.x));
  return within ? std::abs(distance(point, arc.centre) - arc.radius) : std::min(distance(point, from), distance(point, to));
}

double distance_to_path(const LoopPath& path, Point2 point) {
  if (path.circle) return std::abs(distance(point, path.circle->centre) - path.circle->radius);
  double best = INFINITY;
  for (const auto& edge : path.edges) best = std::min(best, distance_to_edge(path, edge, point));
  return best;
}

bool polygon_contains(const std::vector<Point2>& polygon, Point2 p) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    if (edge_crosses_ray(polygon[i], polygon[j], p)) inside = !inside;
  }
  return inside;
}

std::vector<OutlineShape> plan_outline_shapes(const std::vector<Loop>& loops) {
  struct Nested {
    std::size_t index;
    std::vector<Point2> polygon;
    double area;
    long parent = -1;
    int depth = 0;
  };
  std::vector<Nested> kept;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    auto polygon = area_polygon(loops[i]);
    if (polygon.size() < 3) continue;
    double area = std::abs(polygon_signed_area(polygon));
    if (!(area > 0) || !std::isfinite(area)) continue;
    kept.push_back({i, std::move(polygon), area});
  }
  // A loop lies wholly inside or wholly outside another: one of its own points decides, and
  // the bands of every loop's edges say at once which loops hold it.
  std::vector<const std::vector<Point2>*> polygons;
  polygons.reserve(kept.size());
  for (const auto& entry : kept) polygons.push_back(&entry.polygon);
  BandIndex bands(polygons);
  std::vector<std::size_t> holding;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    Nested& entry = kept[i];
    bands.polygons_holding(entry.polygon.front(), holding);
    // Ascending index for equal areas, so the parent does not depend on the answer's order.
    std::sort(holding.begin(), holding.end());
    for (std::size_t j : holding) {
      const Nested& other = kept[j];
      if (j == i || !(other.area > entry.area)) continue;
      if (entry.parent < 0 || other.area < kept[static_cast<std::size_t>(entry.parent)].area) {
        entry.parent = static_cast<long>(j);
      }
    }
  }
  // A parent always has a strictly larger area: taken largest first, each parent's depth is
  // known before its children's.
  std::vector<std::size_t> by_area(kept.size());
  for (std::size_t i = 0; i < by_area.size(); ++i) by_area[i] = i;
  std::stable_sort(by_area.begin(), by_area.end(),
                   [&](std::size_t a, std::size_t b) { return kept[a].area > kept[b].area; });
  for (std::size_t i : by_area) {
    if (kept[i].parent >= 0) kept[i].depth = kept[static_cast<std::size_t>(kept[i].parent)].depth + 1;
  }
  std::vector<OutlineShape> shapes;
  std::vector<long> shape_of(kept.size(), -1);
  for (std::size_t j = 0; j < kept.size(); ++j) {
    if (kept[j].depth % 2 != 0) continue;
    shape_of[j] = static_cast<long>(shapes.size());
    shapes.push_back({kept[j].index, {}, kept[j].area});
  }
  for (const auto& entry : kept) {
    if (entry.depth % 2 != 1) continue;
    long owner = shape_of[static_cast<std::size_t>(entry.parent)];
    if (owner >= 0) shapes[static_cast<std::size_t>(owner)].cutouts.push_back(entry.index);
  }
  std::stable_sort(shapes.begin(), shapes.end(), [](const OutlineShape& a, const OutlineShape& b) { return a.area > b.area; });
  return shapes;
}

}  // namespace ov::step_export
