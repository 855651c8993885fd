#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/file_writes.h"
#include "core/in_place_journal.h"
#include "core/os_error.h"
#include "core/whole_file.h"

namespace ov {
namespace fs = std::filesystem;
namespace {

bool process_has_ended(long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status<> write_to(ByteSink& sink) override { return sink.write(bytes_); }

 private:
  std::string_view bytes_;
};

// A regular file read to its end; one that grows past `limit` while it is read is refused.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::string path, std::uint64_t size, std::optional<std::uint64_t> limit)
      : fd_(fd), path_(std::move(path)), size_(size), limit_(limit) {}
  std::uint64_t size() const override { return size_; }
  Status<> write_to(ByteSink& sink) override {
    char buffer[1 << 16];
    std::uint64_t total = 0;
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(os_error_text(errno));
      if (got == 0) return kDone;
      total += static_cast<std::uint64_t>(got);
      if (limit_ && total > *limit_) return fail(too_large_to_read_text(path_));
      if (auto written = sink.write(std::string_view(buffer, static_cast<std::size_t>(got))); !written)
        return written;
    }
  }

 private:
  int fd_;
  std::string path_;
  std::uint64_t size_;
  std::optional<std::uint64_t> limit_;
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
    const int fd = open_new_file(
        target.parent_path(), [&](unsigned random) { return temporary_file_name(target, ::getpid(), random); },
        O_WRONLY, 0666, path_);
    if (fd < 0) return -fd;
    fd_ = fd;
    return 0;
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

// Which of a folder's leftovers a sweep deals with: all of them, or those of one file: by
// the hash of its name in theirs, and a journal also by the file (device, inode) it names.
struct LeftoverFilter {
  std::string hash;
  std::optional<FileIdentity> file;
};

// A journal whose rewrite could not be settled, and why.
struct Unsettled {
  fs::path journal;
  std::string why;
};

// Removes the ended writers' temporary files of `folder` and finishes or drops their
// journals; with `filter`, only those of that file. The journals that stay with their
// file perhaps torn are added to `unsettled` when it is given.
std::size_t remove_stale(const fs::path& folder, const std::optional<LeftoverFilter>& filter,
                         std::vector<Unsettled>* unsettled = nullptr) {
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing))
    if (is_temporary_file_name(entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  std::size_t removed = 0;
  for (const std::string& name : names) {
    auto parsed = read_temporary_name(name);
    if (!parsed || !process_has_ended(parsed->pid)) continue;
    const bool by_name = !filter || parsed->hash == filter->hash;
    if (!parsed->journal) {
      if (by_name && ::unlink(in_folder(folder, name).c_str()) == 0) ++removed;
      continue;
    }
    if (!by_name && !journal_concerns(in_folder(folder, name), filter->file)) continue;
    auto settled = finish_or_drop_journal(folder, name);
    if (!settled) {
      if (unsettled) unsettled->push_back({in_folder(folder, name), std::move(settled.error())});
    } else if (*settled) {
      ++removed;
    }
  }
  return removed;
}

// What sweep_stale_temporary_files_of does, with the journals left unsettled.
std::size_t remove_stale_of(const fs::path& target, std::vector<Unsettled>* unsettled) {
  LeftoverFilter filter{target_hash_field(target), std::nullopt};
  struct stat info{};
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    filter.file = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  std::size_t removed = remove_stale(target.parent_path(), filter, unsettled);
  if (const fs::path folder = journal_folder(); !folder.empty()) removed += remove_stale(folder, filter, unsettled);
  return removed;
}

Status<> replace_with(const std::string& path, ByteSource& source, const InPlaceWatch& watch) {
  if (auto refused = write_target_refusal(path)) return fail(std::move(*refused));
  if (auto created = create_parent_folders(path); !created) return created;
  fs::path target = write_target(path);
  struct stat existing{};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return fail(not_a_regular_target(path, existing.st_mode));
  sweep_stale_temporary_files_of(target);
  if (exists && existing.st_nlink > 1) return write_in_place(path, target, source, watch);

  TemporaryFile temporary;
  if (int error = temporary.create_beside(target); error != 0) {
    if (exists && refuses_new_files(error) && ::access(target.c_str(), W_OK) == 0)
      return write_in_place(path, target, source, watch);
    return fail(os_error_text(error));
  }
  if (exists && !temporary.take_over(existing)) return write_in_place(path, target, source, watch);
  DescriptorSink sink(temporary.fd());
  if (auto written = source.write_to(sink); !written) return written;
  return temporary.finish_as(target);
}

}  // namespace

std::size_t sweep_stale_temporary_files(const fs::path& folder) { return remove_stale(folder, std::nullopt); }

std::size_t sweep_stale_temporary_files_of(const fs::path& target) { return remove_stale_of(target, nullptr); }

Status<> settle_rewrites_before_reading(const std::string& path) {
  if (path.empty()) return kDone;
  std::vector<Unsettled> unsettled;
  remove_stale_of(write_target(path), &unsettled);
  if (unsettled.empty()) return kDone;
  const Unsettled& first = unsettled.front();
  return fail("Cannot read \"" + path + "\": a save of it was cut short and could not be finished from its journal \"" +
              first.journal.string() + "\": " + first.why);
}

std::optional<std::string> write_target_refusal(const std::string& path) {
  struct stat info{};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  return not_a_regular_target(path, info.st_mode);
}

Status<> replace_file_atomically(const std::string& path, std::string_view bytes, const InPlaceWatch& watch) {
  TextSource source(bytes);
  return replace_with(path, source, watch);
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
  if (auto settled = settle_rewrites_before_reading(source); !settled) return settled;
  auto opened = open_regular_file(source);
  if (!opened) return fail(std::move(opened.error().message));
  Descriptor in(*opened);
  struct stat info{};
  if (::fstat(in.get(), &info) != 0) return fail(os_error_text(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (max_source_bytes && size > *max_source_bytes) return fail(too_large_to_read_text(source));
  FileSource bytes(in.get(), source, size, max_source_bytes);
  return replace_with(dest, bytes, {});
}

}  // namespace ov
