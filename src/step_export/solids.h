// The solids of one export: the board's pieces and the parts' bodies as prisms (profiles
// swept straight up), the components that place the bodies, and the file they are written
// to. Only the export's own sources and its tests include this header; everything else sees
// step_export.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "project/project_payload.h"
#include "step_export/outline_loops.h"
#include "step_export/placement.h"
#include "step_export/prism_text.h"
#include "step_export/step_export.h"

namespace ov::step_export {

// Sizes at or below this are unusable and take their defaults: no edge or face of a solid
// is made any shorter (readers take 1e-6 mm as the file's distance uncertainty).
inline constexpr double kSmallestSizeMm = 1e-6;
inline constexpr double kDefaultBoardThicknessMm = 1.6;
inline constexpr double kDefaultPartHeightMm = 1.5;
inline constexpr double kDefaultPartSizeMm = 2;

// The board: one solid per piece of its outline (`plan_outline_shapes`, the largest first),
// each piece's outer loop less its cut-outs and holes swept by the thickness (z from 0 to t).
Result<std::vector<Prism>> build_board_solids(const project::PcbBoard& board, const ExportLog& log);

double board_thickness(const project::PcbBoard& board);

// A part's bodies in its own coordinates (z from 0 to its height): one solid per body of
// its outline (`plan_outline_shapes`), or its box (length along x, width along y) alone
// when the outline gives no valid solid.
std::vector<Prism> build_part_bodies(const project::PartDefinition& part, std::string_view part_key,
                                     const ExportLog& log);

// One solid of a component: a part body (an index into the bodies) moved into place. A
// part of several bodies gives its component one of these per body, all of one name.
struct PlacedBody {
  std::size_t body = 0;
  Placement placement{};
  std::string name;
};

// The parts' bodies, each built once, and the components that place them.
struct ComponentSet {
  std::vector<Prism> bodies;
  std::vector<PlacedBody> components;
};

// Every placed component whose part is known, in name order.
ComponentSet build_component_solids(const project::ProjectPayload& project, double board_thickness,
                                    const ExportLog& log);

// Writes the board and the components to a STEP file at `path` through a temporary file
// beside it: one product, `product_name`, whose shape representation lists the board's
// solids (each named `board_name`) and then each component solid in order, each solid named
// (the board's green, the components grey). The path is not checked here.
Status<> write_step_file(const std::string& product_name, const std::vector<Prism>& board, const std::string& board_name,
                         const ComponentSet& components, const std::string& path);

// A loop of a board piece run the way its face needs it.
struct PieceLoop {
  const LoopPath* path = nullptr;
  bool reversed = false;
};

// The one question the solid build puts to the solid kernel: whether two pieces of the
// board (each its outer loop and its cut-outs) share an area. Each piece's face is made once,
// when first asked about.
class PieceFaces {
 public:
  explicit PieceFaces(std::vector<std::vector<PieceLoop>> pieces);
  ~PieceFaces();

  // Whether the faces share more than a touch (pieces that only meet share no area), or
  // the kernel's own words when it cannot tell.
  Result<bool> share_area(std::size_t a, std::size_t b);

 private:
  struct Kernel;
  std::vector<std::vector<PieceLoop>> pieces_;
  std::unique_ptr<Kernel> kernel_;
};

}  // namespace ov::step_export
