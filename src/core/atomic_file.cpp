#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

#include "core/os_error.h"
#include "core/whole_file.h"

namespace ov {
namespace fs = std::filesystem;
namespace {

// ".ov" + target hash + writer's pid + random, 8 hex digits each, + ".tmp".
constexpr std::string_view kTemporaryPrefix = ".ov";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kHexField = 8;
constexpr std::size_t kTemporaryNameLength = kTemporaryPrefix.size() + 3 * kHexField + kTemporarySuffix.size();

std::uint32_t name_hash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string hex_field(std::uint32_t value) {
  char text[kHexField + 1];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The hash field and the writer's pid of a temporary file's name.
struct TemporaryName {
  std::string_view hash;
  long pid;
};

std::optional<TemporaryName> read_temporary_name(std::string_view name) {
  if (!is_temporary_file_name(name)) return std::nullopt;
  std::string_view fields = name.substr(kTemporaryPrefix.size(), 3 * kHexField);
  std::string pid_text(fields.substr(kHexField, kHexField));
  return TemporaryName{fields.substr(0, kHexField), std::strtol(pid_text.c_str(), nullptr, 16)};
}

bool process_has_ended(long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the ended writers' temporary files of `folder`; with `hash`, only those of
// that target.
std::size_t remove_stale(const fs::path& folder, std::optional<std::string_view> hash) {
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return 0;
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    auto parsed = read_temporary_name(entry->d_name);
    if (!parsed || (hash && parsed->hash != *hash) || !process_has_ended(parsed->pid)) continue;
    if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

// Flushes a folder's entries, so a rename in it lasts through a power loss.
void flush_folder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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

// Where the bytes come from: one text, or a file read in blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual Status<> write_to(int fd) = 0;
};

class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view bytes) : bytes_(bytes) {}
  Status<> write_to(int fd) override { return write_all(fd, bytes_); }

 private:
  std::string_view bytes_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  Status<> write_to(int fd) override {
    char buffer[1 << 16];
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(os_error_text(errno));
      if (got == 0) return kDone;
      if (auto written = write_all(fd, std::string_view(buffer, static_cast<std::size_t>(got))); !written)
        return written;
    }
  }

 private:
  int fd_;
};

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

  // Fails with the errno of the last attempt.
  int create_beside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = target;
      candidate.replace_filename(temporary_file_name(target, ::getpid(), random() ^ counter++));
      int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_ = fd;
        path_ = candidate.string();
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives the file the owner and mode of the one it replaces; false when the owner
  // cannot be kept.
  bool take_over(const struct stat& existing) {
    struct stat own{};
    if (::fstat(fd_, &own) != 0) return false;
    if ((own.st_uid != existing.st_uid || own.st_gid != existing.st_gid) &&
        ::fchown(fd_, existing.st_uid, existing.st_gid) != 0)
      return false;
    return ::fchmod(fd_, existing.st_mode & 07777) == 0;
  }

  Status<> finish_as(const fs::path& target) {
    if (::fsync(fd_) != 0) return fail(os_error_text(errno));
    if (close_descriptor() != 0) return fail(os_error_text(errno));
    if (::rename(path_.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
    kept_ = true;
    flush_folder(target.parent_path());
    return kDone;
  }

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

// Truncates and writes the file itself: what a FIFO, a device or a file with other
// names needs, and what is left when the folder takes no temporary file.
Status<> write_in_place(const fs::path& target, ByteSource& source) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  Status<> written = source.write_to(fd);
  struct stat info{};
  if (written && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fsync(fd) != 0)
    written = fail(os_error_text(errno));
  if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
  return written;
}

bool must_write_in_place(const struct stat& existing) { return !S_ISREG(existing.st_mode) || existing.st_nlink > 1; }

Status<> replace_with(const std::string& path, ByteSource& source) {
  if (auto created = create_parent_folders(path); !created) return created;
  fs::path target = write_target(path);
  struct stat existing{};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && must_write_in_place(existing)) return write_in_place(target, source);

  remove_stale(target.parent_path(), hex_field(name_hash(target.filename().native())));
  TemporaryFile temporary;
  if (int error = temporary.create_beside(target); error != 0) {
    const bool folder_refuses = error == EACCES || error == EPERM || error == EROFS;
    if (exists && folder_refuses && ::access(target.c_str(), W_OK) == 0) return write_in_place(target, source);
    return fail(os_error_text(error));
  }
  if (exists && !temporary.take_over(existing)) return write_in_place(target, source);
  if (auto written = source.write_to(temporary.fd()); !written) return written;
  return temporary.finish_as(target);
}

}  // namespace

std::string temporary_file_name(const fs::path& target, long pid, unsigned random) {
  std::string name(kTemporaryPrefix);
  name += hex_field(name_hash(target.filename().native()));
  name += hex_field(static_cast<std::uint32_t>(pid));
  name += hex_field(random);
  name += kTemporarySuffix;
  return name;
}

bool is_temporary_file_name(std::string_view name) {
  if (name.size() != kTemporaryNameLength || !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
    return false;
  for (char c : name.substr(kTemporaryPrefix.size(), 3 * kHexField))
    if (!is_hex_digit(c)) return false;
  return true;
}

std::size_t sweep_stale_temporary_files(const fs::path& folder) { return remove_stale(folder, std::nullopt); }

Status<> create_parent_folders(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) return kDone;
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) return fail(os_error_text(error));
  return kDone;
}

Status<> replace_file_atomically(const std::string& path, std::string_view bytes) {
  TextSource source(bytes);
  return replace_with(path, source);
}

Status<> replace_file_atomically_by(const std::string& path,
                                    const std::function<Status<>(const std::string& temporary_path)>& write) {
  if (auto created = create_parent_folders(path); !created) return created;
  fs::path target = write_target(path);
  remove_stale(target.parent_path(), hex_field(name_hash(target.filename().native())));
  TemporaryFile temporary;
  if (int error = temporary.create_beside(target); error != 0) return fail(os_error_text(error));
  struct stat existing{};
  if (::stat(target.c_str(), &existing) == 0) (void)temporary.take_over(existing);
  if (auto written = write(temporary.path()); !written) return written;
  return temporary.finish_as(target);
}

Status<> copy_file_atomically(const std::string& source, const std::string& dest) {
  std::error_code error;
  if (fs::exists(dest, error) && fs::equivalent(source, dest, error)) return kDone;
  if (auto created = create_parent_folders(dest); !created) return created;
  auto opened = open_regular_file(source);
  if (!opened) return fail(std::move(opened.error().message));
  const int in = *opened;
  FileSource bytes(in);
  Status<> outcome = replace_with(dest, bytes);
  ::close(in);
  return outcome;
}

}  // namespace ov
