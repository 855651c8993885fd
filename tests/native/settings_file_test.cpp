#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "settings/data_dir.h"
#include "settings/json_file.h"
#include "core/whole_file.h"
#include "settings_home.h"
#include "torn_rewrite.h"
#include "case_names.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::SettingsHomeTest;

constexpr const char* kGoldenEmpty = R"({
  "database_path": null,
  "active_project_path": null,
  "recent_projects": []
})";

constexpr const char* kGoldenFull = "{\n"
                                    "  \"database_path\": \"/srv/lib\",\n"
                                    "  \"active_project_path\": \"/w/\xE7\x83\xAD \\\"a\\\".ovproj\",\n"
                                    "  \"recent_projects\": [\n"
                                    "    {\n"
                                    "      \"path\": \"/w/\xE7\x83\xAD \\\"a\\\".ovproj\",\n"
                                    "      \"name\": \"\xE7\x83\xAD \\\"a\\\".ovproj\",\n"
                                    "      \"lastOpenedAt\": \"1718000000000\"\n"
                                    "    },\n"
                                    "    {\n"
                                    "      \"path\": \"/w/b\\tc.ovproj\",\n"
                                    "      \"name\": \"b\\tc.ovproj\",\n"
                                    "      \"lastOpenedAt\": \"1\"\n"
                                    "    }\n"
                                    "  ]\n"
                                    "}";

AppSettings full_settings() {
  return AppSettings{"/srv/lib",
                     "/w/\xE7\x83\xAD \"a\".ovproj",
                     {{"/w/\xE7\x83\xAD \"a\".ovproj", "\xE7\x83\xAD \"a\".ovproj", "1718000000000"},
                      {"/w/b\tc.ovproj", "b\tc.ovproj", "1"}}};
}

TEST(SettingsFormat, MatchesTheGoldenFiles) {
  EXPECT_EQ(format_settings(AppSettings{}), kGoldenEmpty);
  EXPECT_EQ(format_settings(full_settings()), kGoldenFull);
  auto read = parse_settings(kGoldenFull);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, full_settings());
}

struct ReadCase {
  std::string label;
  std::string text;
  bool reads;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

class SettingsReadTest : public ::testing::TestWithParam<ReadCase> {};

// ,"x0":0,"x1":1,... : keys the settings record does not have.
std::string unknown_keys(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += ",\"x" + std::to_string(i) + "\":" + std::to_string(i);
  return keys;
}

// A settings text whose recent list holds `count` good entries, then `after` (more entries),
// then `tail` (more members of the object).
std::string recent_list(int count, const std::string& after = "", const std::string& tail = "") {
  std::string list;
  for (int i = 0; i < count; ++i)
    list += (i ? "," : "") + std::string("{\"path\":\"/p") + std::to_string(i) + "\",\"name\":\"n\",\"lastOpenedAt\":\"1\"}";
  return "{\"recent_projects\":[" + list + after + "]" + tail + "}";
}

TEST_P(SettingsReadTest, ReadsOnlyWellFormedRecords) {
  const auto& c = GetParam();
  EXPECT_EQ(parse_settings(c.text).ok(), c.reads) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTest,
    ::testing::Values(
        ReadCase{"empty object gives the defaults", "{}", true},
        ReadCase{"members in any order, extra keys, white space", " \n{\"recent_projects\":[],\"x\":1,\"database_path\":\"d\"}\n\t", true},
        ReadCase{"byte-order mark", "\xEF\xBB\xBF{}", false},
        ReadCase{"not UTF-8", "{\"database_path\":\"\xFF\"}", false},
        ReadCase{"duplicate key", "{\"database_path\":null,\"database_path\":null}", false},
        ReadCase{"duplicate key inside an entry",
                 "{\"recent_projects\":[{\"path\":\"a\",\"path\":\"a\",\"name\":\"n\",\"lastOpenedAt\":\"1\"}]}", false},
        ReadCase{"same key in two objects is fine",
                 "{\"recent_projects\":[{\"path\":\"a\",\"name\":\"n\",\"lastOpenedAt\":\"1\"},"
                 "{\"path\":\"b\",\"name\":\"n\",\"lastOpenedAt\":\"1\"}]}",
                 true},
        ReadCase{"an array", "[]", false},
        ReadCase{"two objects", "{} {}", false},
        ReadCase{"empty file", "", false},
        ReadCase{"recent list null", "{\"recent_projects\":null}", false},
        ReadCase{"database path a number", "{\"database_path\":5}", false},
        ReadCase{"time stamp a number", "{\"recent_projects\":[{\"path\":\"a\",\"name\":\"n\",\"lastOpenedAt\":1}]}", false},
        ReadCase{"entry lacks its time", "{\"recent_projects\":[{\"path\":\"a\",\"name\":\"n\"}]}", false},
        ReadCase{"entry not an object", "{\"recent_projects\":[\"a\"]}", false},
        ReadCase{"truncated", "{\"database_path\": nu", false},
        ReadCase{"an entry past the twentieth is read over, whatever it holds", recent_list(20, ",{\"path\":1},[]"), true},
        ReadCase{"a broken entry within the twenty still refuses", recent_list(19, ",{\"path\":1}"), false},
        ReadCase{"a key twice after the long list still refuses",
                 recent_list(25, "", ",\"database_path\":null,\"database_path\":null"), false},
        ReadCase{"text that is no JSON past the bound still refuses", recent_list(25, ",{\"path\":}"), false},
        ReadCase{"2,000 keys the record does not have", recent_list(1, "", unknown_keys(2000)), true},
        ReadCase{"a key twice among 2,000 others",
                 recent_list(1, "", ",\"database_path\":null" + unknown_keys(2000) + ",\"database_path\":null"), false}),
    ov::testing::CaseName());

TEST(SettingsRead, KeepsTheFirstTwentyRecentProjectsAndCountsTheOthers) {
  std::size_t dropped = 0;
  auto read = parse_settings(recent_list(300), &dropped);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->recent_projects.size(), kMaxRecentProjects);
  EXPECT_EQ(read->recent_projects.front().path, "/p0");
  EXPECT_EQ(read->recent_projects.back().path, "/p19");
  EXPECT_EQ(dropped, 280u);
}

