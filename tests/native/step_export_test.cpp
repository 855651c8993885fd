#include "step_export/step_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>

#include "step_export/solids.h"
#include "case_table.h"
#include "step_read_back.h"
#include "temp_dir.h"

namespace ov::step_export {
namespace {

using ov::testing::ReadSolid;
using ov::testing::TempDir;
constexpr double kPi = std::numbers::pi;

Json rectangle(double x0, double y0, double x1, double y1, int id) {
  return Json::array({{{"x", x0}, {"y", y0}, {"id", id}},
                      {{"x", x1}, {"y", y0}, {"id", id}},
                      {{"x", x1}, {"y", y1}, {"id", id}},
                      {{"x", x0}, {"y", y1}, {"id", id}},
                      {{"x", x0}, {"y", y0}, {"id", id}}});
}

// A 100 × 80 board 1.6 thick with a 10 × 10 cut-out and three 2 mm holes, and parts of
// three kinds: a box, an off-centre outline, and an outline that crosses itself.
Json board_project(const char* source_format = "idf") {
  return Json{
      {"parts",
       {{"R0603::RES", {{"lengthMm", 1.6}, {"widthMm", 0.8}, {"heightMm", 0.5}}},
        {"TAB", {{"heightMm", 1}, {"geometry", Json::array({rectangle(0, 0, 4, 1, 0)})}}},
        {"BOWTIE",
         {{"lengthMm", 3},
          {"widthMm", 2},
          {"heightMm", 2},
          {"geometry", Json::parse(R"([[{"x":0,"y":0},{"x":2,"y":2},{"x":2,"y":0},{"x":0,"y":2}]])")}}}}},
      {"instances",
       {{"R1", {{"partId", "R0603::RES"}, {"x", 20}, {"y", 20}, {"rotation", 0}, {"side", "TOP"}}},
        {"R2", {{"partId", "R0603::RES"}, {"x", 30}, {"y", 30}, {"rotation", 90}, {"side", "BOTTOM"}}},
        {"u1", {{"partNumber", "TAB"}, {"x", 50}, {"y", 50}, {"rotation", 90}, {"side", "BOTTOM"}}},
        {"B1", {{"partId", "BOWTIE"}, {"x", 70}, {"y", 20}, {"rotation", 0}, {"side", "Top"}}},
        {"X9", {{"partId", "MISSING"}, {"x", 1}, {"y", 1}, {"rotation", 0}, {"side", "TOP"}}}}},
      {"board",
       {{"outlineLoops", Json::array({rectangle(60, 50, 70, 60, 1), rectangle(0, 0, 100, 80, 0)})},
        {"drilledHoles", Json::parse(R"([{"x":10,"y":10,"dia":2},{"x":10.0004,"y":10,"dia":2},
                                         {"x":90,"y":10,"dia":2},{"x":90,"y":70,"dia":2},
                                         {"x":40,"y":40,"dia":0}])")},
        {"thicknessMm", 1.6}}},
      {"metadata", {{"sourceFileName", "C:\\boards\\demo.board.emn"}, {"sourceFormat", source_format}}}};
}

struct Logged {
  std::vector<std::string> lines;
  ExportLog sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
  bool mentions(std::string_view text) const {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

std::vector<ReadSolid> export_and_read(const Json& project, const TempDir& dir, Logged* logged = nullptr) {
  std::string path = dir / "out.step";
  Logged ignored;
  auto done = export_step_solid_from_project(project, path, (logged ? logged : &ignored)->sink());
  EXPECT_TRUE(done) << done.error();
  return ov::testing::read_step_solids(path);
}

void expect_box(const ReadSolid& solid, std::array<double, 6> box) {
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(solid.box[i], box[i], 1e-4) << solid.name << " box " << i;
}

void expect_colour(const ReadSolid& solid, std::array<double, 3> rgb) {
  ASSERT_TRUE(solid.colour) << solid.name;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((*solid.colour)[i], rgb[i], 1e-3) << solid.name << " channel " << i;
}

const std::vector<std::string> kBoardProjectNames{"demo.board_PCB", "B1", "R1", "R2", "u1"};

// Both of the kernel's readers, the document one (as CAD programs read names and colours)
// and the plain one (names from each solid's own entity), find every solid named and coloured.
TEST(ExportStepSolid, NamesAndColoursEverySolidForBothReaders) {
  TempDir dir;
  export_and_read(board_project(), dir);
  for (const auto& solids : {ov::testing::read_step_solids(dir / "out.step"),
                             ov::testing::read_step_solids_plain(dir / "out.step")}) {
    std::vector<std::string> names;
    for (const auto& solid : solids) names.push_back(solid.name);
    EXPECT_EQ(names, kBoardProjectNames);
    ASSERT_EQ(solids.size(), 5u);
    expect_colour(solids[0], {0.1, 0.48, 0.24});
    for (std::size_t i = 1; i < solids.size(); ++i) expect_colour(solids[i], {0.76, 0.76, 0.76});
  }
  // In the text: one shape representation, each solid's top entity carrying its name, in order.
  std::string text = ov::testing::read_file(dir / "out.step");
  std::vector<std::string> named;
  for (auto at = text.find("MANIFOLD_SOLID_BREP('"); at != std::string::npos; at = text.find("MANIFOLD_SOLID_BREP('", at + 1)) {
    auto start = at + 21;
    named.push_back(text.substr(start, text.find('\'', start) - start));
  }
  EXPECT_EQ(named, kBoardProjectNames);
  EXPECT_EQ(text.find("SHAPE_REPRESENTATION("), text.rfind("SHAPE_REPRESENTATION("));
  EXPECT_NE(text.find("COLOUR_RGB('PCB_GREEN', 0.100000, 0.480000, 0.240000);"), std::string::npos);
  EXPECT_NE(text.find("COLOUR_RGB('COMPONENT_GRAY', 0.760000, 0.760000, 0.760000);"), std::string::npos);
  EXPECT_NE(text.find("FILE_SCHEMA(('ISO-10303-042'));"), std::string::npos);
  EXPECT_NE(text.find("PRODUCT('demo.board','demo.board',"), std::string::npos);
}

TEST(ExportStepSolid, WritesTheBoardAndEveryKnownComponentInPlace) {
  TempDir dir;
  Logged logged;
  auto solids = export_and_read(board_project(), dir, &logged);
  ASSERT_EQ(solids.size(), 5u);
  for (const auto& solid : solids) {
    EXPECT_EQ(solid.solid_count, 1) << solid.name;
    EXPECT_TRUE(solid.valid) << solid.name;
  }
  // Board: the cut-out and three holes (one duplicate, one without diameter).
  EXPECT_NEAR(solids[0].volume, (8000 - 100 - 3 * kPi) * 1.6, 1e-3);
  expect_box(solids[0], {0, 0, 0, 100, 80, 1.6});
  // The crossing outline gives its box, logged; its length runs along x.
  expect_box(solids[1], {68.5, 19, 1.6, 71.5, 21, 3.6});
  EXPECT_TRUE(logged.mentions("part BOWTIE"));
  // A top box: length along x.
  expect_box(solids[2], {19.2, 19.6, 1.6, 20.8, 20.4, 2.1});
  EXPECT_NEAR(solids[2].volume, 1.6 * 0.8 * 0.5, 1e-9);
  // A bottom box turned 90 degrees hangs under the board with its length along y.
  expect_box(solids[3], {29.6, 29.2, -0.5, 30.4, 30.8, 0});
  // The off-centre outline on the bottom at 90 degrees: local x runs along board y.
  expect_box(solids[4], {50, 50, -1, 51, 54, 0});
  EXPECT_NEAR(solids[4].volume, 4, 1e-9);
}

// A round part (a cylinder: circles, a cylindrical face) placed on both sides: each copy of
// its body lands whole and where it belongs, for both readers.
TEST(ExportStepSolid, PlacesCopiesOfCurvedBodies) {
  TempDir dir;
  Json project = board_project();
  project["parts"]["ROUND"] = Json{{"heightMm", 2}, {"geometry", Json::parse(R"([[{"x":1,"y":0},{"x":2,"y":0,"angle":360}]])")}};
  project["instances"] = Json{
      {"C1", {{"partId", "ROUND"}, {"x", 20}, {"y", 30}, {"rotation", 90}, {"side", "TOP"}}},
      {"C2", {{"partId", "ROUND"}, {"x", 60}, {"y", 30}, {"rotation", 0}, {"side", "BOTTOM"}}}};
  export_and_read(project, dir);
  for (const auto& solids : {ov::testing::read_step_solids(dir / "out.step"),
                             ov::testing::read_step_solids_plain(dir / "out.step")}) {
    ASSERT_EQ(solids.size(), 3u);
    EXPECT_EQ(solids[1].name, "C1");
    EXPECT_TRUE(solids[1].valid);
    EXPECT_NEAR(solids[1].volume, kPi * 2, 1e-6);
    // The circle about (1, 0) turned a quarter: its centre at (20, 31).
    expect_box(solids[1], {19, 30, 1.6, 21, 32, 3.6});
    EXPECT_TRUE(solids[2].valid);
    EXPECT_NEAR(solids[2].volume, kPi * 2, 1e-6);
    // On the bottom, mirrored in x: its centre at (59, 30), hanging under the board.
    expect_box(solids[2], {58, 29, -2, 60, 31, 0});
  }
}

TEST(ExportStepSolid, PlacesOdbBottomPartsByTheirOwnRule) {
  TempDir dir;
  auto solids = export_and_read(board_project("odb"), dir);
  ASSERT_EQ(solids.size(), 5u);
  // ODB++ turns clockwise, then mirrors in x: local x runs along board -y.
  expect_box(solids[4], {49, 46, -1, 50, 50, 0});
}

TEST(ExportStepSolid, BuildsArcsFullCirclesAndTheOuterLoopByContainment) {
  TempDir dir;
  Json project = board_project();
  // A circle listed first is cut out of the half disc around it.
  project["board"]["outlineLoops"] = Json::parse(R"([
    [{"x":20,"y":8,"id":1},{"x":22,"y":8,"id":1,"angle":360}],
    [{"x":0,"y":0,"id":0},{"x":40,"y":0,"id":0},{"x":0,"y":0,"id":0,"angle":180}]])");
  project["board"]["drilledHoles"] = Json::array();
  project["instances"] = Json::object();
  auto solids = export_and_read(project, dir);
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_NEAR(solids[0].volume, (kPi * 400 / 2 - kPi * 4) * 1.6, 1e-3);
  expect_box(solids[0], {0, 0, 0, 40, 20, 1.6});
}

// The outline is the loop around the others whatever the loops' numbers say: a cut-out
// listed first with the number 0 stays a cut-out.
TEST(ExportStepSolid, TakesTheEnclosingLoopAsTheOutlineWhateverItsNumber) {
  TempDir dir;
  Json project = board_project();
  project["board"]["outlineLoops"] = Json::array({rectangle(10, 10, 30, 30, 0), rectangle(0, 0, 100, 80, 1)});
  project["board"]["drilledHoles"] = Json::array();
  project["instances"] = Json::object();
  auto solids = export_and_read(project, dir);
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_NEAR(solids[0].volume, (8000 - 400) * 1.6, 1e-6);
  expect_box(solids[0], {0, 0, 0, 100, 80, 1.6});
}

// A part drawn as two rectangles side by side (a 2 × 2 header's two rows): one solid per
// rectangle, both named by the designator, lying where the outline does.
TEST(ExportStepSolid, GivesEachBodyOfAPartItsOwnSolid) {
  TempDir dir;
  Json project = board_project();
  project["parts"] = Json{{"HDR", {{"heightMm", 2}, {"geometry", Json::array({rectangle(-1.27, -2.54, 3.81, 0, 0),
                                                                             rectangle(-1.27, 0.01, 3.81, 2.55, 0)})}}}};
  project["instances"] = Json{{"P1", {{"partId", "HDR"}, {"x", 20}, {"y", 30}, {"rotation", 0}, {"side", "TOP"}}}};
  Logged logged;
  auto solids = export_and_read(project, dir, &logged);
  ASSERT_EQ(solids.size(), 3u);
  EXPECT_FALSE(logged.mentions("part HDR"));
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(solids[i].name, "P1");
    EXPECT_TRUE(solids[i].valid);
    EXPECT_NEAR(solids[i].volume, 5.08 * 2.54 * 2, 1e-6);
  }
  expect_box(solids[1], {18.73, 27.46, 1.6, 23.81, 30, 3.6});
  expect_box(solids[2], {18.73, 30.01, 1.6, 23.81, 32.55, 3.6});
}

// A panel: two pieces side by side and an island inside the larger one's cut-out, listed
// smallest first and turned every way. Each piece is a board solid of the board's name and
// colour, drilled where its material holds a hole, with the volumes worked out by hand; each
// component stands on its piece. Both of the kernel's readers find the same.
TEST(ExportStepSolid, WritesOneBoardSolidPerPiece) {
  Json shared = ov::testing::read_case_table("board_pieces.json");
  const Json& expected = shared["expected"];
  TempDir dir;
  Logged logged;
  export_and_read(shared["project"], dir, &logged);
  const std::string board_name = expected["stem"].get<std::string>() + "_PCB";
  const auto& pieces = expected["pieces"];
  double t = expected["thicknessMm"].get<double>();
  for (const auto& solids : {ov::testing::read_step_solids(dir / "out.step"),
                             ov::testing::read_step_solids_plain(dir / "out.step")}) {
    ASSERT_EQ(solids.size(), pieces.size() + expected["components"].size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const ReadSolid& solid = solids[i];
      EXPECT_EQ(solid.name, board_name) << i;
      EXPECT_TRUE(solid.valid) << i;
      EXPECT_EQ(solid.solid_count, 1) << i;
      expect_colour(solid, {0.1, 0.48, 0.24});
      EXPECT_NEAR(solid.volume, pieces[i]["volumeMm3"].get<double>(), 1e-4) << i;
      auto xy = pieces[i]["box"].get<std::array<double, 4>>();
      expect_box(solid, {xy[0], xy[1], 0, xy[2], xy[3], t});
    }
    std::size_t at = pieces.size();
    for (const auto& [name, want] : expected["components"].items()) {
      const ReadSolid& solid = solids[at++];
      EXPECT_EQ(solid.name, name);
      expect_colour(solid, {0.76, 0.76, 0.76});
      auto xy = want["box"].get<std::array<double, 4>>();
      expect_box(solid, {xy[0], xy[1], t, xy[2], xy[3], t + 1});
    }
  }
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"Skipped 1 hole outside the board or inside a cut-out at (20.000, 20.000)"}));
}

