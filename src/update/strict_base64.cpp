/*
 * Decodes standard base64 with padding strictly and encodes it. decode_strict_base64 first drops
 * white space, reading the text as UTF-8 code points, then requires a length divisible by four,
 * alphabet characters only outside the padding, and zero bits where the padding leaves bits
 * unused, so each byte string has one accepted text apart from white space. encode_base64 writes
 * the padded form that decoding accepts. Both use kAlphabet, decoding through the kValues table
 * derived from it.
 */
#include "update/strict_base64.h"

#include <algorithm>
#include <array>

namespace ov::update {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool is_white_space(char32_t c) {
  // The 25 code points with the Unicode White_Space property.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the UTF-8 sequence at `at` and its code point; a broken sequence counts as
// one byte that is no white space.
std::size_t next_code_point(std::string_view text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // A continuation byte (0x80 to 0xBF) as lead gives length 0 and is treated as broken.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) {
    code = 0xFFFD;
    return 1;
  }
  // The mask keeps the lead's payload bits: "\xC2\xA0" gives 0xC2 & 0x1F = 0x02, then (0x02 << 6)
  // | 0x20 = 0xA0, no-break space, which is dropped.
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      code = 0xFFFD;
      // Only the lead byte is consumed, so the following byte is read again as a possible lead.
      return 1;
    }
    code = (code << 6) | (next & 0x3F);
  }
  return length;
}

// -1 for every byte outside the alphabet, '=' included, built at compile time.
constexpr std::array<int, 256> kValues = [] {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = int(i);
  return values;
}();

}  // namespace

std::string remove_white_space(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    std::size_t length = next_code_point(text, at, code);
    // A broken byte counts as U+FFFD, which is kept, so decoding later refuses it.
    if (!is_white_space(code)) kept.append(text.substr(at, length));
    at += length;
  }
  return kept;
}

std::optional<std::vector<std::uint8_t>> decode_strict_base64(std::string_view text) {
  const std::string compact = remove_white_space(text);
  // Empty text passes and decodes to no bytes; "QQ" without padding is refused.
  if (compact.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!compact.empty() && compact.back() == '=')
    padding = compact[compact.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(compact.size() / 4 * 3);
  for (std::size_t block = 0; block < compact.size(); block += 4) {
    const bool last = block + 4 == compact.size();
    const std::size_t digits = last ? 4 - padding : 4;
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < digits) {
        value = kValues[static_cast<unsigned char>(compact[block + k])];
        if (value < 0) return std::nullopt;
      }
      // Padded positions shift in zero, so bits always holds 24 bits.
      bits = (bits << 6) | std::uint32_t(value);
    }
    // Bits the padding says are unused must be zero, or two texts would decode alike.
    if (digits == 2 && (bits & 0xFFFF) != 0) return std::nullopt;
    if (digits == 3 && (bits & 0xFF) != 0) return std::nullopt;
    bytes.push_back(std::uint8_t(bits >> 16));
    if (digits >= 3) bytes.push_back(std::uint8_t(bits >> 8));
    if (digits == 4) bytes.push_back(std::uint8_t(bits));
  }
  return bytes;
}

std::string encode_base64(std::string_view bytes) {
  // Written through an index into a string of the final size: large files (a 50 MB archive
  // read by the page) are encoded at memory speed.
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t out = 0;
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t bits =
        (std::uint32_t(in[at]) << 16) | (std::uint32_t(in[at + 1]) << 8) | in[at + 2];
    text[out++] = kAlphabet[(bits >> 18) & 0x3F];
    text[out++] = kAlphabet[(bits >> 12) & 0x3F];
    text[out++] = kAlphabet[(bits >> 6) & 0x3F];
    text[out++] = kAlphabet[bits & 0x3F];
  }
  // One byte left writes two characters before "=="; two bytes write three before one '='.
  if (const std::size_t rest = bytes.size() - at; rest > 0) {
    std::uint32_t bits = std::uint32_t(in[at]) << 16;
    if (rest > 1) bits |= std::uint32_t(in[at + 1]) << 8;
    text[out++] = kAlphabet[(bits >> 18) & 0x3F];
    text[out++] = kAlphabet[(bits >> 12) & 0x3F];
    if (rest > 1) text[out] = kAlphabet[(bits >> 6) & 0x3F];
  }
  return text;
}

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
  return encode_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace ov::update
