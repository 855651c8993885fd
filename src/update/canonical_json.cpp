#include "update/canonical_json.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/json_string.h"
#include "core/number_digits.h"

namespace ov::update {
namespace {

void write_double(double value, std::string& out) {
  if (std::signbit(value)) out.push_back('-');
  const double magnitude = std::fabs(value);
  if (magnitude == 0) {
    out += "0.0";
    return;
  }
  std::string digits;
  int exponent = 0;
  shortest_digits(magnitude, digits, exponent);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    if (exponent >= 0) {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, whole);
        out.push_back('.');
        out.append(digits, whole);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out += std::to_string(exponent);
}

void write_value(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      write_double(value.get<double>(), out);
      break;
    case Json::value_t::string:
      append_json_string(out, value.get_ref<const std::string&>());
      break;
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        write_value(element, out);
      }
      out.push_back(']');
      break;
    }
    case Json::value_t::object: {
      std::vector<const std::pair<const std::string, Json>*> members;
      members.reserve(value.size());
      for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
      // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp).
      std::sort(members.begin(), members.end(),
                [](auto* a, auto* b) { return a->first < b->first; });
      out.push_back('{');
      bool first = true;
      for (const auto* member : members) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, member->first);
        out.push_back(':');
        write_value(member->second, out);
      }
      out.push_back('}');
      break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
      out += "null";
      break;
  }
}

}  // namespace

namespace {

// The JSON library's building of values, watched on the way: a value inside more than
// kMaxManifestDepth lists and objects refuses the text, "-0" becomes negative zero and a
// number out of the double range refuses the text. (The library's reader with a callback
// looks through a list's elements again at the end of each element that is a list or an
// object: a manifest of 160,000 empty objects took 9 s.)
class ManifestReader : public JsonValueBuilder {
 public:
  using JsonValueBuilder::JsonValueBuilder;

  bool null() { return fits() && JsonValueBuilder::null(); }
  bool boolean(bool value) { return fits() && JsonValueBuilder::boolean(value); }
  // Only a token with a minus sign arrives as a signed integer, so a signed zero was
  // written "-0": negative zero, as the signer reads it.
  bool number_integer(Json::number_integer_t value) {
    if (value == 0) return fits() && JsonValueBuilder::number_float(-0.0, "-0");
    return fits() && JsonValueBuilder::number_integer(value);
  }
  bool number_unsigned(Json::number_unsigned_t value) { return fits() && JsonValueBuilder::number_unsigned(value); }
  bool number_float(Json::number_float_t value, const std::string& text) {
    if (!std::isfinite(value)) return refuse();
    return fits() && JsonValueBuilder::number_float(value, text);
  }
  bool string(std::string& value) { return fits() && JsonValueBuilder::string(value); }
  bool binary(Json::binary_t& value) { return fits() && JsonValueBuilder::binary(value); }
  bool key(std::string& value) { return fits() && JsonValueBuilder::key(value); }
  bool start_object(std::size_t size) { return fits() && JsonValueBuilder::start_object(size); }
  bool start_array(std::size_t size) { return fits() && JsonValueBuilder::start_array(size); }

  bool refused() const { return refused_; }

 private:
  // Whether what starts here lies within the bound (in as many lists and objects as are open).
  bool fits() { return open() <= kMaxManifestDepth || refuse(); }
  bool refuse() {
    refused_ = true;
    return false;
  }

  bool refused_ = false;
};

}  // namespace

std::optional<Json> read_manifest_json(std::string_view text) {
  Json value;
  ManifestReader reader(value);
  if (!Json::sax_parse(text, &reader) || reader.refused()) return std::nullopt;
  return value;
}

std::string write_canonical_json(const Json& value) {
  std::string out;
  write_value(value, out);
  return out;
}

}  // namespace ov::update
