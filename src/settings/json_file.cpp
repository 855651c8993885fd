#include "settings/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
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

// What was set aside and not yet taken for a notice; commands of the main loop and of the
// disk worker both save records.
std::mutex set_aside_lock;
std::vector<std::string> set_aside_notes;

void note_set_aside(const std::string& sentence) {
  std::lock_guard<std::mutex> held(set_aside_lock);
  set_aside_notes.push_back(sentence);
}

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

namespace {

// The DOM reader of the JSON library, watched on the way: a key twice in one object is
// noted, and the elements of one bounded list past its bound are read over without being
// kept. (The library's own reader with a callback looks through a list's elements again
// at the end of each one, which for a list of 300,000 entries took half a minute.)
class StrictReader {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

  StrictReader(Json& root, const ListBound* bound) : dom_(root), bound_(bound) {}

  // A scalar that is not kept is read over.
  bool null() { return !keeps_value() || dom_.null(); }
  bool boolean(bool value) { return !keeps_value() || dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return !keeps_value() || dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return !keeps_value() || dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const std::string& text) {
    return !keeps_value() || dom_.number_float(value, text);
  }
  bool string(std::string& value) { return !keeps_value() || dom_.string(value); }
  bool binary(Json::binary_t& value) { return !keeps_value() || dom_.binary(value); }

  bool start_object(std::size_t length) {
    if (!open()) return true;
    keys_.emplace_back();
    return dom_.start_object(length);
  }
  bool key(std::string& name) {
    if (skipping_ > 0) return true;
    if (!keys_.back().insert(name).second && !duplicate_) duplicate_ = name;
    if (depth_ == 1) top_key_ = name;
    return dom_.key(name);
  }
  bool end_object() {
    if (!close()) return true;
    keys_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t length) {
    if (!open()) return true;
    if (depth_ == 2 && bound_ && top_key_ == bound_->member) in_bounded_ = true;
    return dom_.start_array(length);
  }
  bool end_array() {
    if (!close()) return true;
    if (depth_ == 1) in_bounded_ = false;
    return dom_.end_array();
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

  const std::optional<std::string>& duplicate() const { return duplicate_; }
  std::size_t dropped() const { return dropped_; }

 private:
  // Whether a value that starts here is kept: false inside a dropped element, and for an
  // element of the bounded list past its bound (which starts the dropping).
  bool keeps_value() {
    if (skipping_ > 0) return false;
    if (!in_bounded_ || depth_ != 2) return true;
    if (++elements_ <= bound_->most) return true;
    ++dropped_;
    return false;
  }
  // A list or object that starts: true when it is kept.
  bool open() {
    if (skipping_ > 0 || !keeps_value()) {
      ++skipping_;
      return false;
    }
    ++depth_;
    return true;
  }
  // A list or object that ends: true when it was kept.
  bool close() {
    if (skipping_ > 0) {
      --skipping_;
      return false;
    }
    --depth_;
    return true;
  }

  Dom dom_;
  const ListBound* bound_;
  std::vector<std::set<std::string>> keys_;  // of each object open, outermost first
  std::optional<std::string> duplicate_;
  int depth_ = 0;                            // lists and objects open and kept
  std::string top_key_;                      // the last key of the outermost object
  bool in_bounded_ = false;
  std::size_t elements_ = 0;
  std::size_t dropped_ = 0;
  int skipping_ = 0;                         // containers open inside a dropped element
};

}  // namespace

Result<Json> parse_json_object_text(std::string_view text, const ListBound* bound, std::size_t* dropped) {
  if (!is_valid_utf8(text)) return fail("the file is not valid UTF-8");
  // The JSON reader would skip a byte-order mark silently; the format has none.
  if (text.starts_with(kByteOrderMark)) return fail("the file starts with a byte-order mark");
  Json value;
  StrictReader reader(value, bound);
  try {
    Json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const Json::exception& error) {
    return fail(error.what());
  }
  if (reader.duplicate()) return fail("duplicate field `" + *reader.duplicate() + "`");
  if (!value.is_object()) return fail("the file does not hold one JSON object");
  if (dropped) *dropped = reader.dropped();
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

namespace {
// Whether the record file on disk is there but does not give a record.
bool is_damaged(const std::string& path, const std::function<bool(std::string_view)>& reads_back) {
  ReadState state = ReadState::missing;
  auto current = read_file_text(path, state);
  return (state == ReadState::read && !reads_back(*current)) || (state == ReadState::unreadable && exists(path));
}

// Keeps a damaged record file aside (a copy or the file moved), says so in the log and in a
// note for take_set_aside_notes, then writes `text` in its place.
Status<> set_aside_and_replace(const std::string& path, const std::string& text) {
  std::string aside = path + ".bad";
  for (int n = 1; exists(aside) && n <= kMaxAsideCopies; ++n) aside = path + ".bad." + std::to_string(n);
  auto kept = keep_aside(path, aside);
  if (!kept) return fail("Could not keep a copy of the unreadable file " + path + ": " + kept.error());
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string aside_name = std::filesystem::path(aside).filename().string();
  const std::string sentence =
      name + " could not be read; it was " + std::string(*kept) + " to " + aside_name + " before being replaced";
  (void)fs_append_log("warning", "[Settings] " + sentence);
  note_set_aside(sentence);
  return replace_file_atomically(path, text);
}

}  // namespace

Status<> save_record_file(const std::string& path, const std::string& text,
                          const std::function<bool(std::string_view)>& reads_back) {
  if (is_damaged(path, reads_back)) return set_aside_and_replace(path, text);
  return replace_file_atomically(path, text);
}

Status<> replace_damaged_record_file(const std::string& path, const std::string& text,
                                     const std::function<bool(std::string_view)>& reads_back) {
  if (!is_damaged(path, reads_back)) return kDone;
  return set_aside_and_replace(path, text);
}

std::vector<std::string> take_set_aside_notes() {
  std::lock_guard<std::mutex> held(set_aside_lock);
  return std::exchange(set_aside_notes, {});
}

}  // namespace ov
