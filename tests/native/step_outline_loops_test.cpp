#include "step_export/outline_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "case_table.h"
#include "core/json.h"
#include "step_export/placement.h"
#include "step_export/solid_names.h"

namespace ov::step_export {
namespace {

GeoPoint pt(double x, double y, std::optional<double> angle = std::nullopt) { return {x, y, angle, {}, {}, {}}; }
GeoPoint centred(double x, double y, double angle, double cx, double cy) { return {x, y, angle, cx, cy, {}}; }

TEST(TrimClosingPoint, DropsARepeatOfTheFirstPointUnlessItEndsAnArc) {
  Loop square{pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 0)};
  EXPECT_EQ(trim_closing_point(square).size(), 3u);
  square.back().angle = 90;
  EXPECT_EQ(trim_closing_point(square).size(), 4u);
  square.back().angle = 360;
  EXPECT_EQ(trim_closing_point(square).size(), 3u);
  // Within 1e-6 is a repeat; 1e-5 away is a point of its own.
  EXPECT_EQ(trim_closing_point({pt(0, 0), pt(10, 0), pt(10, 10), pt(1e-6, -1e-6)}).size(), 3u);
  EXPECT_EQ(trim_closing_point({pt(0, 0), pt(10, 0), pt(10, 10), pt(1e-5, 0)}).size(), 4u);
  EXPECT_EQ(trim_closing_point({pt(0, 0)}).size(), 1u);
}

struct ArcCase {
  const char* name;
  GeoPoint end;
  double cx, cy, radius, transit_x, transit_y;
};

void PrintTo(const ArcCase& c, std::ostream* out) { *out << c.name; }

class ArcFromPoints : public ::testing::TestWithParam<ArcCase> {};

TEST_P(ArcFromPoints, FindsCentreRadiusAndTheMiddleOfTheSweep) {
  const ArcCase& c = GetParam();
  GeoPoint start = pt(0, 0);
  auto arc = arc_from_points(start, c.end, *c.end.angle);
  ASSERT_TRUE(arc) << arc.error();
  EXPECT_NEAR(arc->centre.x, c.cx, 1e-4);
  EXPECT_NEAR(arc->centre.y, c.cy, 1e-4);
  EXPECT_NEAR(arc->radius, c.radius, 1e-4);
  double sweep = arc_sweep(*arc, c.end, *c.end.angle);
  double middle = arc->start_angle + sweep / 2;
  EXPECT_NEAR(arc->centre.x + arc->radius * std::cos(middle), c.transit_x, 1e-4);
  EXPECT_NEAR(arc->centre.y + arc->radius * std::sin(middle), c.transit_y, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArcFromPoints,
    ::testing::Values(ArcCase{"quarter_ccw", pt(10, 0, 90), 5, 5, 7.0711, 5, -2.0711},
                      ArcCase{"quarter_cw", pt(10, 0, -90), 5, -5, 7.0711, 5, 2.0711},
                      ArcCase{"three_quarters_ccw", pt(10, 0, 270), 5, -5, 7.0711, 5, -12.0711},
                      ArcCase{"half_turn", pt(10, 0, 180), 5, 0, 5, 5, -5},
                      ArcCase{"centre_given", centred(10, 0, 90, 5, 5), 5, 5, 7.0711, 5, -2.0711},
                      // Only one centre coordinate: the centre comes from the chord.
                      ArcCase{"centre_half_given", GeoPoint{10, 0, 90, 40, {}, {}}, 5, 5, 7.0711, 5, -2.0711}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArcFromPoints, RefusesDegenerateArcs) {
  EXPECT_EQ(arc_from_points(pt(0, 0), centred(10, 0, 90, 0, 0), 90).error(),
            "Arc radius from center metadata is too small");
  EXPECT_EQ(arc_from_points(pt(1, 1), pt(1, 1, 90), 90).error(), "Arc chord length is too small");
  EXPECT_EQ(arc_from_points(pt(0, 0), pt(10, 0, 720), 720).error(), "Arc angle too close to zero");
}

struct AreaCase {
  const char* name;
  Loop loop;
  double area;
};

void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class LoopSignedArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(LoopSignedArea, FollowsTheLoopsDirection) {
  EXPECT_NEAR(loop_signed_area(GetParam().loop), GetParam().area, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopSignedArea,
    ::testing::Values(AreaCase{"square_ccw", {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)}, 100},
                      AreaCase{"square_cw", {pt(0, 0), pt(0, 10), pt(10, 10), pt(10, 0)}, -100},
                      // Radius 3 within 0.02 mm: 28 pieces, 0.5 * 9 * 28 * sin(2π / 28).
                      AreaCase{"circle", {pt(5, 5), pt(8, 5, 360)}, 28.0376},
                      AreaCase{"circle_clockwise_angle", {pt(5, 5), pt(8, 5, -360)}, 28.0376},
                      AreaCase{"there_and_back", {pt(0, 0), pt(10, 0)}, 0},
                      AreaCase{"single_point", {pt(1, 1)}, 0},
                      // A half disc above the chord: the arc runs clockwise from (10,0) to (0,0).
                      AreaCase{"half_disc", {pt(0, 0), pt(10, 0), pt(0, 0, 180)}, 39.0708}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TraceLoop, BuildsEdgesByTheSegmentKinds) {
  // A straight angle below 0.01 degrees, then an arc, then the closing line.
  auto path = trace_loop({pt(0, 0), pt(10, 0, 0.005), pt(10, 10, 90), pt(0, 10)});
  ASSERT_TRUE(path) << path.error();
  ASSERT_EQ(path->edges.size(), 4u);
  EXPECT_EQ(path->edges[0].kind, LoopEdge::Kind::Line);
  EXPECT_EQ(path->edges[1].kind, LoopEdge::Kind::Arc);
  EXPECT_EQ(path->edges.back().to, 0u);

  // 359.9 on a later point: one circle about the point before it; the rest is ignored.
  auto circle = trace_loop({pt(1, 1), pt(5, 5), pt(8, 5, 359.9), pt(100, 100)});
  ASSERT_TRUE(circle && circle->circle);
  EXPECT_NEAR(circle->circle->radius, 3, 1e-12);
  EXPECT_NEAR(circle->circle->centre.x, 5, 1e-12);

  // 360 on the first point is ignored: the loop is built point by point.
  auto ignored = trace_loop({pt(0, 0, 360), pt(10, 0), pt(10, 10)});
  ASSERT_TRUE(ignored);
  EXPECT_FALSE(ignored->circle);
  EXPECT_EQ(ignored->edges.size(), 3u);

  // Two points: there and back.
  auto two = trace_loop({pt(0, 0), pt(10, 0)});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->edges.size(), 2u);
}

TEST(TraceLoop, ClosesOnTheFirstVertexWhenTheLastPointIsOnIt) {
  auto on_first = trace_loop({pt(0, 0), pt(10, 0), pt(10, 10), pt(5e-7, 0)});
  ASSERT_TRUE(on_first);
  EXPECT_EQ(on_first->edges.size(), 3u);
  EXPECT_EQ(on_first->vertices.size(), 3u);
  auto off_first = trace_loop({pt(0, 0), pt(10, 0), pt(10, 10), pt(1e-5, 0)});
  ASSERT_TRUE(off_first);
  EXPECT_EQ(off_first->edges.size(), 4u);
  // A repeated point adds no zero-length edge.
  auto repeated = trace_loop({pt(0, 0), pt(10, 0), pt(10, 0), pt(10, 10)});
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->edges.size(), 3u);
}

TEST(TraceLoop, RefusesLoopsThatGiveNoWire) {
  EXPECT_EQ(trace_loop({pt(5, 5), pt(5, 5, 360)}).error(), "Circle radius is too small");
  EXPECT_EQ(trace_loop({pt(0, 0)}).error(), "Loop did not generate edges");
  EXPECT_EQ(trace_loop({pt(0, 0), pt(0, 0, 90)}).error(), "Arc chord length is too small");
  // Two points on one place with an arc between them: an edge from a vertex to itself.
  EXPECT_EQ(trace_loop({pt(0, 0), centred(0, 0, 90, 5, 0)}).error(), "Arc starts and ends on the same point");
}

TEST(DistanceToPath, IsExactForLinesArcsAndCircles) {
  auto square = trace_loop({pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)});
  EXPECT_NEAR(distance_to_path(*square, {3, 4}), 3, 1e-12);
  auto circle = trace_loop({pt(0, 0), pt(5, 0, 360)});
  EXPECT_NEAR(distance_to_path(*circle, {1, 0}), 4, 1e-12);
  // The half disc's arc bulges to y = 5 above the chord's middle.
  auto half = trace_loop({pt(0, 0), pt(10, 0), pt(0, 0, 180)});
  ASSERT_TRUE(half) << half.error();
  EXPECT_NEAR(distance_to_path(*half, {5, 4}), 1, 1e-9);
  EXPECT_NEAR(distance_to_path(*half, {5, -3}), 3, 1e-9);
}

TEST(StepItemName, TrimsAndReplacesApostrophes) {
  EXPECT_EQ(step_item_name("  R1 "), "R1");
  EXPECT_EQ(step_item_name("it's"), "it_s");
  EXPECT_EQ(step_item_name(" \t"), "MODEL");
  EXPECT_EQ(step_item_name("電阻\\\"x\""), "電阻\\\"x\"");
}

TEST(NameLessCi, SortsIgnoringAsciiCase) {
  std::vector<std::string> keys{"c2", "C10", "b1", "R1"};
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return name_less_ci(a, b); });
  EXPECT_EQ(keys, (std::vector<std::string>{"b1", "C10", "c2", "R1"}));
  EXPECT_TRUE(name_less_ci("ab", "abc"));
  EXPECT_FALSE(name_less_ci("AB", "ab"));
}

