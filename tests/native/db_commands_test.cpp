// The library commands through the dispatcher's entry point, as the interface calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "byte_transfers.h"
#include "case_table.h"
#include "db/db_state.h"
#include "db/library_store.h"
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

TEST_F(DbCommandTest, GetPartsSearchesForTheTextAsTypedAndOrdersByPartNumber) {
  add_parts(Json::parse(R"([
    {"partNumber":"b-100","description":"Resistor 10k"},
    {"partNumber":"A_200","vendorCode":"VX-1"},
    {"partNumber":"C300","description":"MOSFET n-channel"},
    {"partNumber":"Ωmega","description":"ä lower"},
    {"partNumber":"CAP_06","description":"Cap 5% X7R"},
    {"partNumber":"CAPX06","description":"Cap 50 X7R"},
    {"partNumber":"D\\1"}])"));

  struct Case {
    Json q;
    Names expected;
  };
  for (const Case& c : {
           // byte order: upper case first
           Case{nullptr, {"A_200", "C300", "CAPX06", "CAP_06", "D\\1", "b-100", "Ωmega"}},
           Case{"", {"A_200", "C300", "CAPX06", "CAP_06", "D\\1", "b-100", "Ωmega"}},
           Case{"resistor", {"b-100"}},          // ASCII case folded, description searched
           Case{"vx", {"A_200"}},                // vendor code searched
           Case{" ", {"C300", "CAPX06", "CAP_06", "b-100", "Ωmega"}},  // a blank is a character like any other
           Case{"A_2", {"A_200"}},
           // "_", "%" and the escape character match only themselves
           Case{"CAP_06", {"CAP_06"}},
           Case{"cap_", {"CAP_06"}},
           Case{"_", {"A_200", "CAP_06"}},
           Case{"%", {"CAP_06"}},
           Case{"5%", {"CAP_06"}},
           Case{"%%", {}},
           Case{"\\", {"D\\1"}},
           Case{"\\_", {}},
           Case{"ωMEGA", {}},                    // no folding outside ASCII
           Case{"Ä", {}},
       }) {
    Json args = Json::object();
    if (!c.q.is_null()) args["q"] = c.q;
    EXPECT_EQ(part_numbers(ok("db_get_parts", args)), c.expected) << c.q.dump();
  }
  EXPECT_EQ(part_numbers(ok("db_get_parts", {{"q", nullptr}})).size(), 7u);
}

