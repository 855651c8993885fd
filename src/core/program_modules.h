// Parts of the program kept in modules of their own, loaded when first needed: the window
// (GTK and WebKit) once a start knows it is the first, the STEP export (the solid kernel)
// at the first export. A module is found beside the installed program
// (bin/../lib/ostravane/), else in the build's modules folder, and stays loaded until the
// process ends.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace ov {

inline constexpr std::string_view kInstalledModulesFolder = "lib/ostravane";

// Where the module file of that name is looked for first: the installed folder when it
// holds the file, else the build's modules folder.
std::filesystem::path program_module_path(std::string_view file_name);

// Loads the module (once; later calls find it loaded) and answers the address of its
// entry `symbol`, or why it could not.
Result<void*> program_module_entry(std::string_view file_name, std::string_view symbol);

}  // namespace ov
