// Small shared rules of the settings and workspace files: project-path normalisation and
// equality, display names, time-stamp texts and lossy text of file-system paths.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace ov {

// Text of bytes that may not be valid UTF-8: each broken sequence becomes U+FFFD.
std::string lossy_text(std::string_view bytes);

// Trimmed of Unicode white space, then the resolved real path when the file exists, else
// the trimmed text. Blank input gives the empty text.
std::string normalize_project_path(std::string_view path);

// Whether a project path names something on disk. `unknown` covers every failure other
// than "not there" (no permission, an unreachable drive, ...), which must never count as
// proof that a project file is gone.
enum class PathPresence { present, missing, unknown };
PathPresence project_path_presence(std::string_view path);

// True when the normalised path is not empty and its metadata can be read.
bool project_path_exists(std::string_view path);

// Project paths name files, and file names on this system are compared byte for byte.
bool same_project_path(std::string_view a, std::string_view b);

// The last component of the path (a trailing "/" ignored), or "project.ovproj" when there
// is none.
std::string project_display_name(std::string_view path);

// Milliseconds since the Unix epoch as decimal text; "0" for a time before the epoch.
std::string millis_text(std::chrono::system_clock::time_point time);
std::string now_millis_string();

}  // namespace ov
