/*
 * Tests for the workspace project index, the file workspace.projects.json in the data folder.
 * format_workspace and parse_workspace turn entries to and from one fixed JSON layout, with strict
 * reading rules and a bound on how many entries are read. workspace_sort_key orders entries by
 * their time strings. touch_workspace_project, update_workspace_metadata,
 * update_workspace_source_format and remove_workspace_project each read the index, change it,
 * write it back and answer the new list; later cases load it again to check the result. Opening a
 * project also clears up after a save of that project that was cut short. A last test runs writers
 * in several processes at once.
 */
#include "settings/workspace_index.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "settings/settings_file.h"
#include "settings_home.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::SettingsHomeTest;

// The exact text format_workspace must write. It has two-space indents, fields in a fixed order,
// null for each absent value, [] for no tags and no final line break. "\n" in notes is the JSON
// escape of a real line feed.
constexpr const char* kGolden = R"({
  "projects": [
    {
      "path": "/w/a.ovproj",
      "name": "a.ovproj",
      "lastOpenedAt": "1718000000000",
      "lastSavedAt": null,
      "sourceFormat": "odb",
      "notes": "line one\nline two",
      "tags": [
        "power",
        "cpu"
      ]
    },
    {
      "path": "/w/b.ovproj",
      "name": "b.ovproj",
      "lastOpenedAt": null,
      "lastSavedAt": null,
      "sourceFormat": null,
      "notes": null,
      "tags": []
    }
  ]
})";

std::vector<WorkspaceProjectEntry> golden_entries() {
  // The same two entries as values, in the field order path, name, opened, saved, source format,
  // notes, tags.
  return {{"/w/a.ovproj", "a.ovproj", "1718000000000", std::nullopt, "odb", "line one\nline two", {"power", "cpu"}},
          {"/w/b.ovproj", "b.ovproj", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}};
}

TEST(WorkspaceFormat, MatchesTheGoldenFile) {
  // An empty list still writes the "projects" key with an empty array.
  EXPECT_EQ(format_workspace({}), "{\n  \"projects\": []\n}");
  EXPECT_EQ(format_workspace(golden_entries()), kGolden);
  auto read = parse_workspace(kGolden);
  ASSERT_TRUE(read.ok()) << read.error();
  // Parsing the golden text gives the entries back exactly, so writing and reading round-trip.
  EXPECT_EQ(*read, golden_entries());
}

TEST(WorkspaceFormat, ReadingRules) {
  struct Case {
    std::string text;
    bool reads;
  };
  // 2,000 keys the entry does not have, each of them once.
  std::string extra;
  // Builds ",\"x0\":0,\"x1\":1,..." up to x1999: unknown keys that a reader must skip while still
  // checking the keys it knows.
  for (int n = 0; n < 2000; ++n) extra += ",\"x" + std::to_string(n) + "\":" + std::to_string(n);
  for (const Case& c : {
           // Cases in order: an empty object and unknown keys read; bytes before the brace, a
           // repeated top-level key, null projects and entries missing path or name are refused.
           // Also refused: a null or non-string tag, or a number time. null notes and times read,
           // as does a 2,000-key entry, while a root array or trailing text is refused. A "path"
           // repeated after the 2,000 extra keys is still caught as a duplicate.
           Case{"{}", true},
           Case{R"({"projects":[{"name":"n","path":"p","extra":1}],"version":2})", true},
           Case{"\xEF\xBB\xBF{}", false},
           Case{R"({"projects":[],"projects":[]})", false},
           Case{R"({"projects":null})", false},
           Case{R"({"projects":[{"path":"p"}]})", false},
           Case{R"({"projects":[{"name":"n"}]})", false},
           Case{R"({"projects":[{"path":"p","name":"n","tags":null}]})", false},
           Case{R"({"projects":[{"path":"p","name":"n","tags":["a",1]}]})", false},
           Case{R"({"projects":[{"path":"p","name":"n","lastSavedAt":5}]})", false},
           Case{R"({"projects":[{"path":"p","name":"n","notes":null,"lastSavedAt":null}]})", true},
           Case{"[]", false},
           Case{"{\"projects\":[]} x", false},
           Case{R"({"projects":[{"path":"p","name":"n")" + extra + "}]}", true},
           Case{R"({"projects":[{"path":"p")" + extra + R"(,"path":"q","name":"n"}]})", false},
       }) {
    EXPECT_EQ(parse_workspace(c.text).ok(), c.reads) << c.text;
  }
}

