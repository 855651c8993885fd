// The machine reference of the native benchmarks, measured in the same run as their figures:
// on a shared machine, compare figures by their ratio to it.
#pragma once

#include <chrono>
#include <cstdint>

namespace ov::bench_support {

// 10^7 integer additions, in ms.
inline double reference_ms() {
  auto start = std::chrono::steady_clock::now();
  volatile std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < 10'000'000; ++i) sum = sum + i;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace ov::bench_support
