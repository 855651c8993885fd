// Feeds arbitrary request addresses to the decoding that maps them onto the embedded
// interface files: every address gives a key below the table's root, and a table
// without the file answers "not found" rather than anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/asset_lookup.h"
#include "page_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  const std::string path = ov::asset_path_of_address(address, ov::kOwnOrigin);
  const std::string key = ov::asset_key_for(path);
  if (key.empty() || key.front() != '/' || key.find("//") != std::string::npos) __builtin_trap();
  static const ov::AssetTable kEmpty{};
  if (ov::serve_asset(kEmpty, address, ov::kOwnOrigin).status != 500) __builtin_trap();
  (void)ov::content_type_for(path, address);
  return 0;
}
