// Decoding the PNG pictures carried in the program (window icon, tray images). Linux
// uses libpng; the Windows layer may use WIC or the same library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kx::platform {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // row-major, top row first, 4 bytes a pixel, straight alpha
};

// Nothing when the bytes are not a complete PNG.
std::optional<RgbaImage> decode_png(std::string_view bytes);

}  // namespace kx::platform