// The table the interface's file-name tests read too: the product and the board solids take
// the stem of the file the save dialog offers ("design.tar.gz" gives design.step, product
// "design", solid "design_PCB"), apostrophes turned as every STEP name turns them.
TEST(BoardSolidName, IsTheStemOfTheOfferedFile) {
  Json table = ov::testing::read_case_table("source_stem_cases.json");
  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    std::optional<std::string> name;
    if (c["name"].is_string()) name = c["name"].get<std::string>();
    std::string stem = c["stem"].get<std::string>();
    EXPECT_EQ(product_name(name), step_item_name(stem)) << c["name"];
    EXPECT_EQ(board_solid_name(name), step_item_name(stem + "_PCB")) << c["name"];
  }
  EXPECT_EQ(board_solid_name(std::string("it's.emn")), "it_s_PCB");
}

TEST(IsTopBoardSide, OnlyBottomAndBotAreBottom) {
  for (const char* side : {"TOP", "top", "Top", "T", "", "top "}) EXPECT_TRUE(is_top_board_side(side)) << side;
  for (const char* side : {"BOTTOM", "bottom", " Bot ", "BOT"}) EXPECT_FALSE(is_top_board_side(side)) << side;
}

using ov::testing::read_case_table;

// The table the interface's placement tests read too: a side word from another writer, with
// a no-break space or a byte-order mark around it, names the same side on both sides.
TEST(IsTopBoardSide, ReadsSideWordsAsTheInterfaceDoes) {
  Json table = read_case_table("side_cases.json");
  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    std::string side = c["side"].get<std::string>();
    EXPECT_EQ(is_top_board_side(side), c["top"].get<bool>()) << side;
  }
}

