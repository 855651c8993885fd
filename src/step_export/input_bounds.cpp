#include "step_export/input_bounds.h"

#include <unordered_map>
#include <vector>

#include "project/project_values.h"

namespace ov::step_export {
namespace {

// Points of a part's solid: its outline's, or its box's four corners.
constexpr std::size_t kBoxPoints = 4;

template <class Point>
std::optional<std::string> outline_refusal(const std::vector<std::vector<Point>>& loops, const std::string& owner,
                                           std::string_view loop_owner) {
  if (loops.size() > kOutlineLoops.most) return count_refusal(kOutlineLoops, owner, loops.size());
  for (std::size_t l = 0; l < loops.size(); ++l) {
    if (loops[l].size() > kLoopPoints.most) {
      return count_refusal(kLoopPoints, "loop " + std::to_string(l + 1) + " of " + std::string(loop_owner), loops[l].size());
    }
  }
  return std::nullopt;
}

template <class Point>
std::size_t point_count(const std::vector<std::vector<Point>>& loops) {
  std::size_t count = 0;
  for (const auto& loop : loops) count += loop.size();
  return count;
}

}  // namespace

std::string count_refusal(const CountBound& bound, std::string_view subject, std::size_t count) {
  return "The STEP export takes at most " + std::to_string(bound.most) + " " + std::string(bound.what) + ": " +
         std::string(subject) + " has " + std::to_string(count) + ", " + std::to_string(count - bound.most) + " too many";
}

std::optional<std::string> step_input_refusal(const project::ProjectPayload& project) {
  const auto& board = project.board;
  if (auto over = outline_refusal(board.outline_loops, "the board outline", "the board outline")) return over;
  if (board.drilled_holes.size() > kHoles.most) return count_refusal(kHoles, "the board", board.drilled_holes.size());
  if (project.parts.size() > kParts.most) return count_refusal(kParts, "the project", project.parts.size());
  // Each part's points counted once, for every component that places it.
  std::unordered_map<std::string_view, std::size_t> points_of_part;
  points_of_part.reserve(project.parts.size());
  for (const auto* entry : project::in_key_order(project.parts)) {
    const auto& geometry = entry->second.geometry;
    points_of_part.emplace(entry->first, geometry && !geometry->empty() ? point_count(*geometry) : kBoxPoints);
    if (!geometry) continue;
    std::string name = "part " + project::shown_key(entry->first);
    if (auto over = outline_refusal(*geometry, name, name)) return over;
  }
  if (project.instances.size() > kInstances.most) return count_refusal(kInstances, "the project", project.instances.size());
  std::size_t points = point_count(board.outline_loops);
  for (const auto& [key, instance] : project.instances) {
    if (auto part = points_of_part.find(instance.part_id); part != points_of_part.end()) points += part->second;
  }
  if (points > kSolidPoints.most) return count_refusal(kSolidPoints, "the project", points);
  if (auto fault = project::project_value_fault(project)) return "The STEP export cannot take " + *fault;
  return std::nullopt;
}

}  // namespace ov::step_export
