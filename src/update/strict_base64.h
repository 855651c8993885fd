// Base64 as the release manifest and the built-in key use it: the standard alphabet,
// the closing "=" required, no stray bits, white space ignored wherever it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::update {

// The UTF-8 text without any Unicode White_Space character.
std::string remove_white_space(std::string_view text);

// The decoded bytes, or nullopt when the text (white space removed) is not canonical
// standard base64.
std::optional<std::vector<std::uint8_t>> decode_strict_base64(std::string_view text);

std::string encode_base64(std::string_view bytes);
std::string encode_base64(const std::vector<std::uint8_t>& bytes);

}  // namespace ov::update
