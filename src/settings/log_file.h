// The log file "ostravane.log" in the database folder: one line per call, appended.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// "[{millis}] [{level}] {message}" and a line feed. Carriage returns and line feeds inside
// level or message are written as "\r" and "\n", so a message (imported text, say) is
// always exactly one line and cannot pass for further log lines.
std::string format_log_line(std::string_view millis, std::string_view level, std::string_view message);

// Appends one line stamped with `now`; a clock before the epoch writes nothing and fails.
Status<> append_log_line_at(std::chrono::system_clock::time_point now, std::string_view level,
                            std::string_view message);

// Body of `fs_append_log`: appends one line stamped with the current time.
Status<> fs_append_log(std::string_view level, std::string_view message);

}  // namespace ov
