// Replacing a file's whole content so that readers see the old bytes or the new ones,
// never a truncated file: a temporary file in the same folder, flushed, renamed over.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// Creates missing parent folders first. An existing file keeps its permission bits; a
// link is followed, so the file it points to is replaced.
Status<> replace_file_atomically(const std::string& path, std::string_view bytes);

// The same for content that a library writes to a file by name: `write` fills the
// temporary file at the path it is given, which is then renamed over `path`.
Status<> replace_file_atomically_by(const std::string& path,
                                    const std::function<Status<>(const std::string& temporary_path)>& write);

// Copies `source` over `dest` the same way (no-op when both name one file).
Status<> copy_file_atomically(const std::string& source, const std::string& dest);

// Creates the parent folders of `path` when it has a parent part.
Status<> create_parent_folders(const std::string& path);

}  // namespace ov
