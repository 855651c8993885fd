#include "step_export/step_text.h"

#include <gtest/gtest.h>

namespace ov::step_export {
namespace {

// The kernel writer's layout: a placement and the solids listed in one representation
// (the list wrapped over two lines), the solids' entities further down.
constexpr std::string_view kWriterText =
    "ISO-10303-21;\n"
    "HEADER;\n"
    "FILE_DESCRIPTION(('Model; with a semicolon'),'2;1');\n"
    "ENDSEC;\n"
    "DATA;\n"
    "#1 = APPLICATION_CONTEXT('core data');\n"
    "#3 = SHAPE_DEFINITION_REPRESENTATION(#4,#10);\n"
    "#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#11,#16,\n"
    "  #116,#200),#465);\n"
    "#11 = AXIS2_PLACEMENT_3D('',#12,#13,#14);\n"
    "#16 = MANIFOLD_SOLID_BREP('',#17);\n"
    "#116 = MANIFOLD_SOLID_BREP('',#117);\n"
    "#200 = BREP_WITH_VOIDS('',#201,(#202));\n"
    "#465 = ( GEOMETRIC_REPRESENTATION_CONTEXT(3) \n"
    "REPRESENTATION_CONTEXT('Context #1',\n"
    "  '3D Context; with UNIT') );\n"
    "#1000 = CARTESIAN_POINT('',(0.,0.,0.));\n"
    "#300 = SHELL_BASED_SURFACE_MODEL('',(#301));\n"
    "ENDSEC;\n"
    "END-ISO-10303-21;\n";

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  auto at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

TEST(ParseEntityRef, ReadsNumbersAndSkipsEverythingElse) {
  struct Case {
    std::string_view piece;
    std::optional<std::uint64_t> number;
  };
  for (const auto& [piece, number] : {Case{"#16", 16}, Case{" #+16 ", 16}, Case{"\t#007\n", 7},
                                      Case{"#18446744073709551615", 18446744073709551615ull},
                                      Case{"#18446744073709551616", std::nullopt}, Case{"#", std::nullopt},
                                      Case{"#+", std::nullopt}, Case{"#-3", std::nullopt}, Case{"#1a", std::nullopt},
                                      Case{"#a1", std::nullopt}, Case{"16", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(parse_entity_ref(piece), number) << piece;
  }
}

TEST(ScanEntities, ReadsEntitiesOverLinesAndPastSemicolonsInStrings) {
  auto entities = scan_entities(kWriterText);
  ASSERT_TRUE(entities);
  ASSERT_EQ(entities->size(), 10u);
  EXPECT_EQ((*entities)[2].number, 10u);
  EXPECT_EQ((*entities)[2].kind, "ADVANCED_BREP_SHAPE_REPRESENTATION");
  EXPECT_EQ((*entities)[7].kind, "");  // complex entity
  EXPECT_EQ((*entities)[7].number, 465u);
  EXPECT_EQ(kWriterText.substr((*entities)[4].begin, (*entities)[4].end - (*entities)[4].begin),
            "#16 = MANIFOLD_SOLID_BREP('',#17);");
  EXPECT_FALSE(scan_entities("ISO-10303-21;\nDATA;\n#1 = A('');\n#2 B();\nENDSEC;\n"));
  EXPECT_FALSE(scan_entities("ISO-10303-21;\nDATA;\n#1 = A('x);\nENDSEC;\n"));
  EXPECT_FALSE(scan_entities("ISO-10303-21;\nHEADER;\nENDSEC;\n"));
}

TEST(ShapeRepresentationItems, ListsTheTopEntitiesOfTheRepresentation) {
  EXPECT_EQ(shape_representation_items(kWriterText), (std::vector<std::uint64_t>{16, 116, 200}));
  // Blanks and plus signs around the references, and the list closed by ") ,".
  std::string spaced = replaced(kWriterText, "(#11,#16,\n  #116,#200),#465", "( #11 , #+16 ,#116, #x, #200) , #465");
  EXPECT_EQ(shape_representation_items(spaced), (std::vector<std::uint64_t>{16, 116, 200}));
  // The plain kind the writer uses for other compounds is found as well.
  std::string plain = replaced(kWriterText, "ADVANCED_BREP_", "");
  EXPECT_EQ(shape_representation_items(plain), (std::vector<std::uint64_t>{16, 116, 200}));
  EXPECT_TRUE(shape_representation_items("DATA;\n#1 = SHAPE_REPRESENTATION('',(#2),#3);\n#2 = AXIS2_PLACEMENT_3D('');\nENDSEC;\n").empty());
}

// The finished text, which answers whenever no bodies are copied.
std::string finished(std::string_view text, StepFinish finish) {
  auto out = finish_step_text(text, finish);
  EXPECT_TRUE(out);
  return out.value_or("");
}

std::string named_only(std::string_view text, std::vector<std::string> names) {
  return finished(text, StepFinish{.names = std::move(names)});
}

TEST(FinishStepText, NamesEachTopEntityAndOnlyIt) {
  std::string named = named_only(kWriterText, {"demo_PCB", "C\\1 電"});
  EXPECT_NE(named.find("#16 = MANIFOLD_SOLID_BREP('demo_PCB',#17);"), std::string::npos);
  EXPECT_NE(named.find("#116 = MANIFOLD_SOLID_BREP('C\\\\1 電',#117);"), std::string::npos);
  // More solids than names: the third is MODEL_3; entities outside the list keep their empty name.
  EXPECT_NE(named.find("#200 = BREP_WITH_VOIDS('MODEL_3',#201,(#202));"), std::string::npos);
  EXPECT_NE(named.find("#300 = SHELL_BASED_SURFACE_MODEL('',(#301));"), std::string::npos);
  EXPECT_NE(named.find("#11 = AXIS2_PLACEMENT_3D('',#12,#13,#14);"), std::string::npos);
  // Without names no solid is named.
  EXPECT_NE(named_only(kWriterText, {}).find("#16 = MANIFOLD_SOLID_BREP('',#17);"), std::string::npos);
  EXPECT_EQ(named_only("no data section", {"x"}), "no data section");
}

TEST(FinishStepText, NumbersStylesOnFromTheLargestEntityWhereverItStands) {
  std::string styled = finished(kWriterText, {});
  std::string block =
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
      "#1017 = STYLED_ITEM('', (#1015), #200);\n"
      "ENDSEC;\nEND-ISO-10303-21;\n";
  EXPECT_EQ(styled.substr(styled.size() - block.size()), block);
  EXPECT_EQ(styled.substr(0, styled.size() - block.size()),
            kWriterText.substr(0, kWriterText.size() - std::string_view("ENDSEC;\nEND-ISO-10303-21;\n").size()));
  // Windows line ends give the same numbers.
  std::string windows;
  for (char c : kWriterText) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_NE(finished(windows, {}).find("#1017 = STYLED_ITEM('', (#1015), #200);"), std::string::npos);
}

TEST(FinishStepText, GivesOneSolidTheGreenStyleAlone) {
  std::string one = "DATA;\n#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16),#20);\n#16 = MANIFOLD_SOLID_BREP('',#17);\n"
                    "ENDSEC;\nEND-ISO-10303-21;\n";
  std::string styled = finished(one, {});
  EXPECT_NE(styled.find("#24 = STYLED_ITEM('', (#23), #16);\nENDSEC;"), std::string::npos);
  EXPECT_EQ(styled.find("COMPONENT_GRAY"), std::string::npos);
}

TEST(FinishStepText, GivesTheProductItsNameAsIdAndName) {
  std::string text = "DATA;\n#7 = PRODUCT('demo 1',\n  'demo 1','',(#8));\n#8 = PRODUCT_CONTEXT('',#2,'mechanical');\nENDSEC;\n";
  EXPECT_EQ(finished(text, {.product_name = "de\\mo"}),
            "DATA;\n#7 = PRODUCT('de\\\\mo','de\\\\mo','',(#8));\n#8 = PRODUCT_CONTEXT('',#2,'mechanical');\nENDSEC;\n");
  EXPECT_EQ(finished("DATA;\n#7 = PRODUCT($,$,'',(#8));\nENDSEC;\n", {.product_name = "x"}),
            "DATA;\n#7 = PRODUCT($,$,'',(#8));\nENDSEC;\n");
}

TEST(FinishStepText, LeavesTextItCannotReadAsItIs) {
  std::string no_end(kWriterText.substr(0, kWriterText.find("END-ISO")));
  std::string named = named_only(no_end, {"B"});
  EXPECT_NE(named.find("MANIFOLD_SOLID_BREP('B',"), std::string::npos);
  EXPECT_EQ(named.find("STYLED_ITEM"), std::string::npos);
  std::string broken = "DATA;\n#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16),#20);\n#16 MANIFOLD_SOLID_BREP('',#17);\n"
                       "ENDSEC;\nEND-ISO-10303-21;\n";
  EXPECT_EQ(named_only(broken, {"B"}), broken);
}

}  // namespace
}  // namespace ov::step_export

namespace ov::step_export {
namespace {

// The board (#16) and one part's body (#20: a solid whose points and direction are its
// own), as the kernel writes them.
constexpr std::string_view kBodiesText =
    "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n"
    "#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#11,#16,#20),#30);\n"
    "#11 = AXIS2_PLACEMENT_3D('',#12,#13,#13);\n"
    "#12 = CARTESIAN_POINT('',(0.,0.,0.));\n"
    "#13 = DIRECTION('',(0.,0.,1.));\n"
    "#16 = MANIFOLD_SOLID_BREP('',#17);\n"
    "#17 = CLOSED_SHELL('',(#12));\n"
    "#20 = MANIFOLD_SOLID_BREP('',#21);\n"
    "#21 = CLOSED_SHELL('',(#22,#23,#24));\n"
    "#22 = CARTESIAN_POINT('',(1.,2.,0.5));\n"
    "#23 = DIRECTION('',(1.,0.,0.));\n"
    "#24 = CARTESIAN_POINT('',(0.25,0.75));\n"
    "#30 = ( GEOMETRIC_REPRESENTATION_CONTEXT(3) );\n"
    "ENDSEC;\nEND-ISO-10303-21;\n";

// Two copies of the body: the first where it is, the second turned a quarter about z,
// moved to (10, 20) and lifted by 1.6.
TEST(FinishStepText, WritesEachCopyMovedAndLeavesTheBodyOut) {
  Motion lifted{{{0, -1, 0, 10}, {1, 0, 0, 20}, {0, 0, 1, 1.6}}};
  Motion still{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  auto placed = finish_step_text(kBodiesText, {.fixed = 1, .bodies = 1, .copies = {{0, still}, {0, lifted}}});
  ASSERT_TRUE(placed);
  EXPECT_NE(placed->find("#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#11,#16,#31,#36),#30);"), std::string::npos);
  EXPECT_EQ(placed->find("#20 ="), std::string::npos);
  EXPECT_EQ(placed->find("#22 ="), std::string::npos);
  // The board and the placement stay; each copy follows the last entity, renumbered.
  EXPECT_NE(placed->find("#17 = CLOSED_SHELL('',(#12));"), std::string::npos);
  EXPECT_NE(placed->find("#30 = ( GEOMETRIC_REPRESENTATION_CONTEXT(3) );\n"
                         "#31 = MANIFOLD_SOLID_BREP('',#32);\n"
                         "#32 = CLOSED_SHELL('',(#33,#34,#35));\n"),
            std::string::npos)
      << *placed;
  EXPECT_NE(placed->find("#36 = MANIFOLD_SOLID_BREP('',#37);\n#37 = CLOSED_SHELL('',(#38,#39,#40));\n"
                         "#38 = CARTESIAN_POINT('',(8.,21.,2.1));\n"
                         "#39 = DIRECTION('',(0.,1.,0.));\n"
                         "#40 = CARTESIAN_POINT('',(0.25,0.75));\n"
                         "#41 = COLOUR_RGB('PCB_GREEN',"),
            std::string::npos)
      << *placed;
  // The names and styles follow the new list.
  auto named = finish_step_text(kBodiesText, {.fixed = 1, .bodies = 1, .copies = {{0, still}, {0, lifted}},
                                              .names = {"B_PCB", "R1", "R2"}});
  ASSERT_TRUE(named);
  EXPECT_NE(named->find("#16 = MANIFOLD_SOLID_BREP('B_PCB',#17);"), std::string::npos);
  EXPECT_NE(named->find("#31 = MANIFOLD_SOLID_BREP('R1',#32);"), std::string::npos);
  EXPECT_NE(named->find("#36 = MANIFOLD_SOLID_BREP('R2',#37);"), std::string::npos);
  EXPECT_NE(named->find("#48 = STYLED_ITEM('', (#47), #16);"), std::string::npos) << *named;
  EXPECT_NE(named->find("#56 = STYLED_ITEM('', (#55), #31);\n#57 = STYLED_ITEM('', (#55), #36);\nENDSEC;\n"),
            std::string::npos)
      << *named;
  // Three copies of the same solid with a name too few: the last is MODEL_4.
  auto short_of_names = finish_step_text(
      kBodiesText, {.fixed = 1, .bodies = 1, .copies = {{0, still}, {0, still}, {0, lifted}}, .names = {"B", "R1", "R2"}});
  ASSERT_TRUE(short_of_names);
  EXPECT_NE(short_of_names->find("= MANIFOLD_SOLID_BREP('MODEL_4',"), std::string::npos);
}

TEST(FinishStepText, NamesTheProductAndTheSolidsWhileItCopies) {
  std::string text(kBodiesText);
  text.replace(text.find("#11 ="), 0, "#5 = PRODUCT('bench 1','bench 1','',(#6));\n");
  auto finished_text = finish_step_text(text, {.product_name = "bench", .fixed = 1, .bodies = 1,
                                               .copies = {{0, {{{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}}}}},
                                               .names = {"bench_PCB", "U1"}});
  ASSERT_TRUE(finished_text);
  EXPECT_NE(finished_text->find("#5 = PRODUCT('bench','bench','',(#6));"), std::string::npos);
  EXPECT_NE(finished_text->find("#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#11,#16,#31),#30);"), std::string::npos);
  EXPECT_NE(finished_text->find("#31 = MANIFOLD_SOLID_BREP('U1',#32);"), std::string::npos);
  EXPECT_NE(finished_text->find("#33 = CARTESIAN_POINT('',(6.,2.,0.5));"), std::string::npos) << *finished_text;
  EXPECT_NE(finished_text->find("#51 = STYLED_ITEM('', (#50), #31);\nENDSEC;\nEND-ISO-10303-21;\n"), std::string::npos)
      << *finished_text;
}

TEST(FinishStepText, RefusesToCopyBodiesItCannotCopySafely) {
  // The board uses an entity of the body.
  std::string shared(kBodiesText);
  shared.replace(shared.find("CLOSED_SHELL('',(#12))"), 22, "CLOSED_SHELL('',(#22))");
  EXPECT_FALSE(finish_step_text(shared, {.fixed = 1, .bodies = 1, .copies = {{0, {}}}}));
  // A count of bodies the list does not hold, or a copy of a body that is not there.
  EXPECT_FALSE(finish_step_text(kBodiesText, {.fixed = 1, .bodies = 2, .copies = {{0, {}}}}));
  EXPECT_FALSE(finish_step_text(kBodiesText, {.fixed = 1, .bodies = 1, .copies = {{1, {}}}}));
  // A body that refers to an entity that is not there.
  std::string dangling(kBodiesText);
  dangling.replace(dangling.find("(#22,#23,#24)"), 13, "(#22,#23,#99)");
  EXPECT_FALSE(finish_step_text(dangling, {.fixed = 1, .bodies = 1, .copies = {{0, {}}}}));
  // Text without a data section: nothing to copy into.
  EXPECT_FALSE(finish_step_text("no data section", {.fixed = 1, .bodies = 1, .copies = {{0, {}}}}));
}

}  // namespace
}  // namespace ov::step_export
