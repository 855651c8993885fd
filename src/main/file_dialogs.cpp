#include "file_dialogs.h"

#include "file_commands.h"
#include "core/command_args.h"
#include "core/text.h"

namespace ov {
namespace {

std::optional<std::string> pick_open(HostServices& host, std::string_view filter_name,
                                     std::string_view extension, std::string_view title) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::kOpen;
  request.filter_name = filter_name;
  request.extensions = {std::string(extension)};
  request.title = title;
  return host.pick_file(request);
}

std::optional<std::string> pick_save(HostServices& host, const SaveDialogSpec& spec,
                                     std::string_view default_file_name,
                                     std::optional<std::string> start_folder = std::nullopt) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::kSave;
  request.filter_name = spec.filter_name;
  request.extensions = spec.extensions;
  request.title = spec.title;
  request.preset_name = preset_file_name(default_file_name, spec);
  request.start_folder = std::move(start_folder);
  return host.pick_file(request);
}

}  // namespace

const SaveDialogSpec& ovproj_save_dialog() {
  static const SaveDialogSpec spec{"Ostravane Project", {"ovproj"}, "保存 Ostravane 工程",
                                   "project.ovproj", {".ovproj"}, ".ovproj"};
  return spec;
}

const SaveDialogSpec& png_save_dialog() {
  static const SaveDialogSpec spec{"PNG Image", {"png"}, "Save Preview Image", "pcb-preview.png",
                                   {".png"}, ".png"};
  return spec;
}

const SaveDialogSpec& excel_save_dialog() {
  static const SaveDialogSpec spec{"Excel Workbook", {"xlsx"}, "Save Excel Template",
                                   "Library Template.xlsx", {".xlsx"}, ".xlsx"};
  return spec;
}

const SaveDialogSpec& library_workbook_save_dialog() {
  static const SaveDialogSpec spec{"Excel Workbook", {"xlsx"}, "Save Part Library",
                                   "Part Library.xlsx", {".xlsx"}, ".xlsx"};
  return spec;
}

Result<ExcelSavePurpose> read_excel_save_purpose(const Json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "`template` or `library`"));
  const auto& text = value.get_ref<const std::string&>();
  if (text == "template") return ExcelSavePurpose::kTemplate;
  if (text == "library") return ExcelSavePurpose::kLibrary;
  return fail("unknown variant `" + text + "`, expected `template` or `library`");
}

const SaveDialogSpec& step_save_dialog() {
  static const SaveDialogSpec spec{"STEP Model", {"step", "stp"}, "Save STEP Solid", "pcb-model.step",
                                   {".step", ".stp"}, ".step"};
  return spec;
}

std::string preset_file_name(std::string_view default_file_name, const SaveDialogSpec& spec) {
  if (trim(default_file_name).empty()) return std::string(spec.default_name);
  for (auto ending : spec.accepted_endings)
    if (ends_with_ascii_ci(default_file_name, ending)) return std::string(default_file_name);
  return std::string(default_file_name) + std::string(spec.appended_ending);
}

std::optional<std::string> png_start_folder(const std::optional<std::string>& initial_dir) {
  if (!initial_dir) return std::nullopt;
  std::string folder(trim(*initial_dir));
  if (folder.empty() || !fs_path_exists(folder)) return std::nullopt;
  return folder;
}

std::optional<std::string> fs_pick_emn_file(HostServices& host) {
  return pick_open(host, "EMN Board File", "emn", "Select Board File (EMN)");
}

std::optional<std::string> fs_pick_emp_file(HostServices& host) {
  return pick_open(host, "EMP Library File", "emp", "Select Library File (EMP)");
}

std::optional<std::string> fs_pick_ovproj_file(HostServices& host) {
  return pick_open(host, "Ostravane Project", "ovproj", "打开 Ostravane 工程");
}

std::optional<std::string> fs_pick_ovproj_save_path(HostServices& host, std::string_view default_file_name) {
  return pick_save(host, ovproj_save_dialog(), default_file_name);
}

std::optional<std::string> fs_pick_png_save_path(HostServices& host, std::string_view default_file_name,
                                                 const std::optional<std::string>& initial_dir) {
  return pick_save(host, png_save_dialog(), default_file_name, png_start_folder(initial_dir));
}

std::optional<std::string> fs_pick_excel_save_path(HostServices& host, std::string_view default_file_name,
                                                   ExcelSavePurpose purpose) {
  const SaveDialogSpec& spec =
      purpose == ExcelSavePurpose::kLibrary ? library_workbook_save_dialog() : excel_save_dialog();
  return pick_save(host, spec, default_file_name);
}

std::optional<std::string> fs_pick_step_save_path(HostServices& host, std::string_view default_file_name) {
  return pick_save(host, step_save_dialog(), default_file_name);
}

}  // namespace ov
