#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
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

std::string cannot_write(const std::string& path, std::string_view why) {
  return "Cannot write \"" + path + "\": " + std::string(why);
}

std::string not_a_regular_target(const std::string& path, mode_t mode) {
  return cannot_write(path, "it is " + std::string(file_kind_text(mode)) + ", not a regular file");
}

// Where the bytes come from: one text, or a file read in blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // How many bytes write_to gives, as known before it starts.
  virtual std::uint64_t size() const = 0;
  virtual Status<> write_to(int fd) = 0;
};

class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status<> write_to(int fd) override { return write_all(fd, bytes_); }

 private:
  std::string_view bytes_;
};

// A regular file read to its end; one that grows past `limit` while it is read is refused.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::string path, std::uint64_t size, std::optional<std::uint64_t> limit)
      : fd_(fd), path_(std::move(path)), size_(size), limit_(limit) {}
  std::uint64_t size() const override { return size_; }
  Status<> write_to(int fd) override {
    char buffer[1 << 16];
    std::uint64_t total = 0;
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(os_error_text(errno));
      if (got == 0) return kDone;
      total += static_cast<std::uint64_t>(got);
      if (limit_ && total > *limit_) return fail(too_large_to_read_text(path_));
      if (auto written = write_all(fd, std::string_view(buffer, static_cast<std::size_t>(got))); !written)
        return written;
    }
  }

 private:
  int fd_;
  std::string path_;
  std::uint64_t size_;
  std::optional<std::uint64_t> limit_;
};

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, answering close()'s own outcome.
  int close() {
    int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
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

// The file's first `size` bytes.
Result<std::string> read_at_start(int fd, std::uint64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(os_error_text(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// Puts `old` back as the whole content of the file; false when that failed too.
bool put_back(int fd, std::string_view old) {
  if (::lseek(fd, 0, SEEK_SET) != 0 || !write_all(fd, old)) return false;
  return ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
}

// Rewrites the file itself: what a file with other names needs (they keep sharing the new
// content), and what is left when the folder takes no temporary file or the owner cannot be
// kept. The room for the new content is reserved before anything changes, so a full disk
// refuses the write with the file as it was; a write that fails all the same puts the old
// bytes back. The new content overwrites the old from the start and the file is cut to its
// end only once it is all written: at no point is the file emptied first.
Status<> write_in_place(const std::string& shown, const fs::path& target, ByteSource& source) {
  Descriptor file(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return fail(os_error_text(errno));
  struct stat info{};
  if (::fstat(file.get(), &info) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(not_a_regular_target(shown, info.st_mode));
  if (int flags = ::fcntl(file.get(), F_GETFL); flags >= 0) (void)::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);

  if (auto reserved = reserve_room(file.get(), 0, source.size()); !reserved)
    return fail(cannot_write(shown, reserved.error() + "; the file is left as it was"));
  const auto old_size = static_cast<std::uint64_t>(info.st_size);
  // A file too large to hold in memory is rewritten without the copy to put back.
  std::optional<std::string> old;
  if (old_size <= kMaxWholeFileBytes) {
    auto read = read_at_start(file.get(), old_size);
    if (!read) return fail(read.error());
    old = std::move(*read);
  }

  Status<> written = ::lseek(file.get(), 0, SEEK_SET) == 0 ? source.write_to(file.get()) : fail(os_error_text(errno));
  if (written) {
    const off_t end = ::lseek(file.get(), 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(file.get(), end) != 0 || ::fsync(file.get()) != 0) written = fail(os_error_text(errno));
  }
  if (written) {
    if (file.close() != 0) return fail(os_error_text(errno));
    return kDone;
  }
  const bool restored = old && put_back(file.get(), *old);
  return fail(cannot_write(shown, written.error() + (restored ? "; the file is left as it was"
                                                              : "; the file could not be put back as it was")));
}

Status<> replace_with(const std::string& path, ByteSource& source) {
  if (auto refused = write_target_refusal(path)) return fail(std::move(*refused));
  if (auto created = create_parent_folders(path); !created) return created;
  fs::path target = write_target(path);
  struct stat existing{};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return fail(not_a_regular_target(path, existing.st_mode));
  sweep_stale_temporary_files_of(target);
  if (exists && existing.st_nlink > 1) return write_in_place(path, target, source);

  TemporaryFile temporary;
  if (int error = temporary.create_beside(target); error != 0) {
    const bool folder_refuses = error == EACCES || error == EPERM || error == EROFS;
    if (exists && folder_refuses && ::access(target.c_str(), W_OK) == 0) return write_in_place(path, target, source);
    return fail(os_error_text(error));
  }
  if (exists && !temporary.take_over(existing)) return write_in_place(path, target, source);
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

std::size_t sweep_stale_temporary_files_of(const fs::path& target) {
  return remove_stale(target.parent_path(), hex_field(name_hash(target.filename().native())));
}

Status<> reserve_room(int fd, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return kDone;
  int result = 0;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return kDone;
  return fail(os_error_text(errno));
}

std::optional<std::string> write_target_refusal(const std::string& path) {
  struct stat info{};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  return not_a_regular_target(path, info.st_mode);
}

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
  if (auto refused = write_target_refusal(path)) return fail(std::move(*refused));
  if (auto created = create_parent_folders(path); !created) return created;
  fs::path target = write_target(path);
  sweep_stale_temporary_files_of(target);
  TemporaryFile temporary;
  if (int error = temporary.create_beside(target); error != 0) return fail(os_error_text(error));
  struct stat existing{};
  if (::stat(target.c_str(), &existing) == 0) (void)temporary.take_over(existing);
  if (auto written = write(temporary.path()); !written) return written;
  return temporary.finish_as(target);
}

Status<> copy_file_atomically(const std::string& source, const std::string& dest,
                              std::optional<std::uint64_t> max_source_bytes) {
  std::error_code error;
  if (fs::exists(dest, error) && fs::equivalent(source, dest, error)) return kDone;
  auto opened = open_regular_file(source);
  if (!opened) return fail(std::move(opened.error().message));
  Descriptor in(*opened);
  struct stat info{};
  if (::fstat(in.get(), &info) != 0) return fail(os_error_text(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (max_source_bytes && size > *max_source_bytes) return fail(too_large_to_read_text(source));
  FileSource bytes(in.get(), source, size, max_source_bytes);
  return replace_with(dest, bytes);
}

}  // namespace ov
