// The manifest as JSON and its canonical text, the bytes its signature covers: no white
// space, members sorted by key bytes, numbers and strings in one fixed form, so that the
// release tool and the program produce the same bytes from the same value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace ov::update {

// Deeper nesting than this is not a manifest (and would only cost stack).
inline constexpr int kMaxManifestDepth = 128;

// Reads JSON text the way the signer does: integers that fit 64 bits stay integers,
// every other number is a double ("-0" too, as negative zero); a key given twice keeps
// its last value; a number out of the double range is no JSON. nullopt when the text is
// not JSON.
std::optional<Json> read_manifest_json(std::string_view text);

std::string write_canonical_json(const Json& value);

}  // namespace ov::update
