#include "download_names.h"

#include "core/text.h"

namespace ov {

std::string safe_download_name(std::string_view suggested) {
  if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested.remove_prefix(slash + 1);
  std::string cleaned;
  for (char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) cleaned.push_back(c);
  std::string name(trim(cleaned));
  if (name.empty() || name == "." || name == "..") return std::string(kFallbackDownloadName);
  return name;
}

std::pair<std::string, std::string> split_file_name(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), ""};
  // "board.tar.gz" counts ".tar.gz" as its extension, so copies read "board (1).tar.gz".
  auto before = name.substr(0, dot);
  if (auto tar = before.rfind('.'); tar != std::string_view::npos && tar > 0 &&
                                    equals_ascii_ci(before.substr(tar), ".tar"))
    dot = tar;
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string free_download_path(const std::string& folder, std::string_view name,
                               const std::function<bool(const std::string&)>& taken) {
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string first = base + std::string(name);
  if (!taken(first)) return first;
  auto [stem, extension] = split_file_name(name);
  std::string candidate = first;
  for (int n = 1; n <= kMaxDownloadNameAttempts; ++n) {
    candidate = base + stem + " (" + std::to_string(n) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
  return candidate;
}

}  // namespace ov
