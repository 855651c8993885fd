// Component bodies: each part's outline swept by its height (or its box), built once per
// part and placed once per instance.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "step_export/loop_contacts.h"
#include "step_export/placement.h"
#include "step_export/solid_names.h"
#include "step_export/solids.h"

namespace ov::step_export {
namespace {

double usable_or(const std::optional<double>& value, double fallback) {
  return value && std::isfinite(*value) && *value > kSmallestSizeMm ? *value : fallback;
}

Prism part_box(const project::PartDefinition& part, double height) {
  double length = usable_or(part.length_mm, kDefaultPartSizeMm);
  double width = usable_or(part.width_mm, kDefaultPartSizeMm);
  return {{rectangle_loop(-length / 2, -width / 2, length / 2, width / 2)}, height};
}

// One body of the outline: its outer loop with its holes, or why it cannot be swept.
Result<Prism> shape_body(const std::vector<Loop>& geometry, const OutlineShape& shape, double height) {
  std::vector<LoopPath> paths;
  std::vector<bool> reversed;
  std::vector<std::size_t> members{shape.outer};
  members.insert(members.end(), shape.cutouts.begin(), shape.cutouts.end());
  for (std::size_t i : members) {
    Loop loop = trim_closing_point(geometry[i]);
    if (loop.size() < 2) continue;
    auto path = trace_loop(loop);
    if (!path) return fail(path.error());
    double area = loop_signed_area(loop);
    bool outer = i == shape.outer;
    paths.push_back(std::move(*path));
    reversed.push_back((outer && area < 0) || (!outer && area > 0));
  }
  if (paths.empty()) return fail("No valid geometry loop");
  std::vector<const LoopPath*> loops;
  for (const auto& path : paths) loops.push_back(&path);
  if (loops_meeting(loops) != LoopMeeting::kApart) return fail("the outline gives no valid solid");
  Prism body;
  body.height = height;
  for (std::size_t i = 0; i < paths.size(); ++i) body.loops.push_back(profile_loop(paths[i], reversed[i]));
  return body;
}

// The swept outline, one solid per body (`plan_outline_shapes`: loops inside the body are
// its holes, loops beside it further bodies), or why there is none.
Result<std::vector<Prism>> outline_bodies(const std::vector<Loop>& geometry, double height) {
  auto shapes = plan_outline_shapes(geometry);
  if (shapes.empty()) {
    // Say why: the first loop that cannot be traced, else that none encloses an area.
    for (const auto& points : geometry) {
      Loop loop = trim_closing_point(points);
      if (loop.size() < 2) continue;
      if (auto path = trace_loop(loop); !path) return fail(path.error());
    }
    return fail("No valid geometry loop");
  }
  std::vector<Prism> bodies;
  for (const auto& shape : shapes) {
    auto body = shape_body(geometry, shape, height);
    if (!body) return fail(body.error());
    bodies.push_back(std::move(*body));
  }
  return bodies;
}

}  // namespace

std::vector<Prism> build_part_bodies(const project::PartDefinition& part, std::string_view part_key,
                                     const ExportLog& log) {
  double height = usable_or(part.height_mm, kDefaultPartHeightMm);
  if (!part.geometry || part.geometry->empty()) return {part_box(part, height)};
  auto bodies = outline_bodies(*part.geometry, height);
  if (bodies) return std::move(*bodies);
  if (log) log("part " + std::string(part_key) + ": " + bodies.error() + "; exported as its box");
  return {part_box(part, height)};
}

ComponentSet build_component_solids(const project::ProjectPayload& project, double board_thickness,
                                    const ExportLog& log) {
  std::vector<const std::pair<const std::string, project::ComponentInstance>*> order;
  order.reserve(project.instances.size());
  for (const auto& entry : project.instances) order.push_back(&entry);
  // Keys equal but for case are put in byte order, so the output does not depend on the map.
  std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    if (name_less_ci(a->first, b->first)) return true;
    if (name_less_ci(b->first, a->first)) return false;
    return a->first < b->first;
  });

  std::optional<std::string> source_format;
  if (project.metadata) source_format = project.metadata->source_format;
  ComponentSet set;
  // Per part, the first of its bodies and how many there are.
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> bodies_of_part;
  set.components.reserve(order.size());
  for (const auto* entry : order) {
    const auto& [key, instance] = *entry;
    auto part = project.parts.find(instance.part_id);
    if (part == project.parts.end()) continue;
    ComponentPose pose{instance.x, instance.y, instance.rotation, instance.side};
    if (!std::isfinite(pose.x) || !std::isfinite(pose.y) || !std::isfinite(pose.rotation_deg)) {
      if (log) log("component " + key + ": its position or rotation is not a finite number; skipped");
      continue;
    }
    auto bodies = bodies_of_part.find(instance.part_id);
    if (bodies == bodies_of_part.end()) {
      std::size_t first = set.bodies.size();
      for (auto& body : build_part_bodies(part->second, instance.part_id, log)) set.bodies.push_back(std::move(body));
      bodies = bodies_of_part.emplace(instance.part_id, std::pair{first, set.bodies.size() - first}).first;
    }
    Placement placement = component_placement(pose, board_thickness, source_format);
    // A part of several bodies gives the component one solid per body, all of its name.
    auto [first, count] = bodies->second;
    for (std::size_t body = first; body < first + count; ++body) {
      set.components.push_back({body, placement, step_item_name(key)});
    }
  }
  return set;
}

}  // namespace ov::step_export
