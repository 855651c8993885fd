#include "core/text.h"

#include <array>
#include <cstdint>

namespace ov {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at `at`; answers its length, 0 for a broken sequence.
std::size_t decode_at(std::string_view text, std::size_t at, char32_t& out) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  out = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) out = (out << 6) | (static_cast<std::uint8_t>(text[at + k]) & 0x3F);
  return length;
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  char32_t c;
  while (begin < text.size()) {
    std::size_t length = decode_at(text, begin, c);
    if (length == 0 || !is_white_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t length = decode_at(text, start, c);
    if (length != end - start || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view trim_padding(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  for (;;) {
    std::string_view trimmed = trim(text);
    if (trimmed.starts_with(kByteOrderMark)) trimmed.remove_prefix(kByteOrderMark.size());
    if (trimmed.ends_with(kByteOrderMark)) trimmed.remove_suffix(kByteOrderMark.size());
    if (trimmed.size() == text.size()) return trimmed;
    text = trimmed;
  }
}

std::string to_ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool ends_with_ascii_ci(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equals_ascii_ci(text.substr(text.size() - suffix.size()), suffix);
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && to_ascii_lower(a) == to_ascii_lower(b);
}

}  // namespace ov
