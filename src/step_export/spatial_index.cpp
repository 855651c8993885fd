#include "step_export/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov::step_export {
namespace {

// Cells (or bands) are made coarser until their members are listed at most this many times
// over: each then lies in a few cells. The cells of a crowded cell take fewer.
constexpr std::size_t kListingsPerMember = 8;
constexpr std::size_t kInnerListingsPerMember = 2;
// A cell or band with more members than this is divided again inside, down to this depth,
// where the division at least halves the most crowded cell.
constexpr std::size_t kCrowdedCell = 48;
constexpr int kDeepestLevel = 4;

std::size_t listing_budget(std::size_t members, int depth) {
  return (depth == 0 ? kListingsPerMember : kInnerListingsPerMember) * members + 16;
}

std::size_t most_crowded(const std::vector<std::uint32_t>& starts) {
  std::size_t most = 0;
  for (std::size_t c = 0; c + 1 < starts.size(); ++c) most = std::max<std::size_t>(most, starts[c + 1] - starts[c]);
  return most;
}
// Most cells or bands across one level (per side).
constexpr double kMostCells = 65536;

// Slot `x` of a row of `count` slots `size` wide from `origin`, kept within the row.
std::size_t clamped_slot(double x, double origin, double size, std::size_t count) {
  double at = std::floor((x - origin) / size);
  if (!(at > 0)) return 0;  // NaN included
  if (at >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(at);
}

// Turns the count per slot into where each slot's members start (the last entry the total).
void counts_to_starts(std::vector<std::uint32_t>& starts) {
  std::uint32_t total = 0;
  for (auto& slot : starts) {
    std::uint32_t count = slot;
    slot = total;
    total += count;
  }
}

}  // namespace

// Cells over some of the boxes (all of them at the top); a crowded cell has a level of its own.
struct BoxGrid::Level {
  double x0 = 0, y0 = 0, cell = 1;
  std::size_t columns = 1, rows = 1;
  std::vector<std::uint32_t> starts;   // per cell, where its members start (one more at the end)
  std::vector<std::uint32_t> members;  // box numbers, cell after cell
  std::vector<std::int32_t> inner;     // per cell: its level in `levels`, or -1
  std::vector<std::unique_ptr<Level>> levels;

  std::pair<std::size_t, std::size_t> cell_at(double x, double y) const {
    return {clamped_slot(x, x0, cell, columns), clamped_slot(y, y0, cell, rows)};
  }
  std::size_t cell_of(double x, double y) const {
    auto [c, r] = cell_at(x, y);
    return r * columns + c;
  }

  template <class Each>
  void for_each_cell(const Box2& box, Each&& each) const {
    auto [c0, r0] = cell_at(box.x0, box.y0);
    auto [c1, r1] = cell_at(box.x1, box.y1);
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) each(r * columns + c);
    }
  }

  Level(const std::vector<Box2>& boxes, const std::vector<std::uint32_t>& numbers, int depth) {
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    x0 = y0 = std::numeric_limits<double>::infinity();
    for (std::uint32_t i : numbers) {
      x0 = std::min(x0, boxes[i].x0);
      y0 = std::min(y0, boxes[i].y0);
      x1 = std::max(x1, boxes[i].x1);
      y1 = std::max(y1, boxes[i].y1);
    }
    double width = x1 - x0, height = y1 - y0;
    if (numbers.empty() || !std::isfinite(width) || !std::isfinite(height)) x0 = y0 = width = height = 0;
    const std::size_t n = numbers.size();
    const std::size_t most = listing_budget(n, depth);
    // About one cell per box to begin with, then coarser while the boxes are listed too often.
    double extent = std::max({width, height, 1e-12});
    cell = std::max(std::sqrt(std::max(width, extent / kMostCells) * std::max(height, extent / kMostCells) /
                              static_cast<double>(std::max<std::size_t>(n, 1))),
                    extent / kMostCells);
    while (true) {
      columns = static_cast<std::size_t>(std::min(width / cell, kMostCells)) + 1;
      rows = static_cast<std::size_t>(std::min(height / cell, kMostCells)) + 1;
      std::size_t listings = 0;
      for (std::uint32_t i : numbers) {
        auto [c0, r0] = cell_at(boxes[i].x0, boxes[i].y0);
        auto [c1, r1] = cell_at(boxes[i].x1, boxes[i].y1);
        listings += (c1 - c0 + 1) * (r1 - r0 + 1);
        if (listings > most) break;
      }
      if (listings <= most || columns * rows == 1) break;
      cell *= 2;
    }
    starts.assign(columns * rows + 1, 0);
    for (std::uint32_t i : numbers) for_each_cell(boxes[i], [&](std::size_t c) { ++starts[c]; });
    counts_to_starts(starts);
    members.resize(starts.back());
    std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
    for (std::uint32_t i : numbers) for_each_cell(boxes[i], [&](std::size_t c) { members[fill[c]++] = i; });

    inner.assign(columns * rows, -1);
    if (depth >= kDeepestLevel) return;
    for (std::size_t c = 0; c < columns * rows; ++c) {
      if (starts[c + 1] - starts[c] <= kCrowdedCell) continue;
      std::vector<std::uint32_t> crowd(members.begin() + starts[c], members.begin() + starts[c + 1]);
      auto level = std::make_unique<Level>(boxes, crowd, depth + 1);
      // A crowd of boxes that all cover one another is not divided.
      if (level->columns * level->rows == 1 || 2 * most_crowded(level->starts) > crowd.size()) continue;
      inner[c] = static_cast<std::int32_t>(levels.size());
      levels.push_back(std::move(level));
    }
  }

  // The pairs whose meeting corner lies in this level's cell and in each cell of `within`.
  void pairs(const std::vector<Box2>& boxes, std::vector<std::pair<const Level*, std::size_t>>& within,
             std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const {
    for (std::size_t c = 0; c < columns * rows; ++c) {
      if (inner[c] >= 0) {
        within.emplace_back(this, c);
        levels[static_cast<std::size_t>(inner[c])]->pairs(boxes, within, out);
        within.pop_back();
        continue;
      }
      for (std::uint32_t a = starts[c]; a < starts[c + 1]; ++a) {
        for (std::uint32_t b = a + 1; b < starts[c + 1]; ++b) {
          std::uint32_t i = members[a], j = members[b];
          const Box2 &p = boxes[i], &q = boxes[j];
          if (!p.meets(q)) continue;
          // Each pair is taken in the one cell that holds the corner where its boxes meet.
          double x = std::max(p.x0, q.x0), y = std::max(p.y0, q.y0);
          if (cell_of(x, y) != c) continue;
          bool elsewhere = false;
          for (const auto& [level, slot] : within) elsewhere = elsewhere || level->cell_of(x, y) != slot;
          if (!elsewhere) out.emplace_back(std::min(i, j), std::max(i, j));
        }
      }
    }
  }

  void meeting(const std::vector<Box2>& boxes, const Box2& area, std::vector<std::uint32_t>& seen, std::uint32_t query,
               std::vector<std::uint32_t>& found) const {
    for_each_cell(area, [&](std::size_t c) {
      if (inner[c] >= 0) {
        levels[static_cast<std::size_t>(inner[c])]->meeting(boxes, area, seen, query, found);
        return;
      }
      for (std::uint32_t at = starts[c]; at < starts[c + 1]; ++at) {
        std::uint32_t i = members[at];
        if (seen[i] == query || !boxes[i].meets(area)) continue;
        seen[i] = query;
        found.push_back(i);
      }
    });
  }
};

