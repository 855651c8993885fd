#include "step_export/loop_contacts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ov::step_export {
namespace {

struct Curve {
  const LoopPath* path = nullptr;
  const LoopEdge* edge = nullptr;  // null for a full circle
  std::uint32_t loop = 0;

  bool round() const { return edge == nullptr || edge->kind == LoopEdge::Kind::Arc; }
  Point2 centre() const { return edge ? edge->arc.centre : path->circle->centre; }
  double radius() const { return edge ? edge->arc.radius : path->circle->radius; }
  Point2 from() const { return edge ? path->vertices[edge->from] : path->circle->through; }
  Point2 to() const { return edge ? path->vertices[edge->to] : path->circle->through; }
  double distance(Point2 p) const { return edge ? distance_to_edge(*path, *edge, p) : distance_to_path(*path, p); }
};

double dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }
Point2 minus(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
Point2 plus_scaled(Point2 a, Point2 d, double t) { return {a.x + t * d.x, a.y + t * d.y}; }
double length(Point2 a) { return std::hypot(a.x, a.y); }
bool near(Point2 a, Point2 b, double tolerance) { return length(minus(a, b)) <= tolerance; }

// The unit direction of a straight edge.
Point2 direction_of(const Curve& line) {
  Point2 d = minus(line.to(), line.from());
  double l = length(d);
  return {d.x / l, d.y / l};
}

Box2 arc_box(const LoopPath& path, const LoopEdge& edge) {
  Point2 a = path.vertices[edge.from], b = path.vertices[edge.to];
  Box2 box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (edge.kind != LoopEdge::Kind::Arc) return box;
  const auto& arc = edge.arc;
  for (int quarter = 0; quarter < 4; ++quarter) {
    double angle = quarter * std::numbers::pi / 2;
    if (!arc_passes(edge, angle)) continue;
    double x = arc.centre.x + arc.radius * std::cos(angle), y = arc.centre.y + arc.radius * std::sin(angle);
    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  }
  return box;
}

// Where the curves' lines and circles cross (a touching pair gives its one point).
std::vector<Point2> carrier_crossings(const Curve& p, const Curve& q) {
  std::vector<Point2> out;
  if (!p.round() && !q.round()) {
    Point2 d1 = minus(p.to(), p.from()), d2 = minus(q.to(), q.from());
    double den = cross(d1, d2);
    // Parallel lines meet, if at all, where an end of one lies on the other.
    if (std::abs(den) <= 1e-12 * length(d1) * length(d2)) return out;
    out.push_back(plus_scaled(p.from(), d1, cross(minus(q.from(), p.from()), d2) / den));
    return out;
  }
  if (p.round() != q.round()) {
    const Curve& line = p.round() ? q : p;
    const Curve& round = p.round() ? p : q;
    Point2 u = direction_of(line);
    Point2 foot = plus_scaled(line.from(), u, dot(minus(round.centre(), line.from()), u));
    double off = length(minus(round.centre(), foot)), r = round.radius();
    if (off > r + kContactMm) return out;
    double h = std::sqrt(std::max(r * r - off * off, 0.0));
    out.push_back(plus_scaled(foot, u, h));
    if (h > 0) out.push_back(plus_scaled(foot, u, -h));
    return out;
  }
  Point2 c1 = p.centre(), c2 = q.centre();
  double r1 = p.radius(), r2 = q.radius();
  Point2 d = minus(c2, c1);
  double l = length(d);
  // One circle twice, or circles one inside the other: an end of one on the other decides.
  if (l <= kContactMm || l > r1 + r2 + kContactMm || l < std::abs(r1 - r2) - kContactMm) return out;
  Point2 e{d.x / l, d.y / l};
  double a = (l * l + r1 * r1 - r2 * r2) / (2 * l);
  double h = std::sqrt(std::max(r1 * r1 - a * a, 0.0));
  Point2 mid = plus_scaled(c1, e, a);
  Point2 normal{-e.y, e.x};
  out.push_back(plus_scaled(mid, normal, h));
  if (h > 0) out.push_back(plus_scaled(mid, normal, -h));
  return out;
}

// The second point where two curves through `shared` meet, found from that point so that
// a curve leaving it along the other's tangent gives back the point itself.
std::vector<Point2> crossings_beside(const Curve& p, const Curve& q, Point2 shared) {
  if (!p.round() && !q.round()) return {};
  if (p.round() != q.round()) {
    const Curve& line = p.round() ? q : p;
    const Curve& round = p.round() ? p : q;
    Point2 u = direction_of(line);
    return {plus_scaled(shared, u, 2 * dot(minus(round.centre(), shared), u))};
  }
  Point2 c1 = p.centre();
  Point2 d = minus(q.centre(), c1);
  double l = length(d);
  if (l <= kContactMm) return {};
  Point2 e{d.x / l, d.y / l};
  Point2 foot = plus_scaled(c1, e, dot(minus(shared, c1), e));
  return {{2 * foot.x - shared.x, 2 * foot.y - shared.y}};
}

// The curves touch or cross anywhere but at the corners they share as neighbours in a loop.
bool touch(const Curve& p, const Curve& q) {
  // Corners of the loop that both run through (one, or two for a loop of two edges).
  std::vector<std::size_t> corners;
  if (p.loop == q.loop && p.edge && q.edge) {
    for (std::size_t corner : {p.edge->from, p.edge->to}) {
      if (corner == q.edge->from || corner == q.edge->to) corners.push_back(corner);
    }
  }
  auto is_corner = [&](Point2 x) {
    return std::any_of(corners.begin(), corners.end(),
                       [&](std::size_t c) { return near(x, p.path->vertices[c], kContactMm); });
  };
  // An end of one on the other (a full circle has none).
  for (auto [a, b] : {std::pair{&p, &q}, std::pair{&q, &p}}) {
    if (!a->edge) continue;
    for (std::size_t end : {a->edge->from, a->edge->to}) {
      if (std::find(corners.begin(), corners.end(), end) != corners.end()) continue;
      if (b->distance(a->path->vertices[end]) <= kContactMm) return true;
    }
  }
  if (!p.edge && !q.edge && near(p.centre(), q.centre(), kContactMm) && std::abs(p.radius() - q.radius()) <= kContactMm) {
    return true;  // one circle twice
  }
  std::vector<Point2> points =
      corners.empty() ? carrier_crossings(p, q) : crossings_beside(p, q, p.path->vertices[corners.front()]);
  for (Point2 x : points) {
    if (!is_corner(x) && p.distance(x) <= kContactMm && q.distance(x) <= kContactMm) return true;
  }
  return false;
}

}  // namespace