Loop loop_of(const Json& points) {
  Loop loop;
  for (const Json& p : points) {
    GeoPoint point = pt(p["x"].get<double>(), p["y"].get<double>());
    if (p.contains("angle")) point.angle = p["angle"].get<double>();
    if (p.contains("arcCenterX")) point.arc_center_x = p["arcCenterX"].get<double>();
    if (p.contains("arcCenterY")) point.arc_center_y = p["arcCenterY"].get<double>();
    loop.push_back(point);
  }
  return loop;
}

// The table the interface's board-plan tests read too: the STEP board and part bodies take
// the same loops as outline, cut-outs and further bodies as the views and the other exports.
TEST(PlanOutlineShapes, NestsLoopsAsTheInterfaceDoes) {
  Json table = read_case_table("outline_shape_cases.json");
  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    std::vector<Loop> loops;
    for (const Json& points : c["loops"]) loops.push_back(loop_of(points));
    Json shapes = Json::array();
    for (const auto& shape : plan_outline_shapes(loops)) shapes.push_back({{"outer", shape.outer}, {"cutouts", shape.cutouts}});
    EXPECT_EQ(shapes, c["shapes"]) << c["name"].get<std::string>();
    if (!c.contains("points")) continue;
    Json points = Json::array();
    for (const Loop& loop : loops) points.push_back(area_polygon(loop).size());
    EXPECT_EQ(points, c["points"]) << c["name"].get<std::string>();
  }
}

