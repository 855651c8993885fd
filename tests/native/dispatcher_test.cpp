#include "dispatcher.h"

#include <gtest/gtest.h>

#include "byte_transfers.h"
#include "byte_uploads.h"
#include "db/db_state.h"
#include "fake_host.h"
#include "sealed_memory.h"
#include "settings_home.h"
#include "temp_dir.h"
#include "case_names.h"

namespace ov {
namespace {

using testing::FakeHost;
using testing::TempDir;

struct DispatchCase {
  std::string name;
  Json args;
  bool ok;
  std::string reply;  // compact JSON text
};

void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name << " " << c.args.dump(); }

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, AnswersAsTheProtocolSays) {
  FakeHost host;
  CommandContext context{host};
  const auto& c = GetParam();
  CommandReply reply = dispatch_command(c.name, c.args, context);
  EXPECT_EQ(reply.ok, c.ok);
  EXPECT_EQ(reply.text(), c.reply);
}

INSTANTIATE_TEST_SUITE_P(
    BridgeTexts, DispatchTest,
    ::testing::Values(
        DispatchCase{"fs_read_text_filE", Json::object(), false, R"("Command fs_read_text_filE not found")"},
        DispatchCase{"fs_path_exists ", Json::object(), false, R"("Command fs_path_exists  not found")"},
        DispatchCase{"FS_PATH_EXISTS", Json::object(), false, R"("Command FS_PATH_EXISTS not found")"},
        DispatchCase{"", Json::object(), false, R"("Command  not found")"},
        DispatchCase{"fs_read_text_file", Json::object(), false,
                     R"("invalid args `path` for command `fs_read_text_file`: command fs_read_text_file missing required key path")"},
        DispatchCase{"fs_read_text_file", Json::array(), false,
                     R"("invalid args `path` for command `fs_read_text_file`: command fs_read_text_file missing required key path")"},
        DispatchCase{"fs_read_text_file", Json::parse(R"({"path":null})"), false,
                     R"("invalid args `path` for command `fs_read_text_file`: invalid type: null, expected a string")"},
        DispatchCase{"fs_copy_file", Json::object(), false,
                     R"("invalid args `sourcePath` for command `fs_copy_file`: command fs_copy_file missing required key sourcePath")"},
        DispatchCase{"fs_copy_file", Json::parse(R"({"sourcePath":1,"destPath":2})"), false,
                     R"("invalid args `sourcePath` for command `fs_copy_file`: invalid type: integer `1`, expected a string")"},
        DispatchCase{"fs_write_binary_file", Json::parse(R"({"path":"/nonexistent/x","data":[256]})"), false,
                     R"("invalid args `data` for command `fs_write_binary_file`: invalid value: integer `256`, expected u8")"},
        DispatchCase{"fs_write_binary_file", Json::parse(R"({"path":"/nonexistent/x","data":[-1]})"), false,
                     R"("invalid args `data` for command `fs_write_binary_file`: invalid value: integer `-1`, expected u8")"},
        DispatchCase{"fs_write_binary_file", Json::parse(R"({"path":"/nonexistent/x","data":[1.5]})"), false,
                     R"("invalid args `data` for command `fs_write_binary_file`: invalid type: floating point `1.5`, expected u8")"},
        DispatchCase{"fs_write_binary_file", Json::parse(R"({"path":"/nonexistent/x","data":"ab"})"), false,
                     R"("invalid args `data` for command `fs_write_binary_file`: invalid value: a text that is not base64, expected base64 text or a sequence of u8")"},
        DispatchCase{"fs_write_binary_file", Json::parse(R"({"path":"/nonexistent/x","data":true})"), false,
                     R"("invalid args `data` for command `fs_write_binary_file`: invalid type: boolean `true`, expected a sequence")"},
        DispatchCase{"fs_pick_png_save_path", Json::parse(R"({"defaultFileName":"a","initialDir":5})"), false,
                     R"("invalid args `initialDir` for command `fs_pick_png_save_path`: invalid type: integer `5`, expected a string")"},
        DispatchCase{"fs_pick_ovproj_save_path", Json::parse(R"({"defaultFileName":{}})"), false,
                     R"("invalid args `defaultFileName` for command `fs_pick_ovproj_save_path`: invalid type: map, expected a string")"},
        DispatchCase{"fs_pick_emn_file", Json::parse(R"({"unused":true})"), true, "null"},
        DispatchCase{"fs_path_exists", Json::parse(R"({"path":"","extra":1})"), true, "false"}),
    ov::testing::CaseName());

TEST(Dispatch, ReadsATextFileThroughTheEntryPoint) {
  TempDir dir;
  testing::write_file(dir / "board.emn", "HEADER\n");
  FakeHost host;
  CommandContext context{host};
  CommandReply reply = dispatch_command("fs_read_text_file", Json{{"path", dir / "board.emn"}}, context);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text(), R"("HEADER\n")");
}

