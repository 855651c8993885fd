#include <gtest/gtest.h>

#include <filesystem>

#include "byte_uploads.h"
#include "dispatcher.h"
#include "fake_host.h"
#include "settings/settings_file.h"
#include "sealed_memory.h"
#include "settings_home.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::read_file;

class SettingsCommandsTest : public testing::SettingsHomeTest {
 protected:
  CommandReply call(std::string_view name, const std::string& args = "{}") {
    return dispatch_command(name, Json::parse(args), context_);
  }
  static std::string quoted(const std::string& text) { return Json(text).dump(); }

  FakeHost host_;
  CommandContext context_{host_};
};

TEST_F(SettingsCommandsTest, ArgumentErrors) {
  struct Case {
    std::string name, args, reply;
  };
  for (const Case& c : {
           Case{"settings_touch_recent_project", "{}",
                "invalid args `path` for command `settings_touch_recent_project`: command settings_touch_recent_project missing required key path"},
           Case{"workspace_touch_project", R"({"path":"/w/a","reason":"closed"})",
                "invalid args `reason` for command `workspace_touch_project`: unknown variant `closed`, expected `opened` or `saved`"},
           Case{"workspace_touch_project", R"({"path":"/w/a","reason":1})",
                "invalid args `reason` for command `workspace_touch_project`: invalid type: integer `1`, expected `opened` or `saved`"},
           Case{"workspace_touch_project", R"({"reason":"closed"})",
                "invalid args `path` for command `workspace_touch_project`: command workspace_touch_project missing required key path"},
           Case{"workspace_update_project_metadata", R"({"path":"/w/a","sourceFormat":null,"notes":null})",
                "invalid args `tags` for command `workspace_update_project_metadata`: command workspace_update_project_metadata missing required key tags"},
           Case{"workspace_update_project_metadata", R"({"path":"/w/a","tags":[1]})",
                "invalid args `tags` for command `workspace_update_project_metadata`: invalid type: integer `1`, expected a string"},
           Case{"workspace_remove_project", R"({"path":null})",
                "invalid args `path` for command `workspace_remove_project`: invalid type: null, expected a string"},
           Case{"fs_append_log", R"({"level":"info"})",
                "invalid args `message` for command `fs_append_log`: command fs_append_log missing required key message"},
           Case{"fs_save_thermal_model", R"({"fileName":"m.xml","data":[300]})",
                "invalid args `data` for command `fs_save_thermal_model`: invalid value: integer `300`, expected u8"},
       }) {
    CommandReply reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_EQ(reply.value, c.reply);
  }
  EXPECT_FALSE(fs::exists(data("")));
}

TEST_F(SettingsCommandsTest, RecentAndActiveProject) {
  const std::string a = make_project("w/a.ovproj");
  CommandReply reply = call("settings_touch_recent_project", R"({"path":)" + quoted(" " + a + " ") + "}");
  ASSERT_TRUE(reply.ok) << reply.text();
  EXPECT_EQ(reply.value.size(), 1u);
  EXPECT_EQ(reply.value[0]["path"], a);
  EXPECT_EQ(reply.value[0].begin().key(), "path");

  reply = call("settings_touch_recent_project", R"({"path":"  "})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text(), "\"Project path cannot be empty\"");

  EXPECT_EQ(call("settings_set_active_project_path", R"({"path":)" + quoted(a) + "}").value, a);
  EXPECT_EQ(call("settings_set_active_project_path", R"({"path":null})").text(), "null");
  EXPECT_EQ(call("settings_set_active_project_path", "{}").text(), "null");
  EXPECT_EQ(call("settings_set_active_project_path", R"({"path":" "})").text(), "null");
}

TEST_F(SettingsCommandsTest, WorkspaceCommandsAnswerTheListInFileOrder) {
  const std::string a = make_project("w/a.ovproj");
  CommandReply reply = call("workspace_touch_project", R"({"path":)" + quoted(a) + R"(,"reason":"saved"})");
  ASSERT_TRUE(reply.ok) << reply.text();
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.value[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "lastOpenedAt", "lastSavedAt", "sourceFormat", "notes", "tags"}));
  EXPECT_TRUE(reply.value[0]["lastOpenedAt"].is_null());

  reply = call("workspace_update_project_metadata",
               R"({"path":)" + quoted(a) + R"(,"sourceFormat":" odb ","notes":null,"tags":[" x ",""]})");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value[0]["sourceFormat"], "odb");
  EXPECT_EQ(reply.value[0]["tags"], Json::parse(R"(["x"])"));

  reply = call("workspace_update_project_source_format", R"({"path":)" + quoted(a) + R"(,"sourceFormat":"idf"})");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value[0]["sourceFormat"], "idf");
  EXPECT_EQ(reply.value[0]["tags"], Json::parse(R"(["x"])"));

  for (const char* name : {"workspace_touch_project", "workspace_update_project_metadata",
                           "workspace_update_project_source_format"}) {
    reply = call(name, R"({"path":" ","reason":"opened","sourceFormat":null,"notes":null,"tags":[]})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text(), "\"Project path cannot be empty\"") << name;
  }

  EXPECT_EQ(call("workspace_list_projects").value.size(), 1u);
  ASSERT_TRUE(call("settings_set_active_project_path", R"({"path":)" + quoted(a) + "}").ok);
  reply = call("workspace_remove_project", R"({"path":)" + quoted(a) + "}");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.text(), "[]");
  EXPECT_EQ(load_settings().active_project_path, std::nullopt);
}

