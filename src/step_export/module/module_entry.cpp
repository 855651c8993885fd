// The entry of the STEP export's module (step_export_module.h).
#include <exception>
#include <type_traits>

#include "step_export/step_export_module.h"

extern "C" __attribute__((visibility("default"))) bool ov_export_step_solid_from_project(
    const ov::Json& project, const std::string& output_path, const ov::step_export::ExportLog& log,
    std::string& error) {
  static_assert(std::is_same_v<decltype(&ov_export_step_solid_from_project), ov::step_export::ModuleEntry>);
  try {
    auto exported = ov::step_export::export_step_solid_from_project(project, output_path, log);
    if (exported) return true;
    error = exported.error();
  } catch (const std::exception& thrown) {
    error = thrown.what();
  } catch (...) {
    error = "Command export_step_solid_from_project failed with an unknown error";
  }
  return false;
}
