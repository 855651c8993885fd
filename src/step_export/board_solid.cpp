// The board solid: the outline loops as one planar face (the outer loop counter-clockwise,
// cut-outs clockwise), the drilled holes as further inner circles, swept by the thickness.
// Holes that would touch the outline or each other are left out with a log line instead,
// so the solid stays valid.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "step_export/solid_kernel.h"

namespace ov::step_export {
namespace {

using project::BoardHole;
using project::BoardOutlinePoint;

constexpr std::string_view kFaceFailure = "Failed to build board face from outline: ";
// Polygons that classify hole centres stay this close to the true arcs (mm) ...
constexpr double kPolygonSagittaMm = 5e-5;
// ... and a hole keeps at least this much material to the outline and to other holes.
constexpr double kHoleMarginMm = 1e-4;
// Positions named in one summary log line.
constexpr std::size_t kLoggedPositions = 5;

Loop as_geo_loop(const std::vector<BoardOutlinePoint>& points) {
  Loop loop;
  loop.reserve(points.size());
  for (const auto& p : points) loop.push_back({p.x, p.y, p.angle, p.arc_center_x, p.arc_center_y, p.large_arc});
  return loop;
}

// The board's outline: the outer loop of the largest shape (`plan_outline_shapes`), the same
// loop the interface's board plan takes, whatever the loops' order or numbers. A board whose
// loops make no shape keeps its first loop.
std::size_t outer_loop_index(const std::vector<Loop>& loops) {
  auto shapes = plan_outline_shapes(loops);
  return shapes.empty() ? 0 : shapes.front().outer;
}

struct OutlineLoop {
  LoopPath path;
  TopoDS_Wire wire;
  bool outer = false;
  std::vector<Point2> polygon;
};

// Two vertices of the outline at one place make the face's wires not simple.
bool has_shared_vertex(const std::vector<OutlineLoop>& loops) {
  std::vector<Point2> points;
  for (const auto& loop : loops) {
    if (loop.path.circle) points.push_back(loop.path.circle->through);
    points.insert(points.end(), loop.path.vertices.begin(), loop.path.vertices.end());
  }
  std::sort(points.begin(), points.end(), [](Point2 a, Point2 b) { return a.x < b.x; });
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size() && points[j].x - points[i].x <= kCoincidenceMm; ++j) {
      if (std::abs(points[j].y - points[i].y) <= kCoincidenceMm) return true;
    }
  }
  return false;
}

std::string hole_key(const BoardHole& hole) {
  char key[96];
  std::snprintf(key, sizeof key, "%.3f,%.3f,%.3f", hole.x, hole.y, hole.dia);
  return key;
}

// Holes that are left out for one reason, logged as one line.
struct LeftOut {
  std::string_view verb;
  std::string_view what;
  std::size_t count = 0;
  std::string positions;

  void add(const BoardHole& hole) {
    if (count++ < kLoggedPositions) {
      char text[96];
      std::snprintf(text, sizeof text, "%s(%.3f, %.3f)", positions.empty() ? "" : ", ", hole.x, hole.y);
      positions += text;
    }
  }
  void report(const ExportLog& log) const {
    if (count == 0 || !log) return;
    log(std::string(verb) + " " + std::to_string(count) + (count == 1 ? " hole " : " holes ") + std::string(what) +
        " at " + positions + (count > kLoggedPositions ? ", ..." : ""));
  }
};

class HoleGrid {
 public:
  explicit HoleGrid(double cell) : cell_(cell) {}
  // The kept hole that the new one lies in or overlaps, if any.
  const BoardHole* conflict(const BoardHole& hole) const {
    auto [cx, cy] = cell_of(hole);
    for (long dx = -1; dx <= 1; ++dx) {
      for (long dy = -1; dy <= 1; ++dy) {
        auto found = cells_.find(key(cx + dx, cy + dy));
        if (found == cells_.end()) continue;
        for (const BoardHole* kept : found->second) {
          double d = std::hypot(kept->x - hole.x, kept->y - hole.y);
          if (d < (kept->dia + hole.dia) / 2 + kHoleMarginMm) return kept;
        }
      }
    }
    return nullptr;
  }
  void add(const BoardHole* hole) {
    auto [cx, cy] = cell_of(*hole);
    cells_[key(cx, cy)].push_back(hole);
  }

 private:
  std::pair<long, long> cell_of(const BoardHole& hole) const {
    return {static_cast<long>(std::floor(hole.x / cell_)), static_cast<long>(std::floor(hole.y / cell_))};
  }
  static std::uint64_t key(long x, long y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }
  double cell_;
  std::unordered_map<std::uint64_t, std::vector<const BoardHole*>> cells_;
};

