/*
 * Decodes a PNG held in memory into 8-bit RGBA pixels with libpng's simplified API. It returns
 * nothing when the header or the pixel data fail to read.
 */
#include "../png.hpp"

#include <png.h>

#include <cstring>

namespace kx::platform {

std::optional<RgbaImage> decode_png(std::string_view bytes) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&pi, bytes.data(), bytes.size())) return std::nullopt;
    // Asking for RGBA makes libpng convert whatever format the file stores.
    pi.format = PNG_FORMAT_RGBA;
    RgbaImage img{static_cast<int>(pi.width), static_cast<int>(pi.height), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(pi))};
    if (!png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr)) {
        png_image_free(&pi);
        return std::nullopt;
    }
    return img;
}

}  // namespace kx::platform