struct PieceLayout {
  const char* name;
  const char* loops;
  std::vector<double> areas;  // of each board solid's face, largest piece first
};

void PrintTo(const PieceLayout& c, std::ostream* out) { *out << c.name; }

class BuildBoardSolidsPieces : public ::testing::TestWithParam<PieceLayout> {};

// Pieces that meet along an edge or at a corner only are pieces still, each its own solid;
// a loop that encloses no area is no piece and spoils none.
TEST_P(BuildBoardSolidsPieces, GivesEachPieceItsSolid) {
  Json project = board_project();
  project["board"]["outlineLoops"] = Json::parse(GetParam().loops);
  // Numbered as an ODB++ import numbers them: on through every loop, none 0.
  int id = 1;
  for (auto& loop : project["board"]["outlineLoops"]) {
    for (auto& point : loop) point["id"] = id++;
  }
  project["board"]["drilledHoles"] = Json::array();
  project["instances"] = Json::object();
  TempDir dir;
  auto solids = export_and_read(project, dir);
  ASSERT_EQ(solids.size(), GetParam().areas.size());
  for (std::size_t i = 0; i < solids.size(); ++i) {
    EXPECT_TRUE(solids[i].valid) << i;
    EXPECT_NEAR(solids[i].volume, GetParam().areas[i] * 1.6, 1e-6) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildBoardSolidsPieces,
    ::testing::Values(
        PieceLayout{"side_by_side_clockwise",
                    R"([[{"x":20,"y":0},{"x":20,"y":5},{"x":30,"y":5},{"x":30,"y":0}],
                        [{"x":0,"y":0},{"x":0,"y":10},{"x":10,"y":10},{"x":10,"y":0}]])",
                    {100, 50}},
        PieceLayout{"sharing_an_edge",
                    R"([[{"x":0,"y":0},{"x":10,"y":0},{"x":10,"y":10},{"x":0,"y":10}],
                        [{"x":10,"y":0},{"x":20,"y":0},{"x":20,"y":5},{"x":10,"y":5}]])",
                    {100, 50}},
        PieceLayout{"meeting_at_a_corner",
                    R"([[{"x":0,"y":0},{"x":10,"y":0},{"x":10,"y":10},{"x":0,"y":10}],
                        [{"x":10,"y":10},{"x":20,"y":10},{"x":20,"y":15},{"x":10,"y":15}]])",
                    {100, 50}},
        PieceLayout{"with_a_line_that_encloses_nothing",
                    R"([[{"x":0,"y":0},{"x":10,"y":0},{"x":10,"y":10},{"x":0,"y":10}],
                        [{"x":2,"y":2},{"x":8,"y":8}]])",
                    {100}},
        PieceLayout{"disc_in_a_round_cut_out",
                    R"([[{"x":0,"y":0},{"x":40,"y":0},{"x":40,"y":40},{"x":0,"y":40}],
                        [{"x":20,"y":20},{"x":30,"y":20,"angle":360}],
                        [{"x":20,"y":20},{"x":25,"y":20,"angle":360}]])",
                    {1600 - 100 * kPi, 25 * kPi}}),
    [](const auto& info) { return std::string(info.param.name); });

