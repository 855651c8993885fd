// Memory files like the ones the web process extension hands over: the bytes written,
// then the seals given (all of them by default).
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace ov::testing {

inline constexpr int kAllUploadSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

inline int memory_file(std::string_view bytes, int seals = kAllUploadSeals) {
  int fd = ::memfd_create("ov-test-upload", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    return -1;
  }
  if (seals != 0 && ::fcntl(fd, F_ADD_SEALS, seals) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether a descriptor is still open (a store that took it over must close it in the end).
inline bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace ov::testing
