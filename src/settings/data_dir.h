// Where the per-user files live: the data folder in the profile folder (with the one-time
// takeover of the folder an earlier edition used) and the folder a database setting names.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace ov {

inline constexpr std::string_view kDataFolderName = ".ostravane";
inline constexpr std::string_view kEarlierDataFolderName = ".pelliform-bridge";
inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr std::string_view kWorkspaceFileName = "workspace.projects.json";
inline constexpr std::string_view kThermalModelsFolderName = "thermal-models";
inline constexpr std::string_view kDatabaseFileName = "ostravane.db";
inline constexpr std::string_view kLogFileName = "ostravane.log";
inline constexpr std::string_view kEarlierDatabaseFileName = "pelliform-bridge.db";
inline constexpr std::string_view kEarlierLogFileName = "pelliform-bridge.log";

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

// The folder a database setting names: the parent of a path ending in ".db" (any ASCII
// case), the data folder when such a path has no parent part at all, else the path itself.
std::filesystem::path database_dir_from_path(const std::filesystem::path& path);

}  // namespace ov
