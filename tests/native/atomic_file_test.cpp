#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "small_disk.h"
#include "temp_dir.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A pid that belonged to a process that has ended.
long ended_pid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(ReplaceFileAtomically, WritesEveryValidNameLength) {
  TempDir dir;
  for (std::size_t length : {1u, 200u, 233u, 240u, 254u, 255u}) {
    const std::string path = dir / std::string(length, 'n');
    ASSERT_TRUE(replace_file_atomically(path, "first")) << length;
    ASSERT_TRUE(replace_file_atomically(path, "second")) << length;
    EXPECT_EQ(read_file(path), "second") << length;
    ASSERT_TRUE(copy_file_atomically(path, dir / std::string(length, 'c'))) << length;
    EXPECT_EQ(read_file(dir / std::string(length, 'c')), "second") << length;
  }
  for (const auto& name : names_in(dir.path())) EXPECT_FALSE(is_temporary_file_name(name)) << name;
}

TEST(ReplaceFileAtomically, KeepsOwnerAndMode) {
  TempDir dir;
  const std::string path = dir / "owned.txt";
  write_file(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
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
  testing::fill_disk(dir.path());
  std::string seen;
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
  const std::string old_content(40 * 1024, 'o');
  const std::string new_content(120 * 1024, 'n');
  auto report = testing::run_in_child([&] { return testing::mount_small_disk(dir.path(), "256k"); },
                                      [&] { return save_on_full_disk(dir, old_content, new_content); },
                                      fs::temp_directory_path() / ("ov-full-disk-" + std::to_string(::getpid())));
  if (!report) GTEST_SKIP() << "no tmpfs of the test's own can be mounted here";
  const std::string full = "No space left on device (os error 28)";
  EXPECT_EQ(*report, "plain.ovproj: " + full + "\n" + "linked.ovproj: Cannot write \"" + dir / "linked.ovproj" +
                         "\": " + full + "; the file is left as it was\n" +
                         "plain.ovproj old\nlinked.ovproj old\nother-name old\n");
}

// A rewrite in place that fails half way (here at a file size limit) puts the old bytes back.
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
  auto report = testing::run_in_child([] { return testing::limit_file_size(4096); }, save, report_file);
  ASSERT_TRUE(report);
  const std::string refused = "Cannot write \"" + dir / "one.ovproj" + "\": File too large (os error 27)";
  EXPECT_EQ(report->rfind(refused, 0), 0u) << *report;
  EXPECT_TRUE(report->ends_with("; the file is left as it was")) << *report;
  EXPECT_EQ(read_file(dir / "one.ovproj"), old_content);
  EXPECT_EQ(read_file(dir / "two.ovproj"), old_content);
}

TEST(ReplaceFileAtomically, WritesAFileWithOtherLinksInPlace) {
  TempDir dir;
  const std::string path = dir / "one.txt";
  write_file(path, "old");
  ASSERT_EQ(::link(path.c_str(), (dir / "two.txt").c_str()), 0);
  ASSERT_TRUE(replace_file_atomically(path, "shared"));
  EXPECT_EQ(read_file(dir / "two.txt"), "shared");
}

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
  const std::string name = temporary_file_name(fs::path("/x") / std::string(255, 'a'), 123456, 0xffffffffu);
  EXPECT_LE(name.size(), 32u);
  EXPECT_TRUE(is_temporary_file_name(name));
  EXPECT_EQ(temporary_file_name("/x/short", 1, 1).size(), name.size());
  for (const char* other : {"settings.json", ".ov.tmp", ".ovzzzzzzzz0000000100000001.tmp", ".settings.json.tmp-1-2-3"})
    EXPECT_FALSE(is_temporary_file_name(other)) << other;
}

}  // namespace
}  // namespace ov