// The hand-made project every view and export of the interface reads too, with its answers
// worked out by hand: the STEP solids, read back by the kernel, give the same thickness,
// outline, cut-out, bodies and boxes. Its "all" instances include the inactive one.
TEST(ExportStepSolid, ReadsTheSharedProjectAsEveryOtherConsumerDoes) {
  std::ifstream file(OV_TEST_FIXTURES "/cases/one_project.json");
  ASSERT_TRUE(file) << "no shared project";
  Json shared = Json::parse(file);
  const Json& expected = shared["expected"];
  TempDir dir;
  Logged logged;
  auto solids = export_and_read(shared["project"], dir, &logged);
  ASSERT_FALSE(solids.empty());
  double t = expected["thicknessMm"].get<double>();
  auto outline = expected["outline"].get<std::array<double, 4>>();
  expect_box(solids[0], {outline[0], outline[1], 0, outline[2], outline[3], t});
  EXPECT_NEAR(solids[0].volume, expected["boardVolumeMm3"].get<double>(), 1e-6);
  EXPECT_FALSE(logged.mentions("exported as its box")) << "a part fell back to its box";

  std::map<std::string, std::vector<const ReadSolid*>> by_name;
  for (std::size_t i = 1; i < solids.size(); ++i) by_name[solids[i].name].push_back(&solids[i]);
  for (const auto& [name, want] : expected["components"].items()) {
    ASSERT_TRUE(by_name.count(name)) << name;
    const auto& found = by_name[name];
    EXPECT_EQ(found.size(), want["bodies"].get<std::size_t>()) << name;
    std::array<double, 6> box{1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
    for (const ReadSolid* solid : found) {
      EXPECT_TRUE(solid->valid) << name;
      for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], solid->box[k]);
        box[k + 3] = std::max(box[k + 3], solid->box[k + 3]);
      }
    }
    auto xy = want["box"].get<std::array<double, 4>>();
    auto z = want["z"].get<std::array<double, 2>>();
    std::array<double, 6> wanted{xy[0], xy[1], z[0], xy[2], xy[3], z[1]};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], wanted[k], 0.01) << name << " box " << k;
  }
  // "All components" keeps the inactive one too, as the STEP dialog says.
  for (const Json& name : expected["inactive"]) EXPECT_TRUE(by_name.count(name.get<std::string>())) << name;
}

