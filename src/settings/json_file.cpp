#include "settings/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "core/atomic_file.h"
#include "core/os_error.h"
#include "settings/log_file.h"
#include "core/whole_file.h"
#include "core/utf8.h"

namespace ov {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kMaxAsideCopies = 1000;

bool exists(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

std::uint64_t size_of(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Keeps the unreadable file as `aside` before it is replaced: a copy, or for a file larger
// than a whole-file read takes, the file itself moved there (the same folder, so a rename),
// which keeps it whole without copying gigabytes.
// Answers the log's word for what was done.
Result<std::string_view> keep_aside(const std::string& path, const std::string& aside) {
  if (size_of(path) <= kMaxWholeFileBytes) {
    if (auto copied = copy_file_atomically(path, aside); !copied) return fail(copied.error());
    return std::string_view("copied");
  }
  if (std::rename(path.c_str(), aside.c_str()) != 0) return fail(os_error_text(errno));
  return std::string_view("moved");
}

}  // namespace

Result<Json> parse_json_object_text(std::string_view text) {
  if (!is_valid_utf8(text)) return fail("the file is not valid UTF-8");
  // The JSON reader would skip a byte-order mark silently; the format has none.
  if (text.starts_with(kByteOrderMark)) return fail("the file starts with a byte-order mark");
  std::vector<std::set<std::string>> keys_per_object;
  std::optional<std::string> duplicate;
  auto watch_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: keys_per_object.emplace_back(); break;
      case Json::parse_event_t::object_end: if (!keys_per_object.empty()) keys_per_object.pop_back(); break;
      case Json::parse_event_t::key:
        if (!keys_per_object.empty() && !keys_per_object.back().insert(parsed.get<std::string>()).second &&
            !duplicate)
          duplicate = parsed.get<std::string>();
        break;
      default: break;
    }
    return true;
  };
  Json value;
  try {
    value = Json::parse(text.begin(), text.end(), watch_keys);
  } catch (const Json::exception& error) {
    return fail(error.what());
  }
  if (duplicate) return fail("duplicate field `" + *duplicate + "`");
  if (!value.is_object()) return fail("the file does not hold one JSON object");
  return value;
}

std::string pretty_json_text(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> read_file_text(const std::string& path, ReadState& state) {
  auto bytes = read_whole_file(path);
  if (!bytes) {
    const int code = bytes.error().os_error;
    state = code == ENOENT || code == ENOTDIR ? ReadState::missing : ReadState::unreadable;
    return std::nullopt;
  }
  state = ReadState::read;
  return std::move(*bytes);
}

Status<> save_record_file(const std::string& path, const std::string& text,
                          const std::function<bool(std::string_view)>& reads_back) {
  ReadState state = ReadState::missing;
  auto current = read_file_text(path, state);
  const bool unreadable = (state == ReadState::read && !reads_back(*current)) ||
                          (state == ReadState::unreadable && exists(path));
  if (unreadable) {
    std::string aside = path + ".bad";
    for (int n = 1; exists(aside) && n <= kMaxAsideCopies; ++n) aside = path + ".bad." + std::to_string(n);
    auto kept = keep_aside(path, aside);
    if (!kept) return fail("Could not keep a copy of the unreadable file " + path + ": " + kept.error());
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string aside_name = std::filesystem::path(aside).filename().string();
    (void)fs_append_log("warning", "[Settings] " + name + " could not be read; it was " + std::string(*kept) + " to " +
                                       aside_name + " before being replaced");
  }
  return replace_file_atomically(path, text);
}

}  // namespace ov
