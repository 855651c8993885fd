// Indexes that let the solid build ask about the edges near a place without a search over
// every edge: a grid of cells for boxes (which boxes meet, and which meet an area), and on
// it bands of y for polygons' edges (which polygons hold a point, by the even-odd rule of
// `polygon_contains`). Each is built in time and memory that grow with the boxes or edges:
// its cells are sized so that a box lies in a few of them, and a cell that still holds many
// small boxes (a detailed stretch of an outline) is divided again inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "step_export/outline_loops.h"

namespace ov::step_export {

struct Box2 {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool meets(const Box2& other) const { return x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1; }
  Box2 grown(double margin) const { return {x0 - margin, y0 - margin, x1 + margin, y1 + margin}; }
};

class BoxGrid {
 public:
  explicit BoxGrid(std::vector<Box2> boxes);
  ~BoxGrid();

  // Every pair of boxes (i < j) that meet, each once, in no order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> meeting_pairs() const;

  // The boxes that meet `area`, each once, in no order, into `found` (cleared first).
  void boxes_meeting(const Box2& area, std::vector<std::uint32_t>& found) const;

  struct Level;

 private:
  std::vector<Box2> boxes_;
  std::unique_ptr<Level> top_;
  mutable std::vector<std::uint32_t> seen_;  // per box: the query that last found it
  mutable std::uint32_t query_ = 0;
};

// The straight edges of closed polygons, each numbered as its polygon, in bands of y (the
// rows of a grid of their spans of y).
class BandIndex {
 public:
  explicit BandIndex(const std::vector<const std::vector<Point2>*>& polygons);

  // The polygons that hold the point by the even-odd rule of `polygon_contains`, each once,
  // in no order, into `inside` (cleared first).
  void polygons_holding(Point2 point, std::vector<std::size_t>& inside) const;

  struct Edge {
    Point2 a, b;
    std::size_t polygon;
  };

 private:
  std::vector<Edge> edges_;
  BoxGrid bands_;
  mutable std::vector<std::uint32_t> near_;
  mutable std::vector<std::uint8_t> marks_;  // per polygon, while answering
};

}  // namespace ov::step_export
