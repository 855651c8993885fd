#include "settings/workspace_index.h"

#include <algorithm>

#include "core/atomic_file.h"
#include "core/command_args.h"
#include "settings/data_dir.h"
#include "settings/json_file.h"
#include "settings/project_paths.h"
#include "settings/record_lock.h"
#include "settings/settings_file.h"
#include "core/text.h"

namespace ov {
namespace {

constexpr std::string_view kEmptyProjectPath = "Project path cannot be empty";

Result<std::string> required_text_member(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return fail(missing_field(key));
  return read_string(*found);
}

Result<std::optional<std::string>> optional_text_member(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::optional<std::string>{};
  return read_optional_string(*found);
}

Result<WorkspaceProjectEntry> read_entry(const Json& value) {
  if (!value.is_object()) return fail(invalid_type(value, "struct WorkspaceProjectEntry"));
  WorkspaceProjectEntry entry;
  for (auto [key, field] : {std::pair{"path", &entry.path}, std::pair{"name", &entry.name}}) {
    auto text = required_text_member(value, key);
    if (!text) return fail(text.error());
    *field = std::move(*text);
  }
  for (auto [key, field] : {std::pair{"lastOpenedAt", &entry.last_opened_at},
                            std::pair{"lastSavedAt", &entry.last_saved_at},
                            std::pair{"sourceFormat", &entry.source_format}, std::pair{"notes", &entry.notes}}) {
    auto text = optional_text_member(value, key);
    if (!text) return fail(text.error());
    *field = std::move(*text);
  }
  if (auto tags = value.find("tags"); tags != value.end()) {
    auto list = read_string_list(*tags);
    if (!list) return fail(list.error());
    entry.tags = std::move(*list);
  }
  return entry;
}

// Trimmed; blank becomes none.
std::optional<std::string> clean_text(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view trimmed = trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::vector<std::string> clean_tags(const std::vector<std::string>& tags) {
  std::vector<std::string> cleaned;
  for (const auto& tag : tags) {
    std::string_view trimmed = trim(tag);
    if (!trimmed.empty()) cleaned.emplace_back(trimmed);
  }
  return cleaned;
}

WorkspaceProjectEntry new_entry(const std::string& path) {
  WorkspaceProjectEntry entry;
  entry.path = path;
  entry.name = project_display_name(path);
  return entry;
}

WorkspaceList saved(std::vector<WorkspaceProjectEntry> entries) {
  if (auto written = save_workspace(entries); !written) return fail(written.error());
  return entries;
}

}  // namespace

Result<WorkspaceProjectTouchReason> read_touch_reason(const Json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "`opened` or `saved`"));
  const auto& text = value.get_ref<const std::string&>();
  if (text == "opened") return WorkspaceProjectTouchReason::opened;
  if (text == "saved") return WorkspaceProjectTouchReason::saved;
  return fail("unknown variant `" + text + "`, expected `opened` or `saved`");
}

Json workspace_entry_json(const WorkspaceProjectEntry& entry) {
  Json json = Json::object();
  json["path"] = entry.path;
  json["name"] = entry.name;
  json["lastOpenedAt"] = entry.last_opened_at;
  json["lastSavedAt"] = entry.last_saved_at;
  json["sourceFormat"] = entry.source_format;
  json["notes"] = entry.notes;
  json["tags"] = entry.tags;
  return json;
}

Json workspace_entries_json(const std::vector<WorkspaceProjectEntry>& entries) {
  Json list = Json::array();
  for (const auto& entry : entries) list.push_back(workspace_entry_json(entry));
  return list;
}

std::string format_workspace(const std::vector<WorkspaceProjectEntry>& entries) {
  Json json = Json::object();
  json["projects"] = workspace_entries_json(entries);
  return pretty_json_text(json);
}

Result<std::vector<WorkspaceProjectEntry>> parse_workspace(std::string_view text, std::size_t* dropped) {
  const ListBound bound{"projects", kMaxWorkspaceProjectsRead};
  auto json = parse_json_object_text(text, &bound, dropped);
  if (!json) return fail(json.error());
  auto projects = json->find("projects");
  if (projects == json->end()) return std::vector<WorkspaceProjectEntry>{};
  return read_list<WorkspaceProjectEntry>(*projects, read_entry);
}

std::filesystem::path workspace_file_path() { return resolve_data_dir() / kWorkspaceFileName; }