// The table the interface's geometry tests read too: the board solid classifies a hole's
// centre by the same point test as the board plan, the layer map and the ODB++ readers.
TEST(PolygonContains, ClassifiesPointsAsTheInterfaceDoes) {
  Json table = read_case_table("point_in_polygon_cases.json");
  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    std::vector<Point2> polygon;
    for (const Json& p : c["polygon"]) polygon.push_back({p[0].get<double>(), p[1].get<double>()});
    for (const Json& p : c["points"]) {
      Point2 at{p["at"][0].get<double>(), p["at"][1].get<double>()};
      EXPECT_EQ(polygon_contains(polygon, at), p["inside"].get<bool>())
          << c["name"].get<std::string>() << ": " << p["why"].get<std::string>();
    }
  }
}

struct PiecesCase {
  const char* name;
  double radius, sweep;
  ArcTolerance tolerance;
  int pieces;
};

void PrintTo(const PiecesCase& c, std::ostream* out) { *out << c.name; }

class ArcPieces : public ::testing::TestWithParam<PiecesCase> {};

// The same pieces as the interface's arcPieceCount for the same tolerance.
TEST_P(ArcPieces, KeepEveryPieceWithinTheTolerance) {
  const PiecesCase& c = GetParam();
  EXPECT_EQ(arc_pieces(c.radius, c.sweep, c.tolerance), c.pieces);
}

constexpr double kQuarter = std::numbers::pi / 2;

INSTANTIATE_TEST_SUITE_P(
    Cases, ArcPieces,
    ::testing::Values(
        // A chord over angle a strays r(1 - cos(a/2)): 0.01 mm on radius 10 allows about 5.13° a piece.
        PiecesCase{"quarter_within_a_hundredth", 10, kQuarter, {0.01, 1, 0}, 18},
        PiecesCase{"turn_within_a_hundredth_in_fours", 10, 4 * kQuarter, {0.01, 1, 0}, 72},
        PiecesCase{"clockwise_sweep", 10, -kQuarter, {0.01, 1, 0}, 18},
        PiecesCase{"radius_within_the_error", 0.005, 2 * kQuarter, {0.01, 1, 0}, 1},
        PiecesCase{"turn_of_a_radius_within_the_error", 0.005, 4 * kQuarter, {0.01, 1, 0}, 4},
        PiecesCase{"fewest_pieces", 0.005, kQuarter, {0.01, 4, 0}, 4},
        PiecesCase{"widest_piece", 1, kQuarter, {0.5, 1, 15}, 6},
        PiecesCase{"tenth_of_a_degree_at_least", 1e9, 4 * kQuarter, {0.01, 1, 0}, 3600},
        PiecesCase{"radius_not_a_number", std::nan(""), 2 * kQuarter, {0.01, 3, 0}, 3},
        PiecesCase{"sweep_not_finite", 5, INFINITY, {0.01, 2, 0}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The table the interface's placement tests read too: where the 2D and 3D views put a
// part at (10, 20) turned 90 degrees on a 1.6 mm board.
TEST(ComponentPlacement, PutsLocalPointsWhereTheViewsDrawThem) {
  std::ifstream file(OV_TEST_FIXTURES "/cases/placement_cases.json");
  ASSERT_TRUE(file) << "no placement table";
  Json table = Json::parse(file);
  const Json& at = table["instance"];
  double thickness = table["boardThicknessMm"].get<double>();
  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    std::optional<std::string> format;
    if (!c["sourceFormat"].is_null()) format = c["sourceFormat"].get<std::string>();
    std::string side = c["side"].get<std::string>();
    auto placement = component_placement(
        {at["x"].get<double>(), at["y"].get<double>(), at["rotation"].get<double>(), side}, thickness, format);
    auto board = place_point(placement, c["local"].get<std::array<double, 3>>());
    auto expected = c["board"].get<std::array<double, 3>>();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(board[i], expected[i], 1e-12) << c["name"].get<std::string>() << " axis " << i;
  }
}

}  // namespace
}  // namespace ov::step_export