TEST(WorkspaceFormat, ReadingKeepsTheFirstThousandEntries) {
  std::string list;
  // Builds 1,200 valid entries, p0 to p1199, separated by commas.
  for (int n = 0; n < 1200; ++n) list += (n ? "," : "") + std::string(R"({"path":"/w/p)") + std::to_string(n) + R"(","name":"n"})";
  // Past the bound an entry is read over, whatever it holds; before it, a broken one refuses the file.
  std::size_t dropped = 0;
  // The broken entry is the 1,201st, past the bound, so it is skipped unchecked. dropped counts it
  // with the 200 valid extras: 201.
  auto read = parse_workspace(R"({"projects":[)" + list + R"(,{"path":5}]})", &dropped);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), kMaxWorkspaceProjectsRead);
  EXPECT_EQ(read->back().path, "/w/p999");
  EXPECT_EQ(dropped, 201u);
  // Here the broken entry comes first, inside the bound, so the whole file is refused.
  EXPECT_FALSE(parse_workspace(R"({"projects":[{"path":5},)" + list + "]}").ok());
}

TEST(WorkspaceOrder, SortKey) {
  struct Case {
    std::optional<std::string> opened, saved;
    unsigned long long key;
  };
  // The key is the saved time when one is present, else the opened time, read as an unsigned
  // decimal. ("9","abc") gives 0, not 9. A leading "+" and leading zeros are accepted. An empty
  // string, a lone sign, a minus, trailing space and a value past the largest all give 0.
  for (const Case& c : {Case{std::nullopt, std::nullopt, 0}, Case{"5", std::nullopt, 5}, Case{"5", "7", 7},
                        Case{"9", "abc", 0}, Case{"9", "", 0}, Case{"9", "+", 0}, Case{"9", "-", 0},
                        Case{"9", "-5", 0}, Case{"9", "+12", 12}, Case{"9", "0012", 12}, Case{"9", "1 ", 0},
                        Case{"9", "340282366920938463463374607431768211456", 0}}) {
    WorkspaceProjectEntry entry{"p", "n", c.opened, c.saved, std::nullopt, std::nullopt, {}};
    EXPECT_EQ(workspace_sort_key(entry), static_cast<unsigned __int128>(c.key))
        << c.opened.value_or("-") << " " << c.saved.value_or("-");
  }
  // The largest 128-bit value, so the last case above is one past it and gives 0 rather than
  // wrapping.
  WorkspaceProjectEntry largest{"p", "n", std::nullopt, "340282366920938463463374607431768211455", {}, {}, {}};
  EXPECT_EQ(workspace_sort_key(largest), ~static_cast<unsigned __int128>(0));
}

class WorkspaceTest : public SettingsHomeTest {
 protected:
  void write_index(const std::vector<WorkspaceProjectEntry>& entries) {
    // Writes the index directly, without the locking and sorting of the touch path.
    write_data("workspace.projects.json", format_workspace(entries));
  }
  static WorkspaceProjectEntry entry(std::string path, std::optional<std::string> opened,
                                     std::optional<std::string> saved) {
    // The path also serves as the name.
    return {path, path, std::move(opened), std::move(saved), std::nullopt, std::nullopt, {}};
  }
};

TEST_F(WorkspaceTest, OpenThenSaveGivesOneEntryWithBothTimes) {
  const std::string a = make_project("w/a.ovproj");
  ASSERT_TRUE(touch_workspace_project(a, WorkspaceProjectTouchReason::opened).ok());
  // The leading space is trimmed, so this saves the same project and yields one entry, not two.
  auto list = touch_workspace_project(" " + a, WorkspaceProjectTouchReason::saved);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].path, a);
  EXPECT_EQ((*list)[0].name, "a.ovproj");
  EXPECT_TRUE((*list)[0].last_opened_at && (*list)[0].last_saved_at);
  // The list a touch answers is exactly what it stored.
  EXPECT_EQ(load_workspace(), *list);
}

// A save of a project outside the data folder that a crash cut short left its temporary
// file beside it: opening the project removes it, as its next save would.
TEST_F(WorkspaceTest, OpeningAProjectRemovesTheTemporaryFilesItsCutSaveLeft) {
  const std::string project = make_project("elsewhere/board.ovproj");
  const fs::path folder = fs::path(project).parent_path();
  // The child exits at once, so after waitpid its pid names a process that has ended. Temporary
  // files tagged with it belong to no running save.
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  // Built from the project's path, a process id and a counter.
  const std::string stale = temporary_file_name(project, ended, 7);
  const std::string other_project = temporary_file_name(folder / "other.ovproj", ended, 8);
  // The parent of the test process is still running, so a file tagged with its pid counts as a
  // save under way.
  const std::string under_way = temporary_file_name(project, ::getppid(), 9);
  for (const auto& name : {stale, other_project, under_way}) testing::write_file((folder / name).string(), "half");

  ASSERT_TRUE(touch_workspace_project(project, WorkspaceProjectTouchReason::opened).ok());
  EXPECT_FALSE(fs::exists(folder / stale));
  EXPECT_TRUE(fs::exists(folder / other_project)) << "another project's files wait for that project";
  EXPECT_TRUE(fs::exists(folder / under_way)) << "a save still under way keeps its file";
  // Only the stale leftover goes; the project itself is not touched.
  EXPECT_EQ(read_file(project), "{}");
}

