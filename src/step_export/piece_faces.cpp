// Board pieces as kernel faces: straight edges, arcs through their middle point, full
// circles, joined by their shared vertices into one wire per loop; the outer wire bounds the
// face and the cut-outs' wires are cut out of it.
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <optional>

#include "step_export/solids.h"

namespace ov::step_export {
namespace {

// Two pieces overlap when their faces share more than this area (mm²).
constexpr double kOverlapAreaMm2 = 1e-6;

gp_Pnt on_plane(Point2 p) { return gp_Pnt(p.x, p.y, 0); }

Result<TopoDS_Wire> circle_wire(const LoopPath::Circle& circle) {
  gp_Dir start(circle.through.x - circle.centre.x, circle.through.y - circle.centre.y, 0);
  gp_Ax2 axes(on_plane(circle.centre), gp_Dir(0, 0, 1), start);
  BRepBuilderAPI_MakeEdge edge(gp_Circ(axes, circle.radius));
  if (!edge.IsDone()) return fail("Circle could not be built");
  TopoDS_Wire wire;
  BRep_Builder builder;
  builder.MakeWire(wire);
  builder.Add(wire, edge.Edge());
  return wire;
}

// The edges in their order, each sharing its vertices with its neighbours, added one by one
// (the builder that searches the wire for where each edge joins takes longer the longer the
// wire).
Result<TopoDS_Wire> path_wire(const LoopPath& path) {
  std::vector<TopoDS_Vertex> vertices;
  vertices.reserve(path.vertices.size());
  for (const auto& p : path.vertices) vertices.push_back(BRepBuilderAPI_MakeVertex(on_plane(p)).Vertex());
  TopoDS_Wire wire;
  BRep_Builder builder;
  builder.MakeWire(wire);
  for (const auto& edge : path.edges) {
    const TopoDS_Vertex& from = vertices[edge.from];
    const TopoDS_Vertex& to = vertices[edge.to];
    if (edge.kind == LoopEdge::Kind::Line) {
      BRepBuilderAPI_MakeEdge line(from, to);
      if (!line.IsDone()) return fail("Line edge could not be built");
      builder.Add(wire, line.Edge());
      continue;
    }
    GC_MakeArcOfCircle arc(on_plane(path.vertices[edge.from]), on_plane(edge.transit), on_plane(path.vertices[edge.to]));
    if (!arc.IsDone()) return fail("Arc points lie on one straight line");
    BRepBuilderAPI_MakeEdge curve(arc.Value(), from, to);
    if (!curve.IsDone()) return fail("Arc edge could not be built");
    builder.Add(wire, curve.Edge());
  }
  wire.Closed(Standard_True);
  return wire;
}

Result<TopoDS_Wire> loop_wire(const PieceLoop& loop) {
  auto wire = loop.path->circle ? circle_wire(*loop.path->circle) : path_wire(*loop.path);
  if (wire && loop.reversed) wire->Reverse();
  return wire;
}

Result<TopoDS_Face> piece_face(const std::vector<PieceLoop>& loops) {
  auto outer = loop_wire(loops.front());
  if (!outer) return fail(outer.error());
  BRepBuilderAPI_MakeFace face(gp_Pln(gp::XOY()), *outer, Standard_True);
  for (std::size_t i = 1; i < loops.size(); ++i) {
    auto wire = loop_wire(loops[i]);
    if (!wire) return fail(wire.error());
    face.Add(*wire);
  }
  if (!face.IsDone()) return fail("the outline gives no face");
  return face.Face();
}

}  // namespace

struct PieceFaces::Kernel {
  std::vector<std::optional<TopoDS_Face>> faces;
};

PieceFaces::PieceFaces(std::vector<std::vector<PieceLoop>> pieces)
    : pieces_(std::move(pieces)), kernel_(std::make_unique<Kernel>()) {
  kernel_->faces.resize(pieces_.size());
}

PieceFaces::~PieceFaces() = default;

Result<bool> PieceFaces::share_area(std::size_t a, std::size_t b) {
  try {
    for (std::size_t piece : {a, b}) {
      if (kernel_->faces[piece]) continue;
      auto face = piece_face(pieces_[piece]);
      if (!face) return fail(face.error());
      kernel_->faces[piece] = *face;
    }
    BRepAlgoAPI_Common common(*kernel_->faces[a], *kernel_->faces[b]);
    if (!common.IsDone()) return true;
    GProp_GProps props;
    BRepGProp::SurfaceProperties(common.Shape(), props);
    return std::abs(props.Mass()) > kOverlapAreaMm2;
  } catch (const Standard_Failure& failure) {
    return fail(failure.GetMessageString());
  }
}

}  // namespace ov::step_export
