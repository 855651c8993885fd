// The interface's files, compiled into the program: path -> one Brotli stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ov {

struct AssetEntry {
  std::string_view key;  // "/index.html", "/assets/index-abc.js"
  const unsigned char* compressed;
  std::size_t compressed_size;
};

// Entries sorted by key, byte order.
struct AssetTable {
  std::span<const AssetEntry> entries;
  const AssetEntry* find(std::string_view key) const;
};

// The table the build embedded into this program.
const AssetTable& embedded_assets();

}  // namespace ov
