/*
 * Turns file-system paths into the texts the settings records store and compare. A path is trimmed
 * and, when it resolves, replaced by its real path with broken UTF-8 turned into U+FFFD. The
 * presence check stats the normalised path and keeps "not there" apart from every other failure,
 * so callers can tell a gone file from one they cannot reach. Display names come from the last
 * path component, and time stamps are decimal milliseconds since the epoch.
 */
#include "settings/project_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/text.h"

namespace ov {
namespace {

// UTF-8 encoding of U+FFFD. One copy is appended per broken sequence, so a single bad byte grows
// to three bytes in the output.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kFallbackDisplayName = "project.ovproj";

// Length of the valid UTF-8 sequence at `at`, or 0 together with the length of the
// broken prefix to replace by one U+FFFD (at least 1).
std::size_t valid_sequence_at(std::string_view text, std::size_t at, std::size_t& broken) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  const std::uint8_t lead = byte(0);
  broken = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds apply to the second byte only. E0 needs A0 or more, which rejects overlong forms;
  // ED allows 9F at most, which rejects surrogates; F0 needs 90 or more; F4 allows 8F at most,
  // which keeps code points at or below U+10FFFF. Leads C0, C1, F5 to FF and stray continuation
  // bytes fall through to return 0 with broken = 1.
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) { length = 3; low = 0xA0; }
  else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
  else if (lead == 0xED) { length = 3; high = 0x9F; }
  else if (lead >= 0xEE && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) { length = 4; low = 0x90; }
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else if (lead == 0xF4) { length = 4; high = 0x8F; }
  else return 0;
  for (std::size_t k = 1; k < length; ++k) {
    // A sequence cut short by the end of the text counts as broken over the bytes accepted so far.
    // For example, a final E2 82 gives broken = 2 and becomes one U+FFFD.
    if (at + k >= text.size()) return 0;
    const std::uint8_t next = byte(k);
    const std::uint8_t min = k == 1 ? low : 0x80, max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return 0;
    // broken grows with each accepted continuation byte. For E2 82 41, the prefix E2 82 becomes
    // one U+FFFD, and 41 is read anew as 'A'.
    broken = k + 1;
  }
  return length;
}

}  // namespace

// Copies valid sequences unchanged, so valid UTF-8 comes back byte for byte equal; thermal_models'
// decode relies on this equality.
std::string lossy_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t broken = 1;
    std::size_t length = valid_sequence_at(bytes, at, broken);
    if (length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacementCharacter);
      at += broken;
    }
  }
  return out;
}

std::string normalize_project_path(std::string_view path) {
  const std::string trimmed(trim(path));
  if (trimmed.empty()) return {};
  // realpath with a null buffer allocates its result, which std::free releases. It resolves
  // symbolic links and relative paths against the current directory.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(trimmed.c_str(), nullptr), &std::free);
  // When resolving fails (missing file, no permission), the trimmed text is returned as given,
  // without lossy_text.
  if (!resolved) return trimmed;
  return lossy_text(resolved.get());
}

PathPresence project_path_presence(std::string_view path) {
  const std::string normalized = normalize_project_path(path);
  if (normalized.empty()) return PathPresence::missing;
  struct stat info{};
  if (::stat(normalized.c_str(), &info) == 0) return PathPresence::present;
  // errno is read right after the failed stat. ENOENT and ENOTDIR mean a component is absent; any
  // other error gives unknown.
  return errno == ENOENT || errno == ENOTDIR ? PathPresence::missing : PathPresence::unknown;
}

bool project_path_exists(std::string_view path) {
  return project_path_presence(path) == PathPresence::present;
}

// Both sides are expected to be normalised already, as touch_recent_project does for the new
// entry.
bool same_project_path(std::string_view a, std::string_view b) { return a == b; }

std::string project_display_name(std::string_view path) {
  std::string_view rest = path;
  // Trailing separators and "." components name the same file as the path before them.
  while (true) {
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    // Example: "/a/b/./" loses "/" to become "/a/b/.", then "/." to become "/a/b", so the name is
    // "b". A lone "/" keeps its size of 1 and reaches the fallback.
    if (rest.size() > 2 && rest.ends_with("/.")) rest.remove_suffix(2);
    else break;
  }
  const std::size_t slash = rest.rfind('/');
  std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  // A root, a "." or ".." ending, or nothing at all names no file.
  if (last.empty() || last == "." || last == ".." || last == "/") return std::string(kFallbackDisplayName);
  return lossy_text(last);
}

std::string millis_text(std::chrono::system_clock::time_point time) {
  const auto since_epoch = time.time_since_epoch();
  // A negative count gives "0", so the unsigned cast below only ever sees non-negative values.
  if (since_epoch.count() < 0) return "0";
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return std::to_string(static_cast<unsigned long long>(millis));
}

std::string now_millis_string() { return millis_text(std::chrono::system_clock::now()); }

}  // namespace ov