TEST(ExportStepSolid, OrientsOuterLoopsAndCutOutsWhicheverWayTheyRun) {
  Json counter = Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":10,"y":0,"id":0},{"x":10,"y":10,"id":0},{"x":0,"y":10,"id":0}],
                                 [{"x":2,"y":2,"id":1},{"x":4,"y":2,"id":1},{"x":4,"y":4,"id":1},{"x":2,"y":4,"id":1}]])");
  Json clockwise = Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":0,"y":10,"id":0},{"x":10,"y":10,"id":0},{"x":10,"y":0,"id":0}],
                                   [{"x":2,"y":2,"id":1},{"x":2,"y":4,"id":1},{"x":4,"y":4,"id":1},{"x":4,"y":2,"id":1}]])");
  // A rounded corner, a round cut-out and a half-disc cut-out, each run either way: the arcs
  // turn with their loops.
  Json rounded = Json::parse(R"([[{"x":0,"y":0},{"x":20,"y":0},{"x":20,"y":15},{"x":15,"y":20,"angle":90},{"x":0,"y":20}],
                                 [{"x":5,"y":5},{"x":7,"y":5,"angle":360}],
                                 [{"x":8,"y":8},{"x":12,"y":8},{"x":8,"y":8,"angle":180}]])");
  Json rounded_clockwise = Json::parse(R"([[{"x":0,"y":0},{"x":0,"y":20},{"x":15,"y":20},{"x":20,"y":15,"angle":-90},{"x":20,"y":0}],
                                           [{"x":5,"y":5},{"x":7,"y":5,"angle":-360}],
                                           [{"x":8,"y":8},{"x":12,"y":8,"angle":-180}]])");
  for (Json* loops : {&rounded, &rounded_clockwise}) {
    for (std::size_t i = 0; i < loops->size(); ++i) {
      for (auto& point : (*loops)[i]) point["id"] = i;
    }
  }
  const double rounded_area = 400 - 25 + 25 * kPi / 4 - 4 * kPi - 2 * kPi;
  for (const auto& [loops, area] : {std::pair{counter, 96.0}, std::pair{clockwise, 96.0}, std::pair{rounded, rounded_area},
                                    std::pair{rounded_clockwise, rounded_area}}) {
    TempDir dir;
    Json project = board_project();
    project["board"]["outlineLoops"] = loops;
    project["board"]["drilledHoles"] = Json::array();
    project["instances"] = Json::object();
    for (const auto& solids : {export_and_read(project, dir), ov::testing::read_step_solids_plain(dir / "out.step")}) {
      ASSERT_EQ(solids.size(), 1u);
      EXPECT_NEAR(solids[0].volume, area * 1.6, 1e-6) << loops;
      EXPECT_TRUE(solids[0].valid) << loops;
    }
  }
}

