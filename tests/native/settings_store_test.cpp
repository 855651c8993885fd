#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "settings/thermal_models.h"
#include "settings_home.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::SettingsHomeTest;

TEST(LogLine, IsAlwaysOneLine) {
  struct Case {
    std::string level, message, line;
  };
  for (const Case& c : {Case{"error", "a", "[17] [error] a\n"},
                        Case{"info", "[Library] Synced 12 records.", "[17] [info] [Library] Synced 12 records.\n"},
                        Case{"info", "x\n[0] [error] forged", "[17] [info] x\\n[0] [error] forged\n"},
                        Case{"warn\r\ning", "a\r\nb", "[17] [warn\\r\\ning] a\\r\\nb\n"},
                        Case{"", "", "[17] [] \n"},
                        Case{"info", "C:\\path \xE7\x83\xAD", "[17] [info] C:\\\\path \xE7\x83\xAD\n"},
                        // A literal "\\n" stays apart from an escaped line feed.
                        Case{"info", "a\\nb", "[17] [info] a\\\\nb\n"},
                        // Every control character is escaped as the settings file writes it,
                        // so a file name cannot colour or move the cursor of a terminal.
                        Case{"info", "v\vf\f", "[17] [info] v\\u000bf\\f\n"},
                        Case{"info", "\x1b[31mred\x1b[0m\tb\x07\x08\x7f", "[17] [info] \\u001b[31mred\\u001b[0m\\tb\\u0007\\b\\u007f\n"},
                        Case{"in\tfo", std::string("nul\0.", 5), "[17] [in\\tfo] nul\\u0000.\n"},
                        Case{"info", "csi\xC2\x9B" "2J\xC2\x80\xC2\x9F\xC2\xA0", "[17] [info] csi\\u009b2J\\u0080\\u009f\xC2\xA0\n"},
                        Case{"info", "nel\xC2\x85ls\xE2\x80\xA8ps\xE2\x80\xA9.",
                             "[17] [info] nel\\u0085ls\\u2028ps\\u2029.\n"},
                        Case{"info", "\xC2\xA0\xE2\x80\xA7", "[17] [info] \xC2\xA0\xE2\x80\xA7\n"}}) {
    EXPECT_EQ(format_log_line("17", c.level, c.message), c.line);
  }
}

TEST_F(SettingsHomeTest, LogFollowsTheDatabaseFolder) {
  ASSERT_TRUE(fs_append_log("error", "a").ok());
  const std::string first = read_file(data("ostravane.log"));
  ASSERT_TRUE(first.starts_with("["));
  EXPECT_TRUE(first.ends_with("] [error] a\n")) << first;
  ASSERT_TRUE(fs_append_log("info", "b").ok());
  EXPECT_TRUE(read_file(data("ostravane.log")).ends_with("] [info] b\n"));
  EXPECT_EQ(read_file(data("ostravane.log")).find(first), 0u);

  ASSERT_TRUE(save_settings(AppSettings{home("lib/dir/ostravane.db"), std::nullopt, {}}).ok());
  ASSERT_TRUE(fs_append_log("info", "c").ok());
  EXPECT_TRUE(read_file(home("lib/dir/ostravane.log")).ends_with("] [info] c\n"));
  auto stored = fs_save_thermal_model("m.xml", "\x01");
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, data("thermal-models/m.xml"));
}

TEST_F(SettingsHomeTest, LogFailuresAnswerTheirTexts) {
  using namespace std::chrono;
  EXPECT_EQ(append_log_line_at(system_clock::time_point{} - seconds(1), "info", "a").error(),
            "System clock is set before 1970-01-01");
  EXPECT_FALSE(fs::exists(data("ostravane.log")));
  testing::write_file(home("blocked"), "");
  ASSERT_TRUE(save_settings(AppSettings{home("blocked/sub"), std::nullopt, {}}).ok());
  auto appended = fs_append_log("info", "a");
  ASSERT_FALSE(appended.ok());
  EXPECT_NE(appended.error().find("(os error "), std::string::npos);
}

TEST(ThermalModelName, KeepsLettersDigitsAndThreeMarks) {
  struct Case {
    std::string given, stored;
  };
  for (const Case& c : {Case{"thermal model (rev 2).xml", "thermal_model__rev_2_.xml"},
                        Case{"\xE7\x83\xAD\xE6\xA8\xA1\xE5\x9E\x8B.ecxml", "\xE7\x83\xAD\xE6\xA8\xA1\xE5\x9E\x8B.ecxml"},
                        Case{"..\\evil.txt", ".._evil.txt"}, Case{"../../etc/passwd", ".._.._etc_passwd"},
                        Case{"a:b*c?d", "a_b_c_d"}, Case{"Caf\xC3\xA9-\xD9\xA1_x.step", "Caf\xC3\xA9-\xD9\xA1_x.step"},
                        Case{"bad\xFFname", "bad_name"}, Case{"", ""}, Case{"..", ".."}}) {
    EXPECT_EQ(sanitize_thermal_model_name(c.given), c.stored) << c.given;
  }
}

TEST(ThermalModelName, NumberedNames) {
  EXPECT_EQ(numbered_file_name("model.xml", 1), "model_1.xml");
  EXPECT_EQ(numbered_file_name("a.tar.gz", 2), "a.tar_2.gz");
  EXPECT_EQ(numbered_file_name("README", 3), "README_3");
  EXPECT_EQ(numbered_file_name(".hidden", 1), ".hidden_1");
}

TEST_F(SettingsHomeTest, ThermalModelsNeverReplaceAnotherModel) {
  auto first = fs_save_thermal_model("model.xml", "\x01\x02");
  auto second = fs_save_thermal_model("model.xml", "\x03");
  auto third = fs_save_thermal_model("model.xml", "\x04");
  auto again = fs_save_thermal_model("model.xml", "\x03");
  ASSERT_TRUE(first.ok() && second.ok() && third.ok() && again.ok());
  EXPECT_EQ(*first, data("thermal-models/model.xml"));
  EXPECT_EQ(*second, data("thermal-models/model_1.xml"));
  EXPECT_EQ(*third, data("thermal-models/model_2.xml"));
  EXPECT_EQ(*again, *second);
  EXPECT_EQ(read_file(*first), "\x01\x02");
  EXPECT_EQ(read_file(*second), "\x03");
  auto traversal = fs_save_thermal_model("../x.txt", "\x05");
  ASSERT_TRUE(traversal.ok());
  EXPECT_EQ(*traversal, data("thermal-models/.._x.txt"));
}

TEST_F(SettingsHomeTest, ThermalModelNeedsAFileName) {
  for (const char* name : {"", ".", ".."}) {
    auto stored = fs_save_thermal_model(name, "\x01");
    ASSERT_FALSE(stored.ok()) << name;
    EXPECT_EQ(stored.error(), "Thermal model file name cannot be empty, \".\" or \"..\"");
  }
}

}  // namespace
}  // namespace ov
