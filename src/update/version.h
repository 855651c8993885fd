// Version texts of releases: one lenient reading that never fails, and SemVer 2.0
// precedence between two readings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov::update {

struct ParsedVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease;  // empty for a release
  bool operator==(const ParsedVersion&) const = default;
};

// "v1.2.3-rc.1+build" reads as 1.2.3 with pre-release "rc.1"; a part that does not read
// as a number reads as 0.
ParsedVersion parse_version(std::string_view text);

// True exactly when the candidate has higher precedence than the current version.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace ov::update
