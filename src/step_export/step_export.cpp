#include "step_export/step_export.h"

#include <filesystem>

#include "core/atomic_file.h"
#include "step_export/input_bounds.h"
#include "step_export/solids.h"
#include "step_export/solid_names.h"

namespace ov::step_export {
namespace {

bool ends_with_ci(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  text = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

Status<> check_output_path(const std::string& output_path) {
  if (!std::filesystem::path(output_path).is_absolute()) return fail("Output path must be absolute: " + output_path);
  if (!ends_with_ci(output_path, ".step") && !ends_with_ci(output_path, ".stp")) {
    return fail("Output path must end in .step or .stp: " + output_path);
  }
  // Before the solids are built: a named pipe or a folder there would take no file.
  if (auto refused = write_target_refusal(output_path)) return fail("Failed to write STEP file: " + *refused);
  return kDone;
}

Status<> export_step_solid(const project::ProjectPayload& project, const std::string& output_path,
                           const ExportLog& log) {
  if (auto checked = check_output_path(output_path); !checked) return checked;
  if (auto refusal = step_input_refusal(project)) return fail(*refusal);
  auto pieces = build_board_solids(project.board, log);
  if (!pieces) return fail(pieces.error());
  std::optional<std::string> source_file_name;
  if (project.metadata) source_file_name = project.metadata->source_file_name;
  auto components = build_component_solids(project, board_thickness(project.board), log);

  if (auto folders = create_parent_folders(output_path); !folders) {
    return fail("Failed to create output directory: " + folders.error());
  }
  // Every piece of the board is a solid of the board's one name, as a part's bodies are.
  if (auto written = write_step_file(product_name(source_file_name), *pieces, board_solid_name(source_file_name),
                                     components, output_path);
      !written) {
    return fail("Failed to write STEP file: " + written.error());
  }
  return kDone;
}

Status<> export_step_solid_from_project(const Json& project, const std::string& output_path,
                                        const ExportLog& log) {
  auto payload = project::read_project_payload(project);
  if (!payload) return fail(payload.error());
  return export_step_solid(*payload, output_path, log);
}

}  // namespace ov::step_export
