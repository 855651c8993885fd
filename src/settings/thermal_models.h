// The store of uploaded thermal-model files: the folder "thermal-models" in the data folder.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace ov {

// Keeps Unicode letters and digits and "-", "." and "_"; every other character (and every
// broken UTF-8 byte) becomes one "_".
std::string sanitize_thermal_model_name(std::string_view file_name);

// The name "{stem}_{n}{extension}" for n = 1, 2, ...; the extension is the text from the
// last "." that is not the first character.
std::string numbered_file_name(std::string_view name, unsigned n);

// Body of `fs_save_thermal_model`: stores the bytes under the sanitised name and answers
// the stored file's path. A name already holding other bytes is left alone and the model
// goes to the first free numbered name; the same bytes answer the existing file.
Result<std::string> fs_save_thermal_model(std::string_view file_name, std::string_view bytes);

}  // namespace ov
