/*
 * Reads and writes settings.json as a JSON object holding the database path, the active project
 * path and the recent-project list. Parsing is strict member by member, but load_settings turns
 * any read or parse failure into the defaults. Each change loads, edits and saves under one
 * RecordLock, so concurrent changes cannot drop each other's edits. Saves go through
 * save_record_file together with reads_as_settings, and paths are normalised before they are
 * stored or compared.
 */
#include "settings/settings_file.h"

#include <algorithm>

#include "core/atomic_file.h"
#include "core/command_args.h"
#include "settings/data_dir.h"
#include "settings/json_file.h"
#include "settings/project_paths.h"
#include "settings/record_lock.h"
#include "core/text.h"

namespace ov {
namespace {

constexpr std::string_view kEmptyProjectPath = "Project path cannot be empty";

// A member that may be absent or null; anything else must be text.
Result<std::optional<std::string>> optional_text_member(const Json& object, const char* key) {
  // An absent key gives an empty optional. A present value is handed to read_optional_string, so
  // null reads as empty too.
  auto found = object.find(key);
  if (found == object.end()) return std::optional<std::string>{};
  return read_optional_string(*found);
}

Result<std::string> required_text_member(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return fail(missing_field(key));
  return read_string(*found);
}

Result<RecentProjectEntry> read_recent_entry(const Json& value) {
  if (!value.is_object()) return fail(invalid_type(value, "struct RecentProjectEntry"));
  RecentProjectEntry entry;
  // The three fields are read through key and member-pointer pairs. The first missing or non-text
  // field fails the whole entry.
  for (auto [key, field] : {std::pair{"path", &entry.path}, std::pair{"name", &entry.name},
                            std::pair{"lastOpenedAt", &entry.last_opened_at}}) {
    auto text = required_text_member(value, key);
    if (!text) return fail(text.error());
    *field = std::move(*text);
  }
  return entry;
}

}  // namespace

Json recent_project_json(const RecentProjectEntry& entry) {
  Json json = Json::object();
  json["path"] = entry.path;
  json["name"] = entry.name;
  json["lastOpenedAt"] = entry.last_opened_at;
  return json;
}

Json recent_projects_json(const std::vector<RecentProjectEntry>& entries) {
  Json list = Json::array();
  for (const auto& entry : entries) list.push_back(recent_project_json(entry));
  return list;
}

std::string format_settings(const AppSettings& settings) {
  Json json = Json::object();
  json["database_path"] = settings.database_path;
  json["active_project_path"] = settings.active_project_path;
  json["recent_projects"] = recent_projects_json(settings.recent_projects);
  return pretty_json_text(json);
}

Result<AppSettings> parse_settings(std::string_view text, std::size_t* dropped) {
  // The bound caps recent_projects while the text is parsed. For example, a file listing 25
  // entries yields 20, and *dropped is set to 5.
  const ListBound bound{"recent_projects", kMaxRecentProjects};
  auto json = parse_json_object_text(text, &bound, dropped);
  if (!json) return fail(json.error());
  AppSettings settings;
  auto database_path = optional_text_member(*json, "database_path");
  if (!database_path) return fail(database_path.error());
  settings.database_path = std::move(*database_path);
  auto active = optional_text_member(*json, "active_project_path");
  if (!active) return fail(active.error());
  settings.active_project_path = std::move(*active);
  // A missing list leaves the empty default. A present one must read fully, or the whole settings
  // record fails.
  if (auto recent = json->find("recent_projects"); recent != json->end()) {
    auto entries = read_list<RecentProjectEntry>(*recent, read_recent_entry);
    if (!entries) return fail(entries.error());
    settings.recent_projects = std::move(*entries);
  }
  return settings;
}

std::filesystem::path settings_file_path() { return resolve_data_dir() / kSettingsFileName; }

AppSettings load_settings(std::size_t* dropped) {
  ReadState state = ReadState::missing;
  auto text = read_file_text(settings_file_path().string(), state);
  // A missing or unreadable file and a text that does not parse both give the defaults, so callers
  // never see an error here.
  if (!text) return {};
  auto settings = parse_settings(*text, dropped);
  return settings ? std::move(*settings) : AppSettings{};
}

namespace {

// Used as the check both savers receive. A text counts as settings exactly when parse_settings
// accepts it.
bool reads_as_settings(std::string_view text) { return parse_settings(text).ok(); }

}  // namespace

Status<> save_settings(const AppSettings& settings) {
  return save_record_file(settings_file_path().string(), format_settings(settings), reads_as_settings);
}

Status<> set_aside_damaged_settings() {
  // format_settings({}) is the defaults' text: both paths null and an empty recent list.
  return replace_damaged_record_file(settings_file_path().string(), format_settings({}), reads_as_settings);
}

std::size_t sweep_recent_project_folders() {
  const AppSettings settings = load_settings();
  std::vector<std::string> projects;
  if (settings.active_project_path) projects.push_back(*settings.active_project_path);
  for (const RecentProjectEntry& entry : settings.recent_projects) projects.push_back(entry.path);
  std::vector<std::filesystem::path> folders;
  for (const std::string& project : projects) {
    const std::string normalized = normalize_project_path(project);
    if (normalized.empty()) continue;
    // The folder is the parent of the normalised path. A relative path that did not resolve, such
    // as "a.ovproj", has an empty parent and is skipped. Example: "/p/a.ovproj" and "/p/b.ovproj"
    // give the single folder "/p".
    std::filesystem::path folder = std::filesystem::path(normalized).parent_path();
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  std::size_t removed = 0;
  for (const std::filesystem::path& folder : folders) removed += sweep_stale_temporary_files(folder);
  return removed;
}

std::filesystem::path resolve_database_dir() {
  const AppSettings settings = load_settings();
  // An empty stored path counts as unset.
  if (settings.database_path && !settings.database_path->empty())
    return database_dir_from_path(*settings.database_path);
  return resolve_data_dir();
}

std::optional<std::string> active_project_path() {
  const AppSettings settings = load_settings();
  if (!settings.active_project_path) return std::nullopt;
  // The stored text is normalised again on read, so a blank value gives none and an existing file
  // gives its current real path.
  std::string normalized = normalize_project_path(*settings.active_project_path);
  if (normalized.empty()) return std::nullopt;
  return normalized;
}

Result<std::optional<std::string>> set_active_project_path(const std::optional<std::string>& path) {
  // The lock is held until return, so no other process can save between this load and this save.
  RecordLock lock;
  AppSettings settings = load_settings();
  std::optional<std::string> value;
  if (path) {
    std::string normalized = normalize_project_path(*path);
    // A blank path clears the active path instead of failing; the cleared value is saved as null.
    if (!normalized.empty()) value = std::move(normalized);
  }
  settings.active_project_path = value;
  if (auto saved = save_settings(settings); !saved) return fail(saved.error());
  return value;
}

Result<std::vector<RecentProjectEntry>> touch_recent_project(std::string_view path) {
  RecordLock lock;
  AppSettings settings = load_settings();
  RecentProjectEntry entry;
  entry.path = normalize_project_path(path);
  entry.name = project_display_name(entry.path);
  entry.last_opened_at = now_millis_string();
  // Every entry with the same path is removed before the new one goes to the front, so a path
  // appears at most once. Example: with 20 entries and a new path, the list grows to 21 and the
  // resize drops the last, oldest entry; a path already listed keeps the size at 20.
  std::erase_if(settings.recent_projects,
                [&](const RecentProjectEntry& old) { return same_project_path(old.path, entry.path); });
  settings.recent_projects.insert(settings.recent_projects.begin(), std::move(entry));
  if (settings.recent_projects.size() > kMaxRecentProjects) settings.recent_projects.resize(kMaxRecentProjects);
  if (auto saved = save_settings(settings); !saved) return fail(saved.error());
  return settings.recent_projects;
}

Result<std::vector<RecentProjectEntry>> settings_touch_recent_project(std::string_view path) {
  // Trimmed only for the emptiness check; normalize_project_path trims again.
  const std::string_view trimmed = trim(path);
  if (trimmed.empty()) return fail(std::string(kEmptyProjectPath));
  return touch_recent_project(trimmed);
}

Result<std::optional<std::string>> settings_set_active_project_path(const std::optional<std::string>& path) {
  return set_active_project_path(path);
}

}  // namespace ov
