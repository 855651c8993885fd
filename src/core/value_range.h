// The range a number of the project or the part library may take, and the words that refuse
// a value outside it, as the interface says them (`rangeRefusal` and `ValueRange` of
// interface/lib/core/fieldRange.ts).
#pragma once

#include <string>
#include <string_view>

namespace ov {

struct ValueRange {
  std::string_view label;  // the value as a refusal names it
  std::string_view unit;
  double min = 0;
  double max = 0;
};

// A finite number within the range, its ends included.
bool is_within_range(double value, const ValueRange& range);

// "Power must be a number from 0 to 10000 W", "Coordinate must be a number from -1e15 to 1e15 mm".
std::string range_refusal(const ValueRange& range);

// A number as the interface's scripts write it (String(value)): 0.25, 1e+21, 1e-7, NaN.
std::string script_number_text(double value);

}  // namespace ov
