// Replacing a file's whole content so that readers see the old bytes or the new ones,
// never a truncated file: a temporary file in the same folder, flushed, renamed over,
// and the folder flushed so the new name survives a power loss.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// Creates missing parent folders first. An existing file keeps its owner and permission
// bits; a link is followed, so the file it points to is replaced. A target that is not a
// regular file (a FIFO, a device), one with other hard links, one whose owner cannot be
// kept, or one in a folder that takes no new file is written in place instead.
// Temporary files that an earlier, ended process left beside the target are removed.
Status<> replace_file_atomically(const std::string& path, std::string_view bytes);

// The same for content that a library writes to a file by name: `write` fills the
// temporary file at the path it is given, which is then renamed over `path`.
Status<> replace_file_atomically_by(const std::string& path,
                                    const std::function<Status<>(const std::string& temporary_path)>& write);

// Copies `source` over `dest` the same way (no-op when both name one file).
Status<> copy_file_atomically(const std::string& source, const std::string& dest);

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

}  // namespace ov
