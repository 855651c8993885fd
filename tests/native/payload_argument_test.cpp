#include "payload_argument.h"

#include <gtest/gtest.h>

#include <string>

#include "page_bridge.h"
#include "sealed_memory.h"

namespace ov {
namespace {

using testing::memory_file;

// An upload of `bytes` held by `uploads`, and the argument that names it.
Json upload_of(ByteUploads& uploads, std::string_view bytes) {
  auto token = uploads.hold(memory_file(bytes), bytes.size());
  EXPECT_TRUE(token) << token.error();
  return Json{{"upload", token ? *token : ""}, {"byteLength", bytes.size()}};
}

TEST(ReadFileBytesArgument, ReadsBase64TextAListOfBytesOrAnUpload) {
  ByteUploads uploads;
  struct Case {
    Json value;
    std::string bytes;
  };
  for (const Case& c : {Case{Json("AP8KDQ=="), std::string("\0\xFF\n\r", 4)}, Case{Json(""), ""},
                        Case{Json::parse("[0,255]"), std::string("\0\xFF", 2)},
                        Case{upload_of(uploads, std::string("\0up\xFF", 4)), std::string("\0up\xFF", 4)}}) {
    auto read = read_file_bytes_argument(c.value, &uploads);
    ASSERT_TRUE(read) << c.value.dump() << ": " << read.error();
    EXPECT_EQ(read->bytes(), c.bytes) << c.value.dump();
  }
  for (const Json& bad : {Json("AP8"), Json("AP8K DQ=*"), Json::parse("[256]"), Json(true)})
    EXPECT_FALSE(read_file_bytes_argument(bad, &uploads)) << bad.dump();
}

TEST(ReadUploadArgument, RefusesWhatNamesNoHeldUploadOfThatLength) {
  ByteUploads uploads;
  Json used = upload_of(uploads, "once");
  ASSERT_TRUE(read_file_bytes_argument(used, &uploads));
  Json longer = upload_of(uploads, "four");
  longer["byteLength"] = 5;
  struct Case {
    Json value;
    std::string refusal;
  };
  for (const Case& c : {
           Case{used, "invalid value: This upload is unknown, used or lapsed."},
           Case{longer, "invalid value: the upload holds 4 bytes, not the 5 named"},
           Case{Json{{"upload", std::string(64, 'a')}, {"byteLength", 1}},
                "invalid value: This upload is unknown, used or lapsed."},
           Case{Json{{"upload", 5}, {"byteLength", 1}},
                R"(invalid value: map, expected an upload {"upload": token, "byteLength": n})"},
           Case{Json{{"upload", "x"}}, R"(invalid value: map, expected an upload {"upload": token, "byteLength": n})"},
           Case{Json{{"upload", "x"}, {"byteLength", -1}},
                R"(invalid value: map, expected an upload {"upload": token, "byteLength": n})"},
           Case{Json{{"upload", "x"}, {"byteLength", 1}, {"more", 1}},
                R"(invalid value: map, expected an upload {"upload": token, "byteLength": n})"},
       }) {
    auto read = read_file_bytes_argument(c.value, &uploads);
    ASSERT_FALSE(read) << c.value.dump();
    EXPECT_EQ(read.error(), c.refusal) << c.value.dump();
  }
  // A mismatched length still uses the upload up: a second try with the right length fails.
  longer["byteLength"] = 4;
  EXPECT_FALSE(read_file_bytes_argument(longer, &uploads));
  EXPECT_EQ(read_file_bytes_argument(Json{{"upload", "x"}, {"byteLength", 1}}, nullptr).error(),
            "invalid value: this host takes no uploads");
}

TEST(ReadTextArgument, ReadsATextOrAnUploadOfUtf8) {
  ByteUploads uploads;
  EXPECT_EQ(read_text_argument(Json("plain \xC3\xA9"), &uploads)->bytes(), "plain \xC3\xA9");
  EXPECT_EQ(read_text_argument(upload_of(uploads, "{\"schema\":\"\xE2\x9C\x93\"}"), &uploads)->bytes(),
            "{\"schema\":\"\xE2\x9C\x93\"}");
  EXPECT_EQ(read_text_argument(upload_of(uploads, "caf\xE9"), &uploads).error(),
            "invalid value: the uploaded text is not valid UTF-8");
  EXPECT_EQ(read_text_argument(Json(3), &uploads).error(), "invalid type: integer `3`, expected a string");
}

TEST(ReadJsonArgument, TakesTheValueOrReadsAnUploadedText) {
  ByteUploads uploads;
  const Json inline_project = Json::parse(R"({"parts":{},"instances":{},"board":{}})");
  EXPECT_EQ(*read_json_argument(inline_project, &uploads), inline_project);
  EXPECT_EQ(*read_json_argument(Json(nullptr), &uploads), Json(nullptr));
  EXPECT_EQ(*read_json_argument(upload_of(uploads, inline_project.dump()), &uploads), inline_project);
  EXPECT_EQ(read_json_argument(upload_of(uploads, "{\"parts\":"), &uploads).error(),
            "invalid value: the uploaded text is not JSON");
  // As deep as an argument may be in a message, and a level deeper.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(read_json_argument(upload_of(uploads, nested(kMaxArgumentDepth - 1)), &uploads));
  EXPECT_EQ(read_json_argument(upload_of(uploads, nested(kMaxArgumentDepth)), &uploads).error(),
            "invalid value: The command's arguments are nested deeper than 64 levels");
}

}  // namespace
}  // namespace ov
