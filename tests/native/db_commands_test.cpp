// The library commands through the dispatcher's entry point, as the interface calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_transfers.h"
#include "db/db_state.h"
#include "db_fixture.h"
#include "dispatcher.h"
#include "fake_host.h"

namespace ov::db {
namespace {

using testing::run_sql;
using testing::single_text;

class DbCommandTest : public testing::DbTest {
 protected:
  CommandReply call(std::string_view name, const Json& args) {
    CommandContext context{host_};
    context.db = &state_;
    return dispatch_command(name, args, context);
  }
  // The reply's value; fails the test when the call was rejected.
  Json ok(std::string_view name, const Json& args) {
    CommandReply reply = call(name, args);
    EXPECT_TRUE(reply.ok) << name << ": " << reply.text();
    return reply.value;
  }
  std::string error(std::string_view name, const Json& args) {
    CommandReply reply = call(name, args);
    EXPECT_FALSE(reply.ok) << name << " answered " << reply.text();
    return reply.value.is_string() ? reply.value.get<std::string>() : reply.text();
  }
  std::vector<std::string> part_numbers(const Json& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.at("partNumber").get<std::string>());
    return out;
  }
  void add_parts(const Json& rows) { ok("db_import_rows", {{"rows", rows}}); }

  testing::FakeHost host_;
};

using Names = std::vector<std::string>;

TEST_F(DbCommandTest, WithoutADatabaseStateEveryLibraryCommandSaysSo) {
  CommandContext bare{host_};
  for (const char* name : {"db_get_parts", "db_get_materials", "db_batch_get_parts", "settings_set_db_path"}) {
    CommandReply reply = dispatch_command(name, Json{{"partNumbers", Json::array()}}, bare);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text(), R"("The library database is not available")") << name;
  }
}

TEST_F(DbCommandTest, ArgumentsThatDoNotReadAreRejectedBeforeTheBody) {
  struct Case {
    const char* name;
    const char* args;
    const char* error;
  };
  for (const Case& c : {
           Case{"db_upsert_part", "{}", "invalid args `part` for command `db_upsert_part`: command db_upsert_part missing required key part"},
           Case{"db_upsert_part", R"({"part":{"part_number":"R1"}})",
                "invalid args `part` for command `db_upsert_part`: missing field `partNumber`"},
           Case{"db_upsert_part", R"({"part":{"partNumber":"R1","height":"tall"}})",
                "invalid args `part` for command `db_upsert_part`: invalid type: string \"tall\", expected f64"},
           Case{"db_import_rows", R"({"rows":[{"partNumber":"A"},"B"]})",
                "invalid args `rows` for command `db_import_rows`: invalid type: string \"B\", expected struct PartRecordInput"},
           Case{"db_batch_get_parts", R"({"partNumbers":["A",1]})",
                "invalid args `partNumbers` for command `db_batch_get_parts`: invalid type: integer `1`, expected a string"},
           Case{"db_get_parts", R"({"q":3})", "invalid args `q` for command `db_get_parts`: invalid type: integer `3`, expected a string"},
           Case{"db_delete_material", R"({"id":1.5})",
                "invalid args `id` for command `db_delete_material`: invalid type: floating point `1.5`, expected i64"},
           Case{"db_upsert_material", R"({"material":{"name":"M"}})",
                "invalid args `material` for command `db_upsert_material`: missing field `thermalConductivity`"},
       }) {
    EXPECT_EQ(error(c.name, Json::parse(c.args)), c.error) << c.name << " " << c.args;
  }
  EXPECT_FALSE(state_.is_open());
}

