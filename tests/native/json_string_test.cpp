#include "core/json_string.h"

#include <gtest/gtest.h>

#include "core/json.h"

namespace ov {
namespace {

std::string written(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The JSON library writes strings in the same fixed form, so it is the check: every ASCII
// byte alone and among plain text, and texts of several bytes a character.
TEST(AppendJsonString, WritesWhatTheJsonLibraryWritesAndReadsBack) {
  std::vector<std::string> texts = {"", "plain", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", std::string("a\0b", 3)};
  for (int byte = 0; byte < 0x80; ++byte) {
    texts.emplace_back(1, static_cast<char>(byte));
    texts.push_back("ab" + std::string(1, static_cast<char>(byte)) + "cd");
  }
  for (const std::string& text : texts) {
    const std::string out = written(text);
    EXPECT_EQ(out, Json(text).dump()) << out;
    EXPECT_EQ(Json::parse(out).get<std::string>(), text) << out;
  }
}

TEST(AppendJsonString, AppendsToWhatIsThere) {
  std::string out = "[";
  append_json_string(out, "\"\\\b\f\n\r\t\x1f\x7f");
  EXPECT_EQ(out, "[\"\\\"\\\\\\b\\f\\n\\r\\t\\u001f\x7f\"");
}

}  // namespace
}  // namespace ov
