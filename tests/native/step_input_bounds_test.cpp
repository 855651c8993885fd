/*
 * Checks the STEP export's input checks against shared JSON case tables. The count bounds and the
 * per-field value ranges must match the tables row by row, and each table case must be refused
 * with the table's exact text or accepted. Count cases become documents through case_project,
 * which builds outlines, holes, parts and instances from a few counts. Value cases patch one field
 * of a fixed JSON document, pass it through the project reader, then through step_input_refusal.
 * field_of and path_text turn a case's path into the reader's field name and into the path text
 * the refusal quotes.
 */
#include "step_export/input_bounds.h"

#include <gtest/gtest.h>

#include <set>

#include "case_table.h"
#include "project/project_values.h"
#include "step_export/step_export.h"
#include "temp_dir.h"

namespace ov::step_export {
namespace {

using project::BoardOutlinePoint;
using project::GeoPoint;

// `points` points on the edge of a 10 mm square, as many as are asked for.
template <class Point>
std::vector<Point> loop_of(std::size_t points) {
  std::vector<Point> loop(points);
  for (std::size_t i = 0; i < points; ++i) {
    // x is 10 only when i%4 is 1 or 2, and y only when it is 2 or 3, so the points go (0,0),
    // (10,0), (10,10), (0,10) and repeat around the square.
    loop[i].x = static_cast<double>(i % 4 == 1 || i % 4 == 2) * 10;
    // The i*1e-6 rise keeps every point distinct when a loop wraps the square more than once:
    // point 5 lands at (10, 5e-6), not on point 1.
    loop[i].y = static_cast<double>(i % 4 >= 2) * 10 + static_cast<double>(i) * 1e-6;
  }
  return loop;
}

// Each run is a [count, points] pair that adds count loops of points points each, so [[2, 4], [1,
// 6]] gives two 4-point loops, then one 6-point loop.
template <class Point>
std::vector<std::vector<Point>> loops_of(const Json& runs) {
  std::vector<std::vector<Point>> loops;
  for (const Json& run : runs) {
    auto [count, points] = run.get<std::pair<std::size_t, std::size_t>>();
    for (std::size_t i = 0; i < count; ++i) loops.push_back(loop_of<Point>(points));
  }
  return loops;
}

// The document a case of the table describes.
project::ProjectPayload case_project(const Json& c) {
  project::ProjectPayload project;
  project.board.thickness_mm = 1.6;
  // Without a boardLoops key the board is one 4-point square.
  project.board.outline_loops = loops_of<BoardOutlinePoint>(c.value("boardLoops", Json::parse("[[1, 4]]")));
  // Every hole is the same {5, 5, 0.3}, so only the number of holes varies.
  project.board.drilled_holes.assign(c.value("holes", std::size_t{0}), {5, 5, 0.3});
  for (std::size_t i = 0, n = c.value("boxParts", std::size_t{0}); i < n; ++i) {
    project.parts["P" + std::to_string(i)] = {1.6, 0.8, 0.5, {}};
  }
  // QFN leaves length and width empty and takes its shape from the outline loops instead.
  if (c.contains("outlinePart")) project.parts["QFN"] = {{}, {}, 1, loops_of<GeoPoint>(c["outlinePart"])};
  // Numbering carries on across runs, so [[2, "P0"], [1, "QFN"]] makes U0 and U1 on P0 and U2 on
  // QFN.
  std::size_t number = 0;
  for (const Json& run : c.value("instances", Json::array())) {
    for (std::size_t i = 0, n = run[0].get<std::size_t>(); i < n; ++i) {
      project.instances["U" + std::to_string(number++)] = {run[1].get<std::string>(), 1, 1, 0, "TOP"};
    }
  }
  return project;
}

// The table must have as many bounds as kCountBounds, and each bound's limit and noun must match
// its row.
TEST(StepInputBounds, HoldsTheBoundsOfTheTableOfCases) {
  Json table = ov::testing::read_case_table("step_input_bounds.json");
  ASSERT_EQ(table["bounds"].size(), std::size(kCountBounds));
  for (const CountBound* bound : kCountBounds) {
    const Json& row = table["bounds"][std::string(bound->key)];
    EXPECT_EQ(row["most"].get<std::size_t>(), bound->most) << bound->key;
    EXPECT_EQ(row["what"].get<std::string>(), bound->what) << bound->key;
  }
}

// Each document of the table is refused with its text, or taken, before any solid is built.
TEST(StepInputBounds, RefusesEveryDocumentOverABoundSayingByHowMuch) {
  Json table = ov::testing::read_case_table("step_input_bounds.json");
  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    const std::string name = c["name"].get<std::string>();
    auto refusal = step_input_refusal(case_project(c));
    // The message after EXPECT_FALSE is streamed only when the check fails, so *refusal is read
    // only when a refusal exists. value_or("taken") makes an accepted document show up as "taken"
    // against the expected text.
    if (c["refusal"].is_null()) EXPECT_FALSE(refusal) << name << ": " << *refusal;
    else EXPECT_EQ(refusal.value_or("taken"), c["refusal"].get<std::string>()) << name;
  }
}

// The export itself says the refusal and writes nothing.
TEST(StepInputBounds, IsCheckedBeforeTheSolidsAreBuilt) {
  ov::testing::TempDir dir;
  // 600000 holes is 100000 over the 500000 bound, the numbers the error text quotes.
  Json c = {{"holes", 600000}};
  auto done = export_step_solid(case_project(c), dir / "out.step");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "The STEP export takes at most 500000 holes: the board has 600000, 100000 too many");
  // The missing file shows the refusal came before anything was written.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.step"));
}

