#include "step_export/solid_names.h"

#include <algorithm>

#include "core/text.h"

namespace ov::step_export {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

unsigned char ascii_lower(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

std::string step_item_name(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  std::string name(text);
  std::replace(name.begin(), name.end(), '\'', '_');
  return name.empty() ? "MODEL" : name;
}

bool name_less_ci(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
}

namespace {

// Full stops and white space before a stem ("  .hidden" would still be hidden).
std::string_view without_leading_dots(std::string_view stem) {
  for (;;) {
    std::string_view trimmed = trim_padding(stem);
    while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
    if (trimmed.size() == stem.size()) return trimmed;
    stem = trimmed;
  }
}

// The interface's one stem rule (`sourceStem`, shared case table): the last path component,
// trimmed, without ".tar.gz" (any case) or else its last extension, without leading full
// stops; "project" when nothing is left.
std::string file_stem(const std::optional<std::string>& source_file_name) {
  constexpr std::string_view kFallback = "project";
  constexpr std::string_view kDoubleExtension = ".tar.gz";
  if (!source_file_name) return std::string(kFallback);
  std::string_view file = trim_padding(*source_file_name);
  if (auto cut = file.find_last_of("/\\"); cut != std::string_view::npos) file.remove_prefix(cut + 1);
  if (ends_with_ascii_ci(file, kDoubleExtension)) {
    file.remove_suffix(kDoubleExtension.size());
  } else if (auto dot = file.rfind('.'); dot != std::string_view::npos && dot + 1 < file.size()) {
    file = file.substr(0, dot);
  }
  std::string_view stem = without_leading_dots(file);
  return std::string(stem.empty() ? kFallback : stem);
}

}  // namespace

std::string board_solid_name(const std::optional<std::string>& source_file_name) {
  return step_item_name(file_stem(source_file_name) + "_PCB");
}

std::string product_name(const std::optional<std::string>& source_file_name) {
  return step_item_name(file_stem(source_file_name));
}

}  // namespace ov::step_export
