// Finishing the kernel's STEP text: the product gets its name, each part's body written once
// by the kernel becomes one moved copy per component, each solid's top entity gets its name,
// and the board and the components their colour styles. The text is read alone and indexed
// once, and the finished text is written once; where the text does not have the form
// expected, what cannot be done is left undone and the file is still written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::step_export {

// Kinds of a solid's top entity, in the order the naming tries them.
inline constexpr std::string_view kTopEntityKinds[] = {"MANIFOLD_SOLID_BREP", "BREP_WITH_VOIDS",
                                                       "SHELL_BASED_SURFACE_MODEL"};

struct StyleColour {
  std::string_view name;
  double red, green, blue;
};
inline constexpr StyleColour kBoardStyle{"PCB_GREEN", 0.1, 0.48, 0.24};
inline constexpr StyleColour kComponentStyle{"COMPONENT_GRAY", 0.76, 0.76, 0.76};

// "#" with an optional "+" and decimal digits that fit in 64 bits, blanks around allowed.
std::optional<std::uint64_t> parse_entity_ref(std::string_view piece);

// One entity of the data section: where its text lies and what kind it is (empty for a
// complex entity, which starts with a parenthesis).
struct StepEntity {
  std::uint64_t number = 0;
  std::string_view kind;
  std::size_t begin = 0;   // the "#"
  std::size_t params = 0;  // the "(" after the kind
  std::size_t end = 0;     // just past the ";"
};

// Every entity of the data section in text order, or nothing when the section cannot be
// read (no "DATA;", an entity without "#number =", or no closing ";").
std::optional<std::vector<StepEntity>> scan_entities(std::string_view text);

// The solids' top entities in the order the shape representation lists them: the first
// shape representation that lists any, its other items (a placement) passed over.
// Empty when there is none.
std::vector<std::uint64_t> shape_representation_items(std::string_view text);

// The text inside the quotes of a STEP string: a backslash is doubled, everything else
// (UTF-8 included) stays as it is. Names hold no apostrophe (see `step_item_name`).
std::string step_string_text(std::string_view name);

// Seven lines of a surface style at `counter`, which moves on by 7; answers the number of
// its presentation style assignment.
std::uint64_t write_surface_style(std::string& block, std::uint64_t& counter, const StyleColour& style);
void write_styled_item(std::string& block, std::uint64_t& counter, std::uint64_t assignment, std::uint64_t item);

// A rigid motion: rows of a 3 × 4 matrix (rotation, then translation in the last column).
using Motion = std::array<std::array<double, 4>, 3>;

struct BodyCopy {
  std::size_t body = 0;  // which body, counted after the fixed solids
  Motion motion;
};

// What the finishing makes of the writer's text, which lists `fixed` solids (the board) and
// then `bodies` part bodies.
struct StepFinish {
  // The first PRODUCT's id and name (the writer adds a number to what it is given); left
  // as written when absent.
  std::optional<std::string> product_name;
  std::size_t fixed = 0;
  std::size_t bodies = 0;
  // One solid per copy, after the fixed solids: the body's entities written anew after the
  // last entity, its points and directions moved (points and directions of two
  // coordinates, which lie in a surface's parameters, stay). The bodies themselves are
  // left out.
  std::vector<BodyCopy> copies;
  // One per solid of the finished list (the fixed solids, then the copies); a solid past
  // the last name is "MODEL_" and its position from 1. No names: no solid is named.
  std::vector<std::string> names;
  // How many of the first solids are the board's pieces, styled green (at least the first).
  std::size_t board_solids = 1;
};

// The finished text: product named, copies placed, solids named, the board's solids green and
// every later one grey (styles numbered on from the largest entity number and written
// before the data section's "ENDSEC;"). Nothing when there are bodies and the text does not
// let them be copied safely (the representation lists no fixed + bodies solids, or a body
// shares an entity with anything outside it); without bodies it always answers.
std::optional<std::string> finish_step_text(std::string_view text, const StepFinish& finish);

}  // namespace ov::step_export
