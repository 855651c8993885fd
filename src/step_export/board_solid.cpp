// The board's solids, one per piece of the board plan (`plan_outline_shapes`): each piece's
// outer loop and its cut-outs as one planar face (the outer loop counter-clockwise, cut-outs
// clockwise), the drilled holes in its material as further inner circles, swept by the
// thickness. A panel of pieces side by side, or an island inside a cut-out, gives one solid
// per piece. Holes that would touch the outline or each other are left out with a log line
// instead, so each solid stays valid.
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "step_export/solid_kernel.h"

namespace ov::step_export {
namespace {

using project::BoardHole;
using project::BoardOutlinePoint;

constexpr std::string_view kFaceFailure = "Failed to build board face from outline: ";
// Outlines whose loops cross make no board: the reasons the interface's board plan gives
// (OUTLINE_CROSSING_REASONS), which refuses them before they are sent; this is the last guard.
// Both read tests/fixtures/cases/outline_crossing_cases.json.
constexpr std::string_view kSelfCrossing = "The board outline crosses itself.";
constexpr std::string_view kPiecesOverlap = "The board's pieces overlap: loops of its outline cross each other.";
// Polygons that classify hole centres stay this close to the true arcs (mm) ...
constexpr double kPolygonSagittaMm = 5e-5;
// ... and a hole keeps at least this much material to the outline and to other holes.
constexpr double kHoleMarginMm = 1e-4;
// Positions named in one summary log line.
constexpr std::size_t kLoggedPositions = 5;

Loop as_geo_loop(const std::vector<BoardOutlinePoint>& points) {
  Loop loop;
  loop.reserve(points.size());
  for (const auto& p : points) loop.push_back({p.x, p.y, p.angle, p.arc_center_x, p.arc_center_y, p.clockwise_flag});
  return loop;
}

// Two pieces overlap when their faces share more than this area (mm²); pieces that only
// touch share none.
constexpr double kOverlapAreaMm2 = 1e-6;

struct OutlineLoop {
  LoopPath path;
  TopoDS_Wire wire;
  std::vector<Point2> polygon;
};

// One piece of the board: its outer loop first, then its cut-outs.
struct Piece {
  std::vector<OutlineLoop> loops;
  double area = 0;
};

// Two vertices of a piece's loops at one place make its face's wires not simple.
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

// The smallest piece whose outer loop holds the point, or none.
std::optional<std::size_t> piece_holding(const std::vector<Piece>& pieces, Point2 point) {
  std::optional<std::size_t> owner;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (!polygon_contains(pieces[p].loops.front().polygon, point)) continue;
    if (!owner || pieces[p].area < pieces[*owner].area) owner = p;
  }
  return owner;
}

// The holes each piece can drill: those whose circle lies in its material without touching
// its edges or another hole. The largest holes go first, so a smaller one inside a larger
// one is merged into it.
std::vector<std::vector<BoardHole>> holes_to_drill(const std::vector<BoardHole>& holes,
                                                   const std::vector<Piece>& pieces, const ExportLog& log) {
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
  std::vector<std::vector<BoardHole>> drilled(pieces.size());
  HoleGrid grid(usable.empty() ? 1.0 : usable.front().dia + kHoleMarginMm);
  for (const auto& hole : usable) {
    Point2 centre{hole.x, hole.y};
    double radius = hole.dia / 2;
    auto owner = piece_holding(pieces, centre);
    // A hole in no piece is measured against every edge: one across an outer loop crosses it.
    double clearance = INFINITY;
    bool in_material = owner.has_value();
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (owner && p != *owner) continue;
      const auto& loops = pieces[p].loops;
      for (std::size_t l = 0; l < loops.size(); ++l) {
        clearance = std::min(clearance, distance_to_path(loops[l].path, centre));
        if (l > 0 && polygon_contains(loops[l].polygon, centre)) in_material = false;
      }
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
    drilled[*owner].push_back(hole);
  }
  for (const auto* group : {&outside, &crossing, &merged, &overlapping}) group->report(log);
  return drilled;
}

// The board's loops as pieces: each shape of the plan (the largest first) with the loops
// that could be traced, each wire run its way. A board whose loops make no shape is one
// piece of every traced loop, the first the outer one. Loops that belong to no shape
// (enclosing no area) are left out, with a log line.
std::vector<Piece> board_pieces(const std::vector<Loop>& loops, std::vector<std::optional<OutlineLoop>>& traced,
                                const ExportLog& log) {
  std::vector<OutlineShape> shapes = plan_outline_shapes(loops);
  if (shapes.empty()) {
    OutlineShape all;
    bool first = true;
    for (std::size_t i = 0; i < traced.size(); ++i) {
      if (!traced[i]) continue;
      if (first) all.outer = i;
      else all.cutouts.push_back(i);
      first = false;
    }
    shapes.push_back(all);
  }
  std::vector<Piece> pieces;
  auto take = [&](Piece& piece, std::size_t index, bool outer) {
    if (index >= traced.size() || !traced[index]) return;
    OutlineLoop loop = std::move(*traced[index]);
    traced[index].reset();
    double area = loop_signed_area(trim_closing_point(loops[index]));
    if ((outer && area < 0) || (!outer && area > 0)) loop.wire.Reverse();
    piece.loops.push_back(std::move(loop));
  };
  for (const auto& shape : shapes) {
    Piece piece;
    piece.area = shape.area;
    take(piece, shape.outer, true);
    if (piece.loops.empty()) continue;
    for (std::size_t cutout : shape.cutouts) take(piece, cutout, false);
    pieces.push_back(std::move(piece));
  }
  std::size_t unused = 0;
  for (const auto& loop : traced) unused += loop ? 1 : 0;
  if (unused > 0 && log) {
    log("Left out " + std::to_string(unused) + (unused == 1 ? " outline loop that encloses" : " outline loops that enclose") +
        " no area");
  }
  return pieces;
}

// A loop of its own gives a valid face unless it crosses itself.
bool crosses_itself(const OutlineLoop& loop) {
  BRepBuilderAPI_MakeFace alone(gp_Pln(gp::XOY()), loop.wire, Standard_True);
  return !alone.IsDone() || !is_valid_solid(alone.Face());
}

// The piece's planar face: its outer wire, less its cut-outs. A face that fails the
// kernel's check has a loop across itself, or a cut-out across another loop of the piece.
Result<TopoDS_Face> piece_face(const Piece& piece) {
  if (has_shared_vertex(piece.loops)) return fail(std::string(kFaceFailure) + "This wire is not simple.");
  BRepBuilderAPI_MakeFace outline_face(gp_Pln(gp::XOY()), piece.loops.front().wire, Standard_True);
  for (std::size_t i = 1; i < piece.loops.size(); ++i) outline_face.Add(piece.loops[i].wire);
  if (!outline_face.IsDone()) return fail(std::string(kFaceFailure) + "the outline gives no face");
  TopoDS_Face face = outline_face.Face();
  if (!is_valid_solid(face)) {
    bool self = std::any_of(piece.loops.begin(), piece.loops.end(), crosses_itself);
    return fail(std::string(self ? kSelfCrossing : kPiecesOverlap));
  }
  return face;
}

// Pieces lie beside each other or in each other's cut-outs; two whose faces share an area
// have loops that cross.
bool pieces_overlap(const std::vector<TopoDS_Face>& faces) {
  std::vector<Bnd_Box> boxes(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) BRepBndLib::Add(faces[i], boxes[i]);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    for (std::size_t j = i + 1; j < faces.size(); ++j) {
      if (boxes[i].IsOut(boxes[j])) continue;
      BRepAlgoAPI_Common common(faces[i], faces[j]);
      if (!common.IsDone()) return true;
      GProp_GProps props;
      BRepGProp::SurfaceProperties(common.Shape(), props);
      if (std::abs(props.Mass()) > kOverlapAreaMm2) return true;
    }
  }
  return false;
}

}  // namespace

