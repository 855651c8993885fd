// Feeds arbitrary bytes to the workspace-index reader: it answers a list or an error
// text, and a list it read is written back to text that reads as the same list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/workspace_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = ov::parse_workspace(text);
  if (!entries) return 0;
  auto again = ov::parse_workspace(ov::format_workspace(*entries));
  if (!again || !(*again == *entries)) __builtin_trap();
  return 0;
}