// In the window the list goes out as one JSON line per record held for a transfer; the
// lines read back as the very records of the plain answer, searches included. A list of no
// records is answered as it is, with nothing held.
TEST_F(DbCommandTest, GetPartsThroughATransferAnswersTheSameRecordsOnePerLine) {
  add_parts(Json::parse(R"([
    {"partNumber":"b-100","description":"Resistor \"10k\"\n2nd line\ttab \\ end","power":0.1},
    {"partNumber":"A_200","vendorCode":"VX-1","height":1,"rjb":-0.0,"tjLimit":125},
    {"partNumber":"Ωmega","description":"\u0001 ä \u001f","materialName":"Typical Plastic Package"}])"));
  // A library written before numbers were held to their ranges may hold any finite number.
  run_sql(db_path(), "UPDATE parts SET height = 1e300 WHERE part_number = 'A_200'");
  ByteTransfers transfers;
  {
    CommandContext context{host_};
    context.db = &state_;
    context.transfers = &transfers;
    CommandReply none = dispatch_command("db_get_parts", {{"q", "zzz"}}, context);
    ASSERT_TRUE(none.ok) << none.text();
    EXPECT_EQ(none.value, Json::array());
    EXPECT_EQ(transfers.held(), 0u);
  }
  for (const Json& q : {Json(nullptr), Json("resistor")}) {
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

// A search is at most as long as the longest code, counted in characters: one a code long
// finds that code, one longer is refused as such, never in SQLite's words for a LIKE
// pattern it cannot take, whichever road the answer takes.
TEST_F(DbCommandTest, ASearchLongerThanACodeIsRefusedByItsBound) {
  std::string longest;
  for (std::size_t i = 0; i < kMaxSearchLength; ++i) longest += "\u03a9";  // two bytes each
  add_parts(Json::array({Json{{"partNumber", longest}}, Json{{"partNumber", "R1"}}}));
  ByteTransfers transfers;
  CommandContext windowed{host_};
  windowed.db = &state_;
  windowed.transfers = &transfers;
  EXPECT_EQ(part_numbers(ok("db_get_parts", {{"q", longest}})), Names{longest});

  struct Case {
    const char* what;
    std::string q;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"one character over", longest + "\u03a9", "Search text is longer than 256 characters (257)"},
      {"ten million characters", std::string(10'000'000, 'x'), "Search text is longer than 256 characters (10000000)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error("db_get_parts", {{"q", c.q}}), c.refusal) << c.what;
    EXPECT_EQ(error("db_get_materials", {{"q", c.q}}), c.refusal) << c.what;
    CommandReply through_transfer = dispatch_command("db_get_parts", {{"q", c.q}}, windowed);
    EXPECT_FALSE(through_transfer.ok) << c.what;
    EXPECT_EQ(through_transfer.value, Json(c.refusal)) << c.what;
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
  ok("db_upsert_part", {{"part", {{"partNumber", "r1"}}}});
  ok("db_upsert_part", {{"part", {{"partNumber", "R1"}}}});
  EXPECT_TRUE(ok("db_delete_part", {{"partNumber", "r1"}}).is_null());
  EXPECT_TRUE(ok("db_delete_part", {{"partNumber", "not there"}}).is_null());
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{"R1"}));
}

// A part needs a part number, and one of a sane length: counted in characters, so 256
// Chinese characters (768 bytes) are as good as 256 letters.
TEST_F(DbCommandTest, UpsertRefusesAnEmptyOrOverlongPartNumber) {
  std::string han;
  for (std::size_t i = 0; i < db::kMaxPartNumberLength; ++i) han += "\xE7\x83\xAD";
  const std::string longest(db::kMaxPartNumberLength, 'P');
  struct Case {
    std::string part_number;
    std::string refusal;  // empty: stored
  };
  const std::string too_long = "Part number is longer than 256 characters (257): " + std::string(60, 'P') + "\xE2\x80\xA6";
  for (const Case& c : {Case{"", "Part number cannot be empty"}, Case{" \t\xE3\x80\x80", "Part number cannot be empty"},
                        Case{longest, ""}, Case{han, ""}, Case{longest + "P", too_long},
                        Case{std::string(1 << 20, 'P'), "Part number is longer than 256 characters (1048576): " +
                                                            std::string(60, 'P') + "\xE2\x80\xA6"}}) {
    if (c.refusal.empty())
      EXPECT_EQ(ok("db_upsert_part", {{"part", {{"partNumber", c.part_number}}}})["partNumber"], c.part_number);
    else
      EXPECT_EQ(error("db_upsert_part", {{"part", {{"partNumber", c.part_number}}}}), c.refusal);
  }
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{longest, han}));
  // An import keeps skipping blank rows, and refuses a row that is too long, writing nothing.
  EXPECT_EQ(error("db_import_rows", {{"rows", Json::array({{{"partNumber", "NEW"}}, {{"partNumber", longest + "P"}}})}}),
            too_long);
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{longest, han}));
}

// The table the interface's part-form and import tests read too: a part whose texts are
// within their bounds (counted in characters) is stored as sent; one over is refused by
// db_upsert_part naming the field and its bound, and by db_import_rows with the row named
// too, writing none of the import.
TEST_F(DbCommandTest, RefusesAPartTextOverItsBoundAsTheInterfaceDoes) {
  const Json table = testing::read_case_table("part_text_bounds.json");
  const std::map<std::string, std::size_t> own = {
      {"partNumber", kMaxPartNumberLength}, {"vendorCode", kMaxPartCodeLength},
      {"description", kMaxPartTextLength},  {"packageType", kMaxPartCodeLength},
      {"footprint", kMaxPartCodeLength},    {"thermalModelPath", kMaxPartTextLength},
      {"materialName", kMaxPartCodeLength}};
  ASSERT_EQ(table["bounds"].size(), own.size());
  for (const Json& bound : table["bounds"])
    EXPECT_EQ(bound["maxCharacters"].get<std::size_t>(), own.at(bound["field"].get<std::string>())) << bound.dump();

  ASSERT_FALSE(table["cases"].empty());
  for (const Json& c : table["cases"]) {
    const std::string name = c["name"].get<std::string>();
    Json part = Json::object();
    for (const auto& [field, text] : c["part"].items()) part[field] = testing::case_text(text);
    const std::size_t stored_before = ok("db_get_parts", Json::object()).size();
    const Json rows = Json::array({{{"partNumber", "ROW-BEFORE"}}, part});
    if (c["refusal"].is_null()) {
      Json record = ok("db_upsert_part", {{"part", part}});
      for (const auto& [field, text] : part.items()) EXPECT_EQ(record[field], text) << name << ": " << field;
      EXPECT_EQ(ok("db_import_rows", {{"rows", rows}})["imported"], 2) << name;
      continue;
    }
    const std::string refusal = testing::case_text(c["refusal"]);
    EXPECT_EQ(error("db_upsert_part", {{"part", part}}), refusal) << name;
    EXPECT_EQ(error("db_import_rows", {{"rows", rows}}), testing::case_text(c.value("importRefusal", c["refusal"])))
        << name;
    EXPECT_EQ(ok("db_get_parts", Json::object()).size(), stored_before) << name;
  }
}