TEST_F(SettingsHomeTest, MissingOrBrokenFileGivesTheDefaultsAndWritesNothing) {
  EXPECT_EQ(load_settings(), AppSettings{});
  EXPECT_FALSE(fs::exists(data("")));
  write_data("settings.json", "\xEF\xBB\xBF" + std::string(kGoldenFull));
  EXPECT_EQ(load_settings(), AppSettings{});
  EXPECT_EQ(resolve_database_dir(), resolve_data_dir());
}

TEST_F(SettingsHomeTest, SaveWritesTheGoldenTextAndDropsUnknownKeys) {
  write_data("settings.json", R"({"database_path":"/srv/lib","extra":true})");
  AppSettings settings = load_settings();
  EXPECT_EQ(settings.database_path, "/srv/lib");
  ASSERT_TRUE(save_settings(settings).ok());
  EXPECT_EQ(read_file(data("settings.json")),
            "{\n  \"database_path\": \"/srv/lib\",\n  \"active_project_path\": null,\n  \"recent_projects\": []\n}");
  EXPECT_FALSE(fs::exists(data("settings.json.bad")));
}

TEST_F(SettingsHomeTest, UnreadableFileIsKeptAsideBeforeItIsReplaced) {
  write_data("settings.json", "{ broken");
  write_data("settings.json.bad", "an earlier copy");
  auto recent = settings_touch_recent_project("/w/a.ovproj");
  ASSERT_TRUE(recent.ok()) << recent.error();
  EXPECT_EQ(read_file(data("settings.json.bad")), "an earlier copy");
  EXPECT_EQ(read_file(data("settings.json.bad.1")), "{ broken");
  EXPECT_EQ(load_settings().recent_projects.size(), 1u);
  const std::string log = read_file(data("ostravane.log"));
  EXPECT_NE(log.find("] [warning] [Settings] settings.json could not be read; it was copied to settings.json.bad.1"),
            std::string::npos)
      << log;
  // A good file is replaced without a copy.
  ASSERT_TRUE(settings_touch_recent_project("/w/b.ovproj").ok());
  EXPECT_FALSE(fs::exists(data("settings.json.bad.2")));
}

// A settings file too large to read is moved aside whole, not copied byte by byte.
TEST_F(SettingsHomeTest, AnUnreadableFileAboveTheReadBoundIsMovedAside) {
  write_data("settings.json", "");
  ASSERT_EQ(::truncate(data("settings.json").c_str(), static_cast<off_t>(kMaxWholeFileBytes + 1)), 0);  // sparse
  ASSERT_TRUE(settings_touch_recent_project("/w/a.ovproj").ok());
  EXPECT_EQ(fs::file_size(data("settings.json.bad")), kMaxWholeFileBytes + 1);
  EXPECT_EQ(load_settings().recent_projects.size(), 1u);
  EXPECT_NE(read_file(data("ostravane.log")).find("settings.json could not be read; it was moved to settings.json.bad"),
            std::string::npos);
}

