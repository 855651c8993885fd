// Where a download that the page starts is written: a plain file name made from the
// name the page suggests, in the Downloads folder, never over a file that is there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ov {

inline constexpr std::string_view kFallbackDownloadName = "download";
inline constexpr int kMaxDownloadNameAttempts = 10000;
// The longest file name the file systems downloads land on hold (bytes).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The suggested name reduced to one file name: the last component after "/" or "\",
// control characters dropped, blanks trimmed; nothing usable (empty, ".", "..") gives
// "download".
std::string safe_download_name(std::string_view suggested);

// The stem and the extension of a file name: "a.tar.gz" -> {"a", ".tar.gz"},
// "a.json" -> {"a", ".json"}, ".profile" -> {".profile", ""}.
std::pair<std::string, std::string> split_file_name(std::string_view name);

// `stem` + `suffix` within kMaxFileNameBytes: the stem shortened by whole UTF-8
// characters, never the suffix.
std::string fit_file_name(std::string_view stem, std::string_view suffix);

// `folder` + "/" + `name`, or the first of "stem (1).ext", "stem (2).ext", ... that
// `taken` does not report; each name kept within kMaxFileNameBytes (`fit_file_name`).
std::string free_download_path(const std::string& folder, std::string_view name,
                               const std::function<bool(const std::string&)>& taken);

// "The file could not be written to {place}: {why}", what the page says of a download that
// did not land whole.
std::string download_failure_text(std::string_view place, std::string_view why);

// Why `folder` takes no file of `bytes` now, in the system's words (a full or read-only
// disk, no permission), found by reserving that room for a file without a name there; the
// web view says of a download it could not write only that it was cancelled. nullopt when
// the room could be had.
std::optional<std::string> folder_write_refusal(const std::string& folder, std::uint64_t bytes);

// Why the finished download at `path` is not whole on disk, when it is not: missing, not a
// regular file, or shorter or longer than the `received` bytes (and than `declared`, the
// length its response gave, when it gave one).
std::optional<std::string> incomplete_download(const std::string& path, std::uint64_t received,
                                               std::optional<std::uint64_t> declared);

}  // namespace ov
