// The pictures carried in the executable (resources/), by file name.
#pragma once

#include <string_view>

namespace kx {

inline constexpr std::string_view kShieldPicture = "vardelo.png";
inline constexpr std::string_view kShopIcon = "tienda-icono.ico";
inline constexpr std::string_view kTrayShield = "tray-shield.png";
inline constexpr std::string_view kTrayRed = "tray-red.png";
inline constexpr std::string_view kTrayAmber = "tray-amber.png";

// The bytes of a carried picture; empty when there is none by that name.
std::string_view embedded_picture(std::string_view name);

}  // namespace kx
