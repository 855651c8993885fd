// The settings view: the settings and the workspace index read together, after dropping
// the projects whose file is gone.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "settings/settings_file.h"
#include "settings/workspace_index.h"

namespace ov {

struct PrunedState {
  AppSettings settings;
  std::vector<WorkspaceProjectEntry> workspace;
};

// Drops recent and workspace entries (and the active path) whose file is definitely not
// there; an entry whose presence cannot be checked (no permission, an unreachable drive)
// stays. Writes a file only when its content changed.
Result<PrunedState> load_and_prune();

// Sets a damaged settings file and workspace index aside at once, as their next save would
// (a copy kept beside them, a log line, a note for take_set_aside_notes), so that the
// start of the program says it before anything else reads them: the settings become the
// defaults, the index an empty one. A save that fails goes to the log.
void set_aside_damaged_records();

// The same value with the keys of every object in ascending byte order.
Json sorted_keys(const Json& value);

// Reply of `settings_get`: never fails; when the clean-up cannot write, the stored lists.
Json settings_get();

// Reply of `workspace_list_projects`: the cleaned list, or the stored one.
std::vector<WorkspaceProjectEntry> workspace_list_projects();

}  // namespace ov
