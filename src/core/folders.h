// Making a folder with every missing folder above it, and saying by name what stands in
// the way when an entry on that path is not a folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// What an entry is, for a message: "a file" for a regular file, else file_kind_text's
// words ("a folder", "a named pipe (FIFO)", ...).
std::string_view entry_kind_text(mode_t mode);

// Creates `folder` and the folders above it that are missing. When the folder itself or
// one above it is something else, the error names it: "\"{entry}\" is a file, not a
// folder" (or a named pipe, a device, ...), "\"{entry}\" is a link to a missing folder";
// other failures answer the system's text.
Status<> create_folders(const std::filesystem::path& folder);

}  // namespace ov
