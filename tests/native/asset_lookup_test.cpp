/*
 * Tests the lookup of bundled web assets. SmallTable builds an in-memory table of
 * Brotli-compressed entries sorted by key, and the tests pass addresses through serve_asset to
 * check which entry answers, with what status, content type and decompressed body. An address that
 * normalises to a known key finds its file: trailing slashes, a missing .html, backslashes,
 * doubled slashes, "." segments, queries, fragments and percent escapes are all handled. Any other
 * address falls back to the start page, including an entry whose bytes do not decompress. Key
 * joining and content-type detection are checked separately.
 */
#include "assets/asset_lookup.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ov {
namespace {

// The origin passed to every serve_asset call; only addresses under it are looked up, and any
// other origin gets the start page.
constexpr std::string_view kOrigin = "ostravane://localhost";

// A small table built the way the build step builds the real one.
class SmallTable {
 public:
  // Each file is compressed at quality 5 into a buffer sized by the encoder's worst-case bound
  // plus 16 spare bytes. BrotliEncoderCompress overwrites size with the bytes it produced, so the
  // resize trims the buffer to the real stream.
  explicit SmallTable(const std::map<std::string, std::string>& files) {
    for (const auto& [key, plain] : files) {
      std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
      std::string out(size, '\0');
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                            reinterpret_cast<const uint8_t*>(plain.data()), &size,
                            reinterpret_cast<uint8_t*>(out.data()));
      out.resize(size);
      storage_.push_back({key, out});
    }
    // An entry whose bytes are not a Brotli stream, so a lookup that reaches it must fall back;
    // the path test expects the start page for it.
    storage_.push_back({"/broken.js", "not brotli at all"});
    // Sorting after /broken.js is appended puts every entry in key order, whatever order the map
    // and the append gave.
    std::sort(storage_.begin(), storage_.end());
    // The entries hold raw pointers into storage_'s strings, so storage_ must not be changed or
    // reallocated once this loop has run.
    for (const auto& [key, bytes] : storage_)
      entries_.push_back({key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    table_.entries = entries_;
  }
  const AssetTable& table() const { return table_; }

 private:
  std::vector<std::pair<std::string, std::string>> storage_;
  std::vector<AssetEntry> entries_;
  AssetTable table_;
};

const std::string kIndex = "<!DOCTYPE html><html><body>start</body></html>";
const std::string kHelp = "<!DOCTYPE html><html><body>help</body></html>";
const std::string kExports = "<!DOCTYPE html><html><body>exports</body></html>";
const std::string kSettings = "<!DOCTYPE html><html><body>settings</body></html>";

// A function-local static, built on the first call and shared by every test that follows.
const SmallTable& small_table() {
  static const SmallTable table({{"/index.html", kIndex},
                                 {"/index.txt", "payload"},
                                 {"/help.html", kHelp},
                                 {"/help/exports.html", kExports},
                                 {"/settings.html", kSettings},
                                 {"/favicon.ico", std::string("\0\0\1\0\6\0", 6)},
                                 {"/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
                                 {"/my file.txt", "blank"},
                                 {"/assets/app-1.js", "console.log(1)"},
                                 {"/assets/font.woff2", "wOF2....."}});
  return table;
}

struct ServeCase {
  std::string address;
  int status;
  std::string type;
  std::string body;
};

// "/help/../settings" is not resolved to /settings: like an unknown path, the broken entry and a
// foreign origin, it answers 200 with the start page rather than 404.
TEST(ServeAsset, FindsFilesByTheirPathRules) {
  const std::vector<ServeCase> cases = {
      {"ostravane://localhost/", 200, "text/html", kIndex},
      {"ostravane://localhost", 200, "text/html", kIndex},
      {"ostravane://localhost/?project=/tmp/a.ovproj", 200, "text/html", kIndex},
      {"ostravane://localhost/help", 200, "text/html", kHelp},
      {"ostravane://localhost/help/", 200, "text/html", kHelp},
      {"ostravane://localhost/help.html", 200, "text/html", kHelp},
      {"ostravane://localhost/help/exports/", 200, "text/html", kExports},
      {"ostravane://localhost/help\\exports", 200, "text/html", kExports},
      {"ostravane://localhost//help/./exports", 200, "text/html", kExports},
      {"ostravane://localhost/index.txt?_rsc=abc", 200, "text/plain", "payload"},
      {"ostravane://localhost/favicon.ico?v=2", 200, "image/vnd.microsoft.icon", std::string("\0\0\1\0\6\0", 6)},
      {"ostravane://localhost/logo.svg", 200, "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
      {"ostravane://localhost/my%20file.txt", 200, "text/plain", "blank"},
      {"ostravane://localhost/assets/app-1.js#worker", 200, "text/javascript", "console.log(1)"},
      {"ostravane://localhost/assets/font.woff2", 200, "application/font-woff", "wOF2....."},
      {"ostravane://localhost/help/../settings", 200, "text/html", kIndex},
      {"ostravane://localhost/nothing/here.js", 200, "text/html", kIndex},
      {"ostravane://localhost/broken.js", 200, "text/html", kIndex},
      {"https://elsewhere.invalid/settings", 200, "text/html", kIndex},
  };
  for (const auto& c : cases) {
    AssetResponse response = serve_asset(small_table().table(), c.address, kOrigin);
    EXPECT_EQ(response.status, c.status) << c.address;
    EXPECT_EQ(response.content_type, c.type) << c.address;
    EXPECT_EQ(response.body, c.body) << c.address;
  }
}

// With an empty table there is not even a start page to fall back to, so the answer is 500. The
// body carries the percent-decoded path without its leading slash: "a%20b" becomes "a b".
TEST(ServeAsset, AnswersNotFoundWithoutAStartPage) {
  AssetTable empty;
  AssetResponse response = serve_asset(empty, "ostravane://localhost/a%20b", kOrigin);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(response.body, "asset not found: a b");
}

// asset_key_for adds a leading slash and treats backslash as a separator. It drops empty and "."
// components but keeps "..", so "a//b\\.\\c" becomes "/a/b/c".
TEST(AssetKeyFor, JoinsComponents) {
  EXPECT_EQ(asset_key_for("index.html"), "/index.html");
  EXPECT_EQ(asset_key_for("a//b\\.\\c"), "/a/b/c");
  EXPECT_EQ(asset_key_for("a/../b"), "/a/../b");
}

// A PNG signature wins over the extension (a.bin), and an HTML start or comment in x.js gives
// text/html. a.svg keeps image/svg+xml even with HTML bytes. An uppercase extension (d.TXT) or
// none at all (README) gives text/html, so extension matching is case-sensitive.
TEST(ContentTypeFor, UsesSignaturesThenExtensions) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"a.png", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"a.bin", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"a.svg", "<!DOCTYPE html>", "image/svg+xml"},
      {"x.js", "<!doctype html><html>", "text/html"},
      {"x.js", "  <!-- comment -->", "text/html"},
      {"x.js", "const a = 1;", "text/javascript"},
      {"x.mjs", "", "text/javascript"},
      {"s.css", "body{}", "text/css"},
      {"s.less", "", "text/css"},
      {"d.csv", "a,b", "text/csv"},
      {"d.json", "{}", "application/json"},
      {"d.jsonld", "{}", "application/ld+json"},
      {"d.mp4", "", "video/mp4"},
      {"d.rtf", "", "application/rtf"},
      {"d.bin", "", "application/octet-stream"},
      {"d.TXT", "", "text/html"},
      {"README", "plain", "text/html"},
      {"f.woff", "wOFFxx", "application/font-woff"},
  };
  for (const auto& [path, bytes, type] : cases) EXPECT_EQ(content_type_for(path, bytes), type) << path;
}

}  // namespace
}  // namespace ov
