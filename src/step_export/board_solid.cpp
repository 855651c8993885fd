// The board's solids, one per piece of the board plan (`plan_outline_shapes`): each piece's
// outer loop and its cut-outs as one planar face (the outer loop counter-clockwise, cut-outs
// clockwise), the drilled holes in its material as further inner circles, swept by the
// thickness. A panel of pieces side by side, or an island inside a cut-out, gives one solid
// per piece. Holes that would touch the outline or each other are left out with a log line
// instead, so each solid stays valid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_set>

#include "step_export/loop_contacts.h"
#include "step_export/solids.h"
#include "step_export/spatial_index.h"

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

struct OutlineLoop {
  LoopPath path;
  std::vector<Point2> polygon;  // for which side of it a hole's centre lies
  bool reversed = false;        // run the other way in the solid
};

// One piece of the board: its outer loop first, then its cut-outs.
struct Piece {
  std::vector<OutlineLoop> loops;
  double area = 0;
};

// Two vertices of a piece's loops at one place make its face's wires not simple: each
// vertex is compared with those the grid finds near it (a little past the coincidence, so
// that no rounding of the boxes hides one; the comparison decides).
bool has_shared_vertex(const std::vector<OutlineLoop>& loops) {
  std::vector<Point2> points;
  for (const auto& loop : loops) {
    if (loop.path.circle) points.push_back(loop.path.circle->through);
    points.insert(points.end(), loop.path.vertices.begin(), loop.path.vertices.end());
  }
  std::vector<Box2> boxes;
  boxes.reserve(points.size());
  for (Point2 p : points) boxes.push_back({p.x, p.y, p.x, p.y});
  BoxGrid grid(boxes);
  std::vector<std::uint32_t> near;
  for (std::size_t i = 0; i < points.size(); ++i) {
    grid.boxes_meeting(boxes[i].grown(2 * kCoincidenceMm), near);
    for (std::uint32_t j : near) {
      if (j != i && std::abs(points[j].x - points[i].x) <= kCoincidenceMm &&
          std::abs(points[j].y - points[i].y) <= kCoincidenceMm) {
        return true;
      }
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

// Where each loop of the pieces lies: its edges in a grid (how far a hole is from them) and
// its polygon in bands (which loops hold a hole's centre).
class PieceIndex {
 public:
  explicit PieceIndex(const std::vector<Piece>& pieces)
      : pieces_(pieces), edges_(grid_of(pieces, owners_)), polygons_(polygons_of(pieces, loops_)) {}

  // The smallest piece whose outer loop holds the point, and whether the point lies in its
  // material (inside none of its cut-outs).
  std::pair<std::optional<std::size_t>, bool> owner(Point2 point) const {
    polygons_.polygons_holding(point, inside_);
    std::optional<std::size_t> owner;
    for (std::size_t polygon : inside_) {
      auto [p, l] = loops_[polygon];
      if (l == 0 && (!owner || pieces_[p].area < pieces_[*owner].area)) owner = p;
    }
    bool in_material = owner.has_value();
    for (std::size_t polygon : inside_) {
      if (owner && loops_[polygon].first == *owner && loops_[polygon].second > 0) in_material = false;
    }
    return {owner, in_material};
  }

  // Some edge of the piece (of any piece without one) lies within `reach` of the point.
  bool edge_within(Point2 point, double reach, std::optional<std::size_t> piece) const {
    edges_.boxes_meeting({point.x - reach, point.y - reach, point.x + reach, point.y + reach}, near_);
    for (std::uint32_t i : near_) {
      const auto& [p, l, e] = owners_[i];
      if (piece && p != *piece) continue;
      const LoopPath& path = pieces_[p].loops[l].path;
      double d = path.circle ? distance_to_path(path, point) : distance_to_edge(path, path.edges[e], point);
      if (d <= reach) return true;
    }
    return false;
  }

 private:
  struct EdgeOwner {
    std::size_t piece, loop, edge;
  };

  static BoxGrid grid_of(const std::vector<Piece>& pieces, std::vector<EdgeOwner>& owners) {
    std::vector<Box2> boxes;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      for (std::size_t l = 0; l < pieces[p].loops.size(); ++l) {
        auto loop_boxes = edge_boxes(pieces[p].loops[l].path);
        for (std::size_t e = 0; e < loop_boxes.size(); ++e) {
          boxes.push_back(loop_boxes[e]);
          owners.push_back({p, l, e});
        }
      }
    }
    return BoxGrid(std::move(boxes));
  }

  static BandIndex polygons_of(const std::vector<Piece>& pieces, std::vector<std::pair<std::size_t, std::size_t>>& loops) {
    std::vector<const std::vector<Point2>*> polygons;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      for (std::size_t l = 0; l < pieces[p].loops.size(); ++l) {
        polygons.push_back(&pieces[p].loops[l].polygon);
        loops.emplace_back(p, l);
      }
    }
    return BandIndex(polygons);
  }

  const std::vector<Piece>& pieces_;
  std::vector<EdgeOwner> owners_;
  std::vector<std::pair<std::size_t, std::size_t>> loops_;
  BoxGrid edges_;
  BandIndex polygons_;
  mutable std::vector<std::uint32_t> near_;
  mutable std::vector<std::size_t> inside_;
};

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
  std::vector<std::vector<BoardHole>> drilled(pieces.size());
  PieceIndex index(pieces);
  // Two holes conflict when their boxes, each grown by half the margin, meet.
  std::vector<Box2> boxes;
  boxes.reserve(usable.size());
  for (const auto& hole : usable) {
    double reach = hole.dia / 2 + kHoleMarginMm / 2;
    boxes.push_back({hole.x - reach, hole.y - reach, hole.x + reach, hole.y + reach});
  }
  BoxGrid grid(boxes);
  std::vector<bool> kept(usable.size(), false);
  std::vector<std::uint32_t> near;
  for (std::size_t h = 0; h < usable.size(); ++h) {
    const BoardHole& hole = usable[h];
    Point2 centre{hole.x, hole.y};
    double radius = hole.dia / 2;
    auto [owner, in_material] = index.owner(centre);
    // A hole in no piece is measured against every edge: one across an outer loop crosses it.
    if (index.edge_within(centre, radius + kHoleMarginMm + kPolygonSagittaMm, owner)) {
      crossing.add(hole);
      continue;
    }
    if (!in_material) {
      outside.add(hole);
      continue;
    }
    // A kept hole around this one takes it in; one beside it leaves it out.
    bool conflict = false, around = false;
    grid.boxes_meeting(boxes[h], near);
    for (std::uint32_t k : near) {
      if (!kept[k]) continue;
      const BoardHole& other = usable[k];
      double d = std::hypot(other.x - hole.x, other.y - hole.y);
      if (d >= (other.dia + hole.dia) / 2 + kHoleMarginMm) continue;
      conflict = true;
      around = around || d + radius <= other.dia / 2 + kHoleMarginMm;
    }
    if (conflict) {
      (around ? merged : overlapping).add(hole);
      continue;
    }
    kept[h] = true;
    drilled[*owner].push_back(hole);
  }
  for (const auto* group : {&outside, &crossing, &merged, &overlapping}) group->report(log);
  return drilled;
}

