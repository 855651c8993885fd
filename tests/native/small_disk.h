// A small file system of the test's own: a tmpfs mounted in a child process that has a
// mount namespace of its own, so the mount ends with the child whatever happens. The test's
// work runs in that child and hands back a text, which the parent checks.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace ov::testing {

// Runs `work` in a child process and answers what it returned; nullopt when the child
// could not run it (it wrote nothing, or it failed to set up). `set_up` runs in the child
// first and answers false when the child cannot give the test what it needs.
inline std::optional<std::string> run_in_child(const std::function<bool()>& set_up,
                                               const std::function<std::string()>& work,
                                               const std::filesystem::path& report_file) {
  pid_t child = ::fork();
  if (child == 0) {
    if (!set_up()) ::_exit(3);
    std::string report = work();
    std::ofstream(report_file, std::ios::binary) << report;
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::ifstream in(report_file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tmpfs of `size` (such as "256k") over `folder`, seen only by this process.
inline bool mount_small_disk(const std::filesystem::path& folder, const std::string& size) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// Fills the file system of `folder` to its last byte with a file of its own.
inline void fill_disk(const std::filesystem::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
  filler.close();
  // The last partial block too, one byte at a time.
  std::ofstream rest(folder / "filler", std::ios::binary | std::ios::app);
  rest.rdbuf()->pubsetbuf(nullptr, 0);
  while (rest.put('f')) rest.flush();
}

// Files this process writes may grow to `bytes` at most; a write past that fails (EFBIG)
// instead of ending the process.
inline bool limit_file_size(std::uint64_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {
    static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)
  };
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace ov::testing
