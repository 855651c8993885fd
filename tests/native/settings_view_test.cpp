/*
 * Tests for the settings view and the clean-up pass. settings_get and workspace_list_projects read
 * the stored settings and the workspace index into one JSON object. load_and_prune drops projects
 * whose files are definitely gone, cuts over-long lists and writes both files back.
 * set_aside_damaged_records copies an unreadable file to ".bad", replaces it with defaults and
 * queues a note for take_set_aside_notes. Each test runs with HOME on a fresh folder, so data("")
 * is an empty data folder until a save creates it.
 */
#include "settings/settings_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "settings/data_dir.h"
#include "settings/json_file.h"
#include "settings_home.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::SettingsHomeTest;

class SettingsViewTest : public SettingsHomeTest {
 protected:
  // Every entry made here takes its name from the file name and has opened time "1", with no saved
  // time, source format, notes or tags.
  static WorkspaceProjectEntry entry(const std::string& path) {
    return {path, fs::path(path).filename().string(), "1", std::nullopt, std::nullopt, std::nullopt, {}};
  }
};

TEST_F(SettingsViewTest, FreshInstallationAnswersDefaultsAndWritesNothing) {
  // Nothing has been saved, so every value comes from defaults: both database paths are the
  // resolved data folder.
  const Json view = settings_get();
  const std::string data_dir = resolve_data_dir().string();
  // The expected dump lists the top-level keys in alphabetical order, so this also fixes the order
  // of the keys.
  EXPECT_EQ(view.dump(), "{\"activeProjectPath\":null,\"databaseFileName\":\"ostravane.db\",\"databasePath\":\"" +
                             data_dir + "\",\"defaultDatabasePath\":\"" + data_dir +
                             "\",\"recentProjects\":[],\"workspaceProjects\":[]}");
  // Reading the view must not create the data folder.
  EXPECT_FALSE(fs::exists(data("")));
}

// Counts matches that do not overlap, because the search restarts where the last match ended:
// count_of("aaaa", "aa") is 2.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// At start a damaged settings file and index are set aside at once: each kept beside as
// ".bad", replaced by the defaults, said in one log line and in one note for the page's
// notice; a second start, and a fresh installation, set nothing aside.
TEST_F(SettingsViewTest, ADamagedSettingsFileAndIndexAreSetAsideAtOnceAndSaidOnce) {
  (void)take_set_aside_notes();
  // Notes left by earlier work were drained on the line above. With no data folder this pass
  // creates none and queues no note.
  set_aside_damaged_records();
  EXPECT_FALSE(fs::exists(data("")));
  EXPECT_TRUE(take_set_aside_notes().empty());

  write_data("settings.json", "{ broken");
  // This entry has no "name", which the index reader refuses, so the index counts as damaged
  // although it is valid JSON.
  const std::string index = R"({"projects":[{"path":"/w/a"}]})";
  write_data("workspace.projects.json", index);
  set_aside_damaged_records();
  // The second pass stands for a second start: the files are readable defaults by now, so nothing
  // more is copied (no ".bad.1") and nothing more is logged.
  set_aside_damaged_records();
  EXPECT_EQ(read_file(data("settings.json.bad")), "{ broken");
  EXPECT_EQ(read_file(data("workspace.projects.json.bad")), index);
  EXPECT_FALSE(fs::exists(data("settings.json.bad.1")));
  // The defaults are written with snake_case keys in a fixed order, unlike the camelCase keys the
  // view answers.
  EXPECT_EQ(read_file(data("settings.json")),
            "{\n  \"database_path\": null,\n  \"active_project_path\": null,\n  \"recent_projects\": []\n}");
  EXPECT_TRUE(load_workspace().empty());
  const std::string settings_said =
      "settings.json could not be read; it was copied to settings.json.bad before being replaced";
  const std::string index_said =
      "workspace.projects.json could not be read; it was copied to workspace.projects.json.bad before being replaced";
  // The notes come out in settings-then-index order, and taking them empties the queue.
  EXPECT_EQ(take_set_aside_notes(), (std::vector<std::string>{settings_said, index_said}));
  EXPECT_TRUE(take_set_aside_notes().empty());
  const std::string log = read_file(data("ostravane.log"));
  // Exactly one log line for each file proves the second pass logged nothing.
  EXPECT_EQ(count_of(log, "[warning] [Settings] " + settings_said), 1u) << log;
  EXPECT_EQ(count_of(log, "[warning] [Settings] " + index_said), 1u) << log;
}

