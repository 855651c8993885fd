// Every native read and write of a path takes only a regular file (or, to write, a name not
// yet taken): a named pipe with no writer or reader, a device, a socket or a folder is
// refused at once with a message naming what it is, and nothing waits for a peer that never
// comes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "byte_transfers.h"
#include "core/atomic_file.h"
#include "core/whole_file.h"
#include "db/db_state.h"
#include "file_commands.h"
#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "settings/thermal_models.h"
#include "settings_home.h"
#include "temp_dir.h"

namespace ov {
namespace {

using testing::TempDir;
using testing::write_file;

// A read that blocks on a named pipe would hang the test run; this opens the pipe's
// other end after a while, so such a read returns (as a success, failing the test)
// instead. A read that does not block never meets it.
class PipeReleaser {
 public:
  explicit PipeReleaser(std::string path)
      : path_(std::move(path)), thread_([this] {
          std::unique_lock lock(mutex_);
          if (wake_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) return;
          int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
          fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }) {}
  ~PipeReleaser() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

struct SpecialPath {
  std::string what;  // how the message names it
  std::string path;
};

// A named pipe, a device, a socket and a folder, each in `dir` or from the system.
std::vector<SpecialPath> special_paths(const TempDir& dir) {
  std::vector<SpecialPath> paths;
  const std::string pipe = dir / "pipe.emn";
  EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  paths.push_back({"a named pipe (FIFO)", pipe});
  paths.push_back({"a character device", "/dev/zero"});
  const std::string socket_path = dir / "socket.emp";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the socket file stays
  paths.push_back({"a socket", socket_path});
  std::filesystem::create_directories(dir / "folder.tgz");
  paths.push_back({"a folder", dir / "folder.tgz"});
  return paths;
}

std::string refusal(const SpecialPath& special) {
  return "Cannot read \"" + special.path + "\": it is " + special.what + ", not a regular file";
}

TEST(SpecialPaths, EveryFileReadRefusesThemAtOnceNamingWhatTheyAre) {
  TempDir dir;
  ByteTransfers transfers;
  using Read = std::function<std::string(const std::string&)>;
  const std::vector<std::pair<std::string, Read>> reads = {
      {"read_whole_file", [](const std::string& p) { return read_whole_file(p).error().message; }},
      {"fs_read_text_file", [](const std::string& p) { return fs_read_text_file(p).error(); }},
      {"fs_read_binary_file", [](const std::string& p) { return fs_read_binary_file(p).error(); }},
      {"fs_read_binary_file_base64", [](const std::string& p) { return fs_read_binary_file_base64(p).error(); }},
      {"fs_read_binary_file_transfer",
       [&](const std::string& p) { return fs_read_binary_file_transfer(p, transfers).error(); }},
      {"fs_copy_file", [&](const std::string& p) { return fs_copy_file(p, dir / "copy.out").error(); }},
  };
  for (const auto& special : special_paths(dir)) {
    for (const auto& [name, read] : reads) {
      PipeReleaser releaser(special.path);
      EXPECT_EQ(read(special.path), refusal(special)) << name << " of " << special.what;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "copy.out"));
  EXPECT_EQ(transfers.held(), 0u);
}

TEST(SpecialPaths, EveryFileWriteRefusesThemAtOnceNamingWhatTheyAre) {
  TempDir dir;
  write_file(dir / "source.txt", "bytes");
  using Write = std::function<Status<>(const std::string&)>;
  bool library_wrote = false;
  const std::vector<std::pair<std::string, Write>> writes = {
      {"replace_file_atomically", [](const std::string& p) { return replace_file_atomically(p, "x"); }},
      {"replace_file_atomically_by",
       [&](const std::string& p) {
         return replace_file_atomically_by(p, [&](const std::string&) {
           library_wrote = true;
           return Status<>(kDone);
         });
       }},
      {"copy_file_atomically", [&](const std::string& p) { return copy_file_atomically(dir / "source.txt", p); }},
      {"fs_write_text_file", [](const std::string& p) { return fs_write_text_file(p, "text"); }},
      {"fs_write_binary_file", [](const std::string& p) { return fs_write_binary_file(p, {0, 255}); }},
      {"fs_copy_file", [&](const std::string& p) { return fs_copy_file(dir / "source.txt", p); }},
      {"append_line_to_log", [](const std::string& p) { return append_line_to_log(p, "[1] [info] a\n", kLogRotateBytes); }},
  };
  auto special = special_paths(dir);
  // A link to a named pipe is refused as the pipe it leads to, under the name it was given.
  ASSERT_EQ(::symlink((dir / "pipe.emn").c_str(), (dir / "link.emn").c_str()), 0);
  special.push_back({"a named pipe (FIFO)", dir / "link.emn"});
  for (const auto& target : special) {
    for (const auto& [name, write] : writes) {
      PipeReleaser releaser(target.path);
      auto written = write(target.path);
      ASSERT_FALSE(written) << name << " of " << target.what;
      EXPECT_EQ(written.error(), "Cannot write \"" + target.path + "\": it is " + target.what + ", not a regular file")
          << name << " of " << target.what;
    }
  }
  EXPECT_FALSE(library_wrote);
  struct stat info {};
  ASSERT_EQ(::lstat((dir / "pipe.emn").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is still a pipe, not replaced by a file";
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(is_temporary_file_name(entry.path().filename().string())) << entry.path();
}

TEST(SpecialPaths, AFileAboveTheBoundIsRefusedUnread) {
  TempDir dir;
  const std::string path = dir / "huge.tgz";
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Sparse: no disk space is used, and nothing is read.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxWholeFileBytes + 1)), 0);
    ::close(fd);
  }
  const std::string refused = "Cannot read \"" + path + "\": the file is larger than 1 GiB, the most a file read takes";
  EXPECT_EQ(read_whole_file(path).error().message, refused);
  EXPECT_EQ(fs_read_binary_file_base64(path).error(), refused);
  EXPECT_EQ(read_whole_file(path).error().os_error, 0);
  // A copy reads no more than a read does: refused before anything is written.
  EXPECT_EQ(fs_copy_file(path, dir / "copy/huge.tgz").error(), refused);
  EXPECT_FALSE(std::filesystem::exists(dir / "copy"));

