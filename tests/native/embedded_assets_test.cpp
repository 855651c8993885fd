#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

  // Every script is named by the page or, for a part loaded on first use, by another script.
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const auto& entry : table.entries) {
    if (entry.key.rfind("/assets/", 0) == 0 && entry.key.ends_with(".js")) {
      AssetResponse script = serve_asset(table, "ostravane://localhost" + std::string(entry.key), "ostravane://localhost");
      EXPECT_EQ(script.content_type, "text/javascript");
      scripts.emplace_back(std::string(entry.key), script.body);
    }
  }
  ASSERT_FALSE(scripts.empty());
  for (const auto& [key, body] : scripts) {
    const std::string file_name = key.substr(key.rfind('/') + 1);
    bool named = index.body.find(key) != std::string::npos;
    for (const auto& [other, other_body] : scripts)
      if (other != key && other_body.find(file_name) != std::string::npos) named = true;
    EXPECT_TRUE(named) << "neither the page nor another script names " << key;
  }
  for (std::size_t i = 1; i < table.entries.size(); ++i)
    EXPECT_LT(table.entries[i - 1].key, table.entries[i].key);
}

}  // namespace
}  // namespace ov