TEST_F(SettingsViewTest, KeysOfEveryObjectAreSorted) {
  ASSERT_TRUE(save_settings(AppSettings{"/srv/lib.db", std::nullopt, {}}).ok());
  const std::string a = make_project("w/a.ovproj");
  ASSERT_TRUE(touch_recent_project(a).ok());
  // The arguments are source format "idf", notes "n" and tags {"t"}; setting every field makes
  // every key appear in the view.
  ASSERT_TRUE(update_workspace_metadata(a, std::string("idf"), std::string("n"), {"t"}).ok());
  const Json view = settings_get();
  // The view answers the folder of the stored database path: "/srv/lib.db" gives "/srv".
  EXPECT_EQ(view["databasePath"], "/srv");
  std::vector<std::string> keys;
  for (const auto& [key, value] : view["workspaceProjects"][0].items()) keys.push_back(key);
  // The expected orders are alphabetical, so objects nested in the lists are sorted as well as the
  // top level.
  EXPECT_EQ(keys, (std::vector<std::string>{"lastOpenedAt", "lastSavedAt", "name", "notes", "path", "sourceFormat", "tags"}));
  keys.clear();
  for (const auto& [key, value] : view["recentProjects"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"lastOpenedAt", "name", "path"}));
}

TEST_F(SettingsViewTest, PrunesOnlyProjectsThatAreDefinitelyGone) {
  const std::string kept = make_project("w/kept.ovproj");
  const std::string gone = make_project("w/gone.ovproj");
  // Neither of these can be checked (a loop of links, a name too long for the system):
  // they must stay, just like a project on a drive that is not mounted right now.
  fs::create_symlink(home("loop.ovproj"), home("loop.ovproj"));
  const std::string loop = home("loop.ovproj");
  const std::string too_long = home(std::string(300, 'x') + ".ovproj");
  // Touched oldest to newest. The expected recent list is newest first (kept, loop, too_long) with
  // gone left out.
  ASSERT_TRUE(touch_recent_project(too_long).ok());
  ASSERT_TRUE(touch_recent_project(loop).ok());
  ASSERT_TRUE(touch_recent_project(gone).ok());
  ASSERT_TRUE(touch_recent_project(kept).ok());
  // The active project is the one about to go, so pruning must clear it.
  ASSERT_TRUE(set_active_project_path(gone).ok());
  // Saved in the order kept, gone, loop, too_long. Pruning keeps that order and removes only gone.
  ASSERT_TRUE(save_workspace({entry(kept), entry(gone), entry(loop), entry(too_long)}).ok());
  // gone is removed only after every list names it, so it is the one definitely-gone entry.
  fs::remove(gone);

  auto pruned = load_and_prune();
  ASSERT_TRUE(pruned.ok()) << pruned.error();
  std::vector<std::string> recent, workspace;
  for (const auto& e : pruned->settings.recent_projects) recent.push_back(e.path);
  for (const auto& e : pruned->workspace) workspace.push_back(e.path);
  EXPECT_EQ(recent, (std::vector<std::string>{kept, loop, too_long}));
  EXPECT_EQ(workspace, (std::vector<std::string>{kept, loop, too_long}));
  EXPECT_EQ(pruned->settings.active_project_path, std::nullopt);
  // Reloading both files gives the pruned result, which shows it was written back.
  EXPECT_EQ(load_settings(), pruned->settings);
  EXPECT_EQ(load_workspace(), pruned->workspace);
}

TEST_F(SettingsViewTest, WritesOnlyWhatChanged) {
  const std::string kept = make_project("w/kept.ovproj");
  ASSERT_TRUE(touch_recent_project(kept).ok());
  ASSERT_TRUE(save_workspace({entry(kept)}).ok());
  const auto settings_time = fs::last_write_time(data("settings.json"));
  const auto workspace_time = fs::last_write_time(data("workspace.projects.json"));
  // Files that would be rewritten get a new inode; unchanged ones keep theirs.
  const auto inode = [](const std::string& path) {
    // Zero-initialised, so a failed stat answers inode 0 rather than garbage.
    struct stat info{};
    ::stat(path.c_str(), &info);
    return info.st_ino;
  };
  const auto settings_inode = inode(data("settings.json"));
  const auto workspace_inode = inode(data("workspace.projects.json"));
  // Both reads may run the clean-up. With nothing to prune or cut, neither file may be rewritten:
  // the inode and the modification time both stay.
  settings_get();
  workspace_list_projects();
  EXPECT_EQ(inode(data("settings.json")), settings_inode);
  EXPECT_EQ(inode(data("workspace.projects.json")), workspace_inode);
  EXPECT_EQ(fs::last_write_time(data("settings.json")), settings_time);
  EXPECT_EQ(fs::last_write_time(data("workspace.projects.json")), workspace_time);
}