// The table the interface's part-form and import tests read too: a part whose numbers are
// within their ranges is stored as sent; one outside is refused by db_upsert_part naming the
// field and its range, and by db_import_rows with the row named too, writing none of the
// import. Values JSON cannot carry (NaN, infinities) are the interface's alone to refuse.
TEST_F(DbCommandTest, RefusesAPartNumberOutsideItsRangeAsTheInterfaceDoes) {
  const Json table = testing::read_case_table("part_value_bounds.json");
  ASSERT_EQ(table["ranges"].size(), std::size(kPartValueRanges));
  for (std::size_t i = 0; i < std::size(kPartValueRanges); ++i) {
    const Json& range = table["ranges"][i];
    const ValueRange& mine = kPartValueRanges[i].range;
    EXPECT_EQ(range["label"], mine.label);
    EXPECT_EQ(range["unit"], mine.unit);
    EXPECT_EQ(range["min"].get<double>(), mine.min) << range.dump();
    EXPECT_EQ(range["max"].get<double>(), mine.max) << range.dump();
  }
  ASSERT_FALSE(table["cases"].empty());
  std::size_t taken = 0;
  for (const Json& c : table["cases"]) {
    const std::string name = c["name"].get<std::string>();
    const Json& part = c["part"];
    if (std::any_of(part.begin(), part.end(), [](const Json& value) { return value.is_object(); })) continue;
    ++taken;
    const std::size_t stored_before = ok("db_get_parts", Json::object()).size();
    const Json rows = Json::array({{{"partNumber", "ROW-BEFORE"}}, part});
    if (c["refusal"].is_null()) {
      Json record = ok("db_upsert_part", {{"part", part}});
      for (const auto& [field, value] : part.items()) EXPECT_EQ(record[field], value) << name << ": " << field;
      EXPECT_EQ(ok("db_import_rows", {{"rows", rows}})["imported"], 2) << name;
      continue;
    }
    EXPECT_EQ(error("db_upsert_part", {{"part", part}}), c["refusal"].get<std::string>()) << name;
    EXPECT_EQ(error("db_import_rows", {{"rows", rows}}), c["importRefusal"].get<std::string>()) << name;
    EXPECT_EQ(ok("db_get_parts", Json::object()).size(), stored_before) << name;
  }
  EXPECT_GT(taken, 0u);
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
  // D1 twice is one part, written by its later row.
  EXPECT_EQ(to_compact_text(result), R"({"imported":2,"message":"Imported 2 parts"})");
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

// One piece of an import sent in pieces, its rows as JSON lines.
Json piece_args(const std::string& rows, const std::string& id, int index, int count) {
  return {{"rows", rows}, {"piece", {{"importId", id}, {"index", index}, {"count", count}}}};
}

// In the window a long lookup goes out as one JSON line per record held for a transfer, a
// short one as the plain list.
TEST_F(DbCommandTest, ALongBatchLookupAnswersThroughATransferTheSameRecords) {
  Json rows = Json::array();
  Json wanted = Json::array();
  for (int i = 0; i < 1500; ++i) {
    std::string pn = "P" + std::to_string(10000 + i);
    rows.push_back({{"partNumber", pn}, {"description", "line\n\"two\""}, {"rja", i}});
    wanted.push_back(pn);
  }
  add_parts(rows);
  ByteTransfers transfers;
  CommandContext context{host_};
  context.db = &state_;
  context.transfers = &transfers;
  Json plain = ok("db_batch_get_parts", {{"partNumbers", wanted}});
  CommandReply reply = dispatch_command("db_batch_get_parts", {{"partNumbers", wanted}}, context);
  ASSERT_TRUE(reply.ok) << reply.text();
  ASSERT_EQ(reply.value["recordLines"], 1500);
  auto bytes = transfers.take(*transfer_token_of_address(reply.value["url"].get<std::string>()));
  ASSERT_TRUE(bytes);
  Json lines = Json::array();
  std::size_t start = 0;
  for (std::size_t end; (end = bytes->find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(Json::parse(bytes->substr(start, end - start)));
  EXPECT_EQ(lines, plain);
  CommandReply few = dispatch_command("db_batch_get_parts", {{"partNumbers", {"P10000", "none"}}}, context);
  EXPECT_EQ(part_numbers(few.value), (Names{"P10000"}));
  EXPECT_EQ(transfers.held(), 0u);
}

TEST_F(DbCommandTest, AnImportInPiecesWritesNothingUntilItsLastPieceThenEverything) {
  add_parts(Json::parse(R"([{"partNumber":"OLD","power":1}])"));
  EXPECT_EQ(to_compact_text(ok("db_import_rows", piece_args("{\"partNumber\":\"A\"}\n{\"partNumber\":\"OLD\",\"power\":5}\n", "w1", 0, 3))),
            R"({"staged":2})");
  EXPECT_EQ(to_compact_text(ok("db_import_rows", piece_args("", "w1", 1, 3))), R"({"staged":2})");
  // Until the last piece the library is as it was.
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{"OLD"}));
  EXPECT_EQ(to_compact_text(ok("db_import_rows", piece_args("{\"partNumber\":\"B\"}\n{\"partNumber\":\"  \"}\n", "w1", 2, 3))),
            R"({"imported":3,"message":"Imported 3 parts"})");
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{"A", "B", "OLD"}));
  EXPECT_EQ(single_text(db_path(), "SELECT power FROM parts WHERE part_number = 'OLD'"), "5.0");
  EXPECT_EQ(state_.import_staging().waiting(), 0u);
  // A one-piece import is the whole import at once; the import's id may be used again.
  EXPECT_EQ(ok("db_import_rows", piece_args("{\"partNumber\":\"C\"}\n", "w1", 0, 1))["imported"], 1);
}

