// The program's icon, three black discs of different sizes on a transparent ground, drawn
// in code so that the window icon needs no image file. icons/ostravane.svg draws the same
// discs for the desktop entry.
#pragma once

#include <cstdint>
#include <vector>

namespace ov {

inline constexpr int kWindowIconSize = 32;

// size x size pixels, 4 bytes each (red, green, blue, straight alpha), rows top to bottom.
std::vector<std::uint8_t> render_app_icon(int size);

}  // namespace ov
