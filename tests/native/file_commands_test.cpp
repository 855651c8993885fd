#include "file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "fake_host.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "torn_rewrite.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(FsPathExists, AnswersForEachKindOfPath) {
  TempDir dir;
  write_file(dir / "file.txt", "x");
  EXPECT_FALSE(fs_path_exists(""));
  EXPECT_FALSE(fs_path_exists(dir / "missing"));
  EXPECT_FALSE(fs_path_exists(dir / "file.txt/below"));
  EXPECT_TRUE(fs_path_exists(dir / "file.txt"));
  EXPECT_TRUE(fs_path_exists(dir.path().string()));
}

TEST(FsReadTextFile, ChecksUtf8AndKeepsTheByteOrderMark) {
  TempDir dir;
  write_file(dir / "bom.txt", "\xEF\xBB\xBFhello");
  write_file(dir / "latin1.txt", "caf\xE9");
  EXPECT_EQ(*fs_read_text_file(dir / "bom.txt"), "\xEF\xBB\xBFhello");
  EXPECT_EQ(fs_read_text_file(dir / "latin1.txt").error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(fs_read_text_file(dir / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(fs_read_text_file(dir.path().string()).error(),
            "Cannot read \"" + dir.path().string() + "\": it is a folder, not a regular file");
}

// The commands that read a file whole, each answering what it read or its error.
struct FileReader {
  const char* command;
  std::function<std::string(const std::string& path)> read;
};

std::vector<FileReader> file_readers(const TempDir& dir) {
  auto answered = [](const auto& result, auto bytes) { return result ? bytes(*result) : "refused: " + result.error(); };
  return {
      {"fs_read_text_file",
       [=](const std::string& path) {
         return answered(fs_read_text_file(path), [](const std::string& text) { return text; });
       }},
      {"fs_read_binary_file",
       [=](const std::string& path) {
         return answered(fs_read_binary_file(path), [](const std::vector<std::uint8_t>& bytes) {
           return std::string(bytes.begin(), bytes.end());
         });
       }},
      {"fs_copy_file",
       [&dir, answered](const std::string& path) {
         return answered(fs_copy_file(path, dir / "copy.ovproj"), [&](Unit) { return read_file(dir / "copy.ovproj"); });
       }},
  };
}

// A project rewritten in place and killed half way: each command that reads it, by any of
// its names, first settles what the save left, so that it reads the old project or the new
// one whole, never the mix that lies on disk, and no journal is left.
TEST(FsReadFile, ReadsAFileThatASaveCutShortLeftWhollyOldOrWhollyNew) {
  struct Place {
    const char* what;
    std::function<testing::InPlaceFile(const TempDir&, const std::string&)> lay_out;
    const char* read_as;
  };
  const std::vector<Place> places = {
      {"a file with a second name", testing::linked_file, "one.ovproj"},
      {"a file with a second name, by the other", testing::linked_file, "two.ovproj"},
      {"a file in a folder that takes no new file", testing::locked_file, "board.ovproj"}};
  struct Kill {
    const char* where;
    InPlaceStep step;
    const char* on_disk;
    const char* read;
  };
  const std::vector<Kill> kills = {{"half way through the journal", InPlaceStep::writing_journal, "old", "old"},
                                   {"half way through the overwrite", InPlaceStep::overwriting, "torn", "new"}};
  // UTF-8 text, as a project is; the two differ at every offset.
  const std::string old_content = testing::patterned(90 * 1024 + 5, '0');
  const std::string new_content = testing::patterned(130 * 1024 + 7, 'A');
  for (const auto& place : places) {
    for (const auto& kill : kills) {
      TempDir probe;
      for (const FileReader& reader : file_readers(probe)) {
        const std::string row = std::string(reader.command) + ", " + place.what + ", killed " + kill.where;
        TempDir dir;
        const testing::InPlaceFile file = place.lay_out(dir, old_content);
        testing::JournalFolder journal_folder(file.journal_home);
        const auto half = new_content.size() / 2;
        ASSERT_EQ(testing::rewrite_until_killed(file, new_content, testing::kill_at(kill.step, half)), "killed") << row;
        const fs::path read_as = file.path.parent_path() / place.read_as;
        ASSERT_EQ(testing::reading(read_as, old_content, new_content), kill.on_disk) << row;

        const std::string read = reader.read(read_as.string());
        const std::string seen = read == old_content   ? "old"
                                 : read == new_content ? "new"
                                 : read.starts_with("refused: ") ? read
                                                                 : "torn";
        EXPECT_EQ(seen, kill.read) << row;
        EXPECT_EQ(testing::reading(file.path, old_content, new_content), kill.read) << row;
        EXPECT_EQ(testing::leftovers(file.folders), "none") << row;
        ::chmod(file.path.parent_path().c_str(), 0755);
      }
    }
  }
}

// A journal that cannot be written back over its file (here a file made read-only after the
// kill) refuses every read, naming the file and why, and stays for a later try; once the
// file takes writing again, the read finishes the save.
TEST(FsReadFile, RefusesAFileWhoseCutShortSaveCannotBeFinished) {
  TempDir dir;
  const std::string old_content = testing::patterned(90 * 1024 + 5, '0');
  const std::string new_content = testing::patterned(130 * 1024 + 7, 'A');
  const testing::InPlaceFile file = testing::linked_file(dir, old_content);
  ASSERT_EQ(testing::rewrite_until_killed(file, new_content,
                                          testing::kill_at(InPlaceStep::overwriting, new_content.size() / 2)),
            "killed");
  fs::path journal;
  for (const auto& name : testing::names_in(file.journal_dir))
    if (is_temporary_file_name(name)) journal = file.journal_dir / name;
  ASSERT_FALSE(journal.empty());
  // Readable to the user the test reads as, the file no longer writable by it.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(journal.c_str(), 0644);
  ::chmod(file.path.c_str(), 0444);
  const fs::path report = fs::temp_directory_path() / ("ov-unfinished-" + std::to_string(::getpid()));
  const std::string path = file.path.string();
  auto answers = testing::run_in_child(testing::as_a_user,
                                       [&] {
                                         std::string seen;
                                         for (const FileReader& reader : file_readers(dir))
                                           seen += std::string(reader.command) + " " + reader.read(path) + "\n";
                                         return seen;
                                       },
                                       report);
  fs::remove(report);
  ASSERT_TRUE(answers);
  const std::string refused =
      "refused: Cannot read \"" + path + "\": a save of it was cut short and could not be finished from its journal \"" +
      journal.string() + "\": the file cannot be opened to finish it: Permission denied (os error 13)";
  EXPECT_EQ(*answers,
            "fs_read_text_file " + refused + "\nfs_read_binary_file " + refused + "\nfs_copy_file " + refused + "\n");
  EXPECT_EQ(testing::reading(file.path, old_content, new_content), "torn");
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_FALSE(fs::exists(dir / "copy.ovproj"));

  ::chmod(file.path.c_str(), 0644);
  EXPECT_EQ(*fs_read_text_file(path), new_content);
  EXPECT_EQ(testing::leftovers(file.folders), "none");
}

TEST(FsWriteTextFile, CreatesFoldersAndReplacesWholeFiles) {
  TempDir dir;
  std::string nested = dir / "a/b/c.txt";
  ASSERT_TRUE(fs_write_text_file(nested, "first content"));
  ASSERT_TRUE(fs_write_text_file(nested, "second"));
  EXPECT_EQ(read_file(nested), "second");
  ASSERT_TRUE(fs_write_text_file(dir / "empty.txt", ""));
  EXPECT_TRUE(fs::exists(dir / "empty.txt"));
  EXPECT_EQ(fs::file_size(dir / "empty.txt"), 0u);
  // Only the target is left in the folder: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a/b"), fs::directory_iterator{}), 1);
}

TEST(FsWriteTextFile, AFailedRenameLeavesTheOldFileWhole) {
  TempDir dir;
  // A folder in the target's place: the new bytes can be written but never renamed over.
  fs::create_directories(dir / "target/inner");
  write_file(dir / "target/inner/keep", "kept");
  EXPECT_FALSE(fs_write_text_file(dir / "target", "new"));
  EXPECT_EQ(read_file(dir / "target/inner/keep"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(FsWriteTextFile, KeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  std::string real = dir / "real.txt";
  write_file(real, "old");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink(real, dir / "link.txt");
  ASSERT_TRUE(fs_write_text_file(dir / "link.txt", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(read_file(real), "new");
  struct stat info {};
  ::stat(real.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(FsWriteBinaryFile, WritesTheBytesUnchanged) {
  TempDir dir;
  ASSERT_TRUE(fs_write_binary_file(dir / "b.bin", std::string("\0\xFF\n\r", 4)));
  EXPECT_EQ(read_file(dir / "b.bin"), std::string("\0\xFF\n\r", 4));
  EXPECT_EQ(*fs_read_binary_file(dir / "b.bin"), (std::vector<std::uint8_t>{0, 255, 10, 13}));
}

TEST(FsReadBinaryFileBase64, AnswersTheBytesAsBase64OrTheReadError) {
  TempDir dir;
  struct Case {
    std::string bytes;
    std::string text;
  };
  for (const Case& c : {Case{"", ""}, Case{std::string("\0\xFF\n\r", 4), "AP8KDQ=="},
                        Case{"abc", "YWJj"}, Case{"ab", "YWI="}}) {
    write_file(dir / "b.bin", c.bytes);
    EXPECT_EQ(*fs_read_binary_file_base64(dir / "b.bin"), c.text);
  }
  EXPECT_FALSE(fs_read_binary_file_base64(dir / "missing.bin"));
}

TEST(FsReadBinaryFileTransfer, HoldsTheBytesForOneFetchOrFailsWithTheReadError) {
  TempDir dir;
  ByteTransfers transfers;
  const std::string bytes("\0\xFF" "archive", 9);
  write_file(dir / "a.tgz", bytes);
  auto answer = fs_read_binary_file_transfer(dir / "a.tgz", transfers);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["byteLength"], 9);
  auto token = transfer_token_of_address((*answer)["url"].get<std::string>());
  ASSERT_TRUE(token && !token->empty()) << answer->dump();
  EXPECT_EQ(transfers.take(*token), bytes);

  // A failed read offers nothing and keeps the read's own text.
  EXPECT_EQ(fs_read_binary_file_transfer(dir / "missing.tgz", transfers).error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(transfers.held(), 0u);
}

TEST(FsCopyFile, ReplacesCreatesFoldersAndKeepsASelfCopy) {
  TempDir dir;
  write_file(dir / "src.txt", "source");
  write_file(dir / "dest.txt", "older and longer");
  ASSERT_TRUE(fs_copy_file(dir / "src.txt", dir / "dest.txt"));
  EXPECT_EQ(read_file(dir / "dest.txt"), "source");
  ASSERT_TRUE(fs_copy_file(dir / "src.txt", dir / "new/folder/copy.txt"));
  EXPECT_EQ(read_file(dir / "new/folder/copy.txt"), "source");
  ASSERT_TRUE(fs_copy_file(dir / "src.txt", dir / "./src.txt"));
  EXPECT_EQ(read_file(dir / "src.txt"), "source");
}

TEST(FsCopyAndMove, AMissingSourceFailsAndCreatesNothing) {
  TempDir dir;
  EXPECT_EQ(fs_copy_file(dir / "none", dir / "x/y.txt").error(), "Source file does not exist");
  EXPECT_EQ(fs_move_file(dir / "none", dir / "x/y.txt").error(), "Source file does not exist");
  EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(FsMoveFile, RenamesReplacesAndKeepsASelfMove) {
  TempDir dir;
  write_file(dir / "a.txt", "a");
  write_file(dir / "b.txt", "b");
  ASSERT_TRUE(fs_move_file(dir / "a.txt", dir / "b.txt"));
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  EXPECT_EQ(read_file(dir / "b.txt"), "a");
  ASSERT_TRUE(fs_move_file(dir / "b.txt", dir / "b.txt"));
  EXPECT_EQ(read_file(dir / "b.txt"), "a");
  fs::create_directory(dir / "folder");
  ASSERT_TRUE(fs_move_file(dir / "folder", dir / "moved/folder"));
  EXPECT_TRUE(fs::is_directory(dir / "moved/folder"));
}

TEST(FsDeleteFile, RefusesFoldersAndMissingFiles) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  write_file(dir / "readonly.txt", "x");
  ::chmod((dir / "readonly.txt").c_str(), 0444);
  EXPECT_EQ(fs_delete_file(dir / "missing").error(), "File does not exist");
  EXPECT_EQ(fs_delete_file(dir / "folder").error(), "Path points to a directory, expected file");
  EXPECT_TRUE(fs::exists(dir / "folder"));
  EXPECT_TRUE(fs_delete_file(dir / "readonly.txt"));
  EXPECT_FALSE(fs::exists(dir / "readonly.txt"));
}

TEST(FsGetDownloadsDir, PrefersTheDesktopsFolderThenTheProfile) {
  FakeHost host;
  host.downloads = "/home/u/Telechargements";
  EXPECT_EQ(*fs_get_downloads_dir(host), "/home/u/Telechargements");
  host.downloads.reset();
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", "/nowhere/user", 1);
  EXPECT_EQ(*fs_get_downloads_dir(host), "/nowhere/user/Downloads");
  ::setenv("HOME", old_home.c_str(), 1);
}

struct OpenCase {
  std::string path;
  std::optional<std::string> error;  // nullopt: handed over as `opened`
  std::string opened;
};

TEST(FsOpenPath, TrimsAndTestsLocalPathsOnly) {
  TempDir dir;
  const std::vector<OpenCase> cases = {
      {"   ", "Path is empty", ""},
      {"  https://example.invalid/a b ", std::nullopt, "https://example.invalid/a b"},
      {"http://x.invalid", std::nullopt, "http://x.invalid"},
      {"HTTPS://x.invalid", "Path does not exist", ""},
      {dir / "missing.txt", "Path does not exist", ""},
      {" " + dir.path().string() + "\t", std::nullopt, dir.path().string()},
  };
  for (const auto& c : cases) {
    FakeHost host;
    auto outcome = fs_open_path(host, c.path);
    if (c.error) {
      EXPECT_EQ(outcome.error(), *c.error) << c.path;
      EXPECT_TRUE(host.opened.empty()) << c.path;
    } else {
      EXPECT_TRUE(outcome) << c.path;
      EXPECT_EQ(host.opened, std::vector<std::string>{c.opened});
    }
  }
}

TEST(FsOpenFolder, TestsExistenceAndPassesHandlerErrors) {
  TempDir dir;
  write_file(dir / "file.txt", "x");
  FakeHost host;
  EXPECT_EQ(fs_open_folder(host, dir / "missing").error(), "Folder does not exist");
  EXPECT_TRUE(fs_open_folder(host, dir / "file.txt"));
  host.open_error = "No application is registered (os error 2)";
  EXPECT_EQ(fs_open_folder(host, dir.path().string()).error(), *host.open_error);
}

}  // namespace
}  // namespace ov
