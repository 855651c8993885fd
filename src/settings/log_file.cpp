#include "settings/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <cstdio>


#include "core/atomic_file.h"
#include "core/folders.h"
#include "core/os_error.h"
#include "core/utf8.h"
#include "settings/project_paths.h"
#include "settings/data_dir.h"
#include "settings/json_file.h"
#include "settings/settings_file.h"

namespace ov {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kClockBeforeEpoch = "System clock is set before 1970-01-01";

// A control character in the form the settings file's writer gives it ("\t", "\n",
// "\u001b", ...), so the log and the settings file escape alike.
std::string escaped_control(char c) {
  const std::string quoted = pretty_json_text(Json(std::string(1, c)));
  return quoted.substr(1, quoted.size() - 2);
}

// C1 and DEL, which that writer leaves as they are, in the same "\u00xx" form.
std::string escaped_code_point(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", code);
  return text;
}

// One message, one line, read back unambiguously and harmless on a terminal: the backslash
// that starts an escape is escaped itself, and so is every control character (C0, DEL and
// C1, ESC and tab included) and every character that a reader may take as a line end.
void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::string_view rest = text.substr(i);
    if (byte == '\\') out += "\\\\";
    else if (byte < 0x20) out += escaped_control(text[i]);
    else if (byte == 0x7f) out += escaped_code_point(byte);
    else if (byte == 0xC2 && rest.size() > 1 && static_cast<unsigned char>(rest[1]) >= 0x80 &&
             static_cast<unsigned char>(rest[1]) <= 0x9f)
      out += escaped_code_point(static_cast<unsigned char>(rest[1])), i += 1;
    else if (rest.starts_with("\xE2\x80\xA8")) out += "\\u2028", i += 2;
    else if (rest.starts_with("\xE2\x80\xA9")) out += "\\u2029", i += 2;
    else out += text[i];
  }
}

// The kept start of a text cut at `max_bytes`, and the note of its full length.
void append_cut(std::string& out, std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) {
    append_escaped(out, text);
    return;
  }
  append_escaped(out, utf8_prefix(text, max_bytes));
  out += "\u2026 [cut: " + std::to_string(text.size()) + " bytes in all]";
}

// Opens the log for appending when it is a regular file (or absent), without waiting on a
// named pipe; the descriptor is blocking again when returned.
Result<int> open_log(const fs::path& file) {
  if (auto refused = write_target_refusal(file.string())) return fail(std::move(*refused));
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int code = errno;
    ::close(fd);
    if (auto refused = write_target_refusal(file.string())) return fail(std::move(*refused));
    return fail(os_error_text(code));
  }
  if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::uint64_t size_of(int fd) {
  struct stat info{};
  return ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

std::string format_log_line(std::string_view millis, std::string_view level, std::string_view message) {
  std::string line = "[";
  line += millis;
  line += "] [";
  append_cut(line, level, kMaxLogLevelBytes);
  line += "] ";
  append_cut(line, message, kMaxLogMessageBytes);
  line += '\n';
  return line;
}

Status<> append_line_to_log(const fs::path& file, std::string_view line, std::uint64_t rotate_at) {
  auto opened = open_log(file);
  if (!opened) return fail(opened.error());
  int fd = *opened;
  std::uint64_t size = size_of(fd);
  if (size > 0 && size + line.size() > rotate_at) {
    ::close(fd);
    fs::path previous = file;
    previous += std::string(kPreviousLogSuffix);
    if (std::rename(file.c_str(), previous.c_str()) != 0) return fail(os_error_text(errno));
    opened = open_log(file);
    if (!opened) return fail(opened.error());
    fd = *opened;
    size = size_of(fd);
  }
  if (auto reserved = reserve_room(fd, size, line.size()); !reserved) {
    ::close(fd);
    return fail(reserved.error());
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      const int code = errno;
      // What went out of this line is taken back.
      (void)::ftruncate(fd, static_cast<off_t>(size));
      ::close(fd);
      return fail(os_error_text(code));
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return kDone;
}

Status<> append_log_line_at(std::chrono::system_clock::time_point now, std::string_view level,
                            std::string_view message) {
  const fs::path folder = resolve_database_dir();
  if (auto made = create_folders(folder); !made) return fail(made.error());
  if (now.time_since_epoch().count() < 0) return fail(std::string(kClockBeforeEpoch));
  return append_line_to_log(folder / kLogFileName, format_log_line(millis_text(now), level, message), kLogRotateBytes);
}

Status<> fs_append_log(std::string_view level, std::string_view message) {
  return append_log_line_at(std::chrono::system_clock::now(), level, message);
}

}  // namespace ov