struct ThicknessCase {
  Json thickness;
  double expected;
};

TEST(BuildBoardSolid, UsesTheDefaultThicknessForUnusableValues) {
  for (const auto& [thickness, expected] : {ThicknessCase{0, 1.6}, ThicknessCase{-1, 1.6},
                                            ThicknessCase{1e-10, 1.6}, ThicknessCase{0.8, 0.8}}) {
    Json project = board_project();
    project["board"]["thicknessMm"] = thickness;
    auto payload = project::read_project_payload(project);
    ASSERT_TRUE(payload);
    EXPECT_DOUBLE_EQ(board_thickness(payload->board), expected) << thickness;
  }
}

TEST(BuildBoardSolid, LeavesOutHolesThatWouldSpoilTheSolidAndLogsThem) {
  Json project = board_project();
  project["board"]["drilledHoles"] = Json::parse(R"([
    {"x":50,"y":20,"dia":4}, {"x":50.5,"y":20,"dia":1},
    {"x":60,"y":20,"dia":2}, {"x":61,"y":20,"dia":2},
    {"x":0,"y":40,"dia":3}, {"x":65,"y":55,"dia":1}, {"x":200,"y":40,"dia":1},
    {"x":20,"y":60,"dia":1}])");
  project["instances"] = Json::object();
  TempDir dir;
  Logged logged;
  auto solids = export_and_read(project, dir, &logged);
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_TRUE(solids[0].valid);
  // Kept: the 4 mm hole (the 1 mm one inside it is merged), the first of the overlapping
  // 2 mm pair and the last hole.
  EXPECT_NEAR(solids[0].volume, (8000 - 100 - kPi * (4 + 1 + 0.25)) * 1.6, 1e-3);
  EXPECT_EQ(logged.lines, (std::vector<std::string>{
                              "Skipped 2 holes outside the board or inside a cut-out at (65.000, 55.000), (200.000, 40.000)",
                              "Skipped 1 hole crossing the board outline at (0.000, 40.000)",
                              "Merged 1 hole into larger holes around them at (50.500, 20.000)",
                              "Skipped 1 hole overlapping other holes at (61.000, 20.000)"}));
}