TEST_F(DbCommandTest, GetPartsSearchesWithLikeAndOrdersByPartNumber) {
  add_parts(Json::parse(R"([
    {"partNumber":"b-100","description":"Resistor 10k"},
    {"partNumber":"A_200","vendorCode":"VX-1"},
    {"partNumber":"C300","description":"MOSFET n-channel"},
    {"partNumber":"Ωmega","description":"ä lower"}])"));

  struct Case {
    Json q;
    Names expected;
  };
  for (const Case& c : {
           Case{nullptr, {"A_200", "C300", "b-100", "Ωmega"}},  // byte order: upper case first
           Case{"", {"A_200", "C300", "b-100", "Ωmega"}},
           Case{"resistor", {"b-100"}},          // ASCII case folded, description searched
           Case{"vx", {"A_200"}},                // vendor code searched
           Case{" ", {"C300", "b-100", "Ωmega"}},  // a blank is a character like any other
           Case{"A_2", {"A_200"}},
           Case{"_", {"A_200", "C300", "b-100", "Ωmega"}},  // any one character
           Case{"%", {"A_200", "C300", "b-100", "Ωmega"}},
           Case{"ωMEGA", {}},                    // no folding outside ASCII
           Case{"Ä", {}},
       }) {
    Json args = Json::object();
    if (!c.q.is_null()) args["q"] = c.q;
    EXPECT_EQ(part_numbers(ok("db_get_parts", args)), c.expected) << c.q.dump();
  }
  EXPECT_EQ(part_numbers(ok("db_get_parts", {{"q", nullptr}})).size(), 4u);
}

