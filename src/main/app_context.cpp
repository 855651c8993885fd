#include "app_context.h"

#include "app_icon.h"
#include "app_identity.h"
#include "page_bridge.h"

namespace ov {

Result<AppContext> build_app_context(const AssetTable& assets) {
  auto key = make_bridge_key();
  if (!key) return fail(std::move(key.error()));
  AppContext context;
  context.configuration = {kProductName, kProductVersion, kApplicationId, kProductDescription};
  context.grants = &main_window_grants();
  context.assets = &assets;
  context.window_icon = render_app_icon(kWindowIconSize);
  context.bridge_key = std::move(*key);
  return context;
}

}  // namespace ov