LoopMeeting loops_meeting(const std::vector<const LoopPath*>& loops) {
  std::vector<Curve> curves;
  for (std::size_t l = 0; l < loops.size(); ++l) {
    const LoopPath& path = *loops[l];
    auto loop = static_cast<std::uint32_t>(l);
    if (path.circle) {
      curves.push_back({&path, nullptr, loop});
      continue;
    }
    for (const LoopEdge& edge : path.edges) curves.push_back({&path, &edge, loop});
  }
  std::vector<Box2> boxes;
  boxes.reserve(curves.size());
  for (const LoopPath* path : loops) {
    for (const Box2& box : edge_boxes(*path)) boxes.push_back(box.grown(kContactMm));
  }
  bool each_other = false;
  for (auto [i, j] : BoxGrid(std::move(boxes)).meeting_pairs()) {
    const Curve &p = curves[i], &q = curves[j];
    bool same_loop = p.loop == q.loop;
    if (!same_loop && each_other) continue;
    if (!touch(p, q)) continue;
    if (same_loop) return LoopMeeting::kItself;
    each_other = true;
  }
  return each_other ? LoopMeeting::kEachOther : LoopMeeting::kApart;
}

std::vector<Box2> edge_boxes(const LoopPath& path) {
  if (path.circle) {
    const auto& c = *path.circle;
    return {{c.centre.x - c.radius, c.centre.y - c.radius, c.centre.x + c.radius, c.centre.y + c.radius}};
  }
  std::vector<Box2> boxes;
  boxes.reserve(path.edges.size());
  for (const auto& edge : path.edges) boxes.push_back(arc_box(path, edge));
  return boxes;
}

}  // namespace ov::step_export
