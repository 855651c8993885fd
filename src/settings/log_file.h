// The log file "ostravane.log" in the database folder: one line per call, appended.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// The most of a message that goes into one line, and of a level; what is longer is cut
// there (at a character's start) and the line says how long it was.
inline constexpr std::size_t kMaxLogMessageBytes = 16 * 1024;
inline constexpr std::size_t kMaxLogLevelBytes = 64;
// Once the log holds this much, the next line starts a new one and the full log becomes
// "ostravane.log.1", replacing the previous one.
inline constexpr std::uint64_t kLogRotateBytes = 8 * 1024 * 1024;
inline constexpr std::string_view kPreviousLogSuffix = ".1";

// "[{millis}] [{level}] {message}" and a line feed. Control characters inside level or
// message are escaped as the settings file escapes them ("\r", "\n", "\t", "\u001b"), so a
// message (imported text, a file name) is always exactly one line, cannot pass for further
// log lines and cannot steer a terminal that shows the log. A message whose written form
// (its escapes included) is longer than kMaxLogMessageBytes is cut there and ends "… [cut:
// {n} bytes in all]", n its own length.
std::string format_log_line(std::string_view millis, std::string_view level, std::string_view message);

// Appends one line stamped with `now`; a clock before the epoch writes nothing and fails.
// The line is written whole or not at all: the room for it is reserved first, and a write
// that fails all the same is taken back. A log that does not end in a line break (its last
// line cut by a kill or a crash) gets one first, so the next line never joins a partial one.
Status<> append_log_line_at(std::chrono::system_clock::time_point now, std::string_view level,
                            std::string_view message);

// Appends `line` to the log file `file` as append_log_line_at does, rotating it first when
// it has reached `rotate_at` bytes.
Status<> append_line_to_log(const std::filesystem::path& file, std::string_view line, std::uint64_t rotate_at);

// Body of `fs_append_log`: appends one line stamped with the current time.
Status<> fs_append_log(std::string_view level, std::string_view message);

}  // namespace ov
