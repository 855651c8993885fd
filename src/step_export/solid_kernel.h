// The solids of one export, built with OpenCASCADE. Only the export's own sources and its
// tests include this header; everything else sees step_export.h.
#pragma once

#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Trsf.hxx>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "project/project_payload.h"
#include "step_export/outline_loops.h"
#include "step_export/step_export.h"

namespace ov::step_export {


// Sizes at or below this are unusable and take their defaults: the kernel cannot make
// edges or faces any shorter (its confusion tolerance is 1e-7 mm).
inline constexpr double kSmallestSizeMm = 1e-6;
inline constexpr double kDefaultBoardThicknessMm = 1.6;
inline constexpr double kDefaultPartHeightMm = 1.5;
inline constexpr double kDefaultPartSizeMm = 2;

// The closed wire of a loop of at least 2 points, or why it cannot be built.
Result<TopoDS_Wire> build_loop_wire(const Loop& loop);

// The wire of a traced loop, and a drilled hole's circle run clockwise.
Result<TopoDS_Wire> path_to_wire(const LoopPath& path);
TopoDS_Wire hole_wire(double x, double y, double dia);

// The board: one solid per piece of its outline (`plan_outline_shapes`, the largest first),
// each piece's outer loop less its cut-outs and holes swept by the thickness (z from 0 to t).
Result<std::vector<TopoDS_Shape>> build_board_solids(const project::PcbBoard& board, const ExportLog& log);

double board_thickness(const project::PcbBoard& board);

// A part's bodies in its own coordinates (z from 0 to its height): one solid per body of
// its outline (`plan_outline_shapes`), or its box (length along x, width along y) alone
// when the outline gives no valid solid.
std::vector<TopoDS_Shape> build_part_bodies(const project::PartDefinition& part, std::string_view part_key,
                                            const ExportLog& log);

struct NamedSolid {
  TopoDS_Shape shape;
  std::string name;
};

// One solid of a component: a part body (an index into the bodies) moved into place. A
// part of several bodies gives its component one of these per body, all of one name.
struct PlacedBody {
  std::size_t body = 0;
  gp_Trsf placement;
  std::string name;
};

// The parts' bodies, each built once, and the components that place them.
struct ComponentSet {
  std::vector<NamedSolid> bodies;
  std::vector<PlacedBody> components;
};

// Every placed component whose part is known, in name order.
ComponentSet build_component_solids(const project::ProjectPayload& project, double board_thickness,
                                    const ExportLog& log);

// Writes the board and the components to a STEP file at `path` through a temporary file
// beside it: one product, `product_name`, whose shape representation lists the board's
// solids and then each component solid in order, each solid named (the board's green, the
// components grey). The path is not checked here.
Status<> write_step_file(const std::string& product_name, const std::vector<NamedSolid>& board,
                         const ComponentSet& components, const std::string& path);

// The solid passes the kernel's own validity check.
bool is_valid_solid(const TopoDS_Shape& shape);

}  // namespace ov::step_export
