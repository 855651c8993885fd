#include "download_names.h"

#include <algorithm>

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

std::string fit_file_name(std::string_view stem, std::string_view suffix) {
  std::size_t room = suffix.size() < kMaxFileNameBytes ? kMaxFileNameBytes - suffix.size() : 0;
  std::size_t cut = std::min(stem.size(), room);
  // Never inside a character: step back over UTF-8 continuation bytes.
  while (cut > 0 && cut < stem.size() && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  return std::string(stem.substr(0, cut)) + std::string(suffix);
}

std::string free_download_path(const std::string& folder, std::string_view name,
                               const std::function<bool(const std::string&)>& taken) {
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  auto [stem, extension] = split_file_name(name);
  std::string first = base + fit_file_name(stem, extension);
  if (!taken(first)) return first;
  std::string candidate = first;
  for (int n = 1; n <= kMaxDownloadNameAttempts; ++n) {
    candidate = base + fit_file_name(stem, " (" + std::to_string(n) + ")" + extension);
    if (!taken(candidate)) return candidate;
  }
  return candidate;
}

}  // namespace ov
