// The workspace index "workspace.projects.json" in the data folder: every project file the
// user opened or saved, with its times, source format, notes and tags.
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

inline constexpr std::size_t kMaxWorkspaceProjects = 200;
// The most entries a read of the index keeps: the first ones in the file, which are the
// newest as the program writes it (each touch sorts it, newest first, and keeps 200; the
// metadata updates add entries without a time at its end). Five times what a touch keeps,
// so every real user's projects stay; the rest of a file grown past it is read over and
// goes at the next write.
inline constexpr std::size_t kMaxWorkspaceProjectsRead = 1000;

struct WorkspaceProjectEntry {
  std::string path;
  std::string name;
  std::optional<std::string> last_opened_at;
  std::optional<std::string> last_saved_at;
  std::optional<std::string> source_format;
  std::optional<std::string> notes;
  std::vector<std::string> tags;
  bool operator==(const WorkspaceProjectEntry&) const = default;
};

enum class WorkspaceProjectTouchReason { opened, saved };

// Reads the `reason` argument: "opened" or "saved".
Result<WorkspaceProjectTouchReason> read_touch_reason(const Json& value);

// JSON form with the seven keys in file order, nulls included.
Json workspace_entry_json(const WorkspaceProjectEntry& entry);
Json workspace_entries_json(const std::vector<WorkspaceProjectEntry>& entries);
inline void to_json(Json& json, const WorkspaceProjectEntry& entry) { json = workspace_entry_json(entry); }

std::string format_workspace(const std::vector<WorkspaceProjectEntry>& entries);
// The first kMaxWorkspaceProjectsRead entries; `dropped` (when given) counts the others.
Result<std::vector<WorkspaceProjectEntry>> parse_workspace(std::string_view text, std::size_t* dropped = nullptr);

std::filesystem::path workspace_file_path();
// Empty when the file is missing or does not read.
std::vector<WorkspaceProjectEntry> load_workspace(std::size_t* dropped = nullptr);
Status<> save_workspace(const std::vector<WorkspaceProjectEntry>& entries);
// An index that is there but does not read is replaced with an empty one at once, kept
// aside first (save_record_file); a missing or readable one is left alone.
Status<> set_aside_damaged_workspace();

// The sort key: the last save, else the last open, read as an unsigned decimal number
// (0 when absent or not a number).
unsigned __int128 workspace_sort_key(const WorkspaceProjectEntry& entry);
// Newest first.
bool workspace_order(const WorkspaceProjectEntry& a, const WorkspaceProjectEntry& b);

using WorkspaceList = Result<std::vector<WorkspaceProjectEntry>>;

// Also removes the temporary files that a save of the project, cut short, left beside it
// (after an open, the editor touches the project with reason "opened").
WorkspaceList touch_workspace_project(std::string_view path, WorkspaceProjectTouchReason reason);
WorkspaceList remove_workspace_project(std::string_view path);
WorkspaceList update_workspace_metadata(std::string_view path, const std::optional<std::string>& source_format,
                                        const std::optional<std::string>& notes,
                                        const std::vector<std::string>& tags);
WorkspaceList update_workspace_source_format(std::string_view path, const std::optional<std::string>& source_format);

}  // namespace ov
