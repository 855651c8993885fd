// Names of the exported solids and the order of the components.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::step_export {

// Trimmed, apostrophes as underscores, "MODEL" when nothing is left.
std::string step_item_name(std::string_view text);

// Sorts before `b` when, with the ASCII letters in lower case, `a` is less byte by byte.
bool name_less_ci(std::string_view a, std::string_view b);

// The board's solids: the stem of the source file's name by the one stem rule the offered
// file takes ("design.tar.gz" and ".design.emn" give "design"; "project" without a name)
// followed by "_PCB", as one item name.
std::string board_solid_name(const std::optional<std::string>& source_file_name);

// The product that holds the board and the components: the same stem.
std::string product_name(const std::optional<std::string>& source_file_name);

}  // namespace ov::step_export
