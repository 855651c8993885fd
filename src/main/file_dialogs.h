// Bodies of the seven file dialog commands: each fixes its dialog's filter, title and
// preset name, and answers the chosen path or nullopt (cancelled, or the dialog failed).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "host/host_services.h"

namespace ov {

struct SaveDialogSpec {
  std::string_view filter_name;
  std::vector<std::string> extensions;
  std::string_view title;
  std::string_view default_name;
  std::vector<std::string_view> accepted_endings;  // tested in this order
  std::string_view appended_ending;
};

// The preset name of a save dialog: an empty or blank name gives the default; a name
// with an accepted ending (any case) stays as given; any other name gets the ending.
std::string preset_file_name(std::string_view default_file_name, const SaveDialogSpec& spec);

// The start folder of the PNG dialog: the trimmed folder, only when it exists.
std::optional<std::string> png_start_folder(const std::optional<std::string>& initial_dir);

std::optional<std::string> fs_pick_emn_file(HostServices& host);
std::optional<std::string> fs_pick_emp_file(HostServices& host);
std::optional<std::string> fs_pick_ovproj_file(HostServices& host);
std::optional<std::string> fs_pick_ovproj_save_path(HostServices& host, std::string_view default_file_name);
std::optional<std::string> fs_pick_png_save_path(HostServices& host, std::string_view default_file_name,
                                                 const std::optional<std::string>& initial_dir);
// What a workbook is saved for: the empty template, or the library's records. Only the
// dialog's title differs.
enum class ExcelSavePurpose { kTemplate, kLibrary };
// The `purpose` argument: "template" or "library".
Result<ExcelSavePurpose> read_excel_save_purpose(const Json& value);

std::optional<std::string> fs_pick_excel_save_path(HostServices& host, std::string_view default_file_name,
                                                   ExcelSavePurpose purpose = ExcelSavePurpose::kTemplate);
std::optional<std::string> fs_pick_step_save_path(HostServices& host, std::string_view default_file_name);

const SaveDialogSpec& ovproj_save_dialog();
const SaveDialogSpec& png_save_dialog();
const SaveDialogSpec& excel_save_dialog();
const SaveDialogSpec& library_workbook_save_dialog();
const SaveDialogSpec& step_save_dialog();

}  // namespace ov