  // At the bound itself the file is still a file to read (checked by size alone here).
  write_file(dir / "small.bin", std::string("\0\x01", 2));
  EXPECT_EQ(*read_whole_file(dir / "small.bin"), std::string("\0\x01", 2));
  EXPECT_EQ(read_whole_file(dir / "missing").error().os_error, ENOENT);
}

using SpecialRecordFiles = testing::SettingsHomeTest;

// A settings file that is a named pipe reads as unreadable: the defaults, at once.
TEST_F(SpecialRecordFiles, ASettingsFileThatIsAPipeGivesTheDefaults) {
  std::filesystem::create_directories(home(".ostravane"));
  ASSERT_EQ(::mkfifo(data("settings.json").c_str(), 0600), 0);
  PipeReleaser releaser(data("settings.json"));
  const AppSettings settings = load_settings();
  EXPECT_FALSE(settings.database_path);
  EXPECT_TRUE(settings.recent_projects.empty());
}

// The data folder's entries that are not what they should be are named with what they are:
// the thermal-model folder, the library file and the folders above them.
TEST_F(SpecialRecordFiles, ADataPathThatIsNotAFileOrFolderIsNamedWithWhatItIs) {
  std::filesystem::create_directories(home(".ostravane"));
  const std::string models = data("thermal-models");
  auto put = [](const std::string& path, const std::string& kind) {
    if (kind == "a file") write_file(path, "x");
    else if (kind == "a folder") std::filesystem::create_directories(path);
    else ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  for (const std::string kind : {"a file", "a named pipe (FIFO)"}) {
    put(models, kind);
    auto stored = fs_save_thermal_model("model.xml", "bytes");
    ASSERT_FALSE(stored) << kind;
    EXPECT_EQ(stored.error(), "\"" + models + "\" is " + kind + ", not a folder");
    std::filesystem::remove(models);
  }
  // A link whose folder is gone, where the system says only "File exists".
  std::filesystem::create_directory_symlink(home("gone"), models);
  auto through_link = fs_save_thermal_model("model.xml", "bytes");
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error(), "\"" + models + "\" is a link to a missing folder");
  EXPECT_FALSE(std::filesystem::exists(home("gone")));
  std::filesystem::remove(models);
  const std::string library = data("ostravane.db");
  for (const std::string kind : {"a named pipe (FIFO)", "a folder"}) {
    put(library, kind);
    PipeReleaser releaser(library);
    db::DbState state(library);
    auto opened = state.ensure_connection();
    ASSERT_FALSE(opened) << kind;
    EXPECT_EQ(opened.error(), "Cannot open the library \"" + library + "\": it is " + kind + ", not a regular file");
    std::filesystem::remove(library);
  }
  // A file where a folder above the library should be.
  write_file(home("blocker"), "x");
  db::DbState below(home("blocker/lib/ostravane.db"));
  EXPECT_EQ(below.ensure_connection().error(), "\"" + home("blocker") + "\" is a file, not a folder");
  EXPECT_EQ(replace_file_atomically(home("blocker/lib/notes.txt"), "x").error(),
            "\"" + home("blocker") + "\" is a file, not a folder");
}

}  // namespace
}  // namespace ov
