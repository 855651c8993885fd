// Which of the shell's built-in commands ("plugin:window|minimize", ...) the main window
// may call. The catalogue and the capability are data; the grant table is resolved from
// them once, and every page call is checked against it before anything runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

struct PluginPermissions {
  std::string_view plugin;                        // "window"
  std::vector<std::string_view> commands;         // every command of the plugin
  std::vector<std::string_view> default_allowed;  // commands of its "default" set
};

struct Capability {
  std::string_view window_label;                // "main"
  std::vector<std::string_view> permissions;    // "core:default", "core:window:allow-close"
};

struct GrantEntry {
  bool local_pages_only = true;
  std::vector<std::string> window_labels;
};

struct GrantTable {
  std::map<std::string, std::vector<GrantEntry>> allowed;  // key: "plugin:window|close"
};

const std::vector<PluginPermissions>& permission_catalogue();
const Capability& main_window_capability();

// The permission's identifier for a command: "allow-" + name with "_" written as "-".
std::string allow_permission_id(std::string_view command);

GrantTable resolve_grants(const std::vector<PluginPermissions>& catalogue, const Capability& capability);

// The grant table of this build, resolved once.
const GrantTable& main_window_grants();

// A page's call of `name`: nullopt when it may run, else the refusal text. Program
// commands (no "plugin:" prefix) from the program's own pages are not looked up.
std::optional<std::string> check_page_call(const GrantTable& grants, std::string_view name,
                                           std::string_view window_label, bool from_own_page);

}  // namespace ov
