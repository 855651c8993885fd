#include "app_icon.h"

#include <algorithm>

namespace ov {
namespace {

struct Disc {
  double cx, cy, r;  // in units of the icon's side
};

// Keep in step with icons/ostravane.svg (viewBox 0 0 256 256).
constexpr Disc kDiscs[] = {{0.36, 0.38, 0.28}, {0.74, 0.66, 0.18}, {0.34, 0.80, 0.11}};
constexpr int kSamplesPerAxis = 4;  // 16 samples a pixel smooth the edges

bool covered(double x, double y) {
  for (const auto& disc : kDiscs) {
    double dx = x - disc.cx, dy = y - disc.cy;
    if (dx * dx + dy * dy <= disc.r * disc.r) return true;
  }
  return false;
}

}  // namespace

std::vector<std::uint8_t> render_app_icon(int size) {
  size = std::max(size, 1);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  constexpr int kSamples = kSamplesPerAxis * kSamplesPerAxis;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      int hits = 0;
      for (int sy = 0; sy < kSamplesPerAxis; ++sy)
        for (int sx = 0; sx < kSamplesPerAxis; ++sx)
          hits += covered((column + (sx + 0.5) / kSamplesPerAxis) / size, (row + (sy + 0.5) / kSamplesPerAxis) / size);
      auto offset = (static_cast<std::size_t>(row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(column)) * 4;
      pixels[offset + 3] = static_cast<std::uint8_t>((hits * 255 + kSamples / 2) / kSamples);
    }
  }
  return pixels;
}

}  // namespace ov