// The board's loops as pieces: each shape of the plan (the largest first) with the loops
// that could be traced, each run its way. A board whose loops make no shape is one piece of
// every traced loop, the first the outer one. Loops that belong to no shape (enclosing no
// area) are left out, with a log line.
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
    loop.reversed = (outer && area < 0) || (!outer && area > 0);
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

// Why the piece's loops make no face: a vertex twice, a loop across itself, or a cut-out
// across another loop of the piece.
std::optional<std::string> piece_fault(const Piece& piece) {
  if (has_shared_vertex(piece.loops)) return std::string(kFaceFailure) + "This wire is not simple.";
  std::vector<const LoopPath*> paths;
  for (const auto& loop : piece.loops) paths.push_back(&loop.path);
  switch (loops_meeting(paths)) {
    case LoopMeeting::kApart: return std::nullopt;
    case LoopMeeting::kItself: return std::string(kSelfCrossing);
    case LoopMeeting::kEachOther: return std::string(kPiecesOverlap);
  }
  return std::nullopt;
}

Box2 piece_box(const Piece& piece) {
  Box2 box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (Point2 p : piece.loops.front().polygon) {
    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
  }
  return box;
}

// Pieces lie beside each other or in each other's cut-outs; two whose faces share an area
// have loops that cross. Only pieces whose boxes meet are compared.
Status<> pieces_apart(const std::vector<Piece>& pieces) {
  if (pieces.size() < 2) return kDone;
  std::vector<Box2> boxes;
  std::vector<std::vector<PieceLoop>> faces;
  for (const auto& piece : pieces) {
    boxes.push_back(piece_box(piece).grown(kCoincidenceMm));
    std::vector<PieceLoop>& loops = faces.emplace_back();
    for (const auto& loop : piece.loops) loops.push_back({&loop.path, loop.reversed});
  }
  PieceFaces kernel(std::move(faces));
  auto pairs = BoxGrid(std::move(boxes)).meeting_pairs();
  std::sort(pairs.begin(), pairs.end());
  for (auto [a, b] : pairs) {
    auto shared = kernel.share_area(a, b);
    if (!shared) return fail(std::string(kFaceFailure) + shared.error());
    if (*shared) return fail(std::string(kPiecesOverlap));
  }
  return kDone;
}

ProfileLoop hole_loop(const BoardHole& hole) { return circle_loop({hole.x, hole.y}, hole.dia / 2, false); }

}  // namespace

double board_thickness(const project::PcbBoard& board) {
  double t = board.thickness_mm;
  return std::isfinite(t) && t > kSmallestSizeMm ? t : kDefaultBoardThicknessMm;
}

Result<std::vector<Prism>> build_board_solids(const project::PcbBoard& board, const ExportLog& log) {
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
    OutlineLoop entry{std::move(*path), {}, false};
    entry.polygon = path_polygon(entry.path, kPolygonSagittaMm);
    traced[i] = std::move(entry);
    any = true;
  }
  if (!any) return fail("Failed to derive valid board outline wires");
  std::vector<Piece> pieces = board_pieces(loops, traced, log);
  for (const auto& piece : pieces) {
    if (auto fault = piece_fault(piece)) return fail(*fault);
  }
  if (auto apart = pieces_apart(pieces); !apart) return fail(apart.error());

  auto holes = holes_to_drill(board.drilled_holes, pieces, log);
  std::vector<Prism> solids;
  solids.reserve(pieces.size());
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    Prism& prism = solids.emplace_back();
    prism.height = t;
    prism.loops.reserve(pieces[p].loops.size() + holes[p].size());
    for (const auto& loop : pieces[p].loops) prism.loops.push_back(profile_loop(loop.path, loop.reversed));
    for (const auto& hole : holes[p]) prism.loops.push_back(hole_loop(hole));
  }
  return solids;
}

}  // namespace ov::step_export
