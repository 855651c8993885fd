#include "core/command_args.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace ov {
namespace {

// The reader quotes text the way a debug print does: in double quotes, with escapes.
std::string quote_debug(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Shortest text that reads back to the same double, always with a fraction or exponent.
std::string format_float(double number) {
  char buffer[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, number);
    if (std::strtod(buffer, nullptr) == number) break;
  }
  std::string text = buffer;
  // Exponents read "1e300" and "1e-7", without sign or leading zeros.
  if (auto e = text.find('e'); e != std::string::npos) {
    std::string mantissa = text.substr(0, e), exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    text = mantissa + "e" + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
  }
  if (std::isfinite(number) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + quote_debug(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "byte array";
  }
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<std::optional<std::string>> read_optional_string(const Json& value) {
  if (value.is_null()) return std::optional<std::string>{};
  auto text = read_string(value);
  if (!text) return fail(text.error());
  return std::optional<std::string>{std::move(*text)};
}

Result<double> read_number(const Json& value) {
  if (!value.is_number()) return fail(invalid_type(value, "f64"));
  return value.get<double>();
}

Result<std::int64_t> read_i64(const Json& value) {
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(invalid_value(value, "i64"));
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return fail(invalid_type(value, "i64"));
}

Result<std::vector<std::uint8_t>> read_byte_list(const Json& value) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_number_integer()) return fail(invalid_type(element, "u8"));
    if (element.is_number_unsigned() ? element.get<std::uint64_t>() > 255
                                     : (element.get<std::int64_t>() < 0 || element.get<std::int64_t>() > 255))
      return fail(invalid_value(element, "u8"));
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
  }
  return bytes;
}

Result<std::vector<std::string>> read_string_list(const Json& value) {
  return read_list<std::string>(value, read_string);
}

Result<std::string> read_path(const Json& value) {
  auto text = read_string(value);
  if (text && text->find('\0') != std::string::npos) return fail(std::string(kPathWithNulText));
  return text;
}

const Json* CommandArgs::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto found = args_.find(key);
  return found == args_.end() ? nullptr : &*found;
}

const Json& CommandArgs::required(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) {
    throw ArgumentError(std::string(key), "command " + std::string(command_) +
                                              " missing required key " + std::string(key));
  }
  return *value;
}

std::string CommandArgs::text(std::string_view key) const { return take(key, read_string(required(key))); }

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::nullopt;
  return take(key, read_optional_string(*value));
}

std::string CommandArgs::path(std::string_view key) const { return take(key, read_path(required(key))); }

std::optional<std::string> CommandArgs::optional_path(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return take(key, read_path(*value));
}

std::int64_t CommandArgs::integer(std::string_view key) const { return take(key, read_i64(required(key))); }

std::vector<std::uint8_t> CommandArgs::bytes(std::string_view key) const {
  return take(key, read_byte_list(required(key)));
}

std::vector<std::string> CommandArgs::texts(std::string_view key) const {
  return take(key, read_string_list(required(key)));
}

Json CommandArgs::any(std::string_view key) const { return required(key); }

}  // namespace ov
