#include "download_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/folders.h"
#include "core/os_error.h"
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

std::string download_failure_text(std::string_view place, std::string_view why) {
  return "The file could not be written to " + std::string(place) + ": " + std::string(why);
}

std::optional<std::string> folder_write_refusal(const std::string& folder, std::uint64_t bytes) {
  // The file has no name and goes with its descriptor.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int code = errno;
    // A file system without unnamed files tells nothing here.
    if (code == EOPNOTSUPP || code == EISDIR || code == EINVAL) return std::nullopt;
    return os_error_text(code);
  }
  const int code = ::posix_fallocate(fd, 0, static_cast<off_t>(std::max<std::uint64_t>(bytes, 1)));
  ::close(fd);
  if (code == 0 || code == EOPNOTSUPP || code == EINVAL) return std::nullopt;
  return os_error_text(code);
}

std::optional<std::string> incomplete_download(const std::string& path, std::uint64_t received,
                                               std::optional<std::uint64_t> declared) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return os_error_text(errno);
  if (!S_ISREG(info.st_mode)) return "it is " + std::string(entry_kind_text(info.st_mode)) + ", not a regular file";
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t expected = declared.value_or(received);
  if (size != received || size != expected)
    return "it holds " + std::to_string(size) + " of the " + std::to_string(std::max(received, expected)) +
           " bytes";
  return std::nullopt;
}

}  // namespace ov