BoxGrid::BoxGrid(std::vector<Box2> boxes) : boxes_(std::move(boxes)), seen_(boxes_.size(), 0) {
  std::vector<std::uint32_t> all(boxes_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
  top_ = std::make_unique<Level>(boxes_, all, 0);
}

BoxGrid::~BoxGrid() = default;

std::vector<std::pair<std::uint32_t, std::uint32_t>> BoxGrid::meeting_pairs() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  std::vector<std::pair<const Level*, std::size_t>> within;
  top_->pairs(boxes_, within, out);
  return out;
}

void BoxGrid::boxes_meeting(const Box2& area, std::vector<std::uint32_t>& found) const {
  found.clear();
  if (++query_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  top_->meeting(boxes_, area, seen_, query_, found);
}

namespace {

std::vector<BandIndex::Edge> edges_of(const std::vector<const std::vector<Point2>*>& polygons) {
  std::vector<BandIndex::Edge> edges;
  for (std::size_t polygon = 0; polygon < polygons.size(); ++polygon) {
    const auto& points = *polygons[polygon];
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      edges.push_back({points[i], points[j], polygon});
    }
  }
  return edges;
}

// Each edge's span of y at x = 0: the grid's rows are the bands.
std::vector<Box2> spans_of(const std::vector<BandIndex::Edge>& edges) {
  std::vector<Box2> spans;
  spans.reserve(edges.size());
  for (const auto& edge : edges) spans.push_back({0, std::min(edge.a.y, edge.b.y), 0, std::max(edge.a.y, edge.b.y)});
  return spans;
}

}  // namespace

BandIndex::BandIndex(const std::vector<const std::vector<Point2>*>& polygons)
    : edges_(edges_of(polygons)), bands_(spans_of(edges_)), marks_(polygons.size(), 0) {}

void BandIndex::polygons_holding(Point2 p, std::vector<std::size_t>& inside) const {
  inside.clear();
  // The edges that may cross the ray: those whose span of y holds the point's.
  bands_.boxes_meeting({0, p.y, 0, p.y}, near_);
  for (std::uint32_t e : near_) {
    const Edge& edge = edges_[e];
    if (edge_crosses_ray(edge.a, edge.b, p)) {
      std::uint8_t& mark = marks_[edge.polygon];  // bit 0: crossed an odd number of times; bit 1: listed
      if ((mark & 2) == 0) inside.push_back(edge.polygon);
      mark = static_cast<std::uint8_t>((mark | 2) ^ 1);
    }
  }
  std::size_t kept = 0;
  for (std::size_t polygon : inside) {
    bool odd = (marks_[polygon] & 1) != 0;
    marks_[polygon] = 0;
    if (odd) inside[kept++] = polygon;
  }
  inside.resize(kept);
}

}  // namespace ov::step_export