// What killed saves left beside the active and the recent projects goes with the start-up
// sweep, not only at each project's next save; what a running writer has there stays.
TEST_F(SettingsHomeTest, TheStartUpSweepTakesWhatKilledSavesLeftBesideTheRecentProjects) {
  const std::string active = make_project("boards/active.ovproj");
  const std::string recent = make_project("elsewhere/recent.ovproj");
  const std::string beside = make_project("boards/beside.ovproj");
  ASSERT_TRUE(touch_recent_project(recent).ok());
  ASSERT_TRUE(touch_recent_project(beside).ok());
  ASSERT_TRUE(set_active_project_path(active).ok());
  const long ended = testing::ended_pid();
  const std::vector<std::string> stale = {
      (fs::path(active).parent_path() / temporary_file_name(active, ended, 1)).string(),
      (fs::path(recent).parent_path() / temporary_file_name(recent, ended, 2)).string(),
      (fs::path(beside).parent_path() / temporary_file_name(beside, ended, 3)).string()};
  const std::string running = (fs::path(recent).parent_path() / temporary_file_name(recent, ::getppid(), 4)).string();
  for (const std::string& left : stale) testing::write_file(left, std::string(4096, 't'));
  testing::write_file(running, "t");

  EXPECT_EQ(sweep_recent_project_folders(), 3u);
  for (const std::string& left : stale) EXPECT_FALSE(fs::exists(left)) << left;
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(read_file(recent), "{}");
}

TEST_F(SettingsHomeTest, DatabaseFolderFollowsTheSetting) {
  struct Case {
    std::optional<std::string> setting;
    fs::path folder;
  };
  for (const Case& c : {Case{std::nullopt, resolve_data_dir()}, Case{"", resolve_data_dir()},
                        Case{"/srv/Thermal/Lib.DB", "/srv/Thermal"}, Case{"/srv/Thermal", "/srv/Thermal"},
                        Case{" ", " "}}) {
    ASSERT_TRUE(save_settings(AppSettings{c.setting, std::nullopt, {}}).ok());
    EXPECT_EQ(resolve_database_dir(), c.folder);
  }
}

TEST_F(SettingsHomeTest, TouchKeepsOneEntryPerPathNewestFirst) {
  const std::string a = make_project("w/a.ovproj");
  const std::string b = make_project("w/b.ovproj");
  ASSERT_TRUE(settings_touch_recent_project(a).ok());
  ASSERT_TRUE(settings_touch_recent_project(b).ok());
  auto recent = settings_touch_recent_project("  " + home("w/../w/a.ovproj") + "\t");
  ASSERT_TRUE(recent.ok());
  ASSERT_EQ(recent->size(), 2u);
  EXPECT_EQ((*recent)[0].path, a);
  EXPECT_EQ((*recent)[0].name, "a.ovproj");
  EXPECT_EQ((*recent)[1].path, b);
  EXPECT_EQ(load_settings().recent_projects, *recent);
}

TEST_F(SettingsHomeTest, TouchKeepsTwentyProjects) {
  for (int n = 1; n <= 21; ++n) ASSERT_TRUE(settings_touch_recent_project("/w/p" + std::to_string(n)).ok());
  const auto recent = load_settings().recent_projects;
  ASSERT_EQ(recent.size(), kMaxRecentProjects);
  EXPECT_EQ(recent.front().path, "/w/p21");
  EXPECT_EQ(recent.back().path, "/w/p2");
}

TEST_F(SettingsHomeTest, BlankPathIsRefusedWithoutTouchingTheFile) {
  for (const char* blank : {"", "   ", "\u3000\t"}) {
    auto recent = settings_touch_recent_project(blank);
    ASSERT_FALSE(recent.ok());
    EXPECT_EQ(recent.error(), "Project path cannot be empty");
  }
  EXPECT_FALSE(fs::exists(data("settings.json")));
}

TEST_F(SettingsHomeTest, ActivePathIsStoredNormalisedOrCleared) {
  const std::string a = make_project("w/a.ovproj");
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> stored;
  };
  for (const Case& c : {Case{" " + home("w/./a.ovproj"), a}, Case{std::nullopt, std::nullopt}, Case{"", std::nullopt},
                        Case{"   ", std::nullopt}, Case{"/w/missing.ovproj ", "/w/missing.ovproj"}}) {
    auto stored = settings_set_active_project_path(c.given);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, c.stored);
    EXPECT_EQ(load_settings().active_project_path, c.stored);
    EXPECT_EQ(active_project_path(), c.stored);
  }
}

TEST_F(SettingsHomeTest, FailedWriteAnswersTheSystemText) {
  // The data folder's place is taken by a file, so nothing can be written inside it.
  testing::write_file(home(".ostravane"), "");
  auto recent = settings_touch_recent_project("/w/a.ovproj");
  ASSERT_FALSE(recent.ok());
  EXPECT_EQ(recent.error(), "\"" + home(".ostravane") + "\" is a file, not a folder");
  EXPECT_FALSE(settings_set_active_project_path("/w/a").ok());
}

}  // namespace
}  // namespace ov
