// Whether the loops of one face (an outer loop and its cut-outs) run clear of each other
// and of themselves, as a face needs them to: exact tests of lines, arcs and circles, made
// only for the edges whose boxes meet, so the cost grows with the edges.
#pragma once

#include <vector>

#include "step_export/outline_loops.h"
#include "step_export/spatial_index.h"

namespace ov::step_export {

// Curves closer than this (mm) touch: the coincidence of two points.
inline constexpr double kContactMm = kCoincidenceMm;

enum class LoopMeeting {
  kApart,      // no loop touches another or itself
  kItself,     // a loop touches or crosses itself (found first, whatever else meets)
  kEachOther,  // two loops touch or cross
};

// Edges that follow each other in a loop meet only at the point they share.
LoopMeeting loops_meeting(const std::vector<const LoopPath*>& loops);

// The box of each edge of the path (an arc's reaching past its ends where it passes an axis
// direction), or of its full circle.
std::vector<Box2> edge_boxes(const LoopPath& path);

}  // namespace ov::step_export
