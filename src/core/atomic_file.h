// Replacing a file's whole content so that readers see the old bytes or the new ones,
// never a truncated file: a temporary file in the same folder, flushed, renamed over,
// and the folder flushed so the new name survives a power loss. Every whole-file write
// of the program goes through here, so every one takes only a regular file (or a name
// not yet taken) as its target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/whole_file.h"

namespace ov {

// Why `path` cannot take a whole-file write, found without opening it (a named pipe with
// no reader would hold the open): "Cannot write "{path}": it is {kind}, not a regular
// file" for a named pipe, a device, a socket or a folder, links followed; nullopt when
// the path is absent or a regular file.
std::optional<std::string> write_target_refusal(const std::string& path);

// Creates missing parent folders first. A target that is not a regular file is refused
// at once (write_target_refusal). An existing file keeps its owner and permission bits; a
// link is followed, so the file it points to is replaced. A file with other hard links,
// one whose owner cannot be kept, or one in a folder that takes no new file is rewritten
// in place instead, and then too the old content stays whole unless the new content was
// written in full: the room for it is reserved first, so a full disk refuses the write
// with the file left as it was. Temporary files that an earlier, ended process left
// beside the target are removed.
Status<> replace_file_atomically(const std::string& path, std::string_view bytes);

// The same for content that a library writes to a file by name: `write` fills the
// temporary file at the path it is given, which is then renamed over `path`.
Status<> replace_file_atomically_by(const std::string& path,
                                    const std::function<Status<>(const std::string& temporary_path)>& write);

// Copies `source` over `dest` the same way (no-op when both name one file). Only a
// regular file is read, and one above `max_source_bytes` is refused unread (the bound
// of every whole-file read unless the caller gives none).
Status<> copy_file_atomically(const std::string& source, const std::string& dest,
                              std::optional<std::uint64_t> max_source_bytes = kMaxWholeFileBytes);

// Reserves the disk room for bytes `offset` to `offset + length` of the open file without
// changing what it holds or its length, so that writes there cannot run out of room half
// way: a full disk answers its error here, before anything was written. A file system that
// cannot reserve passes (its writes still find a full disk).
Status<> reserve_room(int fd, std::uint64_t offset, std::uint64_t length);

// Creates the parent folders of `path` when it has a parent part.
Status<> create_parent_folders(const std::string& path);

// The name of a temporary file beside `target`, written by the process `pid`: short and
// of one length whatever the target's name, so every valid target name can be written.
std::string temporary_file_name(const std::filesystem::path& target, long pid, unsigned random);
// True for names that temporary_file_name makes.
bool is_temporary_file_name(std::string_view name);

// Removes the temporary files in `folder` whose writing process has ended (a crash
// during a save leaves them). Answers how many were removed; never fails.
std::size_t sweep_stale_temporary_files(const std::filesystem::path& folder);

// The same for the temporary files of one target only (the ones a save of it left).
std::size_t sweep_stale_temporary_files_of(const std::filesystem::path& target);

}  // namespace ov