TEST(Dispatch, ReadsABinaryFileAsATransferWhereTheHostOffersThem) {
  TempDir dir;
  testing::write_file(dir / "a.tgz", std::string("\0\xFF", 2));
  FakeHost host;
  CommandContext context{host};
  const Json args{{"path", dir / "a.tgz"}};
  EXPECT_EQ(dispatch_command("fs_read_binary_file", args, context).text(), R"("AP8=")");
  ByteTransfers transfers;
  context.transfers = &transfers;
  CommandReply reply = dispatch_command("fs_read_binary_file", args, context);
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["byteLength"], 2);
  auto token = transfer_token_of_address(reply.value["url"].get<std::string>());
  ASSERT_TRUE(token);
  EXPECT_EQ(transfers.take(*token), std::string("\0\xFF", 2));
  CommandReply missing = dispatch_command("fs_read_binary_file", Json{{"path", dir / "gone"}}, context);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text(), R"x("No such file or directory (os error 2)")x");
}

// What the page hands over as uploads is written as it came; the inline forms still read.
TEST(Dispatch, WritesFileContentsGivenInlineOrAsUploads) {
  TempDir dir;
  FakeHost host;
  ByteUploads uploads;
  CommandContext context{host};
  context.uploads = &uploads;
  auto upload = [&uploads](const std::string& bytes) {
    auto token = uploads.hold(testing::memory_file(bytes), bytes.size());
    EXPECT_TRUE(token);
    return Json{{"upload", token ? *token : ""}, {"byteLength", bytes.size()}};
  };
  const std::string project = "{\n  \"schema\": \"ostravane.ovproj\", \"name\": \"\xE6\x9D\xBF\"\n}";
  const std::string png("\x89PNG\r\n\x1a\n\0\xFF", 10);
  struct Case {
    std::string command, key, file;
    Json value;
    std::string bytes;
  };
  for (const Case& c : {Case{"fs_write_text_file", "content", "uploaded.ovproj", upload(project), project},
                        Case{"fs_write_text_file", "content", "inline.ovproj", Json(project), project},
                        Case{"fs_write_binary_file", "data", "uploaded.png", upload(png), png},
                        Case{"fs_write_binary_file", "data", "base64.png", Json("AP8="), std::string("\0\xFF", 2)},
                        Case{"fs_write_binary_file", "data", "list.png", Json::parse("[0,255]"), std::string("\0\xFF", 2)}}) {
    CommandReply reply = dispatch_command(c.command, Json{{"path", dir / c.file}, {c.key, c.value}}, context);
    ASSERT_TRUE(reply.ok) << c.file << ": " << reply.text();
    EXPECT_EQ(testing::read_file(dir / c.file), c.bytes) << c.file;
  }
  CommandReply latin1 = dispatch_command("fs_write_text_file", Json{{"path", dir / "latin1.txt"}, {"content", upload("caf\xE9")}},
                                         context);
  EXPECT_EQ(latin1.text(),
            R"("invalid args `content` for command `fs_write_text_file`: invalid value: the uploaded text is not valid UTF-8")");
  EXPECT_FALSE(std::filesystem::exists(dir / "latin1.txt"));
  EXPECT_EQ(uploads.held(), 0u);
}

TEST(Dispatch, ABodyThatThrowsIsAnsweredWithItsText) {
  FakeHost host;
  host.throw_from_dialog = true;
  CommandContext context{host};
  CommandReply reply = dispatch_command("fs_pick_emn_file", Json::object(), context);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text(), R"("dialog exploded")");
}

TEST(Dispatch, TextThatIsNotUtf8IsRepairedInTheReply) {
  FakeHost host;
  host.dialog_answer = std::string("/tmp/caf\xE9.emn");
  CommandContext context{host};
  CommandReply reply = dispatch_command("fs_pick_emn_file", Json::object(), context);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text(), "\"/tmp/caf\xEF\xBF\xBD.emn\"");
}