// The fields of the document the native reader keeps, as the table of ranges names them.
const std::set<std::string> kReadFields = {
    "board.thicknessMm", "point.x", "point.y", "point.angle", "point.arcCenterX", "point.arcCenterY",
    "hole.x", "hole.y", "hole.dia", "part.lengthMm", "part.widthMm", "part.heightMm",
    "instance.x", "instance.y", "instance.rotation"};

// The field a case's path sets: board.thicknessMm, point.x, hole.dia, part.heightMm, instance.x.
std::string field_of(const Json& at) {
  // Paths look like ["board", "outlineLoops", 0, 1, "x"], ["parts", id, "geometry", 0, 0, "x"] or
  // ["instances", id, "x"]. The first and last elements pick the field.
  const std::string first = at[0].get<std::string>();
  const std::string last = at.back().get<std::string>();
  if (first == "board") {
    const std::string list = at[1].get<std::string>();
    if (list == "outlineLoops") return "point." + last;
    if (list == "drilledHoles") return "hole." + last;
    // A board path whose second element is neither list, such as ["board", "thicknessMm"], gives
    // board.thicknessMm.
    return "board." + last;
  }
  // Under parts, at[2] decides between a geometry point and a part dimension.
  if (first == "parts") return at[2] == "geometry" ? "point." + last : "part." + last;
  return "instance." + last;
}

// The path as the project file's check writes it: board.outlineLoops[0][1].x, instances["R1"].x.
std::string path_text(const Json& at) {
  // ["instances", "R1", "x"] gives instances["R1"].x. Numbers become [n], a non-board key at index
  // 1 is JSON-quoted in brackets, and names join with dots.
  std::string out;
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (at[i].is_number()) out += "[" + std::to_string(at[i].get<std::size_t>()) + "]";
    else if (i == 1 && at[0] != "board") out += "[" + at[i].dump() + "]";
    else out += (i == 0 ? "" : ".") + at[i].get<std::string>();
  }
  return out;
}

TEST(ProjectValues, HoldsTheRangesOfTheProjectFile) {
  Json table = ov::testing::read_case_table("part_value_bounds.json");
  const Json& rows = table["boardRanges"];
  // Every range in the code must appear in the table with the same label, unit and limits. The
  // refusal text is compared only for rows that give one.
  for (const auto& row : project::kBoardValueRanges) {
    ASSERT_TRUE(rows.contains(std::string(row.key))) << row.key;
    const Json& want = rows[std::string(row.key)];
    EXPECT_EQ(want["label"].get<std::string>(), row.range.label) << row.key;
    EXPECT_EQ(want["unit"].get<std::string>(), row.range.unit) << row.key;
    EXPECT_EQ(want["min"].get<double>(), row.range.min) << row.key;
    EXPECT_EQ(want["max"].get<double>(), row.range.max) << row.key;
    if (want.contains("refusal")) EXPECT_EQ(want["refusal"].get<std::string>(), range_refusal(row.range)) << row.key;
  }
  // Where the table says which field takes which range, every field the reader keeps takes it here too.
  const Json fields = table.value("projectFields", Json::object());
  // Fields the native reader drops are skipped. For the rest, the code's range name must equal the
  // table's.
  for (const auto& [field, range] : fields.items()) {
    if (!kReadFields.count(field)) continue;
    const project::ProjectFieldRange* mine = nullptr;
    for (const auto& entry : project::kProjectFieldRanges) {
      // With no break, a field listed twice resolves to its last entry.
      if (entry.field == field) mine = &entry;
    }
    ASSERT_NE(mine, nullptr) << field;
    EXPECT_EQ(mine->range, range.get<std::string>()) << field;
  }
}

