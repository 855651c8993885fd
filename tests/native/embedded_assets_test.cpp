#include <gtest/gtest.h>

#include "assets/asset_lookup.h"

namespace ov {
namespace {

// The program carries the interface's real build.
TEST(EmbeddedAssets, HoldTheInterfaceBuild) {
  const AssetTable& table = embedded_assets();
  ASSERT_NE(table.find("/index.html"), nullptr);
  AssetResponse index = serve_asset(table, "ostravane://localhost/", "ostravane://localhost");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html");
  EXPECT_NE(index.body.find("<div id=\"root\">"), std::string::npos);

  bool found_script = false;
  for (const auto& entry : table.entries) {
    if (entry.key.rfind("/assets/", 0) == 0 && entry.key.ends_with(".js")) {
      found_script = true;
      AssetResponse script = serve_asset(table, "ostravane://localhost" + std::string(entry.key), "ostravane://localhost");
      EXPECT_EQ(script.content_type, "text/javascript");
      // Worker bundles are started by the page's own script, not named by the page.
      if (entry.key.find(".worker-") != std::string_view::npos) continue;
      EXPECT_NE(index.body.find(std::string(entry.key)), std::string::npos) << "the page names " << entry.key;
    }
  }
  EXPECT_TRUE(found_script);
  for (std::size_t i = 1; i < table.entries.size(); ++i)
    EXPECT_LT(table.entries[i - 1].key, table.entries[i].key);
}

}  // namespace
}  // namespace ov
