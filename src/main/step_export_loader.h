// The body of `export_step_solid_from_project` on the program's side: loads the STEP
// export's module at the first call and hands it the export (step_export_module.h).
#pragma once

#include <string>

#include "core/json.h"
#include "core/result.h"
#include "step_export/step_export_module.h"

namespace ov {

Status<> export_step_solid_through_module(const Json& project, const std::string& output_path,
                                          const step_export::ExportLog& log);

}  // namespace ov