struct RefusedBoard {
  const char* name;
  const char* loops;
  const char* error;
};

void PrintTo(const RefusedBoard& c, std::ostream* out) { *out << c.name; }

class BuildBoardSolidRefuses : public ::testing::TestWithParam<RefusedBoard> {};

TEST_P(BuildBoardSolidRefuses, WithTheReason) {
  Json project = board_project();
  project["board"]["outlineLoops"] = Json::parse(GetParam().loops);
  auto payload = project::read_project_payload(project);
  ASSERT_TRUE(payload) << payload.error();
  auto board = build_board_solids(payload->board, {});
  ASSERT_FALSE(board);
  EXPECT_EQ(board.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildBoardSolidRefuses,
    ::testing::Values(
        RefusedBoard{"no_loop", "[]", "Board outline is empty"},
        RefusedBoard{"single_points", R"([[{"x":0,"y":0,"id":0}],[{"x":1,"y":1,"id":1}]])",
                     "Failed to derive valid board outline wires"},
        RefusedBoard{"zero_chord_arc", R"([[{"x":0,"y":0,"id":0},{"x":10,"y":0,"id":0},{"x":10,"y":0,"id":0,"angle":90}]])",
                     "Arc chord length is too small"},
        RefusedBoard{"tiny_circle", R"([[{"x":0,"y":0,"id":0},{"x":0,"y":0,"id":0,"angle":360},{"x":5,"y":5,"id":0}]])",
                     "Circle radius is too small"},
        RefusedBoard{"vertex_twice",
                     R"([[{"x":0,"y":0,"id":0},{"x":10,"y":0,"id":0},{"x":5,"y":5,"id":0},{"x":10,"y":10,"id":0},
                          {"x":0,"y":10,"id":0},{"x":5,"y":5,"id":0}]])",
                     "Failed to build board face from outline: This wire is not simple."},
        // As far out as the project's coordinates go, well past where a coordinate in steps
        // of the coincidence still fits a 64-bit integer.
        RefusedBoard{"vertex_twice_far_out",
                     R"([[{"x":9e14,"y":9e14,"id":0},{"x":9.00000000000001e14,"y":9e14,"id":0},
                          {"x":9.000000000000005e14,"y":9.000000000000005e14,"id":0},
                          {"x":9.00000000000001e14,"y":9.00000000000001e14,"id":0},
                          {"x":9e14,"y":9.00000000000001e14,"id":0},
                          {"x":9.000000000000005e14,"y":9.000000000000005e14,"id":0}]])",
                     "Failed to build board face from outline: This wire is not simple."},
        RefusedBoard{"crossing_loops",
                     R"([[{"x":0,"y":0,"id":0},{"x":10,"y":0,"id":0},{"x":10,"y":10,"id":0},{"x":0,"y":10,"id":0}],
                         [{"x":8,"y":2,"id":1},{"x":12,"y":2,"id":1},{"x":12,"y":4,"id":1},{"x":8,"y":4,"id":1}]])",
                     "The board's pieces overlap: loops of its outline cross each other."},
        // A loop that starts outside another and crosses into it, two bars crossed as a plus
        // sign (no corner of one inside the other) and an island across its cut-out's edge
        // are no pieces beside each other.
        RefusedBoard{"piece_across_a_piece",
                     R"([[{"x":0,"y":0,"id":0},{"x":10,"y":0,"id":0},{"x":10,"y":10,"id":0},{"x":0,"y":10,"id":0}],
                         [{"x":12,"y":2,"id":1},{"x":12,"y":4,"id":1},{"x":8,"y":4,"id":1},{"x":8,"y":2,"id":1}]])",
                     "The board's pieces overlap: loops of its outline cross each other."},
        RefusedBoard{"plus_sign",
                     R"([[{"x":0,"y":4,"id":0},{"x":20,"y":4,"id":0},{"x":20,"y":6,"id":0},{"x":0,"y":6,"id":0}],
                         [{"x":9,"y":0,"id":1},{"x":11,"y":0,"id":1},{"x":11,"y":10,"id":1},{"x":9,"y":10,"id":1}]])",
                     "The board's pieces overlap: loops of its outline cross each other."},
        RefusedBoard{"island_across_its_cut_out",
                     R"([[{"x":0,"y":0,"id":0},{"x":40,"y":0,"id":0},{"x":40,"y":40,"id":0},{"x":0,"y":40,"id":0}],
                         [{"x":10,"y":10,"id":1},{"x":30,"y":10,"id":1},{"x":30,"y":30,"id":1},{"x":10,"y":30,"id":1}],
                         [{"x":20,"y":20,"id":2},{"x":35,"y":20,"id":2},{"x":35,"y":25,"id":2},{"x":20,"y":25,"id":2}]])",
                     "The board's pieces overlap: loops of its outline cross each other."},
        RefusedBoard{"bow_tie",
                     R"([[{"x":0,"y":0,"id":0},{"x":10,"y":10,"id":0},{"x":10,"y":0,"id":0},{"x":0,"y":10,"id":0}]])",
                     "The board outline crosses itself."}),
    [](const auto& info) { return std::string(info.param.name); });

