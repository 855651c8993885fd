// The compiled-in context the desktop host starts with: identity, the window's grants,
// the embedded interface files, the window icon and this run's bridge key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.h"
#include "core/result.h"
#include "window_grants.h"

namespace ov {

struct AppConfiguration {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
};

struct AppContext {
  AppConfiguration configuration;
  const GrantTable* grants = nullptr;
  const AssetTable* assets = nullptr;
  std::vector<std::uint8_t> window_icon;  // kWindowIconSize squared, RGBA
  // Proves that a page message comes from the script the host injected into its own
  // page. Random per run; it is never written anywhere.
  std::string bridge_key;
};

// Fails only when the system cannot give random bytes for the bridge key.
Result<AppContext> build_app_context(const AssetTable& assets);

}  // namespace ov
