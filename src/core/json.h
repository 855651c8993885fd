// The one JSON type of the native side. Ordered, because replies list keys in the
// order their record declares them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// An absent optional is JSON null.
template <class T>
struct nlohmann::adl_serializer<std::optional<T>> {
  static void to_json(nlohmann::ordered_json& json, const std::optional<T>& value) {
    if (value) json = *value; else json = nullptr;
  }
  static void to_json(nlohmann::json& json, const std::optional<T>& value) {
    if (value) json = *value; else json = nullptr;
  }
};

namespace ov {

using Json = nlohmann::ordered_json;

// Compact text; text that is not valid UTF-8 (file names, system messages) becomes U+FFFD
// instead of failing the reply.
inline std::string to_compact_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ov
