#pragma once

#include <cstddef>
#include <string_view>

namespace ov {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The longest start of `text` of at most `max_bytes` bytes that does not end inside a
// character (a continuation byte is never its last).
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// The number of characters of UTF-8 text: the bytes that start one.
std::size_t utf8_length(std::string_view text);

}  // namespace ov
