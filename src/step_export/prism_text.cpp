/*
 * Writes a swept profile as STEP boundary entities through a StepStream, each entity numbered as
 * it is begun and referred to by that number afterwards. write_prism writes the shared up and x
 * directions once and then calls write_loop for each profile loop, which writes every corner's
 * vertices and rising edge before the side faces that join them. It then calls write_cap for the
 * bottom and top faces, which reuse the loops' edges, and closes all faces in one shell.
 * PrismWriter moves every point and direction through the placement as it writes them, so the
 * profiles stay in local coordinates.
 */
#include "step_export/prism_text.h"

#include <array>
#include <cmath>

namespace ov::step_export {
namespace {

using Vec3 = std::array<double, 3>;

// The entities of one solid, written through one placement.
class PrismWriter {
 public:
  // Keeps references, not copies: the stream and the placement must outlive the writer.
  PrismWriter(StepStream& step, const Placement& placement) : step_(step), placement_(placement) {}

  // Every call writes a fresh entity; writing the same point twice gives two CARTESIAN_POINTs.
  std::uint64_t point(Point2 p, double z) { return triple("CARTESIAN_POINT", place_point(placement_, {p.x, p.y, z})); }
  std::uint64_t direction(Vec3 d) { return triple("DIRECTION", place_direction(placement_, d)); }
  // Writes the kind, then `before`, then the references separated by commas, then `after`, and
  // answers the new entity's number; for example, a LINE with references 7 and 9 lists both after
  // its empty name.
  std::uint64_t entity(std::string_view kind, std::string_view before, std::initializer_list<std::uint64_t> refs,
                       std::string_view after = "") {
    std::uint64_t n = step_.begin(kind);
    step_.text(before);
    bool first = true;
    for (std::uint64_t ref : refs) {
      if (!first) step_.text(",");
      first = false;
      step_.ref(ref);
    }
    step_.text(after);
    step_.end();
    return n;
  }
  std::uint64_t vertex(std::uint64_t point) { return entity("VERTEX_POINT", "'',", {point}); }
  std::uint64_t edge(std::uint64_t from, std::uint64_t to, std::uint64_t curve, bool same_sense) {
    return entity("EDGE_CURVE", "'',", {from, to, curve}, same_sense ? ",.T." : ",.F.");
  }
  std::uint64_t oriented(std::uint64_t edge, bool forward) {
    return entity("ORIENTED_EDGE", "'',*,*,", {edge}, forward ? ",.T." : ",.F.");
  }
  // The origin comes first, then the z direction (axis), then the x direction (reference).
  std::uint64_t axes(std::uint64_t origin, std::uint64_t axis, std::uint64_t reference) {
    return entity("AXIS2_PLACEMENT_3D", "'',", {origin, axis, reference});
  }
  // A circle, or a cylinder, about the axes' z.
  std::uint64_t round(std::string_view kind, std::uint64_t axes, double radius) {
    std::uint64_t n = step_.begin(kind);
    step_.text("'',").ref(axes).text(",").real(radius);
    step_.end();
    return n;
  }
  // Like entity, but the references go in parentheses, each placed through step_.item(i), so a
  // list can be of any length.
  std::uint64_t list(std::string_view kind, std::string_view before, const std::vector<std::uint64_t>& refs,
                     std::string_view after) {
    std::uint64_t n = step_.begin(kind);
    step_.text(before).text("(");
    for (std::size_t i = 0; i < refs.size(); ++i) step_.item(i).ref(refs[i]);
    step_.text(")").text(after);
    step_.end();
    return n;
  }
  // The bounds go in parentheses, followed by the surface and a flag saying whether the face's
  // normal agrees with the surface's.
  std::uint64_t face(const std::vector<std::uint64_t>& bounds, std::uint64_t surface, bool same_sense) {
    std::uint64_t n = step_.begin("ADVANCED_FACE");
    step_.text("'',(");
    for (std::size_t i = 0; i < bounds.size(); ++i) step_.item(i).ref(bounds[i]);
    step_.text("),").ref(surface).text(same_sense ? ",.T." : ",.F.");
    step_.end();
    return n;
  }
 private:
  std::uint64_t triple(std::string_view kind, Vec3 v) {
    std::uint64_t n = step_.begin(kind);
    step_.text("'',(").real(v[0]).text(",").real(v[1]).text(",").real(v[2]).text(")");
    step_.end();
    return n;
  }

