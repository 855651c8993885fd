/*
 * Checks the permission catalogue's totals and that every plugin's default grants name commands of
 * that plugin. It also checks how a permission id is formed from a command name. A table of page
 * calls is then run through check_page_call against the main window's grants, each with its
 * expected refusal text.
 */
#include "window_grants.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ov {
namespace {

TEST(PermissionCatalogue, HasTheExpectedCommandCounts) {
  std::size_t commands = 0, defaults = 0;
  for (const auto& plugin : permission_catalogue()) {
    commands += plugin.commands.size();
    defaults += plugin.default_allowed.size();
    // A default grant must be one of the same plugin's commands; on failure the message names the
    // plugin and the grant.
    for (auto granted : plugin.default_allowed)
      EXPECT_NE(std::find(plugin.commands.begin(), plugin.commands.end(), granted), plugin.commands.end())
          << plugin.plugin << " " << granted;
  }
  EXPECT_EQ(permission_catalogue().size(), 9u);
  EXPECT_EQ(commands, 163u);
  EXPECT_EQ(defaults, 92u);
  // The main window's list is counted on its own: it holds 96 entries, while the summed defaults
  // come to 92.
  EXPECT_EQ(main_window_grants().allowed.size(), 96u);
}

TEST(AllowPermissionId, WritesUnderscoresAsHyphens) {
  EXPECT_EQ(allow_permission_id("set_icon_as_template"), "allow-set-icon-as-template");
}

// One table row: the command name, the window label, whether the call comes from the app's own
// page, and the expected outcome.
struct CallCase {
  std::string name;
  std::string window;
  bool own_page;
  bool allowed;
};

TEST(CheckPageCall, DecidesEachCall) {
  // The rows show that names are matched with case, so "Minimize" is refused where "minimize"
  // passes. A call granted on "main" is refused for "other" or when not from the own page, and
  // "fs_read_text_file" passes only from the own page.
  const std::vector<CallCase> cases = {
      {"plugin:window|toggle_maximize", "main", true, true},
      {"plugin:window|minimize", "main", true, true},
      {"plugin:window|close", "main", true, true},
      {"plugin:window|start_dragging", "main", true, true},
      {"plugin:window|is_maximized", "main", true, true},
      {"plugin:window|title", "main", true, true},
      {"plugin:window|maximize", "main", true, false},
      {"plugin:window|unmaximize", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|show", "main", true, false},
      {"plugin:window|hide", "main", true, false},
      {"plugin:window|create", "main", true, false},
      {"plugin:webview|create_webview", "main", true, false},
      {"plugin:webview|create_webview_window", "main", true, false},
      {"plugin:app|version", "main", true, true},
      {"plugin:app|app_show", "main", true, false},
      {"plugin:app|app_hide", "main", true, false},
      {"plugin:event|listen", "main", true, true},
      {"plugin:event|unlisten", "main", true, true},
      {"plugin:window|Minimize", "main", true, false},
      {"plugin:nothing|here", "main", true, false},
      {"fs_read_text_file", "main", true, true},
      {"fs_read_text_file", "main", false, false},
      {"plugin:window|minimize", "main", false, false},
      {"plugin:window|minimize", "other", true, false},
  };
  for (const auto& c : cases) {
    auto refusal = check_page_call(main_window_grants(), c.name, c.window, c.own_page);
    if (c.allowed) {
      EXPECT_EQ(refusal, std::nullopt) << c.name;
    } else {
      // A refusal is the full sentence, e.g. "Command plugin:nothing|here not allowed by ACL".
      EXPECT_EQ(refusal, "Command " + c.name + " not allowed by ACL") << c.name << " " << c.window;
    }
  }
}

}  // namespace
}  // namespace ov
