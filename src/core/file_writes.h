// The pieces that the whole-file writes share: the one through a temporary file
// (atomic_file.cpp) and the rewrite in place behind a journal (in_place_journal.cpp). For
// those two only: every write of the program goes through core/atomic_file.h.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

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
