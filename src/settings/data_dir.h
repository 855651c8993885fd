// Where the per-user files live: the data folder in the profile folder (with the one-time
// takeover of the folder an earlier edition used) and the folder a database setting names.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ov {

inline constexpr std::string_view kDataFolderName = ".ostravane";
inline constexpr std::string_view kEarlierDataFolderName = ".pelliform-bridge";
inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr std::string_view kWorkspaceFileName = "workspace.projects.json";
inline constexpr std::string_view kThermalModelsFolderName = "thermal-models";
// In the data folder: the journals of rewrites in place of files whose own folder takes no
// new file (core/atomic_file.h), finished or dropped at start.
inline constexpr std::string_view kJournalFolderName = "journal";
inline constexpr std::string_view kDatabaseFileName = "ostravane.db";
inline constexpr std::string_view kLogFileName = "ostravane.log";
inline constexpr std::string_view kEarlierDatabaseFileName = "pelliform-bridge.db";
inline constexpr std::string_view kEarlierLogFileName = "pelliform-bridge.log";
// In the data folder while the library is still in the earlier folder: the takeover could
// not copy it, and the next start tries again.
inline constexpr std::string_view kLibraryTakeoverPendingName = "library-takeover.pending";

// The profile folder: $HOME, else the password database's home, else ".".
std::filesystem::path profile_dir();

// Renames a folder; true on success. The seam lets tests make the takeover's rename fail.
using RenameFolder = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The data folder inside `profile`, after the takeover of the earlier folder beside it.
// Never fails: a step that fails is skipped. Creates nothing when neither folder exists.
std::filesystem::path resolve_data_dir_in(const std::filesystem::path& profile,
                                          const RenameFolder& rename_folder);

// resolve_data_dir_in(profile_dir()) with the system's rename.
std::filesystem::path resolve_data_dir();

// The library that the takeover could not bring over from the earlier folder.
struct LibraryTakeoverProblem {
  std::filesystem::path earlier_file;  // where the library still is
  std::filesystem::path data_file;     // where it was to go
  std::string reason;                  // why the copy failed
};

// "The library could not be brought over from the earlier data folder: copying {earlier}
// to {data} failed: {reason}. It is still at {earlier}; the program tries again at its
// next start."
std::string library_takeover_text(const LibraryTakeoverProblem& problem);

// At start: brings the data folder up to date (resolve_data_dir_in) and copies again a
// library that an earlier start could not bring over, as long as the data folder has none
// of its own meanwhile. Answers the problem while the library is still in the earlier
// folder (a failed copy now or again); nothing once it has come over or nothing is left
// to bring.
std::optional<LibraryTakeoverProblem> take_over_data_dir_in(const std::filesystem::path& profile,
                                                            const RenameFolder& rename_folder);
std::optional<LibraryTakeoverProblem> take_over_data_dir();

// The folder a database setting names: the parent of a path ending in ".db" (any ASCII
// case), the data folder when such a path has no parent part at all, else the path itself.
std::filesystem::path database_dir_from_path(const std::filesystem::path& path);

}  // namespace ov
