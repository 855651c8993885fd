// The STEP export as a module of its own (ostravane-step-export.so): the solid kernel is
// loaded with it at the first export, so that a start of the program loads none of it.
// The module and the program are built together from these declarations.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"
#include "step_export/step_export.h"

namespace ov::step_export {

inline constexpr std::string_view kModuleFileName = "ostravane-step-export.so";
inline constexpr std::string_view kModuleEntryName = "ov_export_step_solid_from_project";

// The module's entry: `export_step_solid_from_project`. False with the reason in `error`;
// nothing the export throws leaves the module.
using ModuleEntry = bool (*)(const Json& project, const std::string& output_path, const ExportLog& log,
                             std::string& error);

}  // namespace ov::step_export