double board_thickness(const project::PcbBoard& board) {
  double t = board.thickness_mm;
  return std::isfinite(t) && t > kSmallestSizeMm ? t : kDefaultBoardThicknessMm;
}

Result<std::vector<TopoDS_Shape>> build_board_solids(const project::PcbBoard& board, const ExportLog& log) {
  if (board.outline_loops.empty()) return fail("Board outline is empty");
  double t = board_thickness(board);

  std::vector<Loop> loops;
  loops.reserve(board.outline_loops.size());
  for (const auto& points : board.outline_loops) loops.push_back(as_geo_loop(points));

  std::vector<std::optional<OutlineLoop>> traced(loops.size());
  bool any = false;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    Loop loop = trim_closing_point(loops[i]);
    if (loop.size() < 2) continue;
    auto path = trace_loop(loop);
    if (!path) return fail(path.error());
    auto wire = path_to_wire(*path);
    if (!wire) return fail(wire.error());
    OutlineLoop entry{std::move(*path), *wire, {}};
    entry.polygon = path_polygon(entry.path, kPolygonSagittaMm);
    traced[i] = std::move(entry);
    any = true;
  }
  if (!any) return fail("Failed to derive valid board outline wires");
  std::vector<Piece> pieces = board_pieces(loops, traced, log);

  try {
    std::vector<TopoDS_Face> faces;
    faces.reserve(pieces.size());
    for (const auto& piece : pieces) {
      auto face = piece_face(piece);
      if (!face) return fail(face.error());
      faces.push_back(*face);
    }
    if (pieces_overlap(faces)) return fail(std::string(kPiecesOverlap));
    auto holes = holes_to_drill(board.drilled_holes, pieces, log);
    std::vector<TopoDS_Shape> solids;
    solids.reserve(faces.size());
    for (std::size_t p = 0; p < faces.size(); ++p) {
      TopoDS_Face face = faces[p];
      if (!holes[p].empty()) {
        BRepBuilderAPI_MakeFace drilled(face);
        for (const auto& hole : holes[p]) drilled.Add(hole_wire(hole.x, hole.y, hole.dia));
        face = drilled.Face();
      }
      BRepPrimAPI_MakePrism prism(face, gp_Vec(0, 0, t));
      if (!prism.IsDone()) return fail(std::string(kFaceFailure) + "the face cannot be swept");
      solids.push_back(prism.Shape());
    }
    return solids;
  } catch (const Standard_Failure& failure) {
    return fail(std::string(kFaceFailure) + failure.GetMessageString());
  }
}

}  // namespace ov::step_export
