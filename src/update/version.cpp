#include "update/version.h"

#include <charconv>
#include <vector>

#include "core/text.h"

namespace ov::update {
namespace {

// An optional "+" and then one or more digits, leading zeros allowed, fitting 64 bits.
std::optional<std::uint64_t> read_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Negative, zero or positive as a is below, equal to or above b.
int compare_identifiers(std::string_view a, std::string_view b) {
  const auto number_a = read_number(a);
  const auto number_b = read_number(b);
  if (number_a && number_b) return *number_a < *number_b ? -1 : *number_a > *number_b ? 1 : 0;
  if (number_a) return -1;
  if (number_b) return 1;
  return a.compare(b);
}

}  // namespace

ParsedVersion parse_version(std::string_view text) {
  text = trim(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  // Build metadata is ignored; a "+" in front of the major number is its sign, not the
  // start of build metadata.
  text = text.substr(0, text.find('+', 1));
  ParsedVersion version;
  const std::size_t dash = text.find('-');
  std::string_view core = text.substr(0, dash);
  if (dash != std::string_view::npos) version.preRelease = std::string(text.substr(dash + 1));
  const auto parts = split(core, '.');
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3 && i < parts.size(); ++i)
    *fields[i] = read_number(trim(parts[i])).value_or(0);
  return version;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  const ParsedVersion a = parse_version(candidate);
  const ParsedVersion b = parse_version(current);
  if (a.major != b.major) return a.major > b.major;
  if (a.minor != b.minor) return a.minor > b.minor;
  if (a.patch != b.patch) return a.patch > b.patch;
  if (a.preRelease.empty() || b.preRelease.empty())
    return a.preRelease.empty() && !b.preRelease.empty();
  const auto ids_a = split(a.preRelease, '.');
  const auto ids_b = split(b.preRelease, '.');
  for (std::size_t i = 0; i < ids_a.size() && i < ids_b.size(); ++i) {
    const int order = compare_identifiers(ids_a[i], ids_b[i]);
    if (order != 0) return order > 0;
  }
  return ids_a.size() > ids_b.size();
}

}  // namespace ov::update
