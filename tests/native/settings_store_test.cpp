#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "settings/thermal_models.h"
#include "settings_home.h"
#include "small_disk.h"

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

// A message longer than the bound keeps its start, cut where a character starts, and says
// how long it was; the level likewise.
TEST(LogLine, CutsALongMessageAtACharacter) {
  const std::string note = "\xE2\x80\xA6 [cut: ";
  struct Case {
    std::string label, level, message, line;
  };
  const std::string at_bound(kMaxLogMessageBytes, 'a');
  // A three-byte character across the bound is left out whole.
  const std::string across = std::string(kMaxLogMessageBytes - 1, 'a') + "\xE7\x83\xAD" + "tail";
  const std::string long_level(kMaxLogLevelBytes + 1, 'l');
  // The bound holds what is written: escapes count as the six or two bytes they take.
  const std::string escapes(kMaxLogMessageBytes, '\x1b');
  std::string escaped;
  while (escaped.size() + 6 <= kMaxLogMessageBytes) escaped += "\\u001b";
  const std::string line_feed_across = std::string(kMaxLogMessageBytes - 1, 'a') + "\n";
  for (const Case& c : {
           Case{"at the bound", "info", at_bound, "[17] [info] " + at_bound + "\n"},
           Case{"one over", "info", at_bound + "b",
                "[17] [info] " + at_bound + note + std::to_string(kMaxLogMessageBytes + 1) + " bytes in all]\n"},
           Case{"a character across the bound", "info", across,
                "[17] [info] " + std::string(kMaxLogMessageBytes - 1, 'a') + note +
                    std::to_string(across.size()) + " bytes in all]\n"},
           Case{"a message of control characters", "info", escapes,
                "[17] [info] " + escaped + note + std::to_string(escapes.size()) + " bytes in all]\n"},
           Case{"an escape across the bound", "info", line_feed_across,
                "[17] [info] " + std::string(kMaxLogMessageBytes - 1, 'a') + note +
                    std::to_string(line_feed_across.size()) + " bytes in all]\n"},
           Case{"a long level", long_level, "m",
                "[17] [" + std::string(kMaxLogLevelBytes, 'l') + note + std::to_string(long_level.size()) +
                    " bytes in all]] m\n"},
       }) {
    EXPECT_EQ(format_log_line("17", c.level, c.message), c.line) << c.label;
  }
  // Fifty megabytes of line feeds make one line no longer than the bound and its note.
  EXPECT_LT(format_log_line("17", "info", std::string(50 << 20, '\n')).size(), kMaxLogMessageBytes + 64);
}

TEST(LogFile, RotatesAtItsSizeKeepingOnePreviousFile) {
  testing::TempDir dir;
  const fs::path log = dir.path() / "ostravane.log";
  const std::string line(40, 'x');
  const std::string line_end = line + "\n";
  // Room for two lines before the third starts a new file.
  const std::uint64_t rotate_at = 2 * line_end.size();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(append_line_to_log(log, line_end, rotate_at)) << i;
  EXPECT_EQ(read_file(log.string()), line_end);
  EXPECT_EQ(read_file(log.string() + ".1"), line_end + line_end);
  EXPECT_FALSE(fs::exists(log.string() + ".2"));
  // A line larger than the size still goes in whole, into a file of its own.
  const std::string big(3 * rotate_at, 'b');
  ASSERT_TRUE(append_line_to_log(log, big + "\n", rotate_at));
  EXPECT_EQ(read_file(log.string()), big + "\n");
  EXPECT_EQ(read_file(log.string() + ".1"), line_end);
}

// A last line that a kill cut short (the log ends without a line break) is ended before the
// next line, which starts on a line of its own; a log that ends a line, or an empty one,
// gets no blank line.
TEST(LogFile, TheLineAfterACutOneStartsOnALineOfItsOwn) {
  testing::TempDir dir;
  const fs::path log = dir.path() / "ostravane.log";
  const std::string cut = "[1] [info] before\n[2] [info] " + std::string(12 * 1024, 'q');
  testing::write_file(log.string(), cut);
  ASSERT_TRUE(append_line_to_log(log, "[3] [info] after\n", kLogRotateBytes));
  ASSERT_TRUE(append_line_to_log(log, "[4] [info] next\n", kLogRotateBytes));
  const std::string seen = read_file(log.string());
  EXPECT_EQ(seen.substr(0, cut.size()), cut);
  EXPECT_EQ(seen.substr(cut.size()), "\n[3] [info] after\n[4] [info] next\n");
  testing::write_file(log.string(), "");
  ASSERT_TRUE(append_line_to_log(log, "[5] [info] first\n", kLogRotateBytes));
  EXPECT_EQ(read_file(log.string()), "[5] [info] first\n");
}

// On a full disk a line is refused whole: no part of it is left for the next line to join.
TEST(LogFile, ALineIsWrittenWholeOrNotAtAll) {
  testing::TempDir dir;
  const fs::path log = dir.path() / "ostravane.log";
  const std::string before = "[1] [info] before\n";
  const std::string long_line = "[2] [info] " + std::string(20000, 'm') + "\n";
  auto on_full_disk = [&] {
    testing::write_file(log.string(), before);
    testing::fill_disk(dir.path());
    auto refused = append_line_to_log(log, long_line, kLogRotateBytes);
    std::string seen = refused ? "written\n" : refused.error() + "\n";
    seen += read_file(log.string()) == before ? "unchanged\n" : "changed\n";
    fs::remove(dir.path() / "filler");
    (void)append_line_to_log(log, "[3] [info] after\n", kLogRotateBytes);
    return seen + read_file(log.string());
  };
  auto full = testing::run_in_child([&] { return testing::mount_small_disk(dir.path(), "64k"); }, on_full_disk,
                                    fs::temp_directory_path() / ("ov-full-log-" + std::to_string(::getpid())));
  if (full) {
    EXPECT_EQ(*full, "No space left on device (os error 28)\nunchanged\n" + before + "[3] [info] after\n");
  }
  // A write cut short half way (here at a file size limit) is taken back.
  testing::write_file(log.string(), before);
  auto cut_short = [&] {
    auto refused = append_line_to_log(log, "[2] [info] " + std::string(5000, 'm') + "\n", kLogRotateBytes);
    return refused ? std::string("written") : refused.error();
  };
  auto cut = testing::run_in_child([&] { return testing::limit_file_size(before.size() + 100); }, cut_short,
                                   dir.path() / "report");
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, "File too large (os error 27)");
  EXPECT_EQ(read_file(log.string()), before);
  if (!full) GTEST_SKIP() << "no tmpfs of the test's own can be mounted here; the full disk was not tried";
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
  EXPECT_EQ(appended.error(), "\"" + home("blocked") + "\" is a file, not a folder");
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
