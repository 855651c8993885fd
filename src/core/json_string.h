// The one writer of a JSON string of the native side's own texts: the record replies that are
// written without building a Json value, and the update manifest's canonical text, whose
// bytes a signature covers. The form is fixed: the short escapes (\" \\ \b \f \n \r \t),
// \u00xx in lower-case hex for the other control characters, every other byte as it is.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// Appends `text` to `out` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace ov