TEST_F(SettingsCommandsTest, SettingsGetAndListProjectsDropVanishedProjects) {
  const std::string a = make_project("w/a.ovproj");
  const std::string b = make_project("w/b.ovproj");
  for (const auto& path : {a, b}) {
    ASSERT_TRUE(call("settings_touch_recent_project", R"({"path":)" + quoted(path) + "}").ok);
    ASSERT_TRUE(call("workspace_touch_project", R"({"path":)" + quoted(path) + R"(,"reason":"opened"})").ok);
  }
  ASSERT_TRUE(call("settings_set_active_project_path", R"({"path":)" + quoted(b) + "}").ok);
  fs::remove(b);
  CommandReply view = call("settings_get");
  ASSERT_TRUE(view.ok);
  EXPECT_TRUE(view.value["activeProjectPath"].is_null());
  ASSERT_EQ(view.value["recentProjects"].size(), 1u);
  EXPECT_EQ(view.value["recentProjects"][0]["path"], a);
  ASSERT_EQ(view.value["workspaceProjects"].size(), 1u);
  EXPECT_EQ(view.value["databaseFileName"], "ostravane.db");
  CommandReply list = call("workspace_list_projects");
  ASSERT_TRUE(list.ok);
  ASSERT_EQ(list.value.size(), 1u);
  EXPECT_EQ(list.value[0]["path"], a);
  EXPECT_EQ(list.value[0].begin().key(), "path");
  EXPECT_EQ(view.value["workspaceProjects"][0].begin().key(), "lastOpenedAt");
}

TEST_F(SettingsCommandsTest, LogAndThermalModel) {
  CommandReply reply = call("fs_append_log", R"({"level":"error","message":"a\nb"})");
  ASSERT_TRUE(reply.ok) << reply.text();
  EXPECT_EQ(reply.text(), "null");
  EXPECT_TRUE(read_file(data("ostravane.log")).ends_with("] [error] a\\nb\n"));

  reply = call("fs_save_thermal_model", R"({"fileName":"thermal model (rev 2).xml","data":[104,105]})");
  ASSERT_TRUE(reply.ok) << reply.text();
  EXPECT_EQ(reply.value, data("thermal-models/thermal_model__rev_2_.xml"));
  EXPECT_EQ(read_file(data("thermal-models/thermal_model__rev_2_.xml")), "hi");
  reply = call("fs_save_thermal_model", R"({"fileName":"..","data":[]})");
  EXPECT_FALSE(reply.ok);
}

// A long message comes as an upload: the line holds its head and says how long it was.
TEST_F(SettingsCommandsTest, ALongLogMessageComesAsAnUpload) {
  ByteUploads uploads;
  context_.uploads = &uploads;
  const std::string message = "[ODB] " + std::string(5 << 20, 'x');
  auto token = uploads.hold(testing::memory_file(message), message.size());
  ASSERT_TRUE(token);
  CommandReply reply = dispatch_command(
      "fs_append_log", Json{{"level", "error"}, {"message", {{"upload", *token}, {"byteLength", message.size()}}}}, context_);
  ASSERT_TRUE(reply.ok) << reply.text();
  const std::string log = read_file(data("ostravane.log"));
  EXPECT_NE(log.find("] [error] [ODB] xxx"), std::string::npos);
  EXPECT_TRUE(log.ends_with(" [cut: " + std::to_string(message.size()) + " bytes in all]\n")) << log.substr(log.size() - 80);
  EXPECT_LT(log.size(), 64u * 1024);
}

// The page sends a model's bytes as an upload (a list of numbers is still read, and base64 text).
TEST_F(SettingsCommandsTest, ThermalModelBytesComeAsAnUploadOrInline) {
  ByteUploads uploads;
  context_.uploads = &uploads;
  const std::string model = "<model>\x01\x02</model>";
  auto token = uploads.hold(testing::memory_file(model), model.size());
  ASSERT_TRUE(token);
  struct Case {
    std::string name;
    Json data;
    std::string bytes;
  };
  for (const Case& c : {Case{"uploaded.xml", Json{{"upload", *token}, {"byteLength", model.size()}}, model},
                        Case{"base64.xml", Json("aGk="), "hi"}, Case{"list.xml", Json::parse("[104,105]"), "hi"}}) {
    CommandReply reply = dispatch_command("fs_save_thermal_model", Json{{"fileName", c.name}, {"data", c.data}}, context_);
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.text();
    EXPECT_EQ(read_file(data("thermal-models/" + c.name)), c.bytes) << c.name;
  }
  CommandReply again = dispatch_command(
      "fs_save_thermal_model", Json{{"fileName", "again.xml"}, {"data", {{"upload", *token}, {"byteLength", model.size()}}}},
      context_);
  EXPECT_EQ(again.value, "invalid args `data` for command `fs_save_thermal_model`: invalid value: " +
                             std::string(kUploadGoneText));
  EXPECT_FALSE(fs::exists(data("thermal-models/again.xml")));
}

}  // namespace
}  // namespace ov