  StepStream& step_;
  const Placement& placement_;
};

// One loop's corners and edges at the bottom and the top, and the faces along its edges.
struct WrittenLoop {
  std::vector<std::uint64_t> bottom_edges;
  std::vector<std::uint64_t> top_edges;
};

WrittenLoop write_loop(PrismWriter& w, const ProfileLoop& loop, double height, std::uint64_t up, std::uint64_t x_axis,
                       std::uint64_t up_vector, std::vector<std::uint64_t>& faces) {
  // Edge k is read for every corner k, so the loop needs as many edges as corners.
  const std::size_t m = loop.corners.size();
  std::vector<std::uint64_t> bottom_points(m), top_points(m), bottom(m), top(m), rise(m);
  // Every corner first: the face along an edge takes the rising edge of the next corner too.
  for (std::size_t k = 0; k < m; ++k) {
    bottom_points[k] = w.point(loop.corners[k], 0);
    bottom[k] = w.vertex(bottom_points[k]);
    top_points[k] = w.point(loop.corners[k], height);
    top[k] = w.vertex(top_points[k]);
    // Each rising edge lies on a line from the bottom corner along the shared unit up vector, so
    // it runs from bottom to top.
    std::uint64_t line = w.entity("LINE", "'',", {bottom_points[k], up_vector});
    rise[k] = w.edge(bottom[k], top[k], line, true);
  }
  WrittenLoop written;
  written.bottom_edges.reserve(m);
  written.top_edges.reserve(m);
  for (std::size_t k = 0; k < m; ++k) {
    const ProfileEdge& edge = loop.edges[k];
    // The last edge closes the loop on corner 0.
    std::size_t next = (k + 1) % m;
    std::uint64_t surface = 0, low = 0, high = 0;
    bool face_sense = true;
    if (!edge.arc) {
      Point2 a = loop.corners[k], b = loop.corners[next];
      double length = std::hypot(b.x - a.x, b.y - a.y);
      // This is the edge's unit direction: for example, (0,0) to (3,4) gives (0.6, 0.8), and the
      // outward direction below is then (0.8, -0.6).
      double dx = (b.x - a.x) / length, dy = (b.y - a.y) / length;
      std::uint64_t along = w.direction({dx, dy, 0});
      // One unit vector serves both the bottom and top lines, each running from corner k towards
      // the next corner.
      std::uint64_t vector = w.entity("VECTOR", "'',", {along}, ",1.");
      std::uint64_t low_line = w.entity("LINE", "'',", {bottom_points[k], vector});
      low = w.edge(bottom[k], bottom[next], low_line, true);
      std::uint64_t high_line = w.entity("LINE", "'',", {top_points[k], vector});
      high = w.edge(top[k], top[next], high_line, true);
      // The face looks outwards: to the right of the edge, the material on its left.
      std::uint64_t outwards = w.direction({dy, -dx, 0});
      surface = w.entity("PLANE", "'',", {w.axes(bottom_points[k], outwards, along)});
    } else {
      // Both circles turn counter-clockwise about up, starting from x_axis, so an arc edge agrees
      // with its circle only when it runs counter-clockwise; a clockwise edge is written with
      // same_sense false.
      std::uint64_t low_axes = w.axes(w.point(edge.centre, 0), up, x_axis);
      low = w.edge(bottom[k], bottom[next], w.round("CIRCLE", low_axes, edge.radius), edge.counter_clockwise);
      std::uint64_t high_axes = w.axes(w.point(edge.centre, height), up, x_axis);
      high = w.edge(top[k], top[next], w.round("CIRCLE", high_axes, edge.radius), edge.counter_clockwise);
      // The cylinder shares the bottom circle's axes, so its axis is the vertical through the
      // arc's centre.
      surface = w.round("CYLINDRICAL_SURFACE", low_axes, edge.radius);
      // The cylinder looks away from its axis: outwards where the material is on the
      // centre's side, that is where the edge turns counter-clockwise.
      face_sense = edge.counter_clockwise;
    }
    // Along the bottom, up at the next corner, back along the top, down at this corner.
    std::vector<std::uint64_t> around{w.oriented(low, true), w.oriented(rise[next], true), w.oriented(high, false),
                                      w.oriented(rise[k], false)};
    std::uint64_t edge_loop = w.list("EDGE_LOOP", "'',", around, "");
    std::uint64_t bound = w.entity("FACE_OUTER_BOUND", "'',", {edge_loop}, ",.T.");
    // Each side face has one bound made of its four oriented edges and is appended to the shared
    // list of faces.
    faces.push_back(w.face({bound}, surface, face_sense));
    // The bottom and top edges are kept in edge order for the caps.
    written.bottom_edges.push_back(low);
    written.top_edges.push_back(high);
  }
  return written;
}

// The bottom face (looking down: every loop run backwards) or the top face (looking up).
std::uint64_t write_cap(PrismWriter& w, const std::vector<WrittenLoop>& loops, bool top, std::uint64_t origin,
                        std::uint64_t up, std::uint64_t x_axis) {
  std::vector<std::uint64_t> bounds;
  bounds.reserve(loops.size());
  std::vector<std::uint64_t> oriented;
  for (std::size_t l = 0; l < loops.size(); ++l) {
    const auto& edges = top ? loops[l].top_edges : loops[l].bottom_edges;
    oriented.clear();
    oriented.reserve(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
      // The bottom takes the edges from last to first, each one backwards, so the loop's sense
      // turns over; for example, edges 0, 1, 2 become 2, 1, 0, each reversed. The top takes them
      // forwards as they are.
      oriented.push_back(w.oriented(top ? edges[i] : edges[edges.size() - 1 - i], top));
    }
    std::uint64_t edge_loop = w.list("EDGE_LOOP", "'',", oriented, "");
    // Only the first loop, the profile's outer one, becomes the outer bound; the cut-outs are
    // plain bounds.
    bounds.push_back(w.entity(l == 0 ? "FACE_OUTER_BOUND" : "FACE_BOUND", "'',", {edge_loop}, ",.T."));
  }
  std::uint64_t plane = w.entity("PLANE", "'',", {w.axes(origin, up, x_axis)});
  // The plane's normal points up; the bottom face passes false, so its normal points down, out of
  // the solid.
  return w.face(bounds, plane, top);
}

}  // namespace

ProfileLoop profile_loop(const LoopPath& path, bool reversed) {
  ProfileLoop loop;
  // A full circle keeps its single corner and one arc, which runs counter-clockwise unless
  // reversed.
  if (path.circle) {
    loop.corners.push_back(path.circle->through);
    loop.edges.push_back({true, path.circle->centre, path.circle->radius, !reversed});
    return loop;
  }
  const std::size_t m = path.edges.size();
  loop.corners.reserve(m);
  loop.edges.reserve(m);
  for (std::size_t j = 0; j < m; ++j) {
    // Run backwards, corner j is the old corner m - j and edge j the old edge m - 1 - j.
    const LoopEdge& edge = path.edges[reversed ? m - 1 - j : j];
    // For example, with m = 3 and the loop reversed, j = 0 takes old corner 0, and edge 0 is old
    // edge 2, which ends there, now run backwards.
    loop.corners.push_back(path.vertices[reversed ? path.edges[(m - j) % m].from : edge.from]);
    bool arc = edge.kind == LoopEdge::Kind::Arc;
    // A positive sweep turns counter-clockwise, and running the loop backwards flips that.
    bool counter_clockwise = (edge.sweep > 0) != reversed;
    loop.edges.push_back({arc, edge.arc.centre, edge.arc.radius, counter_clockwise});
  }
  return loop;
}

ProfileLoop circle_loop(Point2 centre, double radius, bool counter_clockwise) {
  // The only corner sits at the circle's point furthest in x.
  return {{{centre.x + radius, centre.y}}, {{true, centre, radius, counter_clockwise}}};
}

ProfileLoop rectangle_loop(double x0, double y0, double x1, double y1) {
  // The four default edges are all straight, running from (x0, y0) round to (x0, y1).
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, std::vector<ProfileEdge>(4)};
}

