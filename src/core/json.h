// The one JSON type of the native side. Ordered, because replies list keys in the
// order their record declares them and the files are written in their record's order; its
// objects find their keys through an index (core/json_object.h), so that reading an
// object costs as many steps as it has keys.
#pragma once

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

// Compact text; text that is not valid UTF-8 (file names, system messages) becomes U+FFFD
// instead of failing the reply.
inline std::string to_compact_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ov
