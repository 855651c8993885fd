// Reading a whole file into memory, for the commands and the record files alike. Only a
// regular file is read: a named pipe, a device, a socket or a folder is refused at once,
// without waiting for a writer, and a file above kMaxWholeFileBytes is refused unread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// The largest file a whole-file read takes into memory (1 GiB).
inline constexpr std::uint64_t kMaxWholeFileBytes = std::uint64_t{1} << 30;

struct FileReadError {
  int os_error = 0;     // the errno of the open or read that failed; 0 for a refusal of ours
  std::string message;  // the text a command answers
};

// The file's bytes, or why they were not read.
Result<std::string, FileReadError> read_whole_file(const std::string& path);

// Opens `path` for reading when it is a regular file: opened without blocking (a named
// pipe with no writer would hold the open forever), then the opened file itself checked.
// The descriptor is blocking again when returned; the caller closes it.
Result<int, FileReadError> open_regular_file(const std::string& path);

// What an entry that is not a regular file is: "a folder", "a named pipe (FIFO)", "a
// character device", "a block device", "a socket" or "a special file".
std::string_view file_kind_text(mode_t mode);

// "Cannot read "{path}": it is {kind}, not a regular file" for a mode that is not a
// regular file's.
std::string not_a_regular_file_text(const std::string& path, mode_t mode);

// "Cannot read "{path}": the file is larger than 1 GiB, the most a file read takes".
std::string too_large_to_read_text(const std::string& path);

}  // namespace ov
