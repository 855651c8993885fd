// Answers the web view's requests for the interface's own files from the embedded
// table: path rules and fallbacks, decompression, content types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_table.h"

namespace ov {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The table key a request path maps to: "/" + components joined by "/"; "\" separates
// too, empty and "." components are dropped, ".." stays (so it can never match).
std::string asset_key_for(std::string_view path);

// Steps 1 to 5 of serving: the decoded path relative to the root, "index.html" for none.
std::string asset_path_of_address(std::string_view address, std::string_view origin);

std::string content_type_for(std::string_view path, std::string_view plain_bytes);

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size);

// Serves one request address of the window's own origin.
AssetResponse serve_asset(const AssetTable& table, std::string_view address, std::string_view origin);

}  // namespace ov
