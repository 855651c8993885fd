// Component bodies: each part's outline swept by its height (or its box), built once per
// part and placed once per instance.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Standard_Failure.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "step_export/placement.h"
#include "step_export/solid_kernel.h"
#include "step_export/solid_names.h"

namespace ov::step_export {
namespace {

double usable_or(const std::optional<double>& value, double fallback) {
  return value && std::isfinite(*value) && *value > kSmallestSizeMm ? *value : fallback;
}

TopoDS_Shape part_box(const project::PartDefinition& part, double height) {
  double length = usable_or(part.length_mm, kDefaultPartSizeMm);
  double width = usable_or(part.width_mm, kDefaultPartSizeMm);
  return BRepPrimAPI_MakeBox(gp_Pnt(-length / 2, -width / 2, 0), length, width, height).Shape();
}

// One body of the outline: its outer loop swept with its holes, or why it cannot be.
Result<TopoDS_Shape> shape_body(const std::vector<Loop>& geometry, const OutlineShape& shape, double height) {
  std::vector<TopoDS_Wire> wires;
  std::vector<std::size_t> members{shape.outer};
  members.insert(members.end(), shape.cutouts.begin(), shape.cutouts.end());
  for (std::size_t i : members) {
    Loop loop = trim_closing_point(geometry[i]);
    if (loop.size() < 2) continue;
    auto wire = build_loop_wire(loop);
    if (!wire) return fail(wire.error());
    double area = loop_signed_area(loop);
    bool outer = i == shape.outer;
    if ((outer && area < 0) || (!outer && area > 0)) wire->Reverse();
    wires.push_back(*wire);
  }
  if (wires.empty()) return fail("No valid geometry loop");
  // The outer wire bounds the face; the others are cut out of it.
  BRepBuilderAPI_MakeFace face(gp_Pln(gp::XOY()), wires.front(), Standard_True);
  for (std::size_t i = 1; i < wires.size(); ++i) face.Add(wires[i]);
  if (!face.IsDone()) return fail("Failed to create part profile face");
  BRepPrimAPI_MakePrism prism(face.Face(), gp_Vec(0, 0, height));
  if (!prism.IsDone() || !is_valid_solid(prism.Shape())) return fail("the outline gives no valid solid");
  return prism.Shape();
}

// The swept outline, one solid per body (`plan_outline_shapes`: loops inside the body are
// its holes, loops beside it further bodies), or why there is none.
Result<std::vector<TopoDS_Shape>> outline_bodies(const std::vector<Loop>& geometry, double height) {
  auto shapes = plan_outline_shapes(geometry);
  if (shapes.empty()) {
    // Say why: the first loop that cannot be built, else that none encloses an area.
    for (const auto& points : geometry) {
      Loop loop = trim_closing_point(points);
      if (loop.size() < 2) continue;
      if (auto wire = build_loop_wire(loop); !wire) return fail(wire.error());
    }
    return fail("No valid geometry loop");
  }
  std::vector<TopoDS_Shape> bodies;
  for (const auto& shape : shapes) {
    auto body = shape_body(geometry, shape, height);
    if (!body) return fail(body.error());
    bodies.push_back(*body);
  }
  return bodies;
}

gp_Trsf as_transform(const Placement& m) {
  gp_Trsf transform;
  transform.SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0],
                      m[2][1], m[2][2], m[2][3]);
  return transform;
}

}  // namespace

std::vector<TopoDS_Shape> build_part_bodies(const project::PartDefinition& part, std::string_view part_key,
                                            const ExportLog& log) {
  double height = usable_or(part.height_mm, kDefaultPartHeightMm);
  if (!part.geometry || part.geometry->empty()) return {part_box(part, height)};
  std::string reason;
  try {
    auto bodies = outline_bodies(*part.geometry, height);
    if (bodies) return std::move(*bodies);
    reason = bodies.error();
  } catch (const Standard_Failure& failure) {
    reason = failure.GetMessageString();
  }
  if (log) log("part " + std::string(part_key) + ": " + reason + "; exported as its box");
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
      for (auto& shape : build_part_bodies(part->second, instance.part_id, log)) {
        set.bodies.push_back({std::move(shape), step_item_name(instance.part_id)});
      }
      bodies = bodies_of_part.emplace(instance.part_id, std::pair{first, set.bodies.size() - first}).first;
    }
    try {
      gp_Trsf placement = as_transform(component_placement(pose, board_thickness, source_format));
      // A part of several bodies gives the component one solid per body, all of its name.
      auto [first, count] = bodies->second;
      for (std::size_t body = first; body < first + count; ++body) {
        set.components.push_back({body, placement, step_item_name(key)});
      }
    } catch (const Standard_Failure& failure) {
      if (log) log("component " + key + ": " + failure.GetMessageString() + "; skipped");
    }
  }
  return set;
}

}  // namespace ov::step_export
