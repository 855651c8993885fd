// The tables of cases in tests/fixtures/cases/, which the interface's tests read too: one
// rule, one set of cases, both sides held to it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/json.h"

namespace ov::testing {

// The table of that name; an empty object (and a failure) when it is missing.
inline Json read_case_table(const std::string& name) {
  std::ifstream file(std::string(OV_TEST_FIXTURES "/cases/") + name);
  EXPECT_TRUE(file) << "no table " << name;
  return file ? Json::parse(file) : Json::object();
}

// A text as a table writes it: a string, {"repeat": text, "count": n} for n copies of the
// text (long texts stay short in the table), or a list of these joined.
inline std::string case_text(const Json& text) {
  if (text.is_string()) return text.get<std::string>();
  std::string out;
  if (text.is_array()) {
    for (const Json& piece : text) out += case_text(piece);
    return out;
  }
  const std::string unit = text.at("repeat").get<std::string>();
  for (std::size_t i = 0, n = text.at("count").get<std::size_t>(); i < n; ++i) out += unit;
  return out;
}

}  // namespace ov::testing
