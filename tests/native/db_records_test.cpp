/*
 * Checks how part and material inputs are read from JSON and how records are written back.
 * Table-driven cases pair a JSON text with either an empty error, meaning the read succeeds, or
 * the exact message the reader must give. Direct tests then trace each field, the positional array
 * form, lists given as arrays or as text with one row per line, and the key order and null
 * handling of the written records.
 */
#include "db/library_records.h"

#include <gtest/gtest.h>
#include "case_names.h"

namespace ov::db {
namespace {

// One read case: the label names it in test output, the json is parsed before the read, and the
// error is compared exactly.
struct ReadCase {
  const char* label;
  const char* json;
  const char* error;  // empty: the record reads
};

// Lets gtest print a failing case by its label rather than as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

class PartInputReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PartInputReadTest, ReadsOrNamesTheFault) {
  auto read = read_part_record_input(Json::parse(GetParam().json));
  // The branch depends on whether an error is expected; ASSERT_FALSE comes first, so error() is
  // never asked of a successful read.
  if (std::string(GetParam().error).empty()) {
    EXPECT_TRUE(read.ok()) << read.error();
  } else {
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), GetParam().error);
  }
}

// Keys must match camelCase exactly, so snake_case or capitalised forms leave partNumber missing.
// Unknown keys are skipped whatever they hold, and null is allowed for optional fields but not for
// the part number. No value is converted between text, number and boolean. With several faults the
// first in document order is reported, so rja comes before partNumber. The array form is
// positional, with exactly 14 elements.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartInputReadTest,
    ::testing::Values(
        ReadCase{"only the part number", R"({"partNumber":"R1"})", ""},
        ReadCase{"unknown key skipped", R"({"partNumber":"R1","colour":{"x":[1]}})", ""},
        ReadCase{"null optional", R"({"partNumber":"R1","power":null,"vendorCode":null})", ""},
        ReadCase{"snake_case key", R"({"part_number":"R1"})", "missing field `partNumber`"},
        ReadCase{"key in other case", R"({"PartNumber":"R1"})", "missing field `partNumber`"},
        ReadCase{"null part number", R"({"partNumber":null})", "invalid type: null, expected a string"},
        ReadCase{"number as text", R"({"partNumber":"R1","power":"5"})",
                 "invalid type: string \"5\", expected f64"},
        ReadCase{"text as number", R"({"partNumber":7})", "invalid type: integer `7`, expected a string"},
        ReadCase{"boolean", R"({"partNumber":"R1","footprint":true})",
                 "invalid type: boolean `true`, expected a string"},
        ReadCase{"first bad value wins", R"({"rja":"x","partNumber":1})",
                 "invalid type: string \"x\", expected f64"},
        ReadCase{"array form", R"(["R1",null,null,5,null,null,null,null,null,null,null,null,null,"Copper"])", ""},
        ReadCase{"array too short", R"(["R1"])",
                 "invalid length 1, expected struct PartRecordInput with 14 elements"},
        ReadCase{"array too long", R"(["R1",null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
                 "invalid length 15, expected struct PartRecordInput with 14 elements"},
        ReadCase{"array with a bad element", R"(["R1",1,null,null,null,null,null,null,null,null,null,null,null,null])",
                 "invalid type: integer `1`, expected a string"},
        ReadCase{"text instead of record", R"("R1")",
                 "invalid type: string \"R1\", expected struct PartRecordInput"},
        ReadCase{"null instead of record", "null", "invalid type: null, expected struct PartRecordInput"}),
    ov::testing::CaseName());

// All fourteen keys land in their fields; whole numbers such as 5 and 2 read as doubles.
TEST(PartInputRead, TakesEveryFieldByItsKey) {
  auto read = read_part_record_input(Json::parse(R"({
    "partNumber":"U1","vendorCode":"V","description":"D","power":5,"rja":1.5,"rjb":2,"rjc":3,
    "tjLimit":125,"tcLimit":100,"packageType":"QFN","footprint":"FP","height":0.8,
    "thermalModelPath":"/m.xml","materialName":"Silicon"})"));
  ASSERT_TRUE(read.ok()) << read.error();
  const PartRecordInput& p = *read;
  EXPECT_EQ(p.part_number, "U1");
  EXPECT_EQ(p.vendor_code, "V");
  EXPECT_EQ(p.description, "D");
  EXPECT_EQ(p.power, 5.0);
  EXPECT_EQ(p.rja, 1.5);
  EXPECT_EQ(p.rjb, 2.0);
  EXPECT_EQ(p.rjc, 3.0);
  EXPECT_EQ(p.tj_limit, 125.0);
  EXPECT_EQ(p.tc_limit, 100.0);
  EXPECT_EQ(p.package_type, "QFN");
  EXPECT_EQ(p.footprint, "FP");
  EXPECT_EQ(p.height, 0.8);
  EXPECT_EQ(p.thermal_model_path, "/m.xml");
  EXPECT_EQ(p.material_name, "Silicon");
}

