// The operating system's failures as one text: "{message} (os error {n})".
#pragma once

#include <string>
#include <system_error>

namespace ov {

std::string os_error_text(int code);
inline std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

}  // namespace ov
