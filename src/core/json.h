// The one JSON type of the native side. Ordered, because replies list keys in the
// order their record declares them and the files are written in their record's order; its
// objects find their keys through an index (core/json_object.h), so that reading an
// object costs as many steps as it has keys.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json_object.h"

// An absent optional is JSON null.
template <class T>
struct nlohmann::adl_serializer<std::optional<T>> {
  template <class BasicJson>
  static void to_json(BasicJson& json, const std::optional<T>& value) {
    if (value) json = *value; else json = nullptr;
  }
};

namespace ov {

using Json = nlohmann::basic_json<IndexedOrderedMap>;

// The JSON library's own building of a value from the events of its reader (sax_parse),
// for readers of outside text that watch some events on the way: such a reader derives from
// it, hides the events it watches and builds through these. Errors end the reading (false),
// they throw nothing.
class JsonValueBuilder {
 public:
  explicit JsonValueBuilder(Json& out) : build_(out, false) {}

  bool null() { return build_.null(); }
  bool boolean(bool value) { return build_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return build_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return build_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const std::string& text) { return build_.number_float(value, text); }
  bool string(std::string& value) { return build_.string(value); }
  bool binary(Json::binary_t& value) { return build_.binary(value); }
  bool key(std::string& value) { return build_.key(value); }
  bool start_object(std::size_t size) {
    ++open_;
    return build_.start_object(size);
  }
  bool end_object() {
    --open_;
    return build_.end_object();
  }
  bool start_array(std::size_t size) {
    ++open_;
    return build_.start_array(size);
  }
  bool end_array() {
    --open_;
    return build_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    return build_.parse_error(position, token, error);
  }

 protected:
  // The lists and objects open where the reader stands.
  int open() const { return open_; }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> build_;
  int open_ = 0;
};

// Compact text; text that is not valid UTF-8 (file names, system messages) becomes U+FFFD
// instead of failing the reply.
inline std::string to_compact_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ov
