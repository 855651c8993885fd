#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/os_error.h"

namespace ov {
namespace {

constexpr std::string_view kTooLargeText = "the file is larger than 1 GiB, the most a file read takes";

std::string cannot_read(const std::string& path, std::string_view why) {
  return "Cannot read \"" + path + "\": " + std::string(why);
}

Fail<FileReadError> os_failure(int code) { return {{code, os_error_text(code)}}; }

}  // namespace

std::string_view file_kind_text(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string not_a_regular_file_text(const std::string& path, mode_t mode) {
  return cannot_read(path, "it is " + std::string(file_kind_text(mode)) + ", not a regular file");
}

std::string too_large_to_read_text(const std::string& path) { return cannot_read(path, kTooLargeText); }

Result<int, FileReadError> open_regular_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int code = errno;
    // A socket cannot be opened at all (ENXIO); it is named like the others.
    struct stat info {};
    if (code == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return Fail<FileReadError>{{0, not_a_regular_file_text(path, info.st_mode)}};
    return os_failure(code);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int code = errno;
    ::close(fd);
    return os_failure(code);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Fail<FileReadError>{{0, not_a_regular_file_text(path, info.st_mode)}};
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Result<std::string, FileReadError> read_whole_file(const std::string& path) {
  auto opened = open_regular_file(path);
  if (!opened) return Fail<FileReadError>{std::move(opened.error())};
  const int fd = *opened;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int code = errno;
    ::close(fd);
    return os_failure(code);
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > kMaxWholeFileBytes) {
    ::close(fd);
    return Fail<FileReadError>{{0, too_large_to_read_text(path)}};
  }
  std::string bytes;
  // Sized once, so a large archive is not copied while it grows.
  bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int code = errno;
      ::close(fd);
      return os_failure(code);
    }
    if (got == 0) break;
    // A file that grows while it is read still stops at the bound.
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxWholeFileBytes) {
      ::close(fd);
      return Fail<FileReadError>{{0, too_large_to_read_text(path)}};
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace ov
