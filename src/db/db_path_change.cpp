#include "db/db_path_change.h"

#include <filesystem>

#include "settings/record_lock.h"
#include "settings/data_dir.h"
#include "settings/project_paths.h"
#include "settings/settings_file.h"
#include "settings/settings_view.h"
#include "settings/workspace_index.h"
#include "core/text.h"

namespace ov::db {
namespace {

// The folder that `settings` name, by the rule start-up applies to the saved file.
std::filesystem::path database_dir_for(const AppSettings& settings) {
  if (settings.database_path && !settings.database_path->empty())
    return database_dir_from_path(*settings.database_path);
  return resolve_data_dir();
}

}  // namespace

Result<Json> settings_set_db_path(DbState& state, const std::optional<std::string>& path) {
  // A relative folder would put the library under whatever folder the program runs in.
  std::optional<std::string> database_path;
  if (path && !trim(*path).empty()) {
    // Empty: a bare library file name, which means the data folder.
    const auto folder = database_dir_from_path(std::filesystem::path(std::string(trim(*path))));
    if (!folder.empty() && !folder.is_absolute()) return fail(std::string(kDbPathNotAbsoluteText));
    // Stored as typed (blanks and all), reduced to its folder when it names a ".db" file.
    database_path = lossy_text(database_dir_from_path(std::filesystem::path(*path)).native());
  }
  AppSettings target;
  target.database_path = database_path;
  const std::filesystem::path file = database_dir_for(target) / std::string(kDatabaseFileName);

  // The settings change is read, made and written under the records lock once the new
  // library opened, so a slow open never holds up the other settings commands.
  auto changed = state.set_database_path(file.native(), [&] {
    RecordLock lock;
    AppSettings settings = load_settings();
    settings.database_path = database_path;
    return save_settings(settings);
  });
  if (!changed) return fail(changed.error());

  // Read afresh from the files just written; the lists as stored, not pruned.
  const AppSettings saved = load_settings();
  Json view = Json::object();
  view["activeProjectPath"] = active_project_path();
  view["databaseFileName"] = std::string(kDatabaseFileName);
  view["databasePath"] = lossy_text(resolve_database_dir().native());
  view["defaultDatabasePath"] = lossy_text(resolve_data_dir().native());
  view["message"] = std::string(kDbPathUpdatedText);
  view["recentProjects"] = recent_projects_json(saved.recent_projects);
  view["workspaceProjects"] = workspace_entries_json(load_workspace());
  return sorted_keys(view);
}

}  // namespace ov::db
