// settings_set_db_path through the dispatcher, with HOME pointed at a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/db_state.h"
#include "db_fixture.h"
#include "dispatcher.h"
#include "fake_host.h"
#include "settings/data_dir.h"
#include "settings/settings_file.h"
#include "settings_home.h"

namespace ov::db {
namespace {

namespace fs = std::filesystem;
using testing::single_text;
using testing::read_file;

// Runs library commands the way the front end does. Each call goes through dispatch_command with a
// context holding the fake host and this fixture's DbState, so a command that switches the library
// path changes the same state that later calls and checks read.
class DbPathChangeTest : public testing::SettingsHomeTest {
 protected:
  // As start-up builds it: the database folder in use, "ostravane.db", nothing open.
  void SetUp() override {
    SettingsHomeTest::SetUp();
    // The state is built only after the base SetUp has run, which is why it sits in an optional.
    // The folder it resolves then lies under the home that SetUp prepared, and nothing is opened
    // yet.
    state_.emplace((resolve_database_dir() / std::string(kDatabaseFileName)).native());
  }
  CommandReply call(std::string_view name, const Json& args) {
    CommandContext context{host_};
    context.db = &*state_;
    return dispatch_command(name, args, context);
  }
  // A failed reply is recorded with its text, but the value is still returned, so a test can go on
  // to check the rest.
  Json ok(std::string_view name, const Json& args) {
    CommandReply reply = call(name, args);
    EXPECT_TRUE(reply.ok) << name << ": " << reply.text();
    return reply.value;
  }
  std::string stored_database_path() {
    auto settings = load_settings();
    return settings.database_path.value_or("<none>");
  }

  testing::FakeHost host_;
  std::optional<DbState> state_;
};

// An absent key, null, empty text and blank-only text all mean no chosen folder. The setting stays
// unset, and both the current and the default path report the data folder.
TEST_F(DbPathChangeTest, NoFolderMeansTheDataFolder) {
  const std::string data = resolve_data_dir().native();
  for (const Json& args : {Json::object(), Json{{"path", nullptr}}, Json{{"path", ""}}, Json{{"path", " \t "}}}) {
    Json view = ok("settings_set_db_path", args);
    EXPECT_EQ(view["databasePath"], data) << args.dump();
    EXPECT_EQ(view["defaultDatabasePath"], data);
    EXPECT_EQ(stored_database_path(), "<none>");
  }
  Json view = ok("settings_set_db_path", Json::object());
  std::vector<std::string> keys;
  // The reply holds exactly these seven keys, compared in the order items() yields them.
  for (const auto& [key, value] : view.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"activeProjectPath", "databaseFileName", "databasePath",
                                            "defaultDatabasePath", "message", "recentProjects",
                                            "workspaceProjects"}));
  EXPECT_EQ(view["message"], "Database path updated successfully");
  EXPECT_EQ(view["databaseFileName"], "ostravane.db");
  // Even the default choice opens the library, so the file exists in the data folder once the
  // reply is back.
  EXPECT_TRUE(fs::is_regular_file(data + "/ostravane.db"));
}

TEST_F(DbPathChangeTest, MovesToAnEmptyFolderAndBackFindingTheEarlierLibrary) {
  ok("db_upsert_part", {{"part", {{"partNumber", "HOME-1"}}}});
  const std::string other = home("elsewhere/lib");

  Json view = ok("settings_set_db_path", {{"path", other}});
  EXPECT_EQ(view["databasePath"], other);
  EXPECT_EQ(stored_database_path(), other);
  // The answer comes after the new file and its seed materials exist.
  EXPECT_EQ(single_text(other + "/ostravane.db", "SELECT COUNT(1) FROM materials"), "10");
  EXPECT_EQ(ok("db_get_parts", Json::object()), Json::array());
  ok("db_upsert_part", {{"part", {{"partNumber", "AWAY-1"}}}});

  // Null sends the library back to the data folder, where the first file still holds HOME-1;
  // AWAY-1 stays in the other folder's file.
  ok("settings_set_db_path", {{"path", nullptr}});
  Json parts = ok("db_get_parts", Json::object());
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]["partNumber"], "HOME-1");
  EXPECT_EQ(single_text(other + "/ostravane.db", "SELECT part_number FROM parts"), "AWAY-1");
}

// A path ending in a database file name keeps only its folder: the library there is still
// ostravane.db, and no Lib.DB is made.
TEST_F(DbPathChangeTest, APathNamingADatabaseFileIsReducedToItsFolder) {
  const std::string folder = home("Thermal");
  Json view = ok("settings_set_db_path", {{"path", folder + "/Lib.DB"}});
  EXPECT_EQ(view["databasePath"], folder);
  EXPECT_EQ(stored_database_path(), folder);
  EXPECT_TRUE(fs::is_regular_file(folder + "/ostravane.db"));
  EXPECT_FALSE(fs::exists(folder + "/Lib.DB"));
}

