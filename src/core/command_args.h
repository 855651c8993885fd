// Reads one command's arguments from its JSON object, one key at a time, by kind.
// The first key that cannot be read throws ArgumentError; the dispatcher turns it into
// the bridge's invalid-argument answer, so later keys are never examined.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace ov {

class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(std::string key, std::string detail)
      : std::runtime_error(detail), key_(std::move(key)), detail_(std::move(detail)) {}
  const std::string& key() const { return key_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string key_;
  std::string detail_;
};

// Texts of the JSON reader, shared with the record readers of the other subsystems.
// "integer `5`", "string \"a\"", "null", "sequence", ...
std::string describe_json_value(const Json& value);
std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);
std::string missing_field(std::string_view field);

// Readers of single values, answering the JSON reader's texts. Used by the argument
// kinds below and by the lenient record readers.
Result<std::string> read_string(const Json& value);
Result<std::optional<std::string>> read_optional_string(const Json& value);
Result<double> read_number(const Json& value);
Result<std::int64_t> read_i64(const Json& value);
Result<std::vector<std::uint8_t>> read_byte_list(const Json& value);
Result<std::vector<std::string>> read_string_list(const Json& value);
// A string that names a file or folder: no NUL character in it.
Result<std::string> read_path(const Json& value);
// The detail of a path that holds a NUL character.
inline constexpr std::string_view kPathWithNulText = "invalid value: a path holding a NUL character, expected a path";

// Reads an element list with a per-element reader.
template <class T>
Result<std::vector<T>> read_list(const Json& value,
                                  const std::function<Result<T>(const Json&)>& read_element) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  std::vector<T> items;
  items.reserve(value.size());
  for (const auto& element : value) {
    auto item = read_element(element);
    if (!item) return fail(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  // A text that names a file or folder: as text(), and a NUL character in it is refused
  // (the system would read the path only up to it, and so name another file).
  std::string path(std::string_view key) const;
  std::optional<std::string> optional_path(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  // The value unread; null stays null. Only an absent key fails.
  Json any(std::string_view key) const;
  // A record, list of records or enumeration read by its own reader.
  template <class T>
  T custom(std::string_view key, const std::function<Result<T>(const Json&)>& reader) const {
    return take(key, reader(required(key)));
  }
  // The same, absent or null being none.
  template <class T>
  std::optional<T> optional_custom(std::string_view key, const std::function<Result<T>(const Json&)>& reader) const {
    const Json* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return take(key, reader(*value));
  }

 private:
  const Json& required(std::string_view key) const;
  const Json* find(std::string_view key) const;
  template <class T>
  T take(std::string_view key, Result<T> read) const {
    if (!read) throw ArgumentError(std::string(key), read.error());
    return std::move(*read);
  }

  std::string_view command_;
  const Json& args_;
};

}  // namespace ov
