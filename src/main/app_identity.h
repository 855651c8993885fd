// Who the program is: the constants of its identity, shared by the window, the web view
// profile folder and the desktop entry.
#pragma once

#include <string_view>

namespace ov {

inline constexpr std::string_view kProductName = "Ostravane";
inline constexpr std::string_view kProductVersion = "0.1.0";
inline constexpr std::string_view kProductDescription = "Ostravane - PCB Thermal Analysis Tool";
// Reverse-domain form; the web view keeps its profile in the user's data folder under it,
// so changing it starts every user with an empty browser storage.
inline constexpr std::string_view kApplicationId = "com.pelliform.ostravane";

}  // namespace ov