// The table the interface's board-plan tests read too: the plan refuses these outlines
// before they are sent, and the solids' own check refuses the same with the same reason and
// builds the others.
TEST(BuildBoardSolid, RefusesLoopsThatCrossWithTheBoardPlansReason) {
  Json table = ov::testing::read_case_table("outline_crossing_cases.json");
  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    const std::string name = c["name"].get<std::string>();
    Json loops = c["loops"];
    for (std::size_t i = 0; i < loops.size(); ++i) {
      for (auto& point : loops[i]) point["id"] = i;
    }
    Json project = board_project();
    project["board"]["outlineLoops"] = loops;
    project["board"]["drilledHoles"] = Json::array();
    auto payload = project::read_project_payload(project);
    ASSERT_TRUE(payload) << name << ": " << payload.error();
    auto board = build_board_solids(payload->board, {});
    if (c["code"].is_null()) {
      EXPECT_TRUE(board) << name << ": " << board.error();
    } else {
      ASSERT_FALSE(board) << name;
      EXPECT_EQ(board.error(), table["reasons"][c["code"].get<std::string>()].get<std::string>() + ".") << name;
    }
  }
}

TEST(BuildPartBodies, FallsBackToTheBoxForOutlinesWithoutAValidSolid) {
  project::PartDefinition part;
  part.width_mm = 3;
  Logged logged;
  auto expect_box_of = [](const std::vector<Prism>& bodies, double length, double width, double height) {
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(bodies[0].loops.size(), 1u);
    const auto& corners = bodies[0].loops[0].corners;
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_NEAR(corners[2].x - corners[0].x, length, 1e-9);
    EXPECT_NEAR(corners[2].y - corners[0].y, width, 1e-9);
    EXPECT_NEAR(corners[0].x + corners[2].x, 0, 1e-9);
    EXPECT_NEAR(bodies[0].height, height, 1e-9);
  };
  // No length: 2 along x; width 3 along y; no height: 1.5.
  expect_box_of(build_part_bodies(part, "P", logged.sink()), 2, 3, 1.5);
  EXPECT_TRUE(logged.lines.empty());

  // An arc of zero chord is the only loop: the box, and a line saying so.
  part.geometry = std::vector<Loop>{{{0, 0, {}, {}, {}, {}}, {0, 0, 90, {}, {}, {}}}};
  expect_box_of(build_part_bodies(part, "ZERO", logged.sink()), 2, 3, 1.5);
  ASSERT_EQ(logged.lines.size(), 1u);
  EXPECT_EQ(logged.lines[0], "part ZERO: Arc chord length is too small; exported as its box");
}

