/*
 * Tests replace_file_atomically and its helpers on real files. An ordinary save goes through a
 * temporary file; a file with other hard links is rewritten in place with a journal; a sweep
 * clears leftover temporary files and journals. Failures are forced by a step callback that
 * refuses or kills at a chosen InPlaceStep, by a small filled tmpfs, or by a file size limit. The
 * last two run in a child process that writes its report to a file for the parent to compare. Each
 * case then checks what every name reads (old, new or torn) and that no temporary file or journal
 * is left.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "small_disk.h"
#include "temp_dir.h"
#include "torn_rewrite.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::as_a_user;
using testing::ended_pid;
using testing::InPlaceFile;
using testing::JournalFolder;
using testing::kill_at;
using testing::leftovers;
using testing::linked_file;
using testing::locked_file;
using testing::names_in;
using testing::patterned;
using testing::reading;
using testing::rewrite_until_killed;

TEST(ReplaceFileAtomically, WritesEveryValidNameLength) {
  TempDir dir;
  // Lengths up to 255 check that the temporary name beside the target does not grow with the
  // target's name, so even the longest valid name can be saved and copied.
  for (std::size_t length : {1u, 200u, 233u, 240u, 254u, 255u}) {
    const std::string path = dir / std::string(length, 'n');
    ASSERT_TRUE(replace_file_atomically(path, "first")) << length;
    ASSERT_TRUE(replace_file_atomically(path, "second")) << length;
    EXPECT_EQ(read_file(path), "second") << length;
    ASSERT_TRUE(copy_file_atomically(path, dir / std::string(length, 'c'))) << length;
    EXPECT_EQ(read_file(dir / std::string(length, 'c')), "second") << length;
  }
  // After both saves and the copy, no temporary file may be left in the folder.
  for (const auto& name : names_in(dir.path())) EXPECT_FALSE(is_temporary_file_name(name)) << name;
}

TEST(ReplaceFileAtomically, KeepsOwnerAndMode) {
  TempDir dir;
  const std::string path = dir / "owned.txt";
  write_file(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // chown to arbitrary ids succeeds only with privilege, so owner and group are checked only when
  // it worked; the mode is always checked.
  const bool can_chown = ::chown(path.c_str(), 4321, 4322) == 0;
  ASSERT_TRUE(replace_file_atomically(path, "new"));
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (can_chown) {
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
  EXPECT_EQ(read_file(path), "new");
}

// On a disk already full: a plain file and one with a second name (rewritten in place) each
// take a larger content; says what each save answered and whether each name kept the old
// content, and any temporary file left.
std::string save_on_full_disk(const TempDir& dir, const std::string& old_content, const std::string& new_content) {
  write_file(dir / "plain.ovproj", old_content);
  write_file(dir / "linked.ovproj", old_content);
  ::link((dir / "linked.ovproj").c_str(), (dir / "other-name").c_str());
  // The disk is filled only after both files and the second link exist, so both saves meet a full
  // disk.
  testing::fill_disk(dir.path());
  std::string seen;
  // The report has one line per save ("name: written" or the error), one line per name saying
  // whether it still reads the old content, and one line for each temporary file left.
  for (const char* name : {"plain.ovproj", "linked.ovproj"}) {
    auto written = replace_file_atomically(dir / name, new_content);
    seen += std::string(name) + ": " + (written ? "written" : written.error()) + "\n";
  }
  for (const char* name : {"plain.ovproj", "linked.ovproj", "other-name"})
    seen += std::string(name) + (read_file(dir / name) == old_content ? " old\n" : " torn\n");
  for (const auto& name : names_in(dir.path()))
    if (is_temporary_file_name(name)) seen += "left " + name + "\n";
  return seen;
}

// A full disk: a save is refused with the reason and the old file is left whole, whether
// it goes through a temporary file or rewrites a file with other names in place.
TEST(ReplaceFileAtomically, AFullDiskLeavesTheOldFileWhole) {
  TempDir dir;
  // On a 256k disk, 40 KiB old content is replaced by 120 KiB. The plain save fails with the bare
  // OS error, while the in-place save wraps it with the file's path and "the file is left as it
  // was".
  const std::string old_content(40 * 1024, 'o');
  const std::string new_content(120 * 1024, 'n');
  // The first lambda prepares the child (mounting the disk), the second produces the report, and
  // the third argument is the file carrying it back; an empty result means the preparation failed,
  // and the test is skipped.
  auto report = testing::run_in_child([&] { return testing::mount_small_disk(dir.path(), "256k"); },
                                      [&] { return save_on_full_disk(dir, old_content, new_content); },
                                      fs::temp_directory_path() / ("ov-full-disk-" + std::to_string(::getpid())));
  if (!report) GTEST_SKIP() << "no tmpfs of the test's own can be mounted here";
  const std::string full = "No space left on device (os error 28)";
  EXPECT_EQ(*report, "plain.ovproj: " + full + "\n" + "linked.ovproj: Cannot write \"" + dir / "linked.ovproj" +
                         "\": " + full + "; the file is left as it was\n" +
                         "plain.ovproj old\nlinked.ovproj old\nother-name old\n");
}

// A rewrite in place that fails (here at a file size limit, which its journal reaches
// first) leaves the old bytes.
TEST(ReplaceFileAtomically, AnInPlaceWriteThatFailsPutsTheOldContentBack) {
  TempDir dir;
  const std::string old_content = "the old project, whole";
  write_file(dir / "one.ovproj", old_content);
  ASSERT_EQ(::link((dir / "one.ovproj").c_str(), (dir / "two.ovproj").c_str()), 0);
  const fs::path report_file = dir.path() / "report";
  auto save = [&] {
    auto written = replace_file_atomically(dir / "one.ovproj", std::string(64 * 1024, 'n'));
    return written ? std::string("written") : written.error();
  };
  // The 4096-byte limit applies only inside the child, so the parent can still read both names
  // afterwards.
  auto report = testing::run_in_child([] { return testing::limit_file_size(4096); }, save, report_file);
  ASSERT_TRUE(report);
  const std::string refused = "Cannot write \"" + dir / "one.ovproj" + "\": File too large (os error 27)";
  // rfind at position 0 checks that the error starts with the refusal; the middle of the message
  // is not fixed, only its ending.
  EXPECT_EQ(report->rfind(refused, 0), 0u) << *report;
  EXPECT_TRUE(report->ends_with("; the file is left as it was")) << *report;
  EXPECT_EQ(read_file(dir / "one.ovproj"), old_content);
  EXPECT_EQ(read_file(dir / "two.ovproj"), old_content);
}

// A rewrite in place killed at any step: right after the kill the file reads as the kill
// left it (torn during the overwrite), and once the program has dealt with what was left,
// at the point where it does for each place (opening the file by either name, or its next
// start for the journal folder), it reads wholly old or wholly new, and no journal is left.
TEST(ReplaceFileAtomically, ARewriteInPlaceKilledAtAnyStepEndsWhollyOldOrWhollyNew) {
  // lay_out builds the file and its folders, and deal_with_leftovers is the recovery the program
  // runs for that place: sweeping by either name, or sweeping the journal folder at start.
  struct Place {
    const char* what;
    std::function<InPlaceFile(const TempDir&, const std::string&)> lay_out;
    std::function<void(const InPlaceFile&)> deal_with_leftovers;
  };
  // linked_file gives the file a second name, two.ovproj. locked_file puts it in a folder that
  // takes no new file, so its journal goes to journal_home instead.
  const std::vector<Place> places = {
      {"a file with a second name, opened again by its name", linked_file,
       [](const InPlaceFile& file) { sweep_stale_temporary_files_of(file.path); }},
      {"a file with a second name, opened again by the other name", linked_file,
       [](const InPlaceFile& file) { sweep_stale_temporary_files_of(file.path.parent_path() / "two.ovproj"); }},
      {"a file in a folder that takes no new file, at the next start", locked_file,
       [](const InPlaceFile& file) { sweep_stale_temporary_files(file.journal_home); }},
      {"a file in a folder that takes no new file, opened again", locked_file,
       [](const InPlaceFile& file) { sweep_stale_temporary_files_of(file.path); }},
  };
  struct Kill {
    const char* where;
    InPlaceStep step;
    double part;  // of the new content's length done at that step
    const char* right_after_when_longer;
    const char* right_after_when_shorter;
    const char* in_the_end;
  };
  // Only the "after the overwrite, before the cut" row differs by length. A longer new content
  // already covers the old bytes, so it reads new. A shorter one (200 KiB+55 over 300 KiB+123)
  // leaves 102468 old bytes past its end, so it reads torn until the cut.
  const std::vector<Kill> kills = {
      {"half way through the journal", InPlaceStep::writing_journal, 0.5, "old", "old", "old"},
      {"once the journal is kept", InPlaceStep::journal_kept, 0, "old", "old", "new"},
      {"half way through the overwrite", InPlaceStep::overwriting, 0.5, "torn", "torn", "new"},
      {"after the overwrite, before the cut", InPlaceStep::overwritten, 0, "new", "torn", "new"},
      {"after the cut, before the journal goes", InPlaceStep::cut, 0, "new", "new", "new"},
  };
  // Lengths that end inside a block, longer and shorter than the old one.
  const std::string old_content = patterned(300 * 1024 + 123, 'a');
  const std::vector<std::pair<const char*, std::string>> news = {{"longer", patterned(500 * 1024 + 77, 'A')},
                                                                 {"shorter", patterned(200 * 1024 + 55, 'A')}};
  for (const auto& place : places) {
    for (const auto& kill : kills) {
      for (const auto& [length, new_content] : news) {
        const std::string row = std::string(place.what) + ", killed " + kill.where + ", new content " + length;
        TempDir dir;
        const InPlaceFile file = place.lay_out(dir, old_content);
        JournalFolder journal_folder(file.journal_home);
        // The kill offset is part times the new length, truncated: half of the longer 512077 bytes
        // is 256038.
        const auto at = static_cast<std::uint64_t>(kill.part * static_cast<double>(new_content.size()));
        ASSERT_EQ(rewrite_until_killed(file, new_content, kill_at(kill.step, at)), "killed") << row;
        const std::string right_after = std::string(length) == "longer" ? kill.right_after_when_longer
                                                                        : kill.right_after_when_shorter;
        EXPECT_EQ(reading(file.path, old_content, new_content), right_after) << row;
        // Before recovery the journal must still be on disk, or there would be nothing to finish
        // or undo the rewrite with.
        EXPECT_NE(leftovers({file.journal_dir}), "none") << row << ": the journal is kept in " << file.journal_dir;

        // Recovery must leave the file wholly old or wholly new, as each row expects, and must
        // remove every journal from all the folders.
        place.deal_with_leftovers(file);
        EXPECT_EQ(reading(file.path, old_content, new_content), kill.in_the_end) << row;
        EXPECT_EQ(leftovers(file.folders), "none") << row;
        ::chmod(file.path.parent_path().c_str(), 0755);
      }
    }
  }
}

// A journal is never written over a file that changed after the crash: whatever another
// program did to the file (or to the journal), the program leaves the file as it found
// it and drops the journal. Untouched, the torn file is finished.
TEST(ReplaceFileAtomically, AJournalIsNotWrittenOverAFileThatChangedSince) {
  // change acts on the torn file or its journal between the kill and the recovery; in_the_end is
  // how the file must read once the sweep has run.
  struct Change {
    const char* what;
    std::function<void(const fs::path& file, const fs::path& journal)> change;
    const char* in_the_end;
  };
  const std::string other = "another program's content";
  const std::string old_content = patterned(100 * 1024 + 9, 'a');
  const std::string new_content = patterned(150 * 1024 + 3, 'A');
  const std::vector<Change> changes = {
      {"nothing", [](const fs::path&, const fs::path&) {}, "finished"},
      {"saved anew through a temporary file",
       [&](const fs::path& file, const fs::path&) {
         write_file(file.string() + ".new", other);
         fs::rename(file.string() + ".new", file);
       },
       "left as found"},
      {"put back to its old content through a temporary file",
       [&](const fs::path& file, const fs::path&) {
         write_file(file.string() + ".new", old_content);
         fs::rename(file.string() + ".new", file);
       },
       "left as found"},
      {"rewritten in place", [&](const fs::path& file, const fs::path&) { write_file(file.string(), other); },
       "left as found"},
      {"given a block of other bytes in place",
       [](const fs::path& file, const fs::path&) {
         int fd = ::open(file.c_str(), O_WRONLY);
         (void)!::pwrite(fd, "#", 1, 8192 + 5);
         ::close(fd);
       },
       "left as found"},
      {"cut short", [](const fs::path& file, const fs::path&) { fs::resize_file(file, 1000); }, "left as found"},
      {"removed", [](const fs::path& file, const fs::path&) { fs::remove(file); }, "left as found"},
      {"its journal damaged",
       [](const fs::path&, const fs::path& journal) {
         int fd = ::open(journal.c_str(), O_WRONLY);
         (void)!::pwrite(fd, "#", 1, 100);
         ::close(fd);
       },
       "left as found"},
  };
  for (const auto& change : changes) {
    TempDir dir;
    const InPlaceFile file = linked_file(dir, old_content);
    // The kill falls halfway through the overwrite, so the file is torn and only the journal can
    // finish it.
    ASSERT_EQ(rewrite_until_killed(file, new_content, kill_at(InPlaceStep::overwriting, new_content.size() / 2)),
              "killed")
        << change.what;
    fs::path journal;
    // The journal is the temporary-named file in journal_dir; if there were several, the last name
    // listed would be taken.
    for (const auto& name : names_in(file.journal_dir))
      if (is_temporary_file_name(name)) journal = file.journal_dir / name;
    ASSERT_FALSE(journal.empty()) << change.what;
    change.change(file.path, journal);
    // Whether the file exists and what it reads are recorded after the change, so that "left as
    // found" means the same presence and the same bytes.
    const bool there = fs::exists(file.path);
    const std::string found = there ? read_file(file.path.string()) : "";

    sweep_stale_temporary_files_of(file.path);
    const std::string now = fs::exists(file.path) ? read_file(file.path.string()) : "";
    // New content is tested first, so a change that happened to produce the new content would
    // count as finished.
    const char* seen = now == new_content                                   ? "finished"
                       : fs::exists(file.path) == there && now == found    ? "left as found"
                                                                            : "something else";
    EXPECT_EQ(std::string(seen), change.in_the_end) << change.what;
    EXPECT_EQ(leftovers(file.folders), "none") << change.what;
  }
}

// A rewrite in place that fails at any step, before or after the overwrite began, answers
// why, leaves the old content under every name and no journal.
TEST(ReplaceFileAtomically, ARewriteInPlaceThatFailsAtAnyStepLeavesTheOldContent) {
  const std::string old_content = patterned(200 * 1024 + 1, 'a');
  const std::string new_content = patterned(260 * 1024 + 7, 'A');
  // Each step is failed in turn on a fresh folder, from before the overwrite (journal steps) to
  // after it (overwritten, cut).
  for (InPlaceStep step : {InPlaceStep::writing_journal, InPlaceStep::journal_kept, InPlaceStep::overwriting,
                           InPlaceStep::overwritten, InPlaceStep::cut}) {
    // The step's numeric value labels each failing row.
    const auto row = static_cast<int>(step);
    TempDir dir;
    const InPlaceFile file = linked_file(dir, old_content);
    // Only the chosen step fails; every other step is let through with kDone.
    auto refuse = [step](InPlaceStep now, std::uint64_t) -> Status<> {
      return now == step ? Status<>(fail(std::string("the disk went away"))) : Status<>(kDone);
    };
    auto written = replace_file_atomically(file.path.string(), new_content, refuse);
    ASSERT_FALSE(written) << row;
    EXPECT_EQ(written.error(),
              "Cannot write \"" + file.path.string() + "\": the disk went away; the file is left as it was")
        << row;
    EXPECT_EQ(reading(file.path, old_content, new_content), "old") << row;
    EXPECT_EQ(reading(file.path.parent_path() / "two.ovproj", old_content, new_content), "old") << row;
    EXPECT_EQ(leftovers(file.folders), "none") << row;
  }
}

// A file in a folder that takes no new file is rewritten with its journal in the journal
// folder, which is empty again after; with no journal folder the rewrite is refused and
// the file left as it was.
TEST(ReplaceFileAtomically, AFolderThatTakesNoNewFileHasItsJournalsKeptInTheJournalFolder) {
  TempDir dir;
  const InPlaceFile file = locked_file(dir, "old");
  // Each run happens in a child prepared by as_a_user, so the journal folder set here holds only
  // for that child.
  auto write_as_a_user = [&](const fs::path& journal_home) {
    set_journal_folder(journal_home);
    auto written = replace_file_atomically(file.path.string(), "new");
    return (written ? std::string("written") : written.error()) + ", reads " + read_file(file.path.string()) +
           ", left " + leftovers(file.folders);
  };
  // Both children write their reports to this one file, which is removed afterwards.
  const fs::path report = fs::temp_directory_path() / ("ov-journal-" + std::to_string(::getpid()));
  EXPECT_EQ(testing::run_in_child(as_a_user, [&] { return write_as_a_user(file.journal_home); }, report),
            "written, reads new, left none");
  // The second run has no journal folder and is refused. The file still reads "new" because the
  // first run's save, on the same disk, went through.
  EXPECT_EQ(testing::run_in_child(as_a_user, [&] { return write_as_a_user({}); }, report),
            "Cannot write \"" + file.path.string() +
                "\": its folder takes no new file, and there is no folder for its journal; the file is left as it "
                "was, reads new, left none");
  fs::remove(report);
  ::chmod(file.path.parent_path().c_str(), 0755);
}

TEST(ReplaceFileAtomically, WritesAFileWithOtherLinksInPlace) {
  TempDir dir;
  const std::string path = dir / "one.txt";
  write_file(path, "old");
  // The hard link shares the file's data, so content written in place is seen through the other
  // name.
  ASSERT_EQ(::link(path.c_str(), (dir / "two.txt").c_str()), 0);
  ASSERT_TRUE(replace_file_atomically(path, "shared"));
  EXPECT_EQ(read_file(dir / "two.txt"), "shared");
}

// Three leftovers are planted: stale names the target under a pid that has ended, stale_other
// names the other file under that pid, and live uses the parent's pid. Saving the target removes
// only the target's stale file. The folder-wide sweep then removes stale_other, counts 1, and
// keeps live.
TEST(ReplaceFileAtomically, RemovesStaleTemporaryFilesOfItsTarget) {
  TempDir dir;
  const fs::path target = dir.path() / "board.json";
  const fs::path other = dir.path() / "other.json";
  const long dead = ended_pid();
  const std::string stale = temporary_file_name(target, dead, 1);
  const std::string stale_other = temporary_file_name(other, dead, 2);
  const std::string live = temporary_file_name(target, ::getppid(), 3);
  for (const auto& name : {stale, stale_other, live}) write_file(dir / name, std::string(1024, 'x'));

  ASSERT_TRUE(replace_file_atomically(target.string(), "{}"));
  auto names = names_in(dir.path());
  EXPECT_EQ(std::count(names.begin(), names.end(), stale), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), stale_other), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), live), 1);

  EXPECT_EQ(sweep_stale_temporary_files(dir.path()), 1u);
  names = names_in(dir.path());
  EXPECT_EQ(std::count(names.begin(), names.end(), stale_other), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), live), 1);
}

TEST(TemporaryFileName, IsShortAndRecognised) {
  // The longest name with a large pid and the maximum counter must still fit in 32 characters. A
  // short target gives the same length, so the name's size does not depend on the target.
  const std::string name = temporary_file_name(fs::path("/x") / std::string(255, 'a'), 123456, 0xffffffffu);
  EXPECT_LE(name.size(), 32u);
  EXPECT_TRUE(is_temporary_file_name(name));
  EXPECT_EQ(temporary_file_name("/x/short", 1, 1).size(), name.size());
  const std::string journal = journal_file_name(fs::path("/x") / std::string(255, 'a'), 123456, 0xffffffffu);
  EXPECT_EQ(journal.size(), name.size());
  EXPECT_NE(journal, name);
  EXPECT_TRUE(is_temporary_file_name(journal)) << "a journal is one of the leftovers a sweep looks at";
  // Names that merely look alike, including a near miss on the exact pattern, must not be taken
  // for leftovers.
  for (const char* other : {"settings.json", ".ov.tmp", ".ovzzzzzzzz0000000100000001.tmp", ".settings.json.tmp-1-2-3"})
    EXPECT_FALSE(is_temporary_file_name(other)) << other;
}

}  // namespace
}  // namespace ov
