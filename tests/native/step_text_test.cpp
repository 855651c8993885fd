#include "step_export/step_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ov::step_export {
namespace {

TEST(StepStream, NumbersEntitiesOnAndWritesTheStylesOfTheSolids) {
  std::ostringstream out;
  StepStream step(out, 1001);
  std::uint64_t green = write_surface_style(step, kBoardStyle);
  write_styled_item(step, green, 16);
  std::uint64_t grey = write_surface_style(step, kComponentStyle);
  write_styled_item(step, grey, 116);
  write_styled_item(step, grey, 200);
  EXPECT_EQ(step.next_number(), 1018u);
  ASSERT_TRUE(step.flush());
  EXPECT_EQ(out.str(),
            "#1001 = COLOUR_RGB('PCB_GREEN', 0.100000, 0.480000, 0.240000);\n"
            "#1002 = FILL_AREA_STYLE_COLOUR('', #1001);\n"
            "#1003 = FILL_AREA_STYLE('', (#1002));\n"
            "#1004 = SURFACE_STYLE_FILL_AREA(#1003);\n"
            "#1005 = SURFACE_SIDE_STYLE('', (#1004));\n"
            "#1006 = SURFACE_STYLE_USAGE(.BOTH., #1005);\n"
            "#1007 = PRESENTATION_STYLE_ASSIGNMENT((#1006));\n"
            "#1008 = STYLED_ITEM('', (#1007), #16);\n"
            "#1009 = COLOUR_RGB('COMPONENT_GRAY', 0.760000, 0.760000, 0.760000);\n"
            "#1010 = FILL_AREA_STYLE_COLOUR('', #1009);\n"
            "#1011 = FILL_AREA_STYLE('', (#1010));\n"
            "#1012 = SURFACE_STYLE_FILL_AREA(#1011);\n"
            "#1013 = SURFACE_SIDE_STYLE('', (#1012));\n"
            "#1014 = SURFACE_STYLE_USAGE(.BOTH., #1013);\n"
            "#1015 = PRESENTATION_STYLE_ASSIGNMENT((#1014));\n"
            "#1016 = STYLED_ITEM('', (#1015), #116);\n"
            "#1017 = STYLED_ITEM('', (#1015), #200);\n");
}

TEST(StepStream, WritesRealsNamesAndLongListsAsTheFormatReadsThem) {
  std::ostringstream out;
  StepStream step(out, 16);
  step.begin("CARTESIAN_POINT");
  step.text("'',(").real(0).text(",").real(-0.0).text(",").real(1.6).text(",").real(1e-6).text(",").real(-2.5e300).text(")");
  step.end();
  step.begin_numbered(10, "X");
  step.quoted("C\\1 電");
  for (std::size_t i = 0; i < 10; ++i) step.item(i).ref(i + 1);
  step.end();
  ASSERT_TRUE(step.flush());
  EXPECT_EQ(out.str(),
            "#16 = CARTESIAN_POINT('',(0.,-0.,1.6,1.E-06,-2.5E+300));\n"
            "#10 = X('C\\\\1 電'#1,#2,#3,#4,#5,#6,#7,#8,\n  #9,#10);\n");
  EXPECT_EQ(step.next_number(), 17u);
}

// A file that takes less than it is given (a full disk) is said, not passed over.
TEST(StepStream, SaysWhenTheFileTookLessThanItWasGiven) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  StepStream step(out, 1);
  step.line("ISO-10303-21;");
  EXPECT_FALSE(step.flush());
}

}  // namespace
}  // namespace ov::step_export