// A save of a project with a second name rewrites it in place; a kill half way left it torn
// with the journal of the rewrite beside it: opening the project finishes the save.
TEST_F(WorkspaceTest, OpeningAProjectFinishesTheRewriteInPlaceAKillCutShort) {
  const std::string project = make_project("elsewhere/board.ovproj");
  const fs::path folder = fs::path(project).parent_path();
  // A hard link gives the project a second name, which makes its save a rewrite in place.
  ASSERT_EQ(::link(project.c_str(), (folder / "board-copy.ovproj").c_str()), 0);
  const std::string saved(300 * 1024, 'n');
  constexpr std::uint64_t saved_half = 128 * 1024;
  pid_t writer = ::fork();
  if (writer == 0) {
    (void)replace_file_atomically(project, saved, [](InPlaceStep step, std::uint64_t done) -> Status<> {
      if (step == InPlaceStep::overwriting && done >= saved_half) ::raise(SIGKILL);
      return kDone;
    });
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(writer, &status, 0);
  // Makes sure the kill, and not a normal exit, ended the writer.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(read_file(project).size(), saved_half) << "the kill left the project torn";

  // Opening finds the journal beside the project and finishes the rewrite.
  ASSERT_TRUE(touch_workspace_project(project, WorkspaceProjectTouchReason::opened).ok());
  EXPECT_EQ(read_file(project), saved);
  // The other name sees the same full content, so the rewrite stayed in place rather than swapping
  // in a new file.
  EXPECT_EQ(read_file((folder / "board-copy.ovproj").string()), saved);
  // The journal and any temporary file are gone afterwards.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(is_temporary_file_name(entry.path().filename().string())) << entry.path();
}

TEST_F(WorkspaceTest, TouchSortsNewestFirstAndKeepsTiesInOrder) {
  // Sort keys: old-save 1 (its saved time wins over the larger opened one), x, y and z 0,
  // yesterday 1000. The new entry, given the current time, sorts first, and the three zero keys
  // keep their written order.
  write_index({entry("/w/old-save", "9999999999999", "1"), entry("/w/x", "abc", std::nullopt),
               entry("/w/y", std::nullopt, "-5"), entry("/w/yesterday", "1000", std::nullopt),
               entry("/w/z", std::nullopt, std::nullopt)});
  auto list = touch_workspace_project("/w/new", WorkspaceProjectTouchReason::opened);
  ASSERT_TRUE(list.ok());
  std::vector<std::string> paths;
  for (const auto& e : *list) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/w/new", "/w/yesterday", "/w/old-save", "/w/x", "/w/y", "/w/z"}));
}

TEST_F(WorkspaceTest, TouchKeepsTwoHundredEntries) {
  std::vector<WorkspaceProjectEntry> entries;
  // Opened times 1000 down to 801, already newest first.
  for (int n = 0; n < 200; ++n) entries.push_back(entry("/w/p" + std::to_string(n), std::to_string(1000 - n), {}));
  write_index(entries);
  auto list = touch_workspace_project("/w/new", WorkspaceProjectTouchReason::saved);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), kMaxWorkspaceProjects);
  EXPECT_EQ(list->front().path, "/w/new");
  // 201 entries before the cut, so the last one (p199, the oldest) is dropped and the list ends at
  // p198.
  EXPECT_EQ(list->back().path, "/w/p198");
}

TEST_F(WorkspaceTest, BlankPathIsRefused) {
  EXPECT_EQ(touch_workspace_project("  ", WorkspaceProjectTouchReason::opened).error(), "Project path cannot be empty");
  EXPECT_EQ(update_workspace_metadata(" ", {}, {}, {}).error(), "Project path cannot be empty");
  EXPECT_EQ(update_workspace_source_format("", "idf").error(), "Project path cannot be empty");
  // All three refusals happen before the index file is created.
  EXPECT_FALSE(fs::exists(data("workspace.projects.json")));
}

