#include "assets/asset_table.h"

#include <algorithm>

namespace ov {

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto found = std::lower_bound(entries.begin(), entries.end(), key,
                                [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
  return found != entries.end() && found->key == key ? &*found : nullptr;
}

}  // namespace ov
