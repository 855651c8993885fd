#include "settings/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <cstdio>


#include "core/os_error.h"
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

}  // namespace

std::string format_log_line(std::string_view millis, std::string_view level, std::string_view message) {
  std::string line = "[";
  line += millis;
  line += "] [";
  append_escaped(line, level);
  line += "] ";
  append_escaped(line, message);
  line += '\n';
  return line;
}

Status<> append_log_line_at(std::chrono::system_clock::time_point now, std::string_view level,
                            std::string_view message) {
  const fs::path folder = resolve_database_dir();
  if (!folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(os_error_text(error));
  }
  if (now.time_since_epoch().count() < 0) return fail(std::string(kClockBeforeEpoch));
  const std::string line = format_log_line(millis_text(now), level, message);
  const fs::path file = folder / kLogFileName;
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      int code = errno;
      ::close(fd);
      return fail(os_error_text(code));
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return kDone;
}

Status<> fs_append_log(std::string_view level, std::string_view message) {
  return append_log_line_at(std::chrono::system_clock::now(), level, message);
}

}  // namespace ov