// In the window the list goes out as one JSON line per record held for a transfer; the
// lines read back as the very records of the plain answer, searches included.
TEST_F(DbCommandTest, GetPartsThroughATransferAnswersTheSameRecordsOnePerLine) {
  add_parts(Json::parse(R"([
    {"partNumber":"b-100","description":"Resistor \"10k\"\n2nd line\ttab \\ end","power":0.1},
    {"partNumber":"A_200","vendorCode":"VX-1","height":1e300,"rjb":-0.0,"tjLimit":125},
    {"partNumber":"Ωmega","description":"\u0001 ä \u001f","materialName":"Typical Plastic Package"}])"));
  ByteTransfers transfers;
  for (const Json& q : {Json(nullptr), Json("resistor"), Json("zzz")}) {
    Json plain = ok("db_get_parts", {{"q", q}});
    CommandContext context{host_};
    context.db = &state_;
    context.transfers = &transfers;
    CommandReply reply = dispatch_command("db_get_parts", {{"q", q}}, context);
    ASSERT_TRUE(reply.ok) << reply.text();
    ASSERT_EQ(reply.value["recordLines"], plain.size()) << reply.text();
    auto token = transfer_token_of_address(reply.value["url"].get<std::string>());
    ASSERT_TRUE(token && !token->empty()) << reply.text();
    auto bytes = transfers.take(*token);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(reply.value["byteLength"], bytes->size());
    Json lines = Json::array();
    std::size_t start = 0;
    for (std::size_t end; (end = bytes->find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(Json::parse(bytes->substr(start, end - start)));
    EXPECT_EQ(start, bytes->size()) << "every line ends in a line feed";
    EXPECT_EQ(lines, plain) << q.dump();
  }
  EXPECT_EQ(transfers.held(), 0u);
}

TEST_F(DbCommandTest, UpsertPartReplacesEveryValueAndKeepsIdentity) {
  Json first = ok("db_upsert_part", {{"part", Json::parse(R"({"partNumber":"U1","power":2,"vendorCode":"V",
      "rja":1,"rjb":2,"rjc":3,"tjLimit":125,"tcLimit":100,"packageType":"QFN","footprint":"F","height":1,
      "thermalModelPath":"/m","materialName":"Silicon"})")}});
  EXPECT_EQ(first["power"], 2.0);
  EXPECT_EQ(first["materialName"], "Silicon");
  run_sql(db_path(), "UPDATE parts SET created_at = '2020-01-01 00:00:00', updated_at = '2020-01-01 00:00:00'");

  Json second = ok("db_upsert_part", {{"part", {{"partNumber", "U1"}}}});
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_EQ(second["createdAt"], "2020-01-01 00:00:00");
  EXPECT_NE(second["updatedAt"], "2020-01-01 00:00:00");
  for (const char* key : {"vendorCode", "description", "power", "rja", "rjb", "rjc", "tjLimit", "tcLimit",
                          "packageType", "footprint", "height", "thermalModelPath", "materialName"}) {
    EXPECT_TRUE(second[key].is_null()) << key;
  }
  EXPECT_EQ(second.size(), 17u);
}

TEST_F(DbCommandTest, PartNumbersAreExactKeys) {
  // The empty part number is a part like any other for a single upsert.
  EXPECT_EQ(ok("db_upsert_part", {{"part", {{"partNumber", ""}}}})["partNumber"], "");
  ok("db_upsert_part", {{"part", {{"partNumber", "r1"}}}});
  ok("db_upsert_part", {{"part", {{"partNumber", "R1"}}}});
  EXPECT_TRUE(ok("db_delete_part", {{"partNumber", "r1"}}).is_null());
  EXPECT_TRUE(ok("db_delete_part", {{"partNumber", "not there"}}).is_null());
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{"", "R1"}));
}

TEST_F(DbCommandTest, BatchAnswersEachStoredPartOnceInPartNumberOrder) {
  add_parts(Json::parse(R"([{"partNumber":"Z9"},{"partNumber":"A1"},{"partNumber":"M5"}])"));
  EXPECT_EQ(part_numbers(ok("db_batch_get_parts", {{"partNumbers", {"Z9", "missing", "A1", "Z9"}}})),
            (Names{"A1", "Z9"}));
  EXPECT_EQ(ok("db_batch_get_parts", {{"partNumbers", Json::array()}}), Json::array());
}

TEST_F(DbCommandTest, BatchTakesMorePartNumbersThanOneStatementCanBind) {
  Json rows = Json::array();
  Json wanted = Json::array();
  for (int i = 0; i < 40000; ++i) {
    std::string pn = "P" + std::to_string(100000 + i);
    if (i % 4 == 0) rows.push_back({{"partNumber", pn}});
    wanted.push_back(pn);
  }
  add_parts(rows);
  Json found = ok("db_batch_get_parts", {{"partNumbers", wanted}});
  ASSERT_EQ(found.size(), 10000u);
  Names numbers = part_numbers(found);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(numbers.front(), "P100000");
  EXPECT_EQ(numbers.back(), "P139996");
}

TEST_F(DbCommandTest, ImportCountsWrittenRowsSkipsBlankOnesAndKeepsBlanksInside) {
  Json result = ok("db_import_rows", {{"rows", Json::parse(R"([
      {"partNumber":"D1","power":1},{"partNumber":"   "},{"partNumber":""},
      {"partNumber":" D2 "},{"partNumber":"D1","power":2}])")}});
  EXPECT_EQ(to_compact_text(result), R"({"imported":3,"message":"Imported 3 parts"})");
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{" D2 ", "D1"}));
  EXPECT_EQ(single_text(db_path(), "SELECT power FROM parts WHERE part_number = 'D1'"), "2.0");
  EXPECT_EQ(to_compact_text(ok("db_import_rows", {{"rows", Json::array()}})),
            R"({"imported":0,"message":"Imported 0 parts"})");
}

TEST_F(DbCommandTest, AnImportThatFailsHalfWayWritesNothing) {
  add_parts(Json::parse(R"([{"partNumber":"KEEP","power":1}])"));
  run_sql(db_path(),
          "CREATE TRIGGER refuse BEFORE INSERT ON parts WHEN NEW.part_number = 'BAD' "
          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
  EXPECT_EQ(error("db_import_rows", {{"rows", Json::parse(R"([
      {"partNumber":"NEW-1"},{"partNumber":"KEEP","power":9},{"partNumber":"BAD"},{"partNumber":"NEW-2"}])")}}),
            "database or disk is full");
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{"KEEP"}));
  EXPECT_EQ(single_text(db_path(), "SELECT power FROM parts"), "1.0");
  // The connection is still usable afterwards: no transaction was left open.
  EXPECT_EQ(ok("db_import_rows", {{"rows", Json::parse(R"([{"partNumber":"NEW-3"}])")}})["imported"], 1);
}

TEST_F(DbCommandTest, MaterialsSearchByNameAndNotes) {
  auto names = [&](const Json& args) {
    Names out;
    for (const auto& m : ok("db_get_materials", args)) out.push_back(m.at("name").get<std::string>());
    return out;
  };
  EXPECT_EQ(names(Json::object()),
            (Names{"Aluminum 6061", "Ceramic (Alumina)", "Copper", "FR-4", "Silicon", "Solder (SAC305)", "TIM-3",
                   "TIM-6", "Typical Plastic Package", "Via-3810"}));
  EXPECT_EQ(names({{"q", "W/mK"}}), (Names{"TIM-3", "TIM-6", "Via-3810"}));
  EXPECT_EQ(names({{"q", "sac"}}), (Names{"Solder (SAC305)"}));
}

TEST_F(DbCommandTest, UpsertMaterialFillsDirectionalConductivities) {
  Json iso = ok("db_upsert_material", {{"material", Json::parse(R"({"name":"Iso","thermalConductivity":12,
      "density":1,"specificHeat":2,"emissivity":0.5})")}});
  EXPECT_EQ(iso["thermalConductivityHorizontal"], 12.0);
  EXPECT_EQ(iso["thermalConductivityVertical"], 12.0);
  EXPECT_GT(iso["id"].get<std::int64_t>(), 10);
  EXPECT_TRUE(iso["notes"].is_null());

  Json aniso = ok("db_upsert_material", {{"material", Json::parse(R"({"name":" Aniso ","thermalConductivity":10,
      "thermalConductivityHorizontal":38,"density":1,"specificHeat":2,"emissivity":0.5,"notes":"n"})")}});
  EXPECT_EQ(aniso["name"], " Aniso ");
  EXPECT_EQ(aniso["thermalConductivityHorizontal"], 38.0);
  EXPECT_EQ(aniso["thermalConductivityVertical"], 10.0);
  // Found by the name without its blanks (and Via-3810 by its notes).
  Json found = ok("db_get_materials", {{"q", "Aniso"}});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]["name"], " Aniso ");
}

TEST_F(DbCommandTest, UpsertMaterialUpdatesByIdAndAnswersThatRow) {
  const Json body = Json::parse(R"({"thermalConductivity":1,"density":1,"specificHeat":1,"emissivity":1})");
  auto material = [&](Json fields) {
    Json m = body;
    m.update(fields);
    return Json{{"material", m}};
  };
  Json created = ok("db_upsert_material", material({{"name", "Mine"}}));
  run_sql(db_path(), "UPDATE materials SET created_at = '2020-01-01 00:00:00', updated_at = '2020-01-01 00:00:00'");

  Json renamed = ok("db_upsert_material", material({{"id", created["id"]}, {"name", "Mine 2"}, {"density", 7}}));
  EXPECT_EQ(renamed["id"], created["id"]);
  EXPECT_EQ(renamed["name"], "Mine 2");
  EXPECT_EQ(renamed["density"], 7.0);
  EXPECT_EQ(renamed["createdAt"], "2020-01-01 00:00:00");
  EXPECT_NE(renamed["updatedAt"], "2020-01-01 00:00:00");

  // An id that names no row writes nothing, even when another row has the name.
  EXPECT_EQ(error("db_upsert_material", material({{"id", 999}, {"name", "Copper"}})), "Query returned no rows");
  EXPECT_EQ(error("db_upsert_material", material({{"id", 999}, {"name", "Nobody"}})), "Query returned no rows");
  EXPECT_EQ(single_text(db_path(), "SELECT density FROM materials WHERE name = 'Copper'"), "8960.0");

  EXPECT_EQ(error("db_upsert_material", material({{"name", "Copper"}})), "UNIQUE constraint failed: materials.name");
  EXPECT_EQ(error("db_upsert_material", material({{"id", created["id"]}, {"name", "FR-4"}})),
            "UNIQUE constraint failed: materials.name");
  EXPECT_EQ(error("db_upsert_material", material({{"name", " \t\u3000"}})), "Material name cannot be empty");
}

TEST_F(DbCommandTest, DeleteMaterialAnswersNullWhetherOrNotARowWent) {
  EXPECT_TRUE(ok("db_delete_material", {{"id", 9}}).is_null());
  EXPECT_TRUE(ok("db_delete_material", {{"id", 9}}).is_null());
  EXPECT_EQ(single_text(db_path(), "SELECT COUNT(1) FROM materials WHERE name = 'Via-3810'"), "0");
}

}  // namespace
}  // namespace ov::db
