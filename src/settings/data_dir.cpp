#include "settings/data_dir.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/atomic_file.h"
#include "core/text.h"
#include "core/user_dirs.h"

namespace ov {
namespace fs = std::filesystem;
namespace {

// Exists: the metadata can be read, links followed. Any error counts as absent.
bool is_there(const fs::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

bool rename_path(const fs::path& from, const fs::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void rename_if_new_absent(const fs::path& from, const fs::path& to) {
  if (is_there(from) && !is_there(to)) rename_path(from, to);
}

void copy_if_new_absent(const fs::path& from, const fs::path& to) {
  if (is_there(from) && !is_there(to)) (void)copy_file_atomically(from.string(), to.string(), std::nullopt);
}

fs::path pending_marker(const fs::path& data) { return data / kLibraryTakeoverPendingName; }

// Copies the earlier folder's library into the data folder, whatever its size. A failure
// leaves the marker, so that the next start tries again, and answers what went wrong.
std::optional<LibraryTakeoverProblem> copy_library(const fs::path& earlier, const fs::path& data) {
  const fs::path from = earlier / kEarlierDatabaseFileName;
  const fs::path to = data / kDatabaseFileName;
  auto copied = copy_file_atomically(from.string(), to.string(), std::nullopt);
  std::error_code ignored;
  if (copied) {
    fs::remove(pending_marker(data), ignored);
    return std::nullopt;
  }
  if (!is_there(pending_marker(data))) (void)replace_file_atomically(pending_marker(data).string(), "");
  return LibraryTakeoverProblem{from, to, copied.error()};
}

// The folder could not be moved whole (a file in it held open, another file system):
// bring over what the program needs and leave the earlier folder as it is.
std::optional<LibraryTakeoverProblem> copy_from_earlier_folder(const fs::path& earlier, const fs::path& data) {
  std::error_code ignored;
  fs::create_directories(data, ignored);
  copy_if_new_absent(earlier / kSettingsFileName, data / kSettingsFileName);
  copy_if_new_absent(earlier / kWorkspaceFileName, data / kWorkspaceFileName);
  rename_if_new_absent(earlier / kThermalModelsFolderName, data / kThermalModelsFolderName);
  if (!is_there(data / kEarlierLogFileName))
    copy_if_new_absent(earlier / kEarlierLogFileName, data / kLogFileName);
  // The library too, or the user would start with an empty library.
  if (is_there(data / kEarlierDatabaseFileName) || is_there(data / kDatabaseFileName) ||
      !is_there(earlier / kEarlierDatabaseFileName))
    return std::nullopt;
  return copy_library(earlier, data);
}

struct Takeover {
  fs::path data;
  std::optional<LibraryTakeoverProblem> problem;  // of a copy made just now
};

Takeover take_over(const fs::path& profile, const RenameFolder& rename_folder) {
  Takeover outcome{profile / kDataFolderName, std::nullopt};
  const fs::path earlier = profile / kEarlierDataFolderName;
  if (!is_there(outcome.data) && is_there(earlier)) {
    if (!rename_folder(earlier, outcome.data)) outcome.problem = copy_from_earlier_folder(earlier, outcome.data);
  }
  rename_if_new_absent(outcome.data / kEarlierDatabaseFileName, outcome.data / kDatabaseFileName);
  rename_if_new_absent(outcome.data / kEarlierLogFileName, outcome.data / kLogFileName);
  return outcome;
}

}  // namespace

fs::path profile_dir() {
  if (auto profile = user_profile_dir()) return fs::path(*profile);
  return fs::path(".");
}

fs::path resolve_data_dir_in(const fs::path& profile, const RenameFolder& rename_folder) {
  return take_over(profile, rename_folder).data;
}

fs::path resolve_data_dir() { return resolve_data_dir_in(profile_dir(), rename_path); }

std::string library_takeover_text(const LibraryTakeoverProblem& problem) {
  const std::string earlier = problem.earlier_file.string();
  return "The library could not be brought over from the earlier data folder: copying " + earlier + " to " +
         problem.data_file.string() + " failed: " + problem.reason + ". It is still at " + earlier +
         "; the program tries again at its next start.";
}

std::optional<LibraryTakeoverProblem> take_over_data_dir_in(const fs::path& profile,
                                                            const RenameFolder& rename_folder) {
  Takeover outcome = take_over(profile, rename_folder);
  if (outcome.problem) return outcome.problem;
  if (!is_there(pending_marker(outcome.data))) return std::nullopt;
  const fs::path earlier = profile / kEarlierDataFolderName;
  // The data folder came to hold a library of its own, or the earlier one is gone: nothing
  // is left to bring over.
  if (is_there(outcome.data / kDatabaseFileName) || !is_there(earlier / kEarlierDatabaseFileName)) {
    std::error_code ignored;
    fs::remove(pending_marker(outcome.data), ignored);
    return std::nullopt;
  }
  return copy_library(earlier, outcome.data);
}

std::optional<LibraryTakeoverProblem> take_over_data_dir() {
  return take_over_data_dir_in(profile_dir(), rename_path);
}

fs::path database_dir_from_path(const fs::path& path) {
  std::string_view text = path.native();
  // The last component decides; trailing separators belong to no component.
  std::string_view trimmed = text;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  // A name whose only dot leads it (".db") has no extension, and neither has "..".
  const bool has_extension = dot != std::string_view::npos && dot != 0 && last != "..";
  if (!has_extension || !equals_ascii_ci(last.substr(dot + 1), "db")) return path;
  if (slash == std::string_view::npos) return fs::path();
  return fs::path(std::string(trimmed.substr(0, slash == 0 ? 1 : slash)));
}

}  // namespace ov
