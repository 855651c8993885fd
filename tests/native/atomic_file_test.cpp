#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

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

TEST(ReplaceFileAtomically, WritesAFifoInPlace) {
  TempDir dir;
  const std::string path = dir / "pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(path); });
  ASSERT_TRUE(replace_file_atomically(path, "through the pipe"));
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pipe"});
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
