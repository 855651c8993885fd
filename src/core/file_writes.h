// The pieces that the whole-file writes share: the one through a temporary file
// (atomic_file.cpp) and the rewrite in place behind a journal (in_place_journal.cpp). Every
// write of the program goes through core/atomic_file.h, which brings this header in: the
// steps of a rewrite in place, the room reserved, the parent folders, the names of
// temporary files and journals and the journal folder are named by its callers too.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// The steps of a rewrite in place, in their order: the journal being written (`bytes` of
// it so far), the journal kept (flushed, with its folder), the file being overwritten
// (`bytes` of the new content so far), the file overwritten but not cut yet, and the file
// cut and flushed, before the journal is removed. A watch that answers a failure stops the
// write there, as a failed write would; tests stop one at a chosen point this way.
enum class InPlaceStep { writing_journal, journal_kept, overwriting, overwritten, cut };
using InPlaceWatch = std::function<Status<>(InPlaceStep step, std::uint64_t bytes)>;

// Reserves the disk room for bytes `offset` to `offset + length` of the open file without
// changing what it holds or its length, so that writes there cannot run out of room half
// way: a full disk answers its error here, before anything was written. A file system that
// cannot reserve passes (its writes still find a full disk).
Status<> reserve_room(int fd, std::uint64_t offset, std::uint64_t length);

// Creates the parent folders of `path` when it has a parent part.
Status<> create_parent_folders(const std::string& path);

// Where a rewrite in place keeps its journal when the target's folder takes no new file:
// the program sets its data folder's journal folder at start, before it writes anything.
// Without one such a rewrite is refused, with the file left as it was.
void set_journal_folder(std::filesystem::path folder);

// The name of a temporary file beside `target`, written by the process `pid`: short and
// of one length whatever the target's name, so every valid target name can be written.
std::string temporary_file_name(const std::filesystem::path& target, long pid, unsigned random);
// The name of the journal of a rewrite in place of `target`, in the same family.
std::string journal_file_name(const std::filesystem::path& target, long pid, unsigned random);
// True for names that temporary_file_name or journal_file_name makes.
bool is_temporary_file_name(std::string_view name);

// The folder set by set_journal_folder; empty when none is.
std::filesystem::path journal_folder();

// The hash field and the writer's pid of a temporary file's or a journal's name.
struct TemporaryName {
  std::string_view hash;
  long pid;
  bool journal;
};
std::optional<TemporaryName> read_temporary_name(std::string_view name);
// The hash field that the names of `target`'s temporary files and journals carry.
std::string target_hash_field(const std::filesystem::path& target);

// Flushes a folder's entries, so a rename in it lasts through a power loss.
void flush_folder(const std::filesystem::path& folder);

// `name` in `folder`, or alone for the current folder (an empty one).
std::filesystem::path in_folder(const std::filesystem::path& folder, const std::string& name);

Status<> write_all(int fd, std::string_view bytes);
Status<> write_all_at(int fd, std::string_view bytes, std::uint64_t offset);

// "Cannot write "{path}": {why}".
std::string cannot_write(const std::string& path, std::string_view why);
// "Cannot write "{path}": it is {kind}, not a regular file".
std::string not_a_regular_target(const std::string& path, mode_t mode);

// The errors of a folder that takes no new entry while its files may still be written.
bool refuses_new_files(int error);

// Opens a new file of ours, named by `name_for(random)`, in `folder`, trying other random
// parts while the name is taken: the descriptor (its path in `path`), or minus the errno
// of the last attempt.
int open_new_file(const std::filesystem::path& folder, const std::function<std::string(unsigned random)>& name_for,
                  int flags, mode_t mode, std::string& path);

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

// Where the bytes go: a file as they come, or a journal that also sums them.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Status<> write(std::string_view bytes) = 0;
};

class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  Status<> write(std::string_view bytes) override { return write_all(fd_, bytes); }

 private:
  int fd_;
};

// Where the bytes come from: one text, or a file read in blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // How many bytes write_to gives, as known before it starts.
  virtual std::uint64_t size() const = 0;
  virtual Status<> write_to(ByteSink& sink) = 0;
};

}  // namespace ov