// The holes that fit in the board's material without touching its edges or each other;
// the largest holes go first, so a smaller one inside a larger one is merged into it.
std::vector<BoardHole> holes_to_drill(const std::vector<BoardHole>& holes, const std::vector<OutlineLoop>& loops,
                                      const ExportLog& log) {
  std::unordered_set<std::string> keys;
  std::vector<BoardHole> usable;
  for (const auto& hole : holes) {
    if (!keys.insert(hole_key(hole)).second) continue;
    if (std::isfinite(hole.dia) && hole.dia > kSmallestSizeMm && std::isfinite(hole.x) && std::isfinite(hole.y)) {
      usable.push_back(hole);
    }
  }
  std::stable_sort(usable.begin(), usable.end(), [](const BoardHole& a, const BoardHole& b) { return a.dia > b.dia; });

  LeftOut outside{"Skipped", "outside the board or inside a cut-out", 0, {}};
  LeftOut crossing{"Skipped", "crossing the board outline", 0, {}};
  LeftOut merged{"Merged", "into larger holes around them", 0, {}};
  LeftOut overlapping{"Skipped", "overlapping other holes", 0, {}};
  std::vector<BoardHole> kept;
  kept.reserve(usable.size());
  HoleGrid grid(usable.empty() ? 1.0 : usable.front().dia + kHoleMarginMm);
  for (const auto& hole : usable) {
    Point2 centre{hole.x, hole.y};
    double radius = hole.dia / 2;
    double clearance = INFINITY;
    bool in_material = false;
    for (const auto& loop : loops) {
      clearance = std::min(clearance, distance_to_path(loop.path, centre));
      bool inside = polygon_contains(loop.polygon, centre);
      if (loop.outer) in_material = inside || in_material;
    }
    for (const auto& loop : loops) {
      if (!loop.outer && polygon_contains(loop.polygon, centre)) in_material = false;
    }
    if (clearance <= radius + kHoleMarginMm + kPolygonSagittaMm) {
      crossing.add(hole);
      continue;
    }
    if (!in_material) {
      outside.add(hole);
      continue;
    }
    if (const BoardHole* other = grid.conflict(hole)) {
      double d = std::hypot(other->x - hole.x, other->y - hole.y);
      (d + radius <= other->dia / 2 + kHoleMarginMm ? merged : overlapping).add(hole);
      continue;
    }
    kept.push_back(hole);
    grid.add(&kept.back());  // stable: `kept` was reserved for every hole
  }
  for (const auto* group : {&outside, &crossing, &merged, &overlapping}) group->report(log);
  return kept;
}

}  // namespace

double board_thickness(const project::PcbBoard& board) {
  double t = board.thickness_mm;
  return std::isfinite(t) && t > kSmallestSizeMm ? t : kDefaultBoardThicknessMm;
}

Result<TopoDS_Shape> build_board_solid(const project::PcbBoard& board, const ExportLog& log) {
  if (board.outline_loops.empty()) return fail("Board outline is empty");
  double t = board_thickness(board);

  std::vector<Loop> loops;
  loops.reserve(board.outline_loops.size());
  for (const auto& points : board.outline_loops) loops.push_back(as_geo_loop(points));
  std::size_t outer = outer_loop_index(loops);

  std::vector<OutlineLoop> outline;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    Loop loop = trim_closing_point(loops[i]);
    if (loop.size() < 2) continue;
    auto path = trace_loop(loop);
    if (!path) return fail(path.error());
    auto wire = path_to_wire(*path);
    if (!wire) return fail(wire.error());
    double area = loop_signed_area(loop);
    bool is_outer = i == outer;
    if ((is_outer && area < 0) || (!is_outer && area > 0)) wire->Reverse();
    OutlineLoop entry{std::move(*path), *wire, is_outer, {}};
    entry.polygon = path_polygon(entry.path, kPolygonSagittaMm);
    outline.push_back(std::move(entry));
  }
  if (outline.empty()) return fail("Failed to derive valid board outline wires");
  if (has_shared_vertex(outline)) return fail(std::string(kFaceFailure) + "This wire is not simple.");
  // The outer wire bounds the face; the others are cut out of it.
  std::stable_partition(outline.begin(), outline.end(), [](const OutlineLoop& loop) { return loop.outer; });

  try {
    BRepBuilderAPI_MakeFace outline_face(gp_Pln(gp::XOY()), outline.front().wire, Standard_True);
    for (std::size_t i = 1; i < outline.size(); ++i) outline_face.Add(outline[i].wire);
    if (!outline_face.IsDone()) return fail(std::string(kFaceFailure) + "the outline gives no face");
    TopoDS_Face face = outline_face.Face();
    if (!is_valid_solid(face)) {
      return fail(std::string(kFaceFailure) + "the outline loops cross themselves or each other");
    }
    auto holes = holes_to_drill(board.drilled_holes, outline, log);
    if (!holes.empty()) {
      BRepBuilderAPI_MakeFace drilled(face);
      for (const auto& hole : holes) drilled.Add(hole_wire(hole.x, hole.y, hole.dia));
      face = drilled.Face();
    }
    BRepPrimAPI_MakePrism prism(face, gp_Vec(0, 0, t));
    if (!prism.IsDone()) return fail(std::string(kFaceFailure) + "the face cannot be swept");
    return prism.Shape();
  } catch (const Standard_Failure& failure) {
    return fail(std::string(kFaceFailure) + failure.GetMessageString());
  }
}

}  // namespace ov::step_export
