#include "core/command_args.h"

#include <gtest/gtest.h>
#include "case_names.h"

namespace ov {
namespace {

// Runs one reader and answers its value's JSON or the argument error's detail.
template <class Read>
std::string outcome_of(Read read) {
  try {
    return "ok " + Json(read()).dump();
  } catch (const ArgumentError& error) {
    return "error " + error.key() + ": " + error.detail();
  }
}

struct ArgCase {
  const char* kind;
  const char* args;
  std::string expected;
};

void PrintTo(const ArgCase& c, std::ostream* out) { *out << c.kind << " " << c.args; }

std::string read_kind(const std::string& kind, const CommandArgs& args) {
  if (kind == "text") return outcome_of([&] { return args.text("k"); });
  if (kind == "optional") return outcome_of([&] { return args.optional_text("k"); });
  if (kind == "integer") return outcome_of([&] { return args.integer("k"); });
  if (kind == "bytes") return outcome_of([&] { return args.bytes("k"); });
  if (kind == "texts") return outcome_of([&] { return args.texts("k"); });
  return outcome_of([&] { return args.any("k"); });
}

class ArgKinds : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgKinds, ReadAsTheTableSays) {
  const auto& c = GetParam();
  Json args = Json::parse(c.args);
  EXPECT_EQ(read_kind(c.kind, CommandArgs("cmd_name", args)), c.expected) << c.kind << " " << c.args;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgKinds,
    ::testing::Values(
        ArgCase{"text", R"({"k":"a"})", R"(ok "a")"},
        ArgCase{"text", R"({})", "error k: command cmd_name missing required key k"},
        ArgCase{"text", R"({"k":null})", "error k: invalid type: null, expected a string"},
        ArgCase{"text", R"({"k":true})", "error k: invalid type: boolean `true`, expected a string"},
        ArgCase{"text", R"({"k":[1]})", "error k: invalid type: sequence, expected a string"},
        ArgCase{"text", R"({"k":"q\"x"})", R"(ok "q\"x")"},
        ArgCase{"optional", R"({})", "ok null"},
        ArgCase{"optional", R"({"k":null})", "ok null"},
        ArgCase{"optional", R"({"k":""})", R"(ok "")"},
        ArgCase{"optional", R"({"k":5})", "error k: invalid type: integer `5`, expected a string"},
        ArgCase{"integer", R"({"k":3})", "ok 3"},
        ArgCase{"integer", R"({"k":-3})", "ok -3"},
        ArgCase{"integer", R"({"k":3.0})", "error k: invalid type: floating point `3.0`, expected i64"},
        ArgCase{"integer", R"({"k":"3"})", "error k: invalid type: string \"3\", expected i64"},
        ArgCase{"integer", R"({"k":18446744073709551615})",
                "error k: invalid value: integer `18446744073709551615`, expected i64"},
        ArgCase{"integer", R"({"k":null})", "error k: invalid type: null, expected i64"},
        ArgCase{"bytes", R"({"k":[0,255]})", "ok [0,255]"},
        ArgCase{"bytes", R"({"k":[]})", "ok []"},
        ArgCase{"bytes", R"({"k":[1,256]})", "error k: invalid value: integer `256`, expected u8"},
        ArgCase{"bytes", R"({"k":null})", "error k: invalid type: null, expected a sequence"},
        ArgCase{"texts", R"({"k":["a","b"]})", R"(ok ["a","b"])"},
        ArgCase{"texts", R"({"k":["a",1]})", "error k: invalid type: integer `1`, expected a string"},
        ArgCase{"any", R"({"k":null})", "ok null"},
        ArgCase{"any", R"({"k":{"x":[1]}})", R"(ok {"x":[1]})"},
        ArgCase{"any", R"({})", "error k: command cmd_name missing required key k"}),
    ov::testing::CaseName());

TEST(DescribeJsonValue, FloatsAlwaysShowAFraction) {
  EXPECT_EQ(describe_json_value(Json(2.0)), "floating point `2.0`");
  EXPECT_EQ(describe_json_value(Json(0.1)), "floating point `0.1`");
  EXPECT_EQ(describe_json_value(Json(1e300)), "floating point `1e300`");
}

}  // namespace
}  // namespace ov