// Texts keep their blanks, and 5 and 5.0 give the same double. A key that is absent leaves its
// optional empty rather than set to an empty string.
TEST(PartInputRead, IntegerAndFractionReadAlikeAndTextsAreKeptAsGiven) {
  auto whole = read_part_record_input(Json::parse(R"({"partNumber":"  R1 ","power":5})"));
  auto fraction = read_part_record_input(Json::parse(R"({"partNumber":"  R1 ","power":5.0})"));
  ASSERT_TRUE(whole.ok() && fraction.ok());
  EXPECT_EQ(whole->power, fraction->power);
  EXPECT_EQ(whole->part_number, "  R1 ");
  EXPECT_FALSE(whole->vendor_code.has_value());
}

// A list may mix objects and 14-element arrays. One element of another kind fails the whole list
// with that element's error, and an object given where a list is due is named a map.
TEST(PartInputRead, ListsTakeObjectsAndArraysAndRejectAnythingElse) {
  auto rows = read_part_record_inputs(Json::parse(
      R"([{"partNumber":"A"},["B",null,null,null,null,null,null,null,null,null,null,null,null,null]])"));
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[1].part_number, "B");

  auto bad = read_part_record_inputs(Json::parse(R"([{"partNumber":"A"},5])"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid type: integer `5`, expected struct PartRecordInput");
  auto not_a_list = read_part_record_inputs(Json::parse(R"({"partNumber":"A"})"));
  ASSERT_FALSE(not_a_list.ok());
  EXPECT_EQ(not_a_list.error(), "invalid type: map, expected a sequence");
}

// A string is read as one row per line: blank lines are skipped, a trailing \r is tolerated and an
// empty string gives no rows. Errors carry the 1-based line number, with a separate message for a
// line that is not JSON at all.
TEST(PartInputRead, ATextReadsOneRowPerLineAndNamesTheLineThatFails) {
  auto rows = read_part_record_inputs(Json("{\"partNumber\":\"A\",\"power\":1}\n\n[\"B\",null,null,null,null,null,null,null,null,null,null,null,null,null]\r\n"));
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].power, 1.0);
  EXPECT_EQ((*rows)[1].part_number, "B");
  EXPECT_TRUE(read_part_record_inputs(Json("")).value().empty());

  auto not_json = read_part_record_inputs(Json("{\"partNumber\":\"A\"}\n{oops"));
  ASSERT_FALSE(not_json.ok());
  EXPECT_EQ(not_json.error(), "line 2 of the rows is not JSON");
  auto bad = read_part_record_inputs(Json("{\"partNumber\":\"A\"}\n5"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "line 2 of the rows: invalid type: integer `5`, expected struct PartRecordInput");
}

class MaterialInputReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MaterialInputReadTest, ReadsOrNamesTheFault) {
  auto read = read_material_input(Json::parse(GetParam().json));
  if (std::string(GetParam().error).empty()) {
    EXPECT_TRUE(read.ok()) << read.error();
  } else {
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), GetParam().error);
  }
}

// The five required material fields, so each case below can add an id or leave fields out; it is
// undefined again after the table.
#define OV_MATERIAL_BODY R"("name":"M","thermalConductivity":1,"density":2,"specificHeat":3,"emissivity":0.5)"