std::uint64_t write_prism(StepStream& step, const Prism& prism, const Placement& placement, std::string_view name) {
  PrismWriter w(step, placement);
  // These are written once and shared by every loop and by both caps.
  std::uint64_t up = w.direction({0, 0, 1});
  std::uint64_t x_axis = w.direction({1, 0, 0});
  std::uint64_t up_vector = w.entity("VECTOR", "'',", {up}, ",1.");
  std::vector<std::uint64_t> faces;
  std::vector<WrittenLoop> loops;
  loops.reserve(prism.loops.size());
  for (const auto& loop : prism.loops) loops.push_back(write_loop(w, loop, prism.height, up, x_axis, up_vector, faces));
  // The caps' planes pass through the first loop's first corner, so the prism needs at least one
  // loop with at least one corner.
  Point2 first = prism.loops.front().corners.front();
  faces.push_back(write_cap(w, loops, false, w.point(first, 0), up, x_axis));
  faces.push_back(write_cap(w, loops, true, w.point(first, prism.height), up, x_axis));
  // The shell lists the side faces in loop order, then the bottom face, then the top face.
  std::uint64_t shell = w.list("CLOSED_SHELL", "'',", faces, "");
  std::uint64_t solid = step.begin("MANIFOLD_SOLID_BREP");
  // The name is written quoted, before the reference to the shell.
  step.quoted(name).text(",").ref(shell);
  step.end();
  return solid;
}

}  // namespace ov::step_export
