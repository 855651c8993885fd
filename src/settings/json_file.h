// The one reading and writing discipline of the settings file and the workspace index:
// strict reading (valid UTF-8, no byte-order mark, one object, no key twice), pretty
// writing with two-space indentation and no final line feed, atomic replacement, and a
// copy of an unreadable file kept aside before it is replaced.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace ov {

// A list of the file's outermost object read only up to a bound: its first `most`
// elements are kept, the ones after them read over (neither kept nor checked), so that a
// file grown without bound costs the reading of its text and no more.
struct ListBound {
  std::string_view member;
  std::size_t most;
};

// The file's one JSON object, or an error text when it does not read. With `bound`, the
// list under that member keeps its first elements only, and `dropped` (when given) counts
// the others.
Result<Json> parse_json_object_text(std::string_view text, const ListBound* bound = nullptr,
                                    std::size_t* dropped = nullptr);

// Two-space indentation, one member or element per line, UTF-8, no final line feed.
std::string pretty_json_text(const Json& value);

// Why a file did not give a record.
enum class ReadState { read, missing, unreadable };

// The whole file, or nothing with `state` set to missing or unreadable.
std::optional<std::string> read_file_text(const std::string& path, ReadState& state);

// Replaces `path` with `text` atomically. When the file on disk exists but `reads_back`
// rejects its content, it is first copied to a free name beside it ("settings.json.bad",
// "settings.json.bad.1", ...) and one warning goes to the log; when that copy fails,
// nothing is written and the copy's failure is the error.
Status<> save_record_file(const std::string& path, const std::string& text,
                          const std::function<bool(std::string_view)>& reads_back);

// Replaces `path` with `text` as save_record_file does, but only when the file on disk
// exists and does not read back: a damaged record is set aside at once, not at its next
// save. A missing or readable file is left alone.
Status<> replace_damaged_record_file(const std::string& path, const std::string& text,
                                     const std::function<bool(std::string_view)>& reads_back);

// The sentences that said which damaged record file was kept aside as what, since the
// last call: each is handed out once, for the one notice that says it.
std::vector<std::string> take_set_aside_notes();

}  // namespace ov
