// Saves cut short, as the tests of the writes, the reads and the start-up sweeps lay them
// out: writers that have ended, and rewrites in place of a file with a second name or in a
// folder that takes no new file, made in a child process that a watch kills at a chosen
// step, leaving the file and its journal.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "temp_dir.h"

namespace ov::testing {

namespace fs = std::filesystem;

// A pid that belonged to a process that has ended.
inline long ended_pid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes that differ at every offset from those of another seed, and that do not repeat
// from one block to the next; none is below the seed ('#' is in no content).
inline std::string patterned(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + (i * 7 + i / 512) % 61);
  return bytes;
}

// How a file reads beside the two contents a rewrite went between.
inline std::string reading(const fs::path& file, const std::string& old_content, const std::string& new_content) {
  if (!fs::exists(file)) return "absent";
  const std::string bytes = read_file(file.string());
  return bytes == old_content ? "old" : bytes == new_content ? "new" : "torn";
}

// The temporary files and journals in the folders, by folder.
inline std::string leftovers(const std::vector<fs::path>& folders) {
  std::string seen;
  for (const auto& folder : folders) {
    if (!fs::exists(folder)) continue;
    for (const auto& name : names_in(folder))
      if (is_temporary_file_name(name)) seen += folder.filename().string() + "/" + name + " ";
  }
  return seen.empty() ? "none" : seen;
}

// The process gives up the superuser's rights, so that folder permissions bind it as they
// bind a user; true when it has none to give up.
inline bool as_a_user() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Sets the journal folder for one test, in this process and the children it makes.
class JournalFolder {
 public:
  explicit JournalFolder(const fs::path& folder) { set_journal_folder(folder); }
  JournalFolder(const JournalFolder&) = delete;
  JournalFolder& operator=(const JournalFolder&) = delete;
  ~JournalFolder() { set_journal_folder({}); }
};

// A file that is rewritten in place, as the test lays it out in a folder of its own.
struct InPlaceFile {
  fs::path path;          // the name written
  fs::path journal_dir;   // where its journal is kept
  fs::path journal_home;  // the journal folder the program sets
  std::vector<fs::path> folders;
  bool written_as_a_user;  // the folder refuses only a writer that folder permissions bind
};

// Two names of one file in a folder that takes new files: the journal goes beside it.
inline InPlaceFile linked_file(const TempDir& dir, const std::string& content) {
  const fs::path folder = dir.path() / "linked";
  fs::create_directory(folder);
  write_file((folder / "one.ovproj").string(), content);
  ::link((folder / "one.ovproj").c_str(), (folder / "two.ovproj").c_str());
  return {folder / "one.ovproj", folder, dir.path() / "data/journal", {folder, dir.path() / "data/journal"}, false};
}

// A file in a folder that takes no new file (for a writer that gives up the superuser's
// rights): the journal goes to the journal folder, which the write makes.
inline InPlaceFile locked_file(const TempDir& dir, const std::string& content) {
  const fs::path folder = dir.path() / "locked";
  fs::create_directory(folder);
  fs::create_directory(dir.path() / "data");
  write_file((folder / "board.ovproj").string(), content);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir.path() / "data").c_str(), 0777);
  ::chmod((folder / "board.ovproj").c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  return {folder / "board.ovproj", dir.path() / "data/journal", dir.path() / "data/journal",
          {folder, dir.path() / "data/journal"}, true};
}

// Rewrites `file` in place in a child process until `watch` kills it; answers how the
// child ended.
inline std::string rewrite_until_killed(const InPlaceFile& file, const std::string& content,
                                        const InPlaceWatch& watch) {
  pid_t child = ::fork();
  if (child == 0) {
    set_journal_folder(file.journal_home);
    if (file.written_as_a_user && !as_a_user()) ::_exit(3);
    ::_exit(replace_file_atomically(file.path.string(), content, watch) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "killed";
  return WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "ended otherwise";
}

// A watch that kills its process at `step` once `bytes` of it are done.
inline InPlaceWatch kill_at(InPlaceStep step, std::uint64_t bytes) {
  return [step, bytes](InPlaceStep now, std::uint64_t done) -> Status<> {
    if (now == step && done >= bytes) ::raise(SIGKILL);
    return kDone;
  };
}

}  // namespace ov::testing