TEST_F(DbCommandTest, AnImportInPiecesThatGoesWrongImportsNothingAndSaysWhy) {
  add_parts(Json::parse(R"([{"partNumber":"KEEP"}])"));
  const std::string row = "{\"partNumber\":\"NEW\"}\n";
  // A piece of an import that was never begun.
  EXPECT_EQ(error("db_import_rows", piece_args(row, "none", 1, 2)),
            "The import none is not under way: it was finished, abandoned or never begun");
  // A piece missed: the import is dropped, and its later pieces find nothing.
  ok("db_import_rows", piece_args(row, "gap", 0, 3));
  EXPECT_EQ(error("db_import_rows", piece_args(row, "gap", 2, 3)),
            "The import gap expected piece 1 of 3, not piece 2 of 3; nothing was imported");
  EXPECT_EQ(error("db_import_rows", piece_args(row, "gap", 1, 3)),
            "The import gap is not under way: it was finished, abandoned or never begun");
  // A piece whose rows do not read ends its import too.
  ok("db_import_rows", piece_args(row, "bad", 0, 2));
  EXPECT_EQ(error("db_import_rows", piece_args("{\"partNumber\":1}\n", "bad", 1, 2)),
            "invalid args `rows` for command `db_import_rows`: line 1 of the rows: invalid type: integer `1`, expected a string");
  EXPECT_EQ(error("db_import_rows", piece_args(row, "bad", 1, 2)),
            "The import bad is not under way: it was finished, abandoned or never begun");
  // Abandoned by the page.
  ok("db_import_rows", piece_args(row, "gone", 0, 2));
  EXPECT_TRUE(ok("db_import_rows", {{"rows", ""}, {"piece", {{"importId", "gone"}, {"abort", true}}}}).is_null());
  EXPECT_EQ(error("db_import_rows", piece_args(row, "gone", 1, 2)),
            "The import gone is not under way: it was finished, abandoned or never begun");
  // A write that fails on the last piece rolls every piece back.
  run_sql(db_path(),
          "CREATE TRIGGER refuse BEFORE INSERT ON parts WHEN NEW.part_number = 'BAD' "
          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
  ok("db_import_rows", piece_args(row, "full", 0, 2));
  EXPECT_EQ(error("db_import_rows", piece_args("{\"partNumber\":\"BAD\"}\n", "full", 1, 2)), "database or disk is full");
  EXPECT_EQ(part_numbers(ok("db_get_parts", Json::object())), (Names{"KEEP"}));
  EXPECT_EQ(state_.import_staging().waiting(), 0u);
}

TEST_F(DbCommandTest, APieceThatDoesNotReadIsRefusedBeforeAnythingIsStaged) {
  struct Case {
    Json piece;
    const char* text;
  };
  const std::string prefix = "invalid args `piece` for command `db_import_rows`: ";
  for (const auto& [piece, text] : std::vector<Case>{
           {Json::parse(R"({"index":0,"count":1})"), "missing field `importId`"},
           {Json::parse(R"({"importId":"","index":0,"count":1})"), "the import id must not be empty"},
           {Json::parse(R"({"importId":"x","index":0})"), "missing field `count`"},
           {Json::parse(R"({"importId":"x","index":0,"count":0})"), "an import has 1 to 100000 pieces, not 0"},
           {Json::parse(R"({"importId":"x","index":2,"count":2})"), "piece 2 is not one of the import's 2 pieces"},
           {Json::parse(R"({"importId":"x","index":-1,"count":2})"), "piece -1 is not one of the import's 2 pieces"},
           {Json::parse(R"({"importId":"x","abort":1})"), "invalid type: integer `1`, expected a boolean"},
           {Json::parse(R"("x")"), "invalid type: string \"x\", expected struct ImportPiece"},
       }) {
    EXPECT_EQ(error("db_import_rows", {{"rows", ""}, {"piece", piece}}), prefix + text) << piece.dump();
  }
  EXPECT_EQ(state_.import_staging().waiting(), 0u);
  // A null piece is the import at once.
  EXPECT_EQ(ok("db_import_rows", {{"rows", "{\"partNumber\":\"A\"}\n"}, {"piece", nullptr}})["imported"], 1);
}

TEST_F(DbCommandTest, AnImportOfMoreRowsThanItMayHoldIsDroppedWhole) {
  ImportStaging staging(3);
  int next = 0;
  auto rows = [&next](int n) {
    std::vector<PartRecordInput> out;
    for (int i = 0; i < n; ++i) out.push_back(PartRecordInput{"P" + std::to_string(next++)});
    return out;
  };
  ASSERT_TRUE(staging.add(state_, ImportPiece{"big", 0, 3}, rows(2)));
  auto over = staging.add(state_, ImportPiece{"big", 1, 3}, rows(2));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "The import big holds more than 3 rows; nothing was imported");
  EXPECT_EQ(staging.waiting(), 0u);
  EXPECT_EQ(ok("db_get_parts", Json::object()), Json::array());
  // Up to the bound it imports.
  ASSERT_TRUE(staging.add(state_, ImportPiece{"fits", 0, 2}, rows(2)));
  EXPECT_EQ(staging.add(state_, ImportPiece{"fits", 1, 2}, rows(1))->result->imported, 3u);
}