// Only blank-only input counts as no folder; a folder name with a trailing blank is used
// untrimmed.
TEST_F(DbPathChangeTest, BlanksAroundTheFolderNameAreKeptAsTyped) {
  const std::string folder = home("spaced ");
  Json view = ok("settings_set_db_path", {{"path", folder}});
  EXPECT_EQ(view["databasePath"], folder);
  EXPECT_TRUE(fs::is_regular_file(folder + "/ostravane.db"));
}

TEST_F(DbPathChangeTest, AFolderThatCannotBeOpenedChangesNothing) {
  ok("settings_set_db_path", {{"path", home("first")}});
  ok("db_upsert_part", {{"part", {{"partNumber", "KEPT"}}}});
  const std::string settings_before = read_file(data("settings.json"));
  // A regular file named blocker makes the folder blocker/lib impossible to create.
  testing::write_file(home("blocker"), "a file, not a folder");

  CommandReply reply = call("settings_set_db_path", {{"path", home("blocker/lib")}});
  EXPECT_FALSE(reply.ok);
  // reply.text() gives the error in its JSON-encoded form, quotes included, hence the dump of the
  // expected message.
  EXPECT_EQ(reply.text(), Json("\"" + home("blocker") + "\" is a file, not a folder").dump());
  EXPECT_EQ(read_file(data("settings.json")), settings_before);
  EXPECT_EQ(*state_->path(), home("first/ostravane.db"));
  Json parts = ok("db_get_parts", Json::object());
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]["partNumber"], "KEPT");
}

// A folder where settings.json should be makes saving fail after the new library was opened, so
// the swap to it must not happen.
TEST_F(DbPathChangeTest, SettingsThatCannotBeSavedKeepTheOldConnection) {
  ok("db_upsert_part", {{"part", {{"partNumber", "KEPT"}}}});
  const std::string old_path = *state_->path();
  fs::create_directories(data("settings.json/inside"));  // a folder where the file should be

  CommandReply reply = call("settings_set_db_path", {{"path", home("second/lib")}});
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.text().find("it is a folder, not a regular file"), std::string::npos) << reply.text();
  EXPECT_EQ(*state_->path(), old_path);
  EXPECT_EQ(ok("db_get_parts", Json::object()).size(), 1u);
  // The open in the new folder made its folders and file; the failed change took them back.
  EXPECT_FALSE(fs::exists(home("second")));
}

// Cleanup after a failed change removes only what the change made. The folder existed beforehand
// with notes.txt, and afterwards it holds just that file.
TEST_F(DbPathChangeTest, AFailedChangeKeepsAnExistingFolderAsItWas) {
  fs::create_directories(home("kept"));
  testing::write_file(home("kept/notes.txt"), "mine");
  fs::create_directories(data("settings.json/inside"));

  EXPECT_FALSE(call("settings_set_db_path", {{"path", home("kept")}}).ok);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home("kept"))) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
}

TEST_F(DbPathChangeTest, AFolderThatIsNotAbsoluteIsRefused) {
  const std::string settings_before = read_file(data("settings.json"));
  // Blanks around a relative path do not make it absolute, and a relative path that names the
  // library file is refused too.
  for (const char* path : {"relative", "  lib/parts  ", "./here", "sub/ostravane.db", "../up"}) {
    CommandReply reply = call("settings_set_db_path", {{"path", path}});
    EXPECT_FALSE(reply.ok) << path;
    EXPECT_EQ(reply.value, "The database folder must be an absolute path (for example /home/me/libraries)");
  }
  EXPECT_EQ(read_file(data("settings.json")), settings_before);
  // Nothing was created relative to the working folder.
  EXPECT_FALSE(fs::exists("relative"));
  // A bare library file name still means the data folder, as before.
  Json view = ok("settings_set_db_path", {{"path", "ostravane.db"}});
  EXPECT_EQ(view["databasePath"], view["defaultDatabasePath"]);
}

// Recent projects come back as stored, even one whose file is gone. A settings file that is not
// JSON reads as defaults, and the new path is still saved over it.
TEST_F(DbPathChangeTest, ListsComeBackAsStoredAndABrokenFileCountsAsDefaults) {
  write_data("settings.json", R"({"database_path":null,"active_project_path":null,"recent_projects":[
      {"path":"/gone/a.ovproj","name":"a.ovproj","lastOpenedAt":"5"}]})");
  Json view = ok("settings_set_db_path", {{"path", home("third")}});
  ASSERT_EQ(view["recentProjects"].size(), 1u);  // not pruned here
  EXPECT_EQ(view["recentProjects"][0]["path"], "/gone/a.ovproj");

  write_data("settings.json", "{ not json");
  view = ok("settings_set_db_path", {{"path", home("fourth")}});
  EXPECT_EQ(view["recentProjects"], Json::array());
  EXPECT_EQ(stored_database_path(), home("fourth"));
}

}  // namespace
}  // namespace ov::db
