// Readable names for the cases of a parameterised suite, the last argument of
// INSTANTIATE_TEST_SUITE_P: "<index>_<what the case's PrintTo writes>", so that a case is
// found by its name in a failure and can be run alone with --gtest_filter.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace ov::testing {

inline constexpr std::size_t kCaseNameLength = 48;

// Letters and digits stay; every other run of characters becomes one underscore. The index
// keeps two cases that print alike apart.
inline std::string readable_case_name(std::size_t index, std::string_view printed) {
  std::string name = std::to_string(index);
  bool gap = true;
  for (char c : printed) {
    if (name.size() >= kCaseNameLength) break;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return readable_case_name(info.index, ::testing::PrintToString(info.param));
  }
};

}  // namespace ov::testing
