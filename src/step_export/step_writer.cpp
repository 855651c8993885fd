// The STEP file of the export, written entity by entity as it is made: one product whose
// shape representation lists the board's solids and then every component solid, each named,
// then the colour styles. Entities #1 to #15 are the product, its context and units; the
// solids follow from #16 on, and the representation (#10) is written once they are all known.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/atomic_file.h"
#include "step_export/solids.h"
#include "step_export/step_text.h"

namespace ov::step_export {
namespace {

// Inserted unescaped into the file description and into three fields of FILE_NAME, so it must stay
// free of the quote character.
constexpr const char* kOrganization = "Pelliform Bridge";
// Named by #3 in the header before it is written; write_model writes it only after every solid has
// its number.
constexpr std::uint64_t kRepresentation = 10;
// The geometric context, with its units #12 to #14 and its uncertainty #15; it is the last
// reference in the representation.
constexpr std::uint64_t kContext = 11;
// The first number StepStream hands out, so entities made from here on never collide with the
// fixed #1 to #15.
constexpr std::uint64_t kFirstSolid = 16;

// "2026-03-07 09:05:01", with ".fraction" of the second when there is one (UTC).
std::string utc_time_stamp(std::chrono::system_clock::time_point now) {
  // Split into whole seconds for strftime and the nanosecond remainder: at 09:05:01.5, nanos is
  // 500000000, printed ".500000000" and trimmed to ".5".
  auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count();
  std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  std::string stamp = text;
  if (nanos != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    std::string digits = fraction;
    while (digits.back() == '0') digits.pop_back();
    stamp += digits;
  }
  return stamp;
}

void write_header(StepStream& step, const std::string& product_name) {
  // Escaped for a STEP string and quoted once, then used as both the id and the name of #7.
  std::string product = "'" + step_string_text(product_name) + "'";
  step.line("ISO-10303-21;");
  step.line("HEADER;");
  step.line(std::string("FILE_DESCRIPTION(('Shape Data from ") + kOrganization + "'),'2;1');");
  step.line("FILE_NAME('','" + utc_time_stamp(std::chrono::system_clock::now()) + "',(''),('" + kOrganization + "'),'" +
            kOrganization + "','" + kOrganization + "','');");
  step.line("FILE_SCHEMA(('ISO-10303-042'));");
  step.line("ENDSEC;");
  step.line("DATA;");
  // #3 refers forward to #10, and #11 refers to #12 to #15; these numbers must match the constants
  // above.
  step.line("#1 = APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#2);");
  step.line("#2 = APPLICATION_CONTEXT('core data for automotive mechanical design processes');");
  step.line("#3 = SHAPE_DEFINITION_REPRESENTATION(#4,#10);");
  step.line("#4 = PRODUCT_DEFINITION_SHAPE('','',#5);");
  step.line("#5 = PRODUCT_DEFINITION('design','',#6,#9);");
  step.line("#6 = PRODUCT_DEFINITION_FORMATION('','',#7);");
  step.line("#7 = PRODUCT(" + product + "," + product + ",'',(#8));");
  step.line("#8 = PRODUCT_CONTEXT('',#2,'mechanical');");
  step.line("#9 = PRODUCT_DEFINITION_CONTEXT('part definition',#2,'design');");
  step.line("#11 = ( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#15))\n"
            "  GLOBAL_UNIT_ASSIGNED_CONTEXT((#12,#13,#14))\n"
            "  REPRESENTATION_CONTEXT('Context #1','3D Context with UNIT and UNCERTAINTY') );");
  step.line("#12 = ( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) );");
  step.line("#13 = ( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) );");
  step.line("#14 = ( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() );");
  step.line("#15 = UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-06),#12,'distance_accuracy_value',\n"
            "  'confusion accuracy');");
}

void write_model(StepStream& step, const std::string& product_name, const std::vector<Prism>& board,
                 const std::string& board_name, const ComponentSet& set) {
  write_header(step, product_name);
  std::vector<std::uint64_t> solids;
  // Board pieces come first, so indices below board.size() are the board's and the rest follow
  // set.components in order; the colouring below relies on that split.
  solids.reserve(board.size() + set.components.size());
  for (const auto& piece : board) solids.push_back(write_prism(step, piece, kUnmoved, board_name));
  for (const auto& component : set.components) {
    // component.body indexes set.bodies, so one body can be written several times under different
    // placements and names.
    solids.push_back(write_prism(step, set.bodies[component.body], component.placement, component.name));
  }
  // Written only here, once every solid's number is known, listing all solids and closing with the
  // context #11.
  step.begin_numbered(kRepresentation, "ADVANCED_BREP_SHAPE_REPRESENTATION");
  step.text("'',(");
  for (std::size_t i = 0; i < solids.size(); ++i) step.item(i).ref(solids[i]);
  step.text("),").ref(kContext);
  step.end();
  // The board's pieces green, the components grey.
  if (!board.empty()) {
    // One style entity per colour, shared by every styled item: with 2 pieces and 3 components,
    // solids[0] and solids[1] take the green style and solids[2] to solids[4] the grey.
    std::uint64_t green = write_surface_style(step, kBoardStyle);
    for (std::size_t i = 0; i < board.size(); ++i) write_styled_item(step, green, solids[i]);
  }
  // True only when at least one component was written.
  if (solids.size() > board.size()) {
    std::uint64_t grey = write_surface_style(step, kComponentStyle);
    for (std::size_t i = board.size(); i < solids.size(); ++i) write_styled_item(step, grey, solids[i]);
  }
  step.line("ENDSEC;");
  step.line("END-ISO-10303-21;");
}

}  // namespace

Status<> write_step_file(const std::string& product_name, const std::vector<Prism>& board, const std::string& board_name,
                         const ComponentSet& components, const std::string& path) {
  // The lambda writes the whole file to the path it is given; the Status it returns is what
  // replace_file_atomically_by gets back.
  return replace_file_atomically_by(path, [&](const std::string& temporary) -> Status<> {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail("the STEP file could not be opened for writing");
    StepStream step(out, kFirstSolid);
    write_model(step, product_name, board, board_name, components);
    // flush reports whether the stream's text reached out; out is checked again after close, since
    // a failure in the final write shows only in its state then.
    bool written = step.flush();
    out.close();
    if (!written || !out) return fail("the STEP text could not be written in full");
    return kDone;
  });
}

}  // namespace ov::step_export
