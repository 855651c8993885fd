// The pure helpers of the desktop host: download names, dialog patterns, the icon and
// the application context.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "app_context.h"
#include "app_icon.h"
#include "host/dialog_patterns.h"
#include "download_names.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace ov {
namespace {

TEST(SafeDownloadName, KeepsOneFileName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"board.step", "board.step"},     {"../../etc/passwd", "passwd"},  {"a\\b\\c.json", "c.json"},
      {"  spaced.csv  ", "spaced.csv"}, {"", "download"},                {"..", "download"},
      {".", "download"},                {"dir/", "download"},            {"tab\there.txt", "tabhere.txt"},
      {"零件库.xlsx", "零件库.xlsx"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(safe_download_name(suggested), expected) << suggested;
}

TEST(SplitFileName, KeepsCompoundTarExtensions) {
  EXPECT_EQ(split_file_name("a.json"), (std::pair<std::string, std::string>{"a", ".json"}));
  EXPECT_EQ(split_file_name("odb.tar.gz"), (std::pair<std::string, std::string>{"odb", ".tar.gz"}));
  EXPECT_EQ(split_file_name("odb.TAR.xz"), (std::pair<std::string, std::string>{"odb", ".TAR.xz"}));
  EXPECT_EQ(split_file_name("v1.2.zip"), (std::pair<std::string, std::string>{"v1.2", ".zip"}));
  EXPECT_EQ(split_file_name(".profile"), (std::pair<std::string, std::string>{".profile", ""}));
  EXPECT_EQ(split_file_name("README"), (std::pair<std::string, std::string>{"README", ""}));
}

TEST(FreeDownloadPath, CountsUpPastTakenNames) {
  std::set<std::string> taken;
  auto is_taken = [&](const std::string& path) { return taken.count(path) > 0; };
  EXPECT_EQ(free_download_path("/d", "model.ecxml", is_taken), "/d/model.ecxml");
  taken = {"/d/model.ecxml", "/d/model (1).ecxml"};
  EXPECT_EQ(free_download_path("/d/", "model.ecxml", is_taken), "/d/model (2).ecxml");
  taken = {"/d/odb.tar.gz"};
  EXPECT_EQ(free_download_path("/d", "odb.tar.gz", is_taken), "/d/odb (1).tar.gz");
  taken = {"/d/README"};
  EXPECT_EQ(free_download_path("/d", "README", is_taken), "/d/README (1)");
}

// A name at the file system's limit still gets a copy's number: the stem gives way, by
// whole characters, and the extension stays.
TEST(FreeDownloadPath, KeepsEveryNameWithin255Bytes) {
  std::set<std::string> taken;
  auto is_taken = [&](const std::string& path) { return taken.count(path) > 0; };
  std::string stem(250, 'b');
  std::string first = free_download_path("/d", stem + "_thermal_via_both.ecxml", is_taken);
  EXPECT_EQ(first.size() - 3, 255u);
  EXPECT_TRUE(first.ends_with(".ecxml"));
  taken = {first};
  std::string copy = free_download_path("/d", stem + "_thermal_via_both.ecxml", is_taken);
  EXPECT_EQ(copy.size() - 3, 255u);
  EXPECT_TRUE(copy.ends_with(" (1).ecxml")) << copy;
  // Three-byte characters are never cut in half.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xE9\x9B\xBB";
  std::string fitted = fit_file_name(wide, ".zip");
  EXPECT_LE(fitted.size(), 255u);
  EXPECT_EQ((fitted.size() - 4) % 3, 0u);
}

// A finished download is announced only when its file holds every byte it received, and as
// many as its response declared.
TEST(IncompleteDownload, IsNamedUnlessTheFileHoldsEveryByte) {
  testing::TempDir dir;
  testing::write_file(dir / "a.zip", std::string(447, 'z'));
  std::filesystem::create_directories(dir / "folder.zip");
  struct Case {
    std::string path;
    std::uint64_t received;
    std::optional<std::uint64_t> declared;
    std::optional<std::string> problem;
  };
  const std::vector<Case> cases = {
      {dir / "a.zip", 447, std::nullopt, std::nullopt},
      {dir / "a.zip", 447, 447, std::nullopt},
      {dir / "a.zip", 447, 1000, "it holds 447 of the 1000 bytes"},
      {dir / "a.zip", 500, std::nullopt, "it holds 447 of the 500 bytes"},
      {dir / "gone.zip", 447, std::nullopt, "No such file or directory (os error 2)"},
      {dir / "folder.zip", 0, std::nullopt, "it is a folder, not a regular file"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(incomplete_download(c.path, c.received, c.declared), c.problem) << c.path << " " << c.received;
}

// The web view says of a download it could not write only that it was cancelled; the folder
// tells why in the system's words.
TEST(FolderWriteRefusal, GivesTheSystemsReasonAFolderTakesNoFile) {
  testing::TempDir dir;
  EXPECT_EQ(folder_write_refusal(dir.path(), 64 * 1024), std::nullopt);
  auto report = testing::run_in_child(
      [&] { return testing::mount_small_disk(dir.path(), "64k"); },
      [&] {
        testing::fill_disk(dir.path());
        return folder_write_refusal(dir.path(), 8 * 1024).value_or("room");
      },
      std::filesystem::temp_directory_path() / ("ov-full-downloads-" + std::to_string(::getpid())));
  if (!report) GTEST_SKIP() << "no tmpfs of the test's own can be mounted here";
  EXPECT_EQ(*report, "No space left on device (os error 28)");
  EXPECT_EQ(download_failure_text("/home/u/Downloads/a.zip", *report),
            "The file could not be written to /home/u/Downloads/a.zip: No space left on device (os error 28)");
}

TEST(CaseInsensitiveGlob, MatchesEveryLetterCase) {
  EXPECT_EQ(case_insensitive_glob("step"), "*.[sS][tT][eE][pP]");
  EXPECT_EQ(case_insensitive_glob("STP"), "*.[sS][tT][pP]");
  EXPECT_EQ(case_insensitive_glob("ovproj"), "*.[oO][vV][pP][rR][oO][jJ]");
  EXPECT_EQ(case_insensitive_glob("7z"), "*.7[zZ]");
  EXPECT_EQ(case_insensitive_glob("a*b"), "*.[aA][*][bB]");
}

TEST(WithDefaultExtension, AppendsOnlyWhenTheTypedNameHasNone) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/board", "/home/u/board.step"},
      {"/home/u/board.stp", "/home/u/board.stp"},
      {"/home/u/board.txt", "/home/u/board.txt"},
      {"/home/u/v1.2/board", "/home/u/v1.2/board.step"},
      {"/home/u/.hidden", "/home/u/.hidden.step"},
  };
  for (const auto& [typed, expected] : cases) EXPECT_EQ(with_default_extension(typed, "step"), expected) << typed;
  EXPECT_EQ(with_default_extension("/home/u/board", ""), "/home/u/board");
}

TEST(AppIcon, IsThirtyTwoSquareRgbaWithOpaqueDiscsOnATransparentGround) {
  auto icon = render_app_icon(kWindowIconSize);
  ASSERT_EQ(icon.size(), 4096u);
  auto alpha = [&](int x, int y) { return icon[static_cast<std::size_t>(y * kWindowIconSize + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 0), 0);
  EXPECT_EQ(alpha(11, 12), 255);  // inside the largest disc
  for (std::size_t i = 0; i < icon.size(); i += 4) EXPECT_EQ(icon[i] | icon[i + 1] | icon[i + 2], 0);  // black
  EXPECT_EQ(render_app_icon(256).size(), 256u * 256u * 4u);
}

TEST(AppContext, CarriesTheIdentityGrantsAndAFreshKey) {
  AssetTable assets{};
  auto first = build_app_context(assets);
  auto second = build_app_context(assets);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->configuration.product_name, "Ostravane");
  EXPECT_EQ(first->configuration.version, "0.1.0");
  EXPECT_EQ(first->configuration.identifier, "com.pelliform.ostravane");
  EXPECT_EQ(first->grants, &main_window_grants());
  EXPECT_EQ(first->assets, &assets);
  EXPECT_EQ(first->window_icon.size(), 4096u);
  EXPECT_NE(first->bridge_key, second->bridge_key);
}

}  // namespace
}  // namespace ov
