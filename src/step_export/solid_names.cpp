#include "step_export/solid_names.h"

#include <algorithm>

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

std::string file_stem(const std::optional<std::string>& source_file_name) {
  if (!source_file_name) return "project";
  std::string_view path = *source_file_name;
  auto cut = path.find_last_of("/\\");
  std::string_view file = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (file.empty()) file = path;
  auto dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

}  // namespace

std::string board_solid_name(const std::optional<std::string>& source_file_name) {
  return step_item_name(file_stem(source_file_name) + "_PCB");
}

std::string product_name(const std::optional<std::string>& source_file_name) {
  return step_item_name(file_stem(source_file_name));
}

}  // namespace ov::step_export
