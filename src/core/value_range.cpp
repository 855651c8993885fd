#include "core/value_range.h"

#include <cmath>

#include "core/number_digits.h"

namespace ov {
namespace {

// "1e15", "-2.5e6": the exponential form of a script's toExponential(), without the plus.
std::string exponential_text(double value) {
  std::string digits;
  int exponent = 0;
  shortest_digits(std::fabs(value), digits, exponent);
  std::string out = value < 0 ? "-" : "";
  out += digits[0];
  if (digits.size() > 1) out += "." + digits.substr(1);
  return out + "e" + std::to_string(exponent);
}

// An end of a range as a refusal writes it: 10000, -273.15, 1e15.
std::string range_end_text(double value) {
  return std::fabs(value) >= 1e6 ? exponential_text(value) : script_number_text(value);
}

}  // namespace

bool is_within_range(double value, const ValueRange& range) {
  return std::isfinite(value) && value >= range.min && value <= range.max;
}

std::string range_refusal(const ValueRange& range) {
  return std::string(range.label) + " must be a number from " + range_end_text(range.min) + " to " +
         range_end_text(range.max) + " " + std::string(range.unit);
}

std::string script_number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0) return "0";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::string out = value < 0 ? "-" : "";
  std::string digits;
  int exponent = 0;
  shortest_digits(std::fabs(value), digits, exponent);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // the digits times 10^(n - k)
  if (k <= n && n <= 21) return out + digits + std::string(static_cast<std::size_t>(n - k), '0');
  if (0 < n && n <= 21) return out + digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
  if (-6 < n && n <= 0) return out + "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  out += digits[0];
  if (k > 1) out += "." + digits.substr(1);
  return out + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

}  // namespace ov
