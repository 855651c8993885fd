// Finishing the kernel's STEP text: each solid's top entity gets its name, and the board
// and the components their colour styles. Both passes read the text alone; where it does
// not have the form they expect they leave it unchanged, and the file is still written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::step_export {

// Kinds of a solid's top entity, in the order the naming pass tries them.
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

// Gives the j-th top entity the j-th name ("MODEL_" and j + 1 when the names run out).
std::string name_top_entities(std::string_view text, const std::vector<std::string>& names);

// Seven lines of a surface style at `counter`, which moves on by 7; answers the number of
// its presentation style assignment.
std::uint64_t write_surface_style(std::string& block, std::uint64_t& counter, const StyleColour& style);
void write_styled_item(std::string& block, std::uint64_t& counter, std::uint64_t assignment, std::uint64_t item);

// Green for the first top entity, grey for every later one, numbered on from the largest
// entity number and inserted before the data section's "ENDSEC;".
std::string append_colour_styles(std::string_view text);

// A rigid motion: rows of a 3 × 4 matrix (rotation, then translation in the last column).
using Motion = std::array<std::array<double, 4>, 3>;

struct BodyCopy {
  std::size_t body = 0;  // which body, counted after the fixed solids
  Motion motion;
};

// The writer's text of the fixed solids (the board) and then each part's body once, made
// the text of the fixed solids and one solid per copy: each copy's entities written anew
// after the last entity, its points and directions moved by the copy's motion (points and
// directions of two coordinates, which lie in a surface's parameters, stay), the bodies
// themselves left out, and the representation listing the fixed solids and then the
// copies in order. Nothing when the text does not have that form, or a body shares an
// entity with anything outside it.
std::optional<std::string> place_body_copies(std::string_view text, std::size_t fixed, std::size_t bodies,
                                             const std::vector<BodyCopy>& copies);

// The first PRODUCT's id and name both `name` (the writer adds a number to what it is given).
std::string name_product(std::string_view text, std::string_view name);

// Both passes, naming first.
std::string finish_step_text(std::string_view text, const std::vector<std::string>& names);

}  // namespace ov::step_export
