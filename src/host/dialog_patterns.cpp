#include "host/dialog_patterns.h"

namespace ov {

std::string case_insensitive_glob(std::string_view extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      char other = static_cast<char>(lower ? c - 'a' + 'A' : c - 'A' + 'a');
      pattern += '[';
      pattern += lower ? c : other;
      pattern += lower ? other : c;
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

bool has_extension(std::string_view path) {
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  auto dot = path.rfind('.');
  return dot != std::string_view::npos && dot > 0;
}

std::string with_default_extension(std::string_view path, std::string_view default_extension) {
  if (default_extension.empty() || has_extension(path)) return std::string(path);
  return std::string(path) + "." + std::string(default_extension);
}

}  // namespace ov
