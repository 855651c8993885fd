#include "project/project_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "case_names.h"

namespace ov::project {
namespace {

// A valid document with one part, one instance and a square outline; cases patch it.
Json base_payload() {
  return Json::parse(R"({
    "parts": {"R0603::RES": {"partNumber": "R0603", "lengthMm": 1.6, "widthMm": 0.8,
                             "thermal": {"tim": {"enabled": false}}, "match": {"status": "matched"}}},
    "instances": {"R1": {"refDes": "R1", "partId": "R0603::RES", "x": 10, "y": 20.5,
                         "rotation": 90, "side": "TOP", "active": false, "visible": true}},
    "board": {"outlineLoops": [[{"x": 0, "y": 0, "id": 0}, {"x": 50, "y": 0, "id": 0, "angle": 0},
                                {"x": 50, "y": 40, "id": 0}]],
              "drilledHoles": [{"x": 5, "y": 5, "dia": 0.8, "plating": "PTH"}],
              "thicknessMm": 1.6, "stats": {"width": 50, "height": 40}},
    "metadata": {"sourceFormat": "idf", "sourceFileName": "demo.emn"}
  })");
}

// Replaces the value at a JSON pointer, or removes it when `replacement` is discarded.
Json patched(const char* pointer, const Json& replacement) {
  Json payload = base_payload();
  Json::json_pointer at(pointer);
  if (replacement.is_discarded()) {
    payload[at.parent_pointer()].erase(at.back());
  } else {
    payload[at] = replacement;
  }
  return payload;
}

const Json kRemove = Json(Json::value_t::discarded);

std::string error_of(const Json& payload) {
  auto read = read_project_payload(payload);
  return read ? std::string("accepted") : read.error();
}

TEST(ReadProjectPayload, ReadsTheFieldsTheExportUses) {
  auto read = read_project_payload(base_payload());
  ASSERT_TRUE(read) << read.error();
  const ProjectPayload& payload = *read;
  ASSERT_EQ(payload.parts.count("R0603::RES"), 1u);
  const PartDefinition& part = payload.parts.at("R0603::RES");
  EXPECT_EQ(part.length_mm, 1.6);
  EXPECT_EQ(part.width_mm, 0.8);
  EXPECT_FALSE(part.height_mm);
  EXPECT_FALSE(part.geometry);
  const ComponentInstance& r1 = payload.instances.at("R1");
  EXPECT_EQ(r1.part_id, "R0603::RES");
  EXPECT_EQ(r1.x, 10.0);
  EXPECT_EQ(r1.y, 20.5);
  EXPECT_EQ(r1.rotation, 90.0);
  EXPECT_EQ(r1.side, "TOP");
  ASSERT_EQ(payload.board.outline_loops.size(), 1u);
  ASSERT_EQ(payload.board.outline_loops[0].size(), 3u);
  EXPECT_EQ(payload.board.outline_loops[0][1].x, 50.0);
  EXPECT_EQ(payload.board.outline_loops[0][1].angle, 0.0);
  EXPECT_FALSE(payload.board.outline_loops[0][0].angle);
  ASSERT_EQ(payload.board.drilled_holes.size(), 1u);
  EXPECT_EQ(payload.board.drilled_holes[0].dia, 0.8);
  EXPECT_EQ(payload.board.thickness_mm, 1.6);
  ASSERT_TRUE(payload.metadata);
  EXPECT_EQ(payload.metadata->source_file_name, "demo.emn");
  EXPECT_EQ(payload.metadata->source_format, "idf");
}

TEST(ReadProjectPayload, MinimalDocumentHasNoHolesAndNoMetadata) {
  auto read = read_project_payload(
      Json::parse(R"({"parts": {}, "instances": {}, "board": {"outlineLoops": [], "thicknessMm": 1.6}})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->parts.empty());
  EXPECT_TRUE(read->instances.empty());
  EXPECT_TRUE(read->board.drilled_holes.empty());
  EXPECT_EQ(read->board.thickness_mm, 1.6);
  EXPECT_FALSE(read->metadata);
}

TEST(ReadProjectPayload, AcceptsTheAliases) {
  Json payload = base_payload();
  payload["board"].erase("drilledHoles");
  payload["board"]["holes"] = Json::parse(R"([{"x": 1, "y": 2, "dia": 3}, {"x": 4, "y": 5, "dia": 6}])");
  payload["instances"]["R1"].erase("partId");
  payload["instances"]["R1"]["partNumber"] = "R0603::RES";
  auto read = read_project_payload(payload);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->board.drilled_holes.size(), 2u);
  EXPECT_EQ(read->board.drilled_holes[1].dia, 6.0);
  EXPECT_EQ(read->instances.at("R1").part_id, "R0603::RES");
}

TEST(ReadProjectPayload, ReadsThePositionalForms) {
  auto read = read_project_payload(Json::parse(R"([
    {"C1::0402": [1.0, 0.5, null, [[[0, 0, null, null, null, null], [1, 0, 90, 0.5, 0, true]]]]},
    {"C1": ["C1::0402", 3, 4, 45, "BOTTOM"]},
    [[[[1, 2, 0, null, null, null, null], [3, 4, -3, 180, 2, 3, false]]], [[7, 8, 0.5]], 2],
    ["x.emn"]
  ])"));
  ASSERT_TRUE(read) << read.error();
  const PartDefinition& part = read->parts.at("C1::0402");
  EXPECT_EQ(part.length_mm, 1.0);
  EXPECT_FALSE(part.height_mm);
  ASSERT_TRUE(part.geometry);
  EXPECT_EQ((*part.geometry)[0][1].angle, 90.0);
  EXPECT_EQ((*part.geometry)[0][1].clockwise_flag, true);
  EXPECT_EQ(read->instances.at("C1").side, "BOTTOM");
  const BoardOutlinePoint& second = read->board.outline_loops[0][1];
  EXPECT_EQ(second.id, -3);
  EXPECT_EQ(second.arc_center_y, 3.0);
  EXPECT_EQ(second.clockwise_flag, false);
  EXPECT_EQ(read->board.drilled_holes[0].dia, 0.5);
  EXPECT_EQ(read->board.thickness_mm, 2.0);
  EXPECT_EQ(read->metadata->source_file_name, "x.emn");

  // The metadata may be left off the end.
  auto without_metadata = read_project_payload(Json::parse(R"([{}, {}, [[], [], 1.6]])"));
  ASSERT_TRUE(without_metadata) << without_metadata.error();
  EXPECT_FALSE(without_metadata->metadata);
}

TEST(ReadProjectPayload, KeysAreMatchedExactlyAndOthersSkipped) {
  // "PartId" is not "partId": skipped, so the instance lacks its part.
  Json payload = base_payload();
  payload["instances"]["R1"].erase("partId");
  payload["instances"]["R1"]["PartId"] = "x";
  EXPECT_EQ(error_of(payload), "Invalid project payload: missing field `partId`");
}

TEST(ReadProjectPayload, ImportedKeysAreOrdinaryMapKeys) {
  Json payload = base_payload();
  payload["parts"]["__proto__"] = Json::object();
  payload["instances"]["constructor"] =
      Json::parse(R"({"partId": "__proto__", "x": 0, "y": 0, "rotation": 0, "side": "TOP"})");
  auto read = read_project_payload(payload);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->parts.size(), 2u);
  EXPECT_EQ(read->instances.at("constructor").part_id, "__proto__");
}

struct AcceptedCase {
  const char* name;
  const char* pointer;
  Json value;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }

class PayloadAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(PayloadAccepted, Reads) {
  const auto& c = GetParam();
  auto read = read_project_payload(patched(c.pointer, c.value));
  EXPECT_TRUE(read) << c.name << ": " << read.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadAccepted,
    ::testing::Values(
        AcceptedCase{"metadata null", "/metadata", nullptr},
        AcceptedCase{"metadata empty", "/metadata", Json::object()},
        AcceptedCase{"metadata absent", "/metadata", kRemove},
        AcceptedCase{"source file name null", "/metadata/sourceFileName", nullptr},
        AcceptedCase{"outline id 0 and -3", "/board/outlineLoops",
                     Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":1,"y":0,"id":-3}]])")},
        AcceptedCase{"outline point as array", "/board/outlineLoops",
                     Json::parse("[[[1, 2, 0, null, null, null, null]]]")},
        AcceptedCase{"thickness as integer", "/board/thicknessMm", 2},
        AcceptedCase{"thickness as large unsigned", "/board/thicknessMm",
                     std::numeric_limits<std::uint64_t>::max()},
        AcceptedCase{"geometry null", "/parts/R0603::RES/geometry", nullptr},
        AcceptedCase{"part without size", "/parts/R0603::RES",
                     Json::parse(R"({"partNumber": "R0603"})")},
        AcceptedCase{"part as array of nulls", "/parts/R0603::RES",
                     Json::parse("[null, null, null, null]")},
        AcceptedCase{"angle and centre null", "/board/outlineLoops/0/0",
                     Json::parse(R"({"x":0,"y":0,"id":0,"angle":null,"arcCenterX":null,"largeArc":null})")},
        AcceptedCase{"skipped keys of any value", "/board/stackup",
                     Json::parse(R"({"layers": "not a list", "totalThickness": [1]})")},
        AcceptedCase{"skipped thermal of any value", "/parts/R0603::RES/thermal", 5},
        AcceptedCase{"skipped active of any value", "/instances/R1/active", "yes"},
        AcceptedCase{"empty side", "/instances/R1/side", ""}),
    ov::testing::CaseName());

