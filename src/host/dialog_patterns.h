// What the native file dialogs need beyond the dialog request: file-name patterns that
// match an extension in any letter case, and the completion of a typed save name.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// "step" -> "*.[sS][tT][eE][pP]"; characters that are not ASCII letters stand as they
// are, except the pattern characters * ? [ ], which are bracketed.
std::string case_insensitive_glob(std::string_view extension);

// True when the last component of `path` has an extension: a "." after its first
// character.
bool has_extension(std::string_view path);

// The path a save dialog answers for a typed name: unchanged when it has an extension,
// else with "." + `default_extension` appended.
std::string with_default_extension(std::string_view path, std::string_view default_extension);

}  // namespace ov
