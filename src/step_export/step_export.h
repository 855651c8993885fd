// The STEP solid export: the board and one solid per placed component, written as one
// STEP file. Keeps nothing between calls, so it may run on any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "project/project_payload.h"

namespace ov::step_export {

// One line for each hole, part or component the export left out or simplified.
using ExportLog = std::function<void(std::string_view message)>;

// The output path must be absolute and end in ".step" or ".stp" (any case).
Status<> check_output_path(const std::string& output_path);

Status<> export_step_solid(const project::ProjectPayload& project, const std::string& output_path,
                           const ExportLog& log = {});

// Body of `export_step_solid_from_project`: reads the project document, then exports it.
Status<> export_step_solid_from_project(const Json& project, const std::string& output_path,
                                        const ExportLog& log = {});

}  // namespace ov::step_export