TEST_F(WorkspaceTest, MetadataIsCleanedAndAppendedWithoutSorting) {
  write_index({entry("/w/a", "1", {}), entry("/w/b", "2", {})});
  auto list = update_workspace_metadata("/w/c", std::string(" \t "), std::string("  a note "),
                                        {" a ", "", "b", "a", "\u3000"});
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 3u);
  const auto& c = (*list)[2];
  EXPECT_EQ(c.path, "/w/c");
  EXPECT_EQ(c.source_format, std::nullopt);
  EXPECT_EQ(c.notes, "a note");
  EXPECT_EQ(c.tags, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(c.last_opened_at, std::nullopt);
  // A new path is appended at the end without re-sorting, and gets no opened time.
  EXPECT_EQ((*list)[0].path, "/w/a");

  // Absent notes and an empty tag list replace the earlier values rather than keeping them.
  list = update_workspace_metadata("/w/c", std::string("odb"), std::nullopt, {});
  ASSERT_TRUE(list.ok());
  EXPECT_EQ((*list)[2].source_format, "odb");
  EXPECT_EQ((*list)[2].notes, std::nullopt);
  EXPECT_TRUE((*list)[2].tags.empty());

  list = update_workspace_source_format("/w/a", std::string(" idf "));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ((*list)[0].source_format, "idf");
  // Changing the source format trims it and leaves the times alone.
  EXPECT_EQ((*list)[0].last_opened_at, "1");
}

TEST_F(WorkspaceTest, RemoveClearsTheActivePathOfTheSameProject) {
  write_index({entry("/w/a", "1", {}), entry("/w/b", "2", {})});
  ASSERT_TRUE(save_settings(AppSettings{std::nullopt, "/w/a", {}}).ok());
  // Removing the active project also clears the active path in the settings file.
  auto list = remove_workspace_project("/w/a");
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(load_settings().active_project_path, std::nullopt);

  ASSERT_TRUE(save_settings(AppSettings{std::nullopt, "/w/b", {}}).ok());
  // A path not in the index leaves the list and the unrelated active path unchanged but still
  // answers the list.
  list = remove_workspace_project("/w/not-there");
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size(), 1u);
  EXPECT_EQ(load_settings().active_project_path, "/w/b");
  // The file holds exactly the answered list in the standard format.
  EXPECT_EQ(read_file(data("workspace.projects.json")), format_workspace(*list));
}

TEST_F(WorkspaceTest, UnreadableIndexIsKeptAside) {
  write_data("workspace.projects.json", R"({"projects":[{"path":"/w/a"}]})");
  // The entry lacks a name, so reading answers an empty list.
  EXPECT_TRUE(load_workspace().empty());
  // The first write sets the unreadable text aside as ".bad" and then stores a fresh index with
  // only the new entry.
  ASSERT_TRUE(touch_workspace_project("/w/b", WorkspaceProjectTouchReason::opened).ok());
  EXPECT_EQ(read_file(data("workspace.projects.json.bad")), R"({"projects":[{"path":"/w/a"}]})");
  EXPECT_EQ(load_workspace().size(), 1u);
}

TEST(WorkspaceReason, ReadsTheTwoWords) {
  EXPECT_EQ(*read_touch_reason("opened"), WorkspaceProjectTouchReason::opened);
  EXPECT_EQ(*read_touch_reason("saved"), WorkspaceProjectTouchReason::saved);
  EXPECT_EQ(read_touch_reason("closed").error(), "unknown variant `closed`, expected `opened` or `saved`");
  EXPECT_EQ(read_touch_reason("Saved").error(), "unknown variant `Saved`, expected `opened` or `saved`");
  // Only the exact lowercase words are read; the error texts name the value that was given, or its
  // type.
  EXPECT_EQ(read_touch_reason(nullptr).error(), "invalid type: null, expected `opened` or `saved`");
}

// Two processes (and two threads in each) changing the index at once: the lock on the
// data folder's lock file keeps each read-modify-write whole, so no entry is lost.
TEST_F(SettingsHomeTest, ConcurrentWritersKeepEveryEntry) {
  // 2 × 2 × 45 = 180 distinct paths, fewer than the 200 a touch keeps, so none may be cut.
  constexpr int kProcesses = 2, kThreads = 2, kEach = 45;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool all_saved = true;
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          for (int i = 0; i < kEach; ++i) {
            std::string path = "/w/p" + std::to_string(p) + "-" + std::to_string(t) + "-" + std::to_string(i) + ".ovproj";
            // A single failed touch makes the child report failure through its exit code.
            if (!touch_workspace_project(path, WorkspaceProjectTouchReason::opened).ok()) all_saved = false;
          }
        });
      for (auto& thread : threads) thread.join();
      ::_exit(all_saved ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Every one of the 180 entries must survive, which a lost read-modify-write would break.
  EXPECT_EQ(load_workspace().size(), static_cast<std::size_t>(kProcesses * kThreads * kEach));
}

}  // namespace
}  // namespace ov