// An absent or null id means a new material. An id must be an integer that fits in signed 64 bits,
// so 1.5, "1" and 2^63 all fail. A missing required field is named in field order, name before
// density, and the array form takes exactly nine positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialInputReadTest,
    ::testing::Values(
        ReadCase{"new material", "{" OV_MATERIAL_BODY "}", ""},
        ReadCase{"null id is a new material", R"({"id":null,)" OV_MATERIAL_BODY "}", ""},
        ReadCase{"fraction id", R"({"id":1.5,)" OV_MATERIAL_BODY "}",
                 "invalid type: floating point `1.5`, expected i64"},
        ReadCase{"text id", R"({"id":"1",)" OV_MATERIAL_BODY "}", "invalid type: string \"1\", expected i64"},
        ReadCase{"id beyond 64 bits", R"({"id":9223372036854775808,)" OV_MATERIAL_BODY "}",
                 "invalid value: integer `9223372036854775808`, expected i64"},
        ReadCase{"missing emissivity", R"({"name":"M","thermalConductivity":1,"density":2,"specificHeat":3})",
                 "missing field `emissivity`"},
        ReadCase{"missing name and density", R"({"thermalConductivity":1,"specificHeat":3,"emissivity":1})",
                 "missing field `name`"},
        ReadCase{"null required number", R"({"name":"M","thermalConductivity":null,"density":2,"specificHeat":3,"emissivity":1})",
                 "invalid type: null, expected f64"},
        ReadCase{"array form", R"([7,"M",1,null,null,2,3,0.5,null])", ""},
        ReadCase{"array too short", R"([7,"M",1])", "invalid length 3, expected struct MaterialInput with 9 elements"},
        ReadCase{"array with null name", R"([null,null,1,null,null,2,3,0.5,null])",
                 "invalid type: null, expected a string"}),
    ov::testing::CaseName());

#undef OV_MATERIAL_BODY

// The nine positions traced: 7 id, "M" name, 1 conductivity, 38 horizontal, null vertical, 2
// density, 3 specific heat, 0.5 emissivity, "n" notes.
TEST(MaterialInputRead, ArrayFormFillsFieldsInOrder) {
  auto read = read_material_input(Json::parse(R"([7,"M",1,38,null,2,3,0.5,"n"])"));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->id, 7);
  EXPECT_EQ(read->name, "M");
  EXPECT_EQ(read->thermal_conductivity, 1.0);
  EXPECT_EQ(read->thermal_conductivity_horizontal, 38.0);
  EXPECT_FALSE(read->thermal_conductivity_vertical.has_value());
  EXPECT_EQ(read->density, 2.0);
  EXPECT_EQ(read->specific_heat, 3.0);
  EXPECT_EQ(read->emissivity, 0.5);
  EXPECT_EQ(read->notes, "n");
}

// Every key is written in a fixed order, with null for an empty optional. Unset required numbers
// come out as 0.0 and unset texts as "". Doubles keep their fraction (385.0), while the id stays
// an integer.
TEST(RecordWrite, EveryKeyInOrderWithNullForAbsentValues) {
  PartRecord part;
  part.id = 3;
  part.part_number = "R1";
  part.power = 0.1;
  part.created_at = "2026-01-02 03:04:05";
  EXPECT_EQ(to_compact_text(Json(part)),
            R"({"id":3,"partNumber":"R1","vendorCode":null,"description":null,"power":0.1,"rja":null,)"
            R"("rjb":null,"rjc":null,"tjLimit":null,"tcLimit":null,"packageType":null,"footprint":null,)"
            R"("height":null,"thermalModelPath":null,"materialName":null,"createdAt":"2026-01-02 03:04:05",)"
            R"("updatedAt":""})");

  MaterialRecord material;
  material.id = 1;
  material.name = "Copper";
  material.thermal_conductivity = 385;
  material.emissivity = 0.2;
  EXPECT_EQ(to_compact_text(Json(material)),
            R"({"id":1,"name":"Copper","thermalConductivity":385.0,"thermalConductivityHorizontal":null,)"
            R"("thermalConductivityVertical":null,"density":0.0,"specificHeat":0.0,"emissivity":0.2,)"
            R"("notes":null,"createdAt":"","updatedAt":""})");

  // The message uses the singular only for exactly one part: 0 and 12 both read "parts".
  EXPECT_EQ(to_compact_text(Json(make_import_result(0))), R"({"imported":0,"message":"Imported 0 parts"})");
  EXPECT_EQ(to_compact_text(Json(make_import_result(12))), R"({"imported":12,"message":"Imported 12 parts"})");
  EXPECT_EQ(to_compact_text(Json(make_import_result(1))), R"({"imported":1,"message":"Imported 1 part"})");
}

}  // namespace
}  // namespace ov::db
