#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>

#include "core/os_error.h"

namespace ov {
namespace fs = std::filesystem;
namespace {

// Closes the descriptor and removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    close_descriptor();
    if (!path_.empty() && !kept_) ::unlink(path_.c_str());
  }

  Status<> create_beside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = target;
      candidate.replace_filename("." + target.filename().string() + ".tmp-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(random()) + "-" +
                                 std::to_string(counter++));
      int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_ = fd;
        path_ = candidate.string();
        return kDone;
      }
      if (errno != EEXIST) return fail(os_error_text(errno));
    }
    return fail(os_error_text(EEXIST));
  }

  Status<> write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return fail(os_error_text(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return kDone;
  }

  Status<> finish_as(const fs::path& target) {
    struct stat existing{};
    if (::stat(target.c_str(), &existing) == 0) ::fchmod(fd_, existing.st_mode & 07777);
    if (::fsync(fd_) != 0) return fail(os_error_text(errno));
    if (close_descriptor() != 0) return fail(os_error_text(errno));
    if (::rename(path_.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
    kept_ = true;
    return kDone;
  }

  const std::string& path() const { return path_; }

 private:
  int close_descriptor() {
    int result = 0;
    if (fd_ >= 0) result = ::close(fd_);
    fd_ = -1;
    return result;
  }

  int fd_ = -1;
  std::string path_;
  bool kept_ = false;
};

// The file that a write to `path` really replaces: the end of a chain of links.
fs::path write_target(const std::string& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    fs::path resolved = fs::weakly_canonical(path, error);
    if (!error) return resolved;
  }
  return fs::path(path);
}

}  // namespace

Status<> create_parent_folders(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) return kDone;
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) return fail(os_error_text(error));
  return kDone;
}

Status<> replace_file_atomically(const std::string& path, std::string_view bytes) {
  if (auto created = create_parent_folders(path); !created) return created;
  fs::path target = write_target(path);
  TemporaryFile temporary;
  if (auto made = temporary.create_beside(target); !made) return made;
  if (auto written = temporary.write_all(bytes); !written) return written;
  return temporary.finish_as(target);
}

Status<> replace_file_atomically_by(const std::string& path,
                                    const std::function<Status<>(const std::string& temporary_path)>& write) {
  if (auto created = create_parent_folders(path); !created) return created;
  fs::path target = write_target(path);
  TemporaryFile temporary;
  if (auto made = temporary.create_beside(target); !made) return made;
  if (auto written = write(temporary.path()); !written) return written;
  return temporary.finish_as(target);
}

Status<> copy_file_atomically(const std::string& source, const std::string& dest) {
  std::error_code error;
  if (fs::exists(dest, error) && fs::equivalent(source, dest, error)) return kDone;
  if (auto created = create_parent_folders(dest); !created) return created;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(os_error_text(errno));
  fs::path target = write_target(dest);
  TemporaryFile temporary;
  Status<> outcome = temporary.create_beside(target);
  char buffer[1 << 16];
  while (outcome) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) outcome = fail(os_error_text(errno));
    if (got <= 0) break;
    outcome = temporary.write_all(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  ::close(in);
  if (!outcome) return outcome;
  return temporary.finish_as(target);
}

}  // namespace ov
