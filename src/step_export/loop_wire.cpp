// Loops to kernel wires: straight edges, arcs through their middle point, full circles.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include "step_export/solid_kernel.h"

namespace ov::step_export {
namespace {

gp_Pnt on_plane(Point2 p) { return gp_Pnt(p.x, p.y, 0); }

Result<TopoDS_Wire> circle_wire(const LoopPath::Circle& circle) {
  gp_Dir start(circle.through.x - circle.centre.x, circle.through.y - circle.centre.y, 0);
  gp_Ax2 axes(on_plane(circle.centre), gp_Dir(0, 0, 1), start);
  BRepBuilderAPI_MakeEdge edge(gp_Circ(axes, circle.radius));
  if (!edge.IsDone()) return fail("Circle could not be built");
  return BRepBuilderAPI_MakeWire(edge.Edge()).Wire();
}

Result<TopoDS_Wire> path_wire(const LoopPath& path) {
  std::vector<TopoDS_Vertex> vertices;
  vertices.reserve(path.vertices.size());
  for (const auto& p : path.vertices) vertices.push_back(BRepBuilderAPI_MakeVertex(on_plane(p)).Vertex());
  BRepBuilderAPI_MakeWire wire;
  for (const auto& edge : path.edges) {
    const TopoDS_Vertex& from = vertices[edge.from];
    const TopoDS_Vertex& to = vertices[edge.to];
    if (edge.kind == LoopEdge::Kind::Line) {
      BRepBuilderAPI_MakeEdge line(from, to);
      if (!line.IsDone()) return fail("Line edge could not be built");
      wire.Add(line.Edge());
      continue;
    }
    GC_MakeArcOfCircle arc(on_plane(path.vertices[edge.from]), on_plane(edge.transit),
                           on_plane(path.vertices[edge.to]));
    if (!arc.IsDone()) return fail("Arc points lie on one straight line");
    BRepBuilderAPI_MakeEdge curve(arc.Value(), from, to);
    if (!curve.IsDone()) return fail("Arc edge could not be built");
    wire.Add(curve.Edge());
  }
  if (!wire.IsDone()) return fail("Loop edges do not join into one wire");
  return wire.Wire();
}

}  // namespace

Result<TopoDS_Wire> path_to_wire(const LoopPath& path) {
  try {
    return path.circle ? circle_wire(*path.circle) : path_wire(path);
  } catch (const Standard_Failure& failure) {
    return fail(std::string("Loop could not be built: ") + failure.GetMessageString());
  }
}

Result<TopoDS_Wire> build_loop_wire(const Loop& loop) {
  auto path = trace_loop(loop);
  if (!path) return fail(path.error());
  return path_to_wire(*path);
}

TopoDS_Wire hole_wire(double x, double y, double dia) {
  gp_Ax2 axes(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
  TopoDS_Wire wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axes, dia / 2)).Edge()).Wire();
  wire.Reverse();
  return wire;
}

bool is_valid_solid(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return false;
  try {
    return BRepCheck_Analyzer(shape).IsValid();
  } catch (const Standard_Failure&) {
    return false;
  }
}

}  // namespace ov::step_export