TEST(ExportStepSolidFromProject, RefusesBadPayloadsAndPathsWithoutWritingAnything) {
  TempDir dir;
  std::string path = dir / "out.step";
  EXPECT_EQ(export_step_solid_from_project(Json::parse("[]"), path).error(),
            "Invalid project payload: invalid length 0, expected struct ProjectPayload with 4 elements");
  EXPECT_EQ(export_step_solid_from_project(board_project(), "relative/out.step").error(),
            "Output path must be absolute: relative/out.step");
  EXPECT_EQ(export_step_solid_from_project(board_project(), dir / "out.txt").error(),
            "Output path must end in .step or .stp: " + (dir / "out.txt"));
  EXPECT_TRUE(export_step_solid_from_project(board_project(), dir / "UPPER.STP"));
  Json empty = board_project();
  empty["board"]["outlineLoops"] = Json::array();
  EXPECT_EQ(export_step_solid_from_project(empty, path).error(), "Board outline is empty");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ExportStepSolidFromProject, CreatesMissingFoldersAndReplacesFilesWhole) {
  TempDir dir;
  std::string nested = dir / "a/b/board.step";
  ASSERT_TRUE(export_step_solid_from_project(board_project(), nested));
  EXPECT_EQ(ov::testing::read_step_solids(nested).size(), 5u);

  // A failed export leaves the earlier file as it was.
  std::string before = ov::testing::read_file(nested);
  Json empty = board_project();
  empty["board"]["outlineLoops"] = Json::array();
  EXPECT_FALSE(export_step_solid_from_project(empty, nested));
  EXPECT_EQ(ov::testing::read_file(nested), before);
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "a/b"), std::filesystem::directory_iterator()), 1);
}

TEST(ExportStepSolidFromProject, NamesTheFoldersItCannotCreateOrWrite) {
  TempDir dir;
  ov::testing::write_file(dir / "plain", "x");
  auto blocked = export_step_solid_from_project(board_project(), dir / "plain/sub/out.step");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().rfind("Failed to create output directory: ", 0), 0u) << blocked.error();
  // A named pipe is refused before anything is built, and without waiting for a reader.
  ASSERT_EQ(::mkfifo((dir / "pipe.step").c_str(), 0600), 0);
  EXPECT_EQ(export_step_solid_from_project(board_project(), dir / "pipe.step").error(),
            "Failed to write STEP file: Cannot write \"" + dir / "pipe.step" + "\": it is a named pipe (FIFO), not a regular file");
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  std::filesystem::create_directory(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0500);
  auto denied = export_step_solid_from_project(board_project(), dir / "locked/out.step");
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().rfind("Failed to write STEP file: ", 0), 0u) << denied.error();
}

TEST(ExportStepSolidFromProject, EscapesNamesAndWritesTheHeader) {
  TempDir dir;
  Json project = board_project();
  project["instances"] = Json{{"Q\\1 \"x\" it's 電", {{"partId", "R0603::RES"}, {"x", 20}, {"y", 20},
                                                      {"rotation", 0}, {"side", "TOP"}}}};
  std::string path = dir / "names.step";
  ASSERT_TRUE(export_step_solid_from_project(project, path));
  std::string text = ov::testing::read_file(path);
  // A backslash is doubled in STEP text; the apostrophe was already replaced.
  EXPECT_NE(text.find("'Q\\\\1 \"x\" it_s 電'"), std::string::npos);
  EXPECT_NE(text.find("('Pelliform Bridge')"), std::string::npos);
  EXPECT_NE(text.find("'Pelliform Bridge',''"), std::string::npos);
  EXPECT_NE(text.find("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-06)"), std::string::npos);
  for (const auto& solids : {ov::testing::read_step_solids(path), ov::testing::read_step_solids_plain(path)}) {
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_EQ(solids[1].name, "Q\\1 \"x\" it_s 電");
  }
}

// A second reader: FreeCAD opens the file and finds every solid. Skipped without FreeCAD.
TEST(ExportStepSolidFromProject, OpensInFreeCad) {
  if (std::system("command -v freecadcmd >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "freecadcmd is not installed (Debian package freecad)";
  }
  TempDir dir;
  std::string path = dir / "board.step";
  ASSERT_TRUE(export_step_solid_from_project(board_project(), path));
  std::string script = dir / "count.py";
  ov::testing::write_file(script,
                          "import Part\n"
                          "shape = Part.read(r'" + path + "')\n"
                          "open(r'" + (dir / "count.txt") + "', 'w').write(str(len(shape.Solids)))\n");
  ASSERT_EQ(std::system(("freecadcmd " + script + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(ov::testing::read_file(dir / "count.txt"), "5");
}

}  // namespace
}  // namespace ov::step_export
