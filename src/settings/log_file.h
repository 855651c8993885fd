// The log file "ostravane.log" in the database folder: one line per call, appended.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// "[{millis}] [{level}] {message}" and a line feed. Control characters inside level or
// message are escaped as the settings file escapes them ("\r", "\n", "\t", "\u001b"), so a
// message (imported text, a file name) is always exactly one line, cannot pass for further
// log lines and cannot steer a terminal that shows the log.
std::string format_log_line(std::string_view millis, std::string_view level, std::string_view message);

// Appends one line stamped with `now`; a clock before the epoch writes nothing and fails.
Status<> append_log_line_at(std::chrono::system_clock::time_point now, std::string_view level,
                            std::string_view message);

// Body of `fs_append_log`: appends one line stamped with the current time.
Status<> fs_append_log(std::string_view level, std::string_view message);

}  // namespace ov
