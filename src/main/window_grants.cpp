#include "window_grants.h"

namespace ov {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Expands a named permission or set into (plugin, command) pairs.
void expand(std::string_view name, const std::vector<PluginPermissions>& catalogue,
            std::vector<std::pair<std::string_view, std::string_view>>& out) {
  if (name == "core:default") {
    for (const auto& plugin : catalogue)
      for (auto command : plugin.default_allowed) out.emplace_back(plugin.plugin, command);
    return;
  }
  for (const auto& plugin : catalogue) {
    std::string prefix = "core:" + std::string(plugin.plugin) + ":";
    if (!starts_with(name, prefix)) continue;
    std::string_view id = name.substr(prefix.size());
    if (id == "default") {
      for (auto command : plugin.default_allowed) out.emplace_back(plugin.plugin, command);
      return;
    }
    for (auto command : plugin.commands)
      if (allow_permission_id(command) == id) out.emplace_back(plugin.plugin, command);
  }
}

}  // namespace

const std::vector<PluginPermissions>& permission_catalogue() {
  static const std::vector<PluginPermissions> catalogue = {
      {"app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
        "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
        "set_app_theme", "set_dock_visibility", "shell_version", "supports_multiple_windows", "version"},
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "shell_version", "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}, {"emit", "emit_to", "listen", "unlisten"}},
      {"image",
       {"from_bytes", "from_path", "new", "rgba", "size"},
       {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
        "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
        "set_text", "text"},
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
        "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
        "set_text", "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"resources", {"close"}, {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"},
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
        "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
        "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
        "webview_size"},
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
        "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
        "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
        "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position",
        "outer_size", "primary_monitor", "request_user_attention", "scale_factor", "scene_identifier",
        "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
        "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
        "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
        "set_focus", "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events",
        "set_max_size", "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon",
        "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
        "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
        "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
        "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize"},
       {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
        "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
        "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
        "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
        "title"}},
  };
  return catalogue;
}

const Capability& main_window_capability() {
  static const Capability capability{
      "main",
      {"core:default", "core:window:allow-close", "core:window:allow-minimize",
       "core:window:allow-start-dragging", "core:window:allow-toggle-maximize"}};
  return capability;
}

std::string allow_permission_id(std::string_view command) {
  std::string id = "allow-" + std::string(command);
  for (char& c : id)
    if (c == '_') c = '-';
  return id;
}

GrantTable resolve_grants(const std::vector<PluginPermissions>& catalogue, const Capability& capability) {
  GrantTable table;
  for (auto permission : capability.permissions) {
    std::vector<std::pair<std::string_view, std::string_view>> commands;
    expand(permission, catalogue, commands);
    for (const auto& [plugin, command] : commands) {
      std::string key = std::string(kPluginPrefix) + std::string(plugin) + "|" + std::string(command);
      table.allowed[key].push_back({true, {std::string(capability.window_label)}});
    }
  }
  return table;
}

const GrantTable& main_window_grants() {
  static const GrantTable table = resolve_grants(permission_catalogue(), main_window_capability());
  return table;
}

std::optional<std::string> check_page_call(const GrantTable& grants, std::string_view name,
                                           std::string_view window_label, bool from_own_page) {
  const bool is_builtin = starts_with(name, kPluginPrefix);
  if (!is_builtin && from_own_page) return std::nullopt;
  std::string refusal = "Command " + std::string(name) + " not allowed by ACL";
  auto found = grants.allowed.find(std::string(name));
  if (found == grants.allowed.end()) return refusal;
  for (const auto& entry : found->second) {
    if (entry.local_pages_only && !from_own_page) continue;
    for (const auto& label : entry.window_labels)
      if (label == window_label) return std::nullopt;
  }
  return refusal;
}

}  // namespace ov
