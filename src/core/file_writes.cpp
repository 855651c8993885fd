#include "core/file_writes.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>

#include "core/folders.h"
#include "core/os_error.h"
#include "core/whole_file.h"

namespace ov {
namespace fs = std::filesystem;
namespace {

// ".ov" + target hash + writer's pid + random, 8 hex digits each, + ".tmp" for a temporary
// file or ".jnl" for the journal of a rewrite in place.
constexpr std::string_view kTemporaryPrefix = ".ov";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kJournalSuffix = ".jnl";
static_assert(kJournalSuffix.size() == kTemporarySuffix.size());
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

std::string name_of(const fs::path& target, long pid, unsigned random, std::string_view suffix) {
  std::string name(kTemporaryPrefix);
  name += hex_field(name_hash(target.filename().native()));
  name += hex_field(static_cast<std::uint32_t>(pid));
  name += hex_field(random);
  name += suffix;
  return name;
}

std::mutex& journal_folder_lock() {
  static std::mutex lock;
  return lock;
}

fs::path& journal_folder_setting() {
  static fs::path folder;
  return folder;
}

}  // namespace

std::string temporary_file_name(const fs::path& target, long pid, unsigned random) {
  return name_of(target, pid, random, kTemporarySuffix);
}

std::string journal_file_name(const fs::path& target, long pid, unsigned random) {
  return name_of(target, pid, random, kJournalSuffix);
}

bool is_temporary_file_name(std::string_view name) {
  if (name.size() != kTemporaryNameLength || !name.starts_with(kTemporaryPrefix)) return false;
  if (!name.ends_with(kTemporarySuffix) && !name.ends_with(kJournalSuffix)) return false;
  for (char c : name.substr(kTemporaryPrefix.size(), 3 * kHexField))
    if (!is_hex_digit(c)) return false;
  return true;
}

std::optional<TemporaryName> read_temporary_name(std::string_view name) {
  if (!is_temporary_file_name(name)) return std::nullopt;
  std::string_view fields = name.substr(kTemporaryPrefix.size(), 3 * kHexField);
  std::string pid_text(fields.substr(kHexField, kHexField));
  return TemporaryName{fields.substr(0, kHexField), std::strtol(pid_text.c_str(), nullptr, 16),
                       name.ends_with(kJournalSuffix)};
}

std::string target_hash_field(const fs::path& target) { return hex_field(name_hash(target.filename().native())); }

Status<> reserve_room(int fd, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return kDone;
  int result = 0;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return kDone;
  return fail(os_error_text(errno));
}

Status<> create_parent_folders(const std::string& path) { return create_folders(fs::path(path).parent_path()); }

fs::path journal_folder() {
  std::lock_guard hold(journal_folder_lock());
  return journal_folder_setting();
}

void set_journal_folder(fs::path folder) {
  std::lock_guard hold(journal_folder_lock());
  journal_folder_setting() = std::move(folder);
}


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