std::vector<WorkspaceProjectEntry> load_workspace(std::size_t* dropped) {
  ReadState state = ReadState::missing;
  auto text = read_file_text(workspace_file_path().string(), state);
  if (!text) return {};
  auto entries = parse_workspace(*text, dropped);
  return entries ? std::move(*entries) : std::vector<WorkspaceProjectEntry>{};
}

namespace {

bool reads_as_workspace(std::string_view text) { return parse_workspace(text).ok(); }

}  // namespace

Status<> save_workspace(const std::vector<WorkspaceProjectEntry>& entries) {
  return save_record_file(workspace_file_path().string(), format_workspace(entries), reads_as_workspace);
}

Status<> set_aside_damaged_workspace() {
  return replace_damaged_record_file(workspace_file_path().string(), format_workspace({}), reads_as_workspace);
}

unsigned __int128 workspace_sort_key(const WorkspaceProjectEntry& entry) {
  const std::optional<std::string>& key = entry.last_saved_at ? entry.last_saved_at : entry.last_opened_at;
  if (!key) return 0;
  std::string_view digits = *key;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  unsigned __int128 value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

bool workspace_order(const WorkspaceProjectEntry& a, const WorkspaceProjectEntry& b) {
  return workspace_sort_key(a) > workspace_sort_key(b);
}

WorkspaceList touch_workspace_project(std::string_view path, WorkspaceProjectTouchReason reason) {
  const std::string normalized = normalize_project_path(path);
  if (normalized.empty()) return fail(std::string(kEmptyProjectPath));
  // What a save of this project cut short (a crash, a kill) left beside it goes now, not
  // only at its next save.
  sweep_stale_temporary_files_of(normalized);
  RecordLock lock;
  std::vector<WorkspaceProjectEntry> entries = load_workspace();
  const std::string now = now_millis_string();
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const auto& entry) { return same_project_path(entry.path, normalized); });
  if (found == entries.end()) found = entries.insert(entries.end(), new_entry(normalized));
  found->name = project_display_name(normalized);
  (reason == WorkspaceProjectTouchReason::saved ? found->last_saved_at : found->last_opened_at) = now;
  std::stable_sort(entries.begin(), entries.end(), workspace_order);
  if (entries.size() > kMaxWorkspaceProjects) entries.resize(kMaxWorkspaceProjects);
  return saved(std::move(entries));
}

WorkspaceList remove_workspace_project(std::string_view path) {
  const std::string normalized = normalize_project_path(path);
  RecordLock lock;
  std::vector<WorkspaceProjectEntry> entries = load_workspace();
  std::erase_if(entries, [&](const auto& entry) { return same_project_path(entry.path, normalized); });
  if (auto written = save_workspace(entries); !written) return fail(written.error());
  AppSettings settings = load_settings();
  if (settings.active_project_path && same_project_path(*settings.active_project_path, normalized)) {
    settings.active_project_path.reset();
    if (auto written = save_settings(settings); !written) return fail(written.error());
  }
  return entries;
}

namespace {

// Applies `edit` to the entry of `path` (appended without times when missing) and saves
// the index as it is, neither re-ordered nor cut.
template <class Edit>
WorkspaceList edit_workspace_entry(std::string_view path, Edit edit) {
  const std::string normalized = normalize_project_path(path);
  if (normalized.empty()) return fail(std::string(kEmptyProjectPath));
  RecordLock lock;
  std::vector<WorkspaceProjectEntry> entries = load_workspace();
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const auto& entry) { return same_project_path(entry.path, normalized); });
  if (found == entries.end()) found = entries.insert(entries.end(), new_entry(normalized));
  edit(*found);
  return saved(std::move(entries));
}

}  // namespace

WorkspaceList update_workspace_metadata(std::string_view path, const std::optional<std::string>& source_format,
                                        const std::optional<std::string>& notes,
                                        const std::vector<std::string>& tags) {
  return edit_workspace_entry(path, [&](WorkspaceProjectEntry& entry) {
    entry.source_format = clean_text(source_format);
    entry.notes = clean_text(notes);
    entry.tags = clean_tags(tags);
  });
}

WorkspaceList update_workspace_source_format(std::string_view path, const std::optional<std::string>& source_format) {
  return edit_workspace_entry(path, [&](WorkspaceProjectEntry& entry) { entry.source_format = clean_text(source_format); });
}

}  // namespace ov