// Lists grown past their bounds cost one reading: the first entries are kept and the files
// are written back with them alone, the dropped projects named in the log.
TEST_F(SettingsViewTest, ListsPastTheirBoundsAreCutToTheirFirstEntriesOnDisk) {
  AppSettings settings;
  for (int n = 0; n < 25; ++n)
    settings.recent_projects.push_back({make_project("r/" + std::to_string(n) + ".ovproj"), "n", std::to_string(100 - n)});
  ASSERT_TRUE(save_settings(settings).ok());
  std::vector<WorkspaceProjectEntry> workspace;
  // Five more than the read bound. The log text below shows the bound is 1000 and 5 are dropped.
  for (std::size_t n = 0; n < kMaxWorkspaceProjectsRead + 5; ++n)
    workspace.push_back(entry(make_project("w/" + std::to_string(n) + ".ovproj")));
  ASSERT_TRUE(save_workspace(workspace).ok());

  auto pruned = load_and_prune();
  ASSERT_TRUE(pruned.ok()) << pruned.error();
  ASSERT_EQ(pruned->settings.recent_projects.size(), kMaxRecentProjects);
  // The kept entries are the first ones in stored order, not a re-sorted choice.
  EXPECT_EQ(pruned->settings.recent_projects.back().path, settings.recent_projects[kMaxRecentProjects - 1].path);
  ASSERT_EQ(pruned->workspace.size(), kMaxWorkspaceProjectsRead);
  EXPECT_EQ(pruned->workspace.back().path, workspace[kMaxWorkspaceProjectsRead - 1].path);
  // Both counters start at 1, so a 0 afterwards shows each load really set it: the files on disk
  // were already cut, and reading them again drops nothing.
  std::size_t recent_dropped = 1, workspace_dropped = 1;
  EXPECT_EQ(load_settings(&recent_dropped), pruned->settings);
  EXPECT_EQ(load_workspace(&workspace_dropped), pruned->workspace);
  EXPECT_EQ(recent_dropped, 0u);
  EXPECT_EQ(workspace_dropped, 0u);
  EXPECT_NE(read_file(data("ostravane.log"))
                .find("[warning] [Workspace] workspace.projects.json listed 1005 projects; the first 1000 (the newest) "
                      "are kept and the other 5 were dropped from it\n"),
            std::string::npos)
      << read_file(data("ostravane.log"));
}

TEST_F(SettingsViewTest, FailedCleanUpAnswersTheStoredLists) {
  const std::string gone = make_project("w/gone.ovproj");
  ASSERT_TRUE(touch_recent_project(gone).ok());
  ASSERT_TRUE(set_active_project_path(gone).ok());
  // The index is a link to a file whose full path leaves no room for the name of the
  // temporary file beside it, so it reads but cannot be replaced.
  std::string folder = data("");
  while (folder.size() < 3800) folder += std::string(200, 'd') + "/";
  // Pads the folder to 4085 bytes, so long_name is 4087 bytes. That is within the common 4096-byte
  // Linux path limit but leaves almost no room for a longer name beside it.
  folder += std::string(4085 - folder.size(), 'e');
  fs::create_directories(folder);
  const std::string long_name = folder + "/w";
  testing::write_file(long_name, format_workspace({entry(gone)}));
  // Reads follow the link to the long file. Replacing it needs a temporary file in the target's
  // folder, and that name is too long.
  fs::create_symlink(long_name, data("workspace.projects.json"));
  fs::remove(gone);

  auto pruned = load_and_prune();
  ASSERT_FALSE(pruned.ok());
  // The failure carries the OS error text, with its number in parentheses.
  EXPECT_NE(pruned.error().find("(os error "), std::string::npos) << pruned.error();
  const Json view = settings_get();
  // Both reads answer the stored index, still holding gone, rather than the pruned list that could
  // not be written.
  EXPECT_EQ(view["workspaceProjects"].size(), 1u);
  EXPECT_EQ(workspace_list_projects().size(), 1u);
  // The settings were written before the index failed.
  EXPECT_TRUE(view["recentProjects"].empty());
  // The active path was cleared too, for the same reason as the recent list.
  EXPECT_TRUE(view["activeProjectPath"].is_null());
}

}  // namespace
}  // namespace ov
