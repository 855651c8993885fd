// The parts of the program kept in modules: the STEP export answered through the command
// table by its module, and the finder's refusals.
#include "core/program_modules.h"

#include <gtest/gtest.h>

#include "dispatcher.h"
#include "fake_host.h"
#include "step_export/step_export_module.h"
#include "step_read_back.h"
#include "temp_dir.h"

namespace ov {
namespace {

using testing::FakeHost;
using testing::TempDir;

Json square(double size, int id) {
  return Json::array({{{"x", 0}, {"y", 0}, {"id", id}},
                      {{"x", size}, {"y", 0}, {"id", id}},
                      {{"x", size}, {"y", size}, {"id", id}},
                      {{"x", 0}, {"y", size}, {"id", id}}});
}

TEST(StepExportModule, TheCommandExportsThroughTheModuleItLoadsAtTheFirstCall) {
  TempDir dir;
  FakeHost host;
  CommandContext context{host};
  const Json project = {
      {"parts", {{"CHIP", {{"lengthMm", 2}, {"widthMm", 1}, {"heightMm", 0.5}}}}},
      {"instances", {{"U1", {{"partId", "CHIP"}, {"x", 10}, {"y", 10}, {"rotation", 0}, {"side", "TOP"}}}}},
      {"board", {{"outlineLoops", Json::array({square(40, 0)})}, {"thicknessMm", 1.6}}},
      {"metadata", {{"sourceFileName", "module.emn"}}}};
  for (const char* name : {"first.step", "second.step"}) {
    const std::string path = dir / name;
    auto reply = dispatch_command("export_step_solid_from_project", {{"project", project}, {"outputPath", path}},
                                  context);
    ASSERT_TRUE(reply.ok) << reply.text();
    std::vector<std::string> names;
    for (const auto& solid : testing::read_step_solids(path)) names.push_back(solid.name);
    EXPECT_EQ(names, (std::vector<std::string>{"module_PCB", "U1"})) << name;
  }
  // The module's refusal comes back as the command's error text.
  auto refused = dispatch_command("export_step_solid_from_project",
                                  {{"project", project}, {"outputPath", dir / "out.txt"}}, context);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "Output path must end in .step or .stp: " + dir / "out.txt");
}

TEST(ProgramModules, AModuleOrEntryThatIsNotThereIsRefusedWithItsName) {
  auto missing = program_module_entry("ostravane-no-such-module.so", "entry");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot load "), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().find("ostravane-no-such-module.so"), std::string::npos) << missing.error();

  auto no_entry = program_module_entry(step_export::kModuleFileName, "ov_no_such_entry");
  ASSERT_FALSE(no_entry);
  EXPECT_EQ(no_entry.error().rfind("cannot find ov_no_such_entry in ", 0), 0u) << no_entry.error();
}

}  // namespace
}  // namespace ov
