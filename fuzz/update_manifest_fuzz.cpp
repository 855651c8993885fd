// The release manifest's readers over any bytes: JSON reading and its canonical text,
// strict base64 and version texts must never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/canonical_json.h"
#include "update/strict_base64.h"
#include "update/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = ov::update::read_manifest_json(text)) {
    const std::string canonical = ov::update::write_canonical_json(*value);
    // The canonical text reads back to itself.
    auto again = ov::update::read_manifest_json(canonical);
    if (!again || ov::update::write_canonical_json(*again) != canonical) __builtin_trap();
  }
  (void)ov::update::decode_strict_base64(text);
  (void)ov::update::is_newer_version(text, "0.1.0");
  return 0;
}