struct RefusedCase {
  const char* name;
  const char* pointer;
  Json value;
  const char* message;  // after "Invalid project payload: "
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class PayloadRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PayloadRefused, WithItsMessage) {
  const auto& c = GetParam();
  EXPECT_EQ(error_of(patched(c.pointer, c.value)),
            std::string("Invalid project payload: ") + c.message)
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadRefused,
    ::testing::Values(
        RefusedCase{"numeric source file name", "/metadata/sourceFileName", 7,
                    "invalid type: integer `7`, expected a string"},
        RefusedCase{"metadata of another type", "/metadata", true,
                    "invalid type: boolean `true`, expected struct ProjectMetadata"},
        RefusedCase{"metadata array too long", "/metadata", Json::parse(R"(["a", "idf", "c"])"),
                    "invalid length 3, expected fewer elements in array"},
        RefusedCase{"numeric source format", "/metadata/sourceFormat", 1,
                    "invalid type: integer `1`, expected a string"},
        RefusedCase{"metadata empty array", "/metadata", Json::array(),
                    "invalid length 0, expected struct ProjectMetadata with 1 element"},
        RefusedCase{"holes under both keys", "/board/holes", Json::array(),
                    "duplicate field `drilledHoles`"},
        RefusedCase{"part under both keys", "/instances/R1/partNumber", "R0603::RES",
                    "duplicate field `partId`"},
        RefusedCase{"instance without side", "/instances/R1/side", kRemove,
                    "missing field `side`"},
        RefusedCase{"instance without x and side", "/instances/R1",
                    Json::parse(R"({"partId": "p", "y": 0, "rotation": 0})"), "missing field `x`"},
        RefusedCase{"board without thickness", "/board/thicknessMm", kRemove,
                    "missing field `thicknessMm`"},
        RefusedCase{"board without outline", "/board/outlineLoops", kRemove,
                    "missing field `outlineLoops`"},
        RefusedCase{"outline id with fraction", "/board/outlineLoops/0/0/id", 1.0,
                    "invalid type: floating point `1.0`, expected i64"},
        RefusedCase{"outline id beyond i64", "/board/outlineLoops/0/0/id",
                    std::numeric_limits<std::uint64_t>::max(),
                    "invalid value: integer `18446744073709551615`, expected i64"},
        RefusedCase{"outline point without id", "/board/outlineLoops/0/0/id", kRemove,
                    "missing field `id`"},
        RefusedCase{"thickness as text", "/board/thicknessMm", "1.6",
                    "invalid type: string \"1.6\", expected f64"},
        RefusedCase{"not-finite number sent as null", "/instances/R1/x", nullptr,
                    "invalid type: null, expected f64"},
        RefusedCase{"short outline point array", "/board/outlineLoops/0/0",
                    Json::parse("[1, 2, 0]"),
                    "invalid length 3, expected struct BoardOutlinePoint with 7 elements"},
        RefusedCase{"long outline point array", "/board/outlineLoops/0/0",
                    Json::parse("[1, 2, 0, null, null, null, null, 8]"),
                    "invalid length 8, expected fewer elements in array"},
        RefusedCase{"outline point of another type", "/board/outlineLoops/0/0", "p",
                    "invalid type: string \"p\", expected struct BoardOutlinePoint"},
        RefusedCase{"loop not a list", "/board/outlineLoops/0", Json::object(),
                    "invalid type: map, expected a sequence"},
        RefusedCase{"large arc as number", "/board/outlineLoops/0/0/largeArc", 1,
                    "invalid type: integer `1`, expected a boolean"},
        RefusedCase{"angle as text", "/board/outlineLoops/0/1/angle", "90",
                    "invalid type: string \"90\", expected f64"},
        RefusedCase{"hole without dia", "/board/drilledHoles/0/dia", kRemove,
                    "missing field `dia`"},
        RefusedCase{"short hole array", "/board/drilledHoles/0", Json::parse("[1, 2]"),
                    "invalid length 2, expected struct BoardHole with 3 elements"},
        RefusedCase{"holes not a list", "/board/drilledHoles", Json::object(),
                    "invalid type: map, expected a sequence"},
        RefusedCase{"geometry not a list", "/parts/R0603::RES/geometry", 3,
                    "invalid type: integer `3`, expected a sequence"},
        RefusedCase{"geometry point without y", "/parts/R0603::RES/geometry",
                    Json::parse(R"([[{"x": 1}]])"), "missing field `y`"},
        RefusedCase{"short geometry point array", "/parts/R0603::RES/geometry",
                    Json::parse("[[[1, 2]]]"),
                    "invalid length 2, expected struct GeoPoint with 6 elements"},
        RefusedCase{"short part array", "/parts/R0603::RES", Json::parse("[1]"),
                    "invalid length 1, expected struct PartDefinition with 4 elements"},
        RefusedCase{"part of another type", "/parts/R0603::RES", nullptr,
                    "invalid type: null, expected struct PartDefinition"},
        RefusedCase{"length as text", "/parts/R0603::RES/lengthMm", "2",
                    "invalid type: string \"2\", expected f64"},
        RefusedCase{"short instance array", "/instances/R1", Json::parse(R"(["p", 1, 2, 0])"),
                    "invalid length 4, expected struct ComponentInstance with 5 elements"},
        RefusedCase{"part id as number", "/instances/R1/partId", 5,
                    "invalid type: integer `5`, expected a string"},
        RefusedCase{"parts as list", "/parts", Json::array(),
                    "invalid type: sequence, expected a map"},
        RefusedCase{"instances absent", "/instances", kRemove, "missing field `instances`"},
        RefusedCase{"board as number", "/board", 1.5,
                    "invalid type: floating point `1.5`, expected struct PcbBoard"},
        RefusedCase{"board array with loops only", "/board", Json::parse("[[]]"),
                    "invalid length 2, expected struct PcbBoard with 3 elements"},
        RefusedCase{"board array without thickness", "/board", Json::parse("[[], []]"),
                    "invalid length 2, expected struct PcbBoard with 3 elements"},
        RefusedCase{"board empty array", "/board", Json::array(),
                    "invalid length 0, expected struct PcbBoard with 3 elements"}),
    ov::testing::CaseName());

