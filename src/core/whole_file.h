// Reading a whole file into memory, for the commands and the record files alike.
#pragma once

#include <string>

#include "core/result.h"

namespace ov {

// The file's bytes, or the errno of the open or read that failed.
Result<std::string, int> read_whole_file(const std::string& path);

}  // namespace ov
