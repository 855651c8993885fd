// Small text helpers shared by the command bodies.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// Removes Unicode white space at both ends of UTF-8 text.
std::string_view trim(std::string_view text);
// Removes Unicode white space and byte-order marks at both ends: a word or name from
// another writer, trimmed as the interface trims it (`trimPadding`).
std::string_view trim_padding(std::string_view text);
std::string to_ascii_lower(std::string_view text);
bool ends_with_ascii_ci(std::string_view text, std::string_view suffix);
bool equals_ascii_ci(std::string_view a, std::string_view b);

}  // namespace ov