// Every value the project file refuses in a field the native reader keeps is refused by the
// export with the same words, where it is and what it is.
TEST(ProjectValues, RefusesTheValuesTheProjectFileRefuses) {
  Json table = ov::testing::read_case_table("part_value_bounds.json");
  ASSERT_FALSE(table["boardCases"].empty());
  std::size_t taken = 0;
  for (const Json& c : table["boardCases"]) {
    const std::string name = c["name"].get<std::string>();
    const Json& at = c["at"];
    // Cases on fields the reader does not keep are skipped and not counted.
    if (!kReadFields.count(field_of(at))) continue;
    ++taken;
    // The base document has one part with geometry, one instance, one outline loop and one hole.
    Json document = Json::parse(R"({
      "parts": {"R0603::RES": {"lengthMm": 1.6, "widthMm": 0.8, "heightMm": 0.5,
                               "geometry": [[{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}]]}},
      "instances": {"R1": {"partId": "R0603::RES", "x": 20, "y": 20, "rotation": 0, "side": "TOP"}},
      "board": {"outlineLoops": [[{"x": 0, "y": 0, "id": 0}, {"x": 100, "y": 0, "id": 0}, {"x": 100, "y": 80, "id": 0}]],
                "drilledHoles": [{"x": 10, "y": 10, "dia": 2}], "thicknessMm": 1.6}})");
    Json* holder = &document;
    // The walk stops before the last element, so holder ends on the object whose field the case
    // then overwrites.
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
      holder = at[i].is_number() ? &(*holder)[at[i].get<std::size_t>()] : &(*holder)[at[i].get<std::string>()];
    }
    (*holder)[at.back().get<std::string>()] = c["value"];
    auto payload = project::read_project_payload(document);
    // The reader must accept the value, because refusing it is left to the export check.
    ASSERT_TRUE(payload) << name << ": " << payload.error();
    auto refusal = step_input_refusal(*payload);
    if (c["refusal"].is_null()) {
      EXPECT_FALSE(refusal) << name << ": " << *refusal;
      continue;
    }
    // The expected text joins the path as path_text writes it, the value as script_number_text
    // writes it, and the table's reason.
    EXPECT_EQ(refusal.value_or("taken"), "The STEP export cannot take " + path_text(at) + " = " +
                                             script_number_text(c["value"].get<double>()) + ": " +
                                             c["refusal"].get<std::string>())
        << name;
  }
  // Fails when every case was skipped, since otherwise the test would pass without checking
  // anything.
  EXPECT_GT(taken, 0u);
}

TEST(ScriptNumberText, WritesNumbersAsTheInterfaceDoes) {
  struct Case {
    double value;
    const char* text;
  };
  // Per these cases, exponent form starts at 1e21 and below 1e-6, negative zero prints as 0, and
  // values below 1e21 print as plain digits.
  for (const auto& [value, text] :
       {Case{0, "0"}, Case{-0.0, "0"}, Case{0.25, "0.25"}, Case{-273.15, "-273.15"}, Case{10000, "10000"},
        Case{1e21, "1e+21"}, Case{123456789012345680000.0, "123456789012345680000"}, Case{1e-7, "1e-7"},
        Case{0.000001, "0.000001"}, Case{1.5e300, "1.5e+300"}, Case{-1e-300, "-1e-300"}}) {
    EXPECT_EQ(script_number_text(value), text) << text;
  }
  // range_refusal puts the label, both limits in that number form and the unit into one sentence.
  EXPECT_EQ(range_refusal({"Coordinate", "mm", -1e15, 1e15}), "Coordinate must be a number from -1e15 to 1e15 mm");
  EXPECT_EQ(range_refusal({"Tj limit", "\u00b0C", -273.15, 1000}), "Tj limit must be a number from -273.15 to 1000 \u00b0C");
  // A 61-character key is cut to 60 characters plus an ellipsis before being quoted in the path.
  EXPECT_EQ(project::entry_path("instances", std::string(61, 'K')), "instances[\"" + std::string(60, 'K') + "\u2026\"]");
}

}  // namespace
}  // namespace ov::step_export
