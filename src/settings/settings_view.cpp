/*
 * Builds the replies of the settings commands from the settings and the workspace index together.
 * load_and_prune loads both records under a RecordLock that never creates the data folder. It also
 * counts the entries cut by the read bounds, removes entries whose file is reported missing, and
 * saves each record only when its list shrank or the active path was cleared. settings_get and
 * workspace_list_projects fall back to plain loads when that save fails. sorted_keys gives replies
 * a fixed key order.
 */
#include "settings/settings_view.h"

#include <algorithm>

#include "settings/data_dir.h"
#include "settings/log_file.h"
#include "settings/project_paths.h"
#include "settings/record_lock.h"

namespace ov {
namespace {

// Only a definite "missing" counts as gone; "unknown" keeps the entry.
bool is_gone(const std::string& path) { return project_path_presence(path) == PathPresence::missing; }

}  // namespace

void set_aside_damaged_records() {
  RecordLock lock{RecordLock::IfFolderExists{}};
  const Status<> settings = set_aside_damaged_settings();
  const Status<> workspace = set_aside_damaged_workspace();
  // Each failed set-aside is logged separately. A failure of the log write itself is ignored.
  for (const Status<>* saved : {&settings, &workspace})
    if (!*saved) (void)fs_append_log("warning", "[Settings] " + saved->error());
}

Result<PrunedState> load_and_prune() {
  RecordLock lock{RecordLock::IfFolderExists{}};
  // Entries read over past the bounds go from the files too, so the next reads are short.
  std::size_t recent_dropped = 0, workspace_dropped = 0;
  PrunedState state{load_settings(&recent_dropped), load_workspace(&workspace_dropped)};
  // The counts before pruning include the entries cut at reading. A list that was cut therefore
  // differs from this count even when nothing is gone. Example: 25 stored, 20 read, none gone
  // gives 20 ≠ 25, so the file is rewritten with 20.
  const std::size_t recent_before = state.settings.recent_projects.size() + recent_dropped;
  const std::size_t workspace_before = state.workspace.size() + workspace_dropped;
  std::erase_if(state.settings.recent_projects, [](const auto& entry) { return is_gone(entry.path); });
  std::erase_if(state.workspace, [](const auto& entry) { return is_gone(entry.path); });
  bool active_cleared = false;
  if (state.settings.active_project_path && is_gone(*state.settings.active_project_path)) {
    state.settings.active_project_path.reset();
    active_cleared = true;
  }
  // The flag is needed because clearing the active path does not change any list size.
  if (state.settings.recent_projects.size() != recent_before || active_cleared) {
    if (auto written = save_settings(state.settings); !written) return fail(written.error());
  }
  if (state.workspace.size() != workspace_before) {
    if (auto written = save_workspace(state.workspace); !written) return fail(written.error());
  }
  // Reached only when both saves succeeded; an earlier failure returns before anything is logged.
  if (workspace_dropped > 0)
    (void)fs_append_log("warning", "[Workspace] " + std::string(kWorkspaceFileName) + " listed " +
                                       std::to_string(workspace_before) + " projects; the first " +
                                       std::to_string(kMaxWorkspaceProjectsRead) +
                                       " (the newest) are kept and the other " + std::to_string(workspace_dropped) +
                                       " were dropped from it");
  return state;
}

// Rebuilds arrays element by element and objects in the order given by std::sort on the key
// strings, which is ascending byte order. Scalars are returned as they are.
Json sorted_keys(const Json& value) {
  if (value.is_array()) {
    Json list = Json::array();
    for (const auto& element : value) list.push_back(sorted_keys(element));
    return list;
  }
  if (!value.is_object()) return value;
  std::vector<std::string> keys;
  for (const auto& [key, member] : value.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  Json object = Json::object();
  for (const auto& key : keys) object[key] = sorted_keys(value.at(key));
  return object;
}

Json settings_get() {
  // resolve_database_dir loads the settings on its own, before and apart from the pruning below.
  const std::string database_path = lossy_text(resolve_database_dir().native());
  const std::string default_database_path = lossy_text(resolve_data_dir().native());
  std::vector<RecentProjectEntry> recent;
  std::optional<std::string> active;
  std::vector<WorkspaceProjectEntry> workspace;
  if (auto pruned = load_and_prune()) {
    recent = std::move(pruned->settings.recent_projects);
    active = std::move(pruned->settings.active_project_path);
    workspace = std::move(pruned->workspace);
  } else {
    // On failure, the unpruned lists are used, and the active path comes from active_project_path,
    // normalised.
    recent = load_settings().recent_projects;
    workspace = load_workspace();
    active = active_project_path();
  }
  Json view = Json::object();
  view["databasePath"] = database_path;
  view["defaultDatabasePath"] = default_database_path;
  view["databaseFileName"] = std::string(kDatabaseFileName);
  view["activeProjectPath"] = active;
  view["recentProjects"] = recent_projects_json(recent);
  view["workspaceProjects"] = workspace_entries_json(workspace);
  return sorted_keys(view);
}

std::vector<WorkspaceProjectEntry> workspace_list_projects() {
  if (auto pruned = load_and_prune()) return std::move(pruned->workspace);
  return load_workspace();
}

}  // namespace ov
