// Feeds arbitrary bytes to the settings-file reader: it answers a record or an error
// text, and a record it read is written back to text that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = ov::parse_settings(text);
  if (!settings) return 0;
  auto again = ov::parse_settings(ov::format_settings(*settings));
  if (!again || !(*again == *settings)) __builtin_trap();
  return 0;
}