TEST(CommandTable, NamesAreDistinctAndOfTheRightShape) {
  EXPECT_EQ(validate_command_table(), std::nullopt);
  for (const auto& entry : command_table()) {
    EXPECT_GE(entry.name.size(), 12u) << entry.name;
    EXPECT_LE(entry.name.size(), 38u) << entry.name;
    EXPECT_NE(entry.name.find('_'), std::string_view::npos) << entry.name;
    for (char c : entry.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << entry.name;
  }
}

// Every command answers exactly once, whatever arguments it gets.
TEST(CommandTable, EveryCommandAnswersAnyArguments) {
  FakeHost host;
  CommandContext context{host};
  for (const auto& entry : command_table()) {
    for (const Json& args : {Json(nullptr), Json::object(), Json::parse(R"({"path":5})")}) {
      CommandReply reply = dispatch_command(entry.name, args, context);
      EXPECT_FALSE(reply.text().empty()) << entry.name;
    }
  }
}

// A NUL character in a path would end the path there for the system, so
// ".../notes.txt\0.ovproj" would write notes.txt: every argument that names a file or
// folder refuses it before the body runs.
class NulInPaths : public testing::SettingsHomeTest {};

TEST_F(NulInPaths, AreRefusedByEveryCommandThatTakesAPath) {
  const std::string real = home("notes.txt");
  testing::write_file(real, "kept");
  const std::string cut = real + std::string(1, '\0') + ".ovproj";
  struct Case {
    std::string command;
    std::string key;
    Json args;  // without the key
  };
  const std::vector<Case> cases = {
      {"fs_path_exists", "path", Json::object()},
      {"fs_read_text_file", "path", Json::object()},
      {"fs_read_binary_file", "path", Json::object()},
      {"fs_write_text_file", "path", {{"content", "new"}}},
      {"fs_write_binary_file", "path", {{"data", Json::array({1})}}},
      {"fs_copy_file", "sourcePath", {{"destPath", home("copy.txt")}}},
      {"fs_copy_file", "destPath", {{"sourcePath", real}}},
      {"fs_move_file", "sourcePath", {{"destPath", home("moved.txt")}}},
      {"fs_move_file", "destPath", {{"sourcePath", real}}},
      {"fs_delete_file", "path", Json::object()},
      {"fs_open_folder", "path", Json::object()},
      {"fs_open_path", "path", Json::object()},
      {"fs_pick_ovproj_save_path", "defaultFileName", Json::object()},
      {"fs_pick_png_save_path", "initialDir", {{"defaultFileName", "a.png"}}},
      {"export_step_solid_from_project", "outputPath", {{"project", Json::object()}}},
      {"settings_touch_recent_project", "path", Json::object()},
      {"settings_set_active_project_path", "path", Json::object()},
      {"settings_set_db_path", "path", Json::object()},
      {"workspace_touch_project", "path", {{"reason", "opened"}}},
      {"workspace_remove_project", "path", Json::object()},
      {"workspace_update_project_metadata", "path", {{"sourceFormat", nullptr}, {"notes", nullptr}, {"tags", Json::array()}}},
      {"workspace_update_project_source_format", "path", {{"sourceFormat", nullptr}}},
  };
  FakeHost host;
  db::DbState library(home("lib/ostravane.db"));
  CommandContext context{host};
  context.db = &library;
  for (const auto& c : cases) {
    Json args = c.args;
    args[c.key] = c.key == "defaultFileName" ? std::string("a") + std::string(1, '\0') + ".ovproj" : cut;
    CommandReply reply = dispatch_command(c.command, args, context);
    EXPECT_FALSE(reply.ok) << c.command << " " << c.key;
    EXPECT_EQ(reply.value, "invalid args `" + c.key + "` for command `" + c.command + "`: " + std::string(kPathWithNulText))
        << c.command << " " << c.key;
  }
  EXPECT_EQ(testing::read_file(real), "kept");
  EXPECT_FALSE(std::filesystem::exists(home(".ostravane/settings.json")));
  EXPECT_FALSE(std::filesystem::exists(home("lib")));
  EXPECT_EQ(host.dialogs.size(), 0u);
  EXPECT_EQ(host.opened.size(), 0u);
}

// Any table runs through the same dispatch: the shell's built-ins use it with their own context.
struct CountingContext {
  int calls = 0;
};

constexpr TableEntry<CountingContext> kCountingTable[] = {
    {"count", [](const CommandArgs& a, CountingContext& c) { c.calls += static_cast<int>(a.integer("by")); return CommandReply{true, Json(c.calls)}; }},
    {"fail", [](const CommandArgs&, CountingContext&) -> CommandReply { throw std::runtime_error("went wrong"); }},
    {"odd", [](const CommandArgs&, CountingContext&) -> CommandReply { throw 42; }},
    {"count", [](const CommandArgs&, CountingContext&) { return CommandReply{}; }},
};

TEST(DispatchIn, AnswersEveryHandlerOfAnyTableAndItsFailures) {
  CommandIndex<CountingContext> index(kCountingTable);
  CountingContext context;
  EXPECT_EQ(index.duplicate(), std::optional<std::string>("count"));
  EXPECT_EQ(dispatch_in(index, "count", Json{{"by", 2}}, context)->text(), "2");
  EXPECT_EQ(dispatch_in(index, "count", Json::object(), context)->text(),
            R"("invalid args `by` for command `count`: command count missing required key by")");
  EXPECT_EQ(dispatch_in(index, "fail", Json::object(), context)->text(), R"("went wrong")");
  EXPECT_EQ(dispatch_in(index, "odd", Json::object(), context)->text(), R"("Command odd failed with an unknown error")");
  EXPECT_FALSE(dispatch_in(index, "missing", Json::object(), context).has_value());
  EXPECT_EQ(context.calls, 2);
}

}  // namespace
}  // namespace ov
