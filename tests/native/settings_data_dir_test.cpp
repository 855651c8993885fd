#include "settings/data_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "settings/project_paths.h"
#include "settings_home.h"
#include "case_names.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::SettingsHomeTest;
using testing::TempDir;
using testing::write_file;

// A folder tree as {relative path: content}; a path ending in "/" is a folder.
using Tree = std::map<std::string, std::string>;

void make_tree(const fs::path& root, const Tree& tree) {
  for (const auto& [name, content] : tree) {
    fs::path path = root / name;
    if (name.ends_with("/")) {
      fs::create_directories(path);
    } else {
      fs::create_directories(path.parent_path());
      write_file(path.string(), content);
    }
  }
}

Tree read_tree(const fs::path& root) {
  Tree tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) tree[name + "/"] = "";
    else tree[name] = read_file(entry.path().string());
  }
  return tree;
}

struct TakeoverCase {
  std::string label;
  Tree before;
  bool rename_fails;
  Tree after;
};

void PrintTo(const TakeoverCase& c, std::ostream* out) { *out << c.label; }

class TakeoverTest : public ::testing::TestWithParam<TakeoverCase> {};

TEST_P(TakeoverTest, LeavesTheProfileFolderAsExpected) {
  const auto& c = GetParam();
  TempDir profile;
  make_tree(profile.path(), c.before);
  RenameFolder rename = [&](const fs::path& from, const fs::path& to) {
    if (c.rename_fails) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
  };
  EXPECT_EQ(resolve_data_dir_in(profile.path(), rename), profile.path() / ".ostravane");
  EXPECT_EQ(read_tree(profile.path()), c.after);
  // A second call finds nothing more to do.
  resolve_data_dir_in(profile.path(), rename);
  EXPECT_EQ(read_tree(profile.path()), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeoverTest,
    ::testing::Values(
        TakeoverCase{"neither folder: nothing is created", {}, false, {}},
        TakeoverCase{"only the earlier folder: it becomes the data folder, old names renamed",
                     {{".pelliform-bridge/settings.json", "S"},
                      {".pelliform-bridge/workspace.projects.json", "W"},
                      {".pelliform-bridge/thermal-models/m.xml", "M"},
                      {".pelliform-bridge/pelliform-bridge.db", "D"},
                      {".pelliform-bridge/pelliform-bridge.log", "L"},
                      {".pelliform-bridge/other.txt", "O"}},
                     false,
                     {{".ostravane/", ""},
                      {".ostravane/settings.json", "S"},
                      {".ostravane/workspace.projects.json", "W"},
                      {".ostravane/thermal-models/", ""},
                      {".ostravane/thermal-models/m.xml", "M"},
                      {".ostravane/ostravane.db", "D"},
                      {".ostravane/ostravane.log", "L"},
                      {".ostravane/other.txt", "O"}}},
        TakeoverCase{"failed rename: files copied, models moved, library and log copied, old folder kept",
                     {{".pelliform-bridge/settings.json", "S"},
                      {".pelliform-bridge/workspace.projects.json", "W"},
                      {".pelliform-bridge/thermal-models/m.xml", "M"},
                      {".pelliform-bridge/pelliform-bridge.db", "D"},
                      {".pelliform-bridge/pelliform-bridge.log", "L"},
                      {".pelliform-bridge/other.txt", "O"}},
                     true,
                     {{".ostravane/", ""},
                      {".ostravane/settings.json", "S"},
                      {".ostravane/workspace.projects.json", "W"},
                      {".ostravane/thermal-models/", ""},
                      {".ostravane/thermal-models/m.xml", "M"},
                      {".ostravane/ostravane.db", "D"},
                      {".ostravane/ostravane.log", "L"},
                      {".pelliform-bridge/", ""},
                      {".pelliform-bridge/settings.json", "S"},
                      {".pelliform-bridge/workspace.projects.json", "W"},
                      {".pelliform-bridge/pelliform-bridge.db", "D"},
                      {".pelliform-bridge/pelliform-bridge.log", "L"},
                      {".pelliform-bridge/other.txt", "O"}}},
        TakeoverCase{"both folders: the earlier one is left alone, old names inside the data folder renamed",
                     {{".pelliform-bridge/settings.json", "old"},
                      {".ostravane/settings.json", "new"},
                      {".ostravane/pelliform-bridge.db", "D"},
                      {".ostravane/pelliform-bridge.log", "L"}},
                     false,
                     {{".ostravane/", ""},
                      {".ostravane/settings.json", "new"},
                      {".ostravane/ostravane.db", "D"},
                      {".ostravane/ostravane.log", "L"},
                      {".pelliform-bridge/", ""},
                      {".pelliform-bridge/settings.json", "old"}}},
        TakeoverCase{"both database names: neither changes",
                     {{".ostravane/pelliform-bridge.db", "old"}, {".ostravane/ostravane.db", "new"}},
                     false,
                     {{".ostravane/", ""},
                      {".ostravane/pelliform-bridge.db", "old"},
                      {".ostravane/ostravane.db", "new"}}}),
    ov::testing::CaseName());

// The folder could not be moved whole and its library could not be copied either (here the
// earlier "library" is a folder, which a copy refuses): every start says which file stayed
// where, no empty library takes its place, and the start after the cause is gone copies it.
TEST(LibraryTakeover, AFailedCopyIsSaidAndTriedAgainAtTheNextStart) {
  TempDir profile;
  make_tree(profile.path(), {{".pelliform-bridge/settings.json", "S"}, {".pelliform-bridge/pelliform-bridge.db/", ""}});
  RenameFolder refuse = [](const fs::path&, const fs::path&) { return false; };
  const fs::path earlier_library = profile.path() / ".pelliform-bridge/pelliform-bridge.db";
  const fs::path data = profile.path() / ".ostravane";

  for (int start = 1; start <= 2; ++start) {
    auto problem = take_over_data_dir_in(profile.path(), refuse);
    ASSERT_TRUE(problem) << "start " << start;
    EXPECT_EQ(problem->earlier_file, earlier_library);
    EXPECT_EQ(problem->data_file, data / "ostravane.db");
    EXPECT_EQ(problem->reason, "Cannot read \"" + earlier_library.string() + "\": it is a folder, not a regular file");
    EXPECT_EQ(library_takeover_text(*problem),
              "The library could not be brought over from the earlier data folder: copying " + earlier_library.string() +
                  " to " + (data / "ostravane.db").string() + " failed: " + problem->reason + ". It is still at " +
                  earlier_library.string() + "; the program tries again at its next start.");
    EXPECT_EQ(read_file((data / "settings.json").string()), "S");
    EXPECT_FALSE(fs::exists(data / "ostravane.db"));
    // The commands of a running program do not try again on their own.
    EXPECT_EQ(resolve_data_dir_in(profile.path(), refuse), data);
  }

  fs::remove(earlier_library);
  write_file(earlier_library.string(), "the user's parts");
  EXPECT_FALSE(take_over_data_dir_in(profile.path(), refuse));
  EXPECT_EQ(read_file((data / "ostravane.db").string()), "the user's parts");
  EXPECT_EQ(read_file(earlier_library.string()), "the user's parts");
  EXPECT_FALSE(fs::exists(data / std::string(kLibraryTakeoverPendingName)));
  // Nothing is left to do at the start after.
  EXPECT_FALSE(take_over_data_dir_in(profile.path(), refuse));
}

// A library the data folder came to hold meanwhile is the user's: it is never replaced.
TEST(LibraryTakeover, EndsWhenTheDataFolderHasALibraryOfItsOwn) {
  TempDir profile;
  make_tree(profile.path(), {{".pelliform-bridge/pelliform-bridge.db/", ""}});
  RenameFolder refuse = [](const fs::path&, const fs::path&) { return false; };
  ASSERT_TRUE(take_over_data_dir_in(profile.path(), refuse));
  fs::remove(profile.path() / ".pelliform-bridge/pelliform-bridge.db");
  write_file((profile.path() / ".pelliform-bridge/pelliform-bridge.db").string(), "earlier");
  write_file((profile.path() / ".ostravane/ostravane.db").string(), "own");
  EXPECT_FALSE(take_over_data_dir_in(profile.path(), refuse));
  EXPECT_EQ(read_file((profile.path() / ".ostravane/ostravane.db").string()), "own");
  EXPECT_FALSE(fs::exists(profile.path() / ".ostravane" / std::string(kLibraryTakeoverPendingName)));
}

TEST_F(SettingsHomeTest, DataFolderLiesInHome) {
  EXPECT_EQ(resolve_data_dir(), home_.path() / ".ostravane");
  EXPECT_FALSE(fs::exists(home(".ostravane")));
}

struct DatabaseDirCase {
  std::string setting;
  std::string folder;  // "<data>" for the data folder
};

void PrintTo(const DatabaseDirCase& c, std::ostream* out) { *out << '"' << c.setting << '"'; }

class DatabaseDirTest : public SettingsHomeTest, public ::testing::WithParamInterface<DatabaseDirCase> {};

TEST_P(DatabaseDirTest, NamesTheFolder) {
  const auto& c = GetParam();
  const fs::path expected = c.folder == "<data>" ? resolve_data_dir() : fs::path(c.folder);
  EXPECT_EQ(database_dir_from_path(c.setting), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DatabaseDirTest,
                         ::testing::Values(DatabaseDirCase{"/srv/Thermal/Lib.DB", "/srv/Thermal"},
                                           DatabaseDirCase{"/srv/Thermal/lib.db", "/srv/Thermal"},
                                           DatabaseDirCase{"/srv/Thermal", "/srv/Thermal"},
                                           DatabaseDirCase{"/srv/Thermal/", "/srv/Thermal/"},
                                           DatabaseDirCase{"/srv/a.dbx", "/srv/a.dbx"},
                                           DatabaseDirCase{"/srv/.db", "/srv/.db"},
                                           DatabaseDirCase{"/lib.db", "/"},
                                           DatabaseDirCase{"lib.db", ""},
                                           DatabaseDirCase{"  ", "  "}),
    ov::testing::CaseName());

class ProjectPathTest : public SettingsHomeTest {};

TEST_F(ProjectPathTest, NormalisesToTheRealPathWhenTheFileExists) {
  const std::string real = make_project("work/a.ovproj");
  fs::create_directory_symlink(home("work"), home("link"));
  const std::string blanks = "  \t\u3000";
  struct Case {
    std::string input;
    std::string normalized;
  };
  for (const Case& c : {Case{blanks + home("work/a.ovproj") + "  ", real},
                        Case{home("link/../work/./a.ovproj"), real},
                        Case{home("link/a.ovproj"), real},
                        Case{"  " + home("work/missing.ovproj") + " ", home("work/missing.ovproj")},
                        Case{"relative/missing.ovproj", "relative/missing.ovproj"},
                        Case{blanks, ""},
                        Case{"", ""}}) {
    EXPECT_EQ(normalize_project_path(c.input), c.normalized) << c.input;
  }
  EXPECT_TRUE(project_path_exists(" " + home("work/a.ovproj")));
  EXPECT_FALSE(project_path_exists(home("work/missing.ovproj")));
  EXPECT_FALSE(project_path_exists("   "));
}

TEST_F(ProjectPathTest, TellsMissingFromUncheckable) {
  make_project("work/a.ovproj");
  fs::create_symlink(home("loop"), home("loop"));
  EXPECT_EQ(project_path_presence(home("work/a.ovproj")), PathPresence::present);
  EXPECT_EQ(project_path_presence(home("work/gone.ovproj")), PathPresence::missing);
  EXPECT_EQ(project_path_presence(home("work/a.ovproj/inside")), PathPresence::missing);
  EXPECT_EQ(project_path_presence(""), PathPresence::missing);
  EXPECT_EQ(project_path_presence(home("loop")), PathPresence::unknown);
  EXPECT_EQ(project_path_presence(home(std::string(300, 'x') + ".ovproj")), PathPresence::unknown);
}

TEST(ProjectPaths, CompareExactlyAsTheFileSystemDoes) {
  struct Case {
    std::string a, b;
    bool same;
  };
  for (const Case& c : {Case{"/w/a.ovproj", "/w/a.ovproj", true}, Case{"/w/A.ovproj", "/w/a.ovproj", false},
                        Case{"/w/a.ovproj", "/w/a.ovproj/", false}, Case{"", "", true}}) {
    EXPECT_EQ(same_project_path(c.a, c.b), c.same) << c.a << " | " << c.b;
  }
}

TEST(ProjectPaths, DisplayNameIsTheLastComponent) {
  struct Case {
    std::string path, name;
  };
  for (const Case& c : {Case{"/w/a.ovproj", "a.ovproj"}, Case{"/w/board/", "board"}, Case{"a.ovproj", "a.ovproj"},
                        Case{"/w/b.ovproj/.", "b.ovproj"}, Case{"", "project.ovproj"}, Case{"/", "project.ovproj"},
                        Case{"/w/..", "project.ovproj"}, Case{"/w/\xFF.ovproj", "\xEF\xBF\xBD.ovproj"}}) {
    EXPECT_EQ(project_display_name(c.path), c.name) << c.path;
  }
}

TEST(ProjectPaths, LossyTextReplacesBrokenSequences) {
  struct Case {
    std::string bytes, text;
  };
  for (const Case& c : {Case{"plain", "plain"}, Case{"\xE7\x83\xAD", "\xE7\x83\xAD"}, Case{"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
                        Case{"\xE7\x83x", "\xEF\xBF\xBDx"}, Case{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}}) {
    EXPECT_EQ(lossy_text(c.bytes), c.text);
  }
}

TEST(ProjectPaths, TimeStampsAreEpochMillis) {
  using namespace std::chrono;
  const system_clock::time_point epoch{};
  EXPECT_EQ(millis_text(epoch), "0");
  EXPECT_EQ(millis_text(epoch + milliseconds(1718000000000) + microseconds(999)), "1718000000000");
  EXPECT_EQ(millis_text(epoch - seconds(5)), "0");
  const std::string now = now_millis_string();
  EXPECT_FALSE(now.empty());
  EXPECT_NE(now[0], '0');
}

}  // namespace
}  // namespace ov
