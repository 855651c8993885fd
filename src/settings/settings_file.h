// The settings file "settings.json" in the data folder: the database folder, the active
// project and the recent projects. Read afresh and written whole by every command.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace ov {

inline constexpr std::size_t kMaxRecentProjects = 20;

struct RecentProjectEntry {
  std::string path;
  std::string name;
  std::string last_opened_at;
  bool operator==(const RecentProjectEntry&) const = default;
};

struct AppSettings {
  std::optional<std::string> database_path;
  std::optional<std::string> active_project_path;
  std::vector<RecentProjectEntry> recent_projects;
  bool operator==(const AppSettings&) const = default;
};

// JSON forms with keys in file order.
Json recent_project_json(const RecentProjectEntry& entry);
Json recent_projects_json(const std::vector<RecentProjectEntry>& entries);
inline void to_json(Json& json, const RecentProjectEntry& entry) { json = recent_project_json(entry); }

// The file's text: the three keys in order, absent values as null.
std::string format_settings(const AppSettings& settings);
// Strict reading; an error text when the text is not a settings record. The recent list
// keeps its first kMaxRecentProjects entries (the file lists the most recent first); the
// others are read over, and `dropped` (when given) counts them.
Result<AppSettings> parse_settings(std::string_view text, std::size_t* dropped = nullptr);

std::filesystem::path settings_file_path();

// The defaults when the file is missing or does not read.
AppSettings load_settings(std::size_t* dropped = nullptr);
Status<> save_settings(const AppSettings& settings);
// A file that is there but does not read is replaced with the defaults at once, kept
// aside first (save_record_file); a missing or readable one is left alone.
Status<> set_aside_damaged_settings();

// Deals with what saves cut short left in the folders of the active project and the recent
// ones, each folder once, as sweep_stale_temporary_files does; answers how many files went.
std::size_t sweep_recent_project_folders();

// The database folder in use: the setting when present and not empty, else the data folder.
std::filesystem::path resolve_database_dir();

// The stored active path, normalised; none when unset or blank.
std::optional<std::string> active_project_path();
Result<std::optional<std::string>> set_active_project_path(const std::optional<std::string>& path);
Result<std::vector<RecentProjectEntry>> touch_recent_project(std::string_view path);

// Command bodies.
Result<std::vector<RecentProjectEntry>> settings_touch_recent_project(std::string_view path);
Result<std::optional<std::string>> settings_set_active_project_path(const std::optional<std::string>& path);

}  // namespace ov
