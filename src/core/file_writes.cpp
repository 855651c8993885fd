#include "core/file_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "core/os_error.h"
#include "core/whole_file.h"

namespace ov {
namespace fs = std::filesystem;

void flush_folder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

fs::path in_folder(const fs::path& folder, const std::string& name) {
  return folder.empty() ? fs::path(name) : folder / name;
}

Status<> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return kDone;
}

Status<> write_all_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return kDone;
}

std::string cannot_write(const std::string& path, std::string_view why) {
  return "Cannot write \"" + path + "\": " + std::string(why);
}

std::string not_a_regular_target(const std::string& path, mode_t mode) {
  return cannot_write(path, "it is " + std::string(file_kind_text(mode)) + ", not a regular file");
}

bool refuses_new_files(int error) { return error == EACCES || error == EPERM || error == EROFS; }

int open_new_file(const fs::path& folder, const std::function<std::string(unsigned random)>& name_for, int flags,
                  mode_t mode, std::string& path) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = in_folder(folder, name_for(random() ^ counter++));
    int fd = ::open(candidate.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      path = candidate.string();
      return fd;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  return -error;
}

}  // namespace ov
