#include "file_dialogs.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "temp_dir.h"

namespace ov {
namespace {

using testing::FakeHost;

struct PresetCase {
  const SaveDialogSpec* spec;
  std::string given;
  std::string preset;
};

TEST(PresetFileName, FollowsTheNamingRule) {
  const std::vector<PresetCase> cases = {
      {&step_save_dialog(), "board", "board.step"},
      {&step_save_dialog(), "board.STP", "board.STP"},
      {&step_save_dialog(), "Board.StEp", "Board.StEp"},
      {&step_save_dialog(), "board.igs", "board.igs.step"},
      {&step_save_dialog(), "", "pcb-model.step"},
      {&ovproj_save_dialog(), "", "project.ovproj"},
      {&ovproj_save_dialog(), "   ", "project.ovproj"},
      {&ovproj_save_dialog(), "demo.OVPROJ", "demo.OVPROJ"},
      {&excel_save_dialog(), "  Part Library ", "  Part Library .xlsx"},
      {&excel_save_dialog(), "\u3000", "Library Template.xlsx"},
      {&png_save_dialog(), "pcb-preview.png", "pcb-preview.png"},
      {&png_save_dialog(), "view.png ", "view.png .png"},
  };
  for (const auto& c : cases) EXPECT_EQ(preset_file_name(c.given, *c.spec), c.preset) << c.given;
}

TEST(PngStartFolder, UsesTheTrimmedFolderOnlyWhenItExists) {
  testing::TempDir dir;
  EXPECT_EQ(png_start_folder(std::nullopt), std::nullopt);
  EXPECT_EQ(png_start_folder(std::string("  ")), std::nullopt);
  EXPECT_EQ(png_start_folder(dir / "missing"), std::nullopt);
  EXPECT_EQ(png_start_folder(" " + dir.path().string() + " "), dir.path().string());
}

TEST(FileDialogs, BuildTheirRequestsAndPassTheAnswer) {
  FakeHost host;
  host.dialog_answer = "/tmp/chosen.step";
  EXPECT_EQ(fs_pick_step_save_path(host, "demo"), "/tmp/chosen.step");
  ASSERT_EQ(host.dialogs.size(), 1u);
  const DialogRequest& step = host.dialogs[0];
  EXPECT_EQ(step.kind, DialogRequest::Kind::kSave);
  EXPECT_EQ(step.filter_name, "STEP Model");
  EXPECT_EQ(step.extensions, (std::vector<std::string>{"step", "stp"}));
  EXPECT_EQ(step.title, "Save STEP Solid");
  EXPECT_EQ(step.preset_name, "demo.step");
  EXPECT_EQ(step.start_folder, std::nullopt);

  host.dialog_answer.reset();
  EXPECT_EQ(fs_pick_ovproj_file(host), std::nullopt);
  const DialogRequest& open = host.dialogs[1];
  EXPECT_EQ(open.kind, DialogRequest::Kind::kOpen);
  EXPECT_EQ(open.filter_name, "Ostravane Project");
  EXPECT_EQ(open.extensions, std::vector<std::string>{"ovproj"});
  EXPECT_EQ(open.title, "打开 Ostravane 工程");
  EXPECT_EQ(open.preset_name, std::nullopt);

  fs_pick_emn_file(host);
  fs_pick_emp_file(host);
  EXPECT_EQ(host.dialogs[2].title, "Select Board File (EMN)");
  EXPECT_EQ(host.dialogs[3].title, "Select Library File (EMP)");
  EXPECT_EQ(host.dialogs[3].filter_name, "EMP Library File");
}

TEST(FileDialogs, TitleAWorkbookSaveByWhatIsSaved) {
  FakeHost host;
  fs_pick_excel_save_path(host, "Library Template.xlsx");
  fs_pick_excel_save_path(host, "Part Library.xlsx", ExcelSavePurpose::kLibrary);
  ASSERT_EQ(host.dialogs.size(), 2u);
  EXPECT_EQ(host.dialogs[0].title, "Save Excel Template");
  EXPECT_EQ(host.dialogs[1].title, "Save Part Library");
  EXPECT_EQ(host.dialogs[1].filter_name, "Excel Workbook");
  EXPECT_EQ(host.dialogs[1].preset_name, "Part Library.xlsx");

  EXPECT_EQ(read_excel_save_purpose(Json("library")).value(), ExcelSavePurpose::kLibrary);
  EXPECT_EQ(read_excel_save_purpose(Json("template")).value(), ExcelSavePurpose::kTemplate);
  EXPECT_EQ(read_excel_save_purpose(Json("Library")).error(), "unknown variant `Library`, expected `template` or `library`");
  EXPECT_FALSE(read_excel_save_purpose(Json(3)));
}

}  // namespace
}  // namespace ov
