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

// The bytes of the character that starts at `at`: a whole UTF-8 sequence, or one byte that
// starts none.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || at + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
  return length;
}

// One message, one line, read back unambiguously and harmless on a terminal: the backslash
// that starts an escape is escaped itself, and so is every control character (C0, DEL and
// C1, ESC and tab included) and every character that a reader may take as a line end.
// Appends the written form of the character at `at`; answers how many bytes it took.
std::size_t append_escaped_one(std::string& out, std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const std::string_view rest = text.substr(at);
  auto put = [&out](std::string_view written, std::size_t taken) {
    out += written;
    return taken;
  };
  if (byte == '\\') return put("\\\\", 1);
  if (byte < 0x20) return put(escaped_control(text[at]), 1);
  if (byte == 0x7f) return put(escaped_code_point(byte), 1);
  if (byte == 0xC2 && rest.size() > 1 && static_cast<unsigned char>(rest[1]) >= 0x80 &&
      static_cast<unsigned char>(rest[1]) <= 0x9f)
    return put(escaped_code_point(static_cast<unsigned char>(rest[1])), 2);
  if (rest.starts_with("\xE2\x80\xA8")) return put("\\u2028", 3);
  if (rest.starts_with("\xE2\x80\xA9")) return put("\\u2029", 3);
  const std::size_t length = character_length(text, at);
  return put(rest.substr(0, length), length);
}

// The written form of a text, at most `max_bytes` of it (escapes counted as written, so a
// message of control characters is cut as soon as one of plain text); a text cut short
// keeps its start up to a character and ends with the note of its full length.
void append_cut(std::string& out, std::string_view text, std::size_t max_bytes) {
  const std::size_t start = out.size();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t before = out.size();
    at += append_escaped_one(out, text, at);
    if (out.size() - start > max_bytes) {
      out.resize(before);
      out += "\u2026 [cut: " + std::to_string(text.size()) + " bytes in all]";
      return;
    }
  }
}

// Opens the log for appending when it is a regular file (or absent), without waiting on a
// named pipe; the descriptor is blocking again when returned.
Result<int> open_log(const fs::path& file) {
  if (auto refused = write_target_refusal(file.string())) return fail(std::move(*refused));
  // Read too, for its last byte (ends_a_line); a log the program may only write is written all the same.
  constexpr int kFlags = O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(file.c_str(), O_RDWR | kFlags, 0666);
  if (fd < 0 && errno == EACCES) fd = ::open(file.c_str(), O_WRONLY | kFlags, 0666);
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

// Whether the log of `size` bytes ends a line; one the program wrote always does, so one
// that does not holds a line a kill or a crash cut short.
bool ends_a_line(int fd, std::uint64_t size) {
  if (size == 0) return true;
  char last = '\n';
  return ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) != 1 || last == '\n';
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
  // The next line starts on a line of its own, not at the end of a cut one.
  std::string ended;
  if (!ends_a_line(fd, size)) ended = "\n" + std::string(line);
  const std::string_view whole = ended.empty() ? line : std::string_view(ended);
  if (auto reserved = reserve_room(fd, size, whole.size()); !reserved) {
    ::close(fd);
    return fail(reserved.error());
  }
  std::string_view rest = whole;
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