TEST(ReadProjectPayload, RefusesOtherTopLevelShapes) {
  EXPECT_EQ(error_of(Json("text")),
            "Invalid project payload: invalid type: string \"text\", expected struct ProjectPayload");
  EXPECT_EQ(error_of(Json(nullptr)),
            "Invalid project payload: invalid type: null, expected struct ProjectPayload");
  EXPECT_EQ(error_of(Json::parse("[{}, {}]")),
            "Invalid project payload: invalid length 2, expected struct ProjectPayload with 4 elements");
  EXPECT_EQ(error_of(Json::parse(R"([{}, {}, [[], [], 1], null, 5])")),
            "Invalid project payload: invalid length 5, expected fewer elements in array");
  EXPECT_EQ(error_of(Json::parse(R"([[], {}, [[], [], 1]])")),
            "Invalid project payload: invalid type: sequence, expected a map");
}

TEST(ReadProjectPayload, TheFirstFailureInDocumentOrderWins) {
  // "holes" comes first and fails before the duplicate is seen.
  Json board = Json::parse(R"({"holes": 1, "drilledHoles": [], "thicknessMm": 1})");
  Json payload = patched("/board", board);
  EXPECT_EQ(error_of(payload), "Invalid project payload: invalid type: integer `1`, expected a sequence");
  EXPECT_EQ(parse_project_payload(payload).error(), "invalid type: integer `1`, expected a sequence");
}

}  // namespace
}  // namespace ov::project
