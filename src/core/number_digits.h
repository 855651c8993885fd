// The decimal digits of a double, the one reading both number writers start from: the
// canonical JSON of the update manifest and the range refusals written as the page writes them.
#pragma once

#include <string>

namespace ov {

// The shortest digits that read back to the same magnitude (finite, above zero), without a
// point or trailing zeros, and the decimal exponent of the first digit: 1.5e-7 gives "15" and
// -7, 1200 gives "12" and 3.
void shortest_digits(double magnitude, std::string& digits, int& exponent);

}  // namespace ov