TEST_F(DbCommandTest, ImportsLeftUnfinishedAreDroppedWhenStaleOrCrowdedOut) {
  ImportStaging& staging = state_.import_staging();
  const auto start = ImportStaging::Clock::now();
  int next = 0;
  auto row = [&next] { return std::vector<PartRecordInput>{PartRecordInput{"P" + std::to_string(next++)}}; };
  ASSERT_TRUE(staging.add(state_, ImportPiece{"old", 0, 2}, row(), start));
  ASSERT_TRUE(staging.add(state_, ImportPiece{"fresh", 0, 2}, row(), start + ImportStaging::kStaleAfter));
  // Past its wait, the first is dropped when the next piece of any import arrives.
  auto late = staging.add(state_, ImportPiece{"old", 1, 2}, row(), start + ImportStaging::kStaleAfter + std::chrono::seconds(1));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "The import old is not under way: it was finished, abandoned or never begun");
  EXPECT_EQ(staging.waiting(), 1u);
  // No more than kMaxImports wait at once: a new one drops the one that waited longest.
  for (std::size_t i = 0; i < ImportStaging::kMaxImports; ++i)
    ASSERT_TRUE(staging.add(state_, ImportPiece{"n" + std::to_string(i), 0, 2}, row(), start + ImportStaging::kStaleAfter));
  EXPECT_EQ(staging.waiting(), ImportStaging::kMaxImports);
  EXPECT_FALSE(staging.add(state_, ImportPiece{"fresh", 1, 2}, row(), start + ImportStaging::kStaleAfter));
  auto done = staging.add(state_, ImportPiece{"n0", 1, 2}, row(), start + ImportStaging::kStaleAfter);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->result->imported, 2u);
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
  // As typed, like the part search: no name or note holds "_" or "%".
  EXPECT_EQ(names({{"q", "_"}}), Names{});
  EXPECT_EQ(names({{"q", "%"}}), Names{});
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
