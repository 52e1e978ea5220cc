/*
 * Converts an RGBA picture into an HICON. scale_rgba box-averages the picture onto a square grid;
 * icon_from_rgba writes the pixels as BGRA into a top-down 32-bit DIB section, pairs it with a
 * 1-bit mask and asks the system for an icon. The caller owns the HICON that comes back.
 */
#include "icon.hpp"

#include <algorithm>
#include <cstring>

namespace kx::platform::win32 {

RgbaImage scale_rgba(const RgbaImage& src, int size) {
    RgbaImage out;
    // Input that cannot be scaled gives an image with empty pixel data, and icon_from_rgba treats
    // that as failure.
    if (size <= 0 || src.width <= 0 || src.height <= 0 ||
        src.rgba.size() != static_cast<std::size_t>(src.width) * src.height * 4)
        return out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    for (int ty = 0; ty < size; ++ty) {
        // Source rows and columns this target pixel covers, at least one of each.
        int y0 = ty * src.height / size, y1 = std::max(y0 + 1, (ty + 1) * src.height / size);
        for (int tx = 0; tx < size; ++tx) {
            int x0 = tx * src.width / size, x1 = std::max(x0 + 1, (tx + 1) * src.width / size);
            double r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            for (int y = y0; y < y1 && y < src.height; ++y)
                for (int x = x0; x < x1 && x < src.width; ++x) {
                    const auto* p = &src.rgba[(static_cast<std::size_t>(y) * src.width + x) * 4];
                    // Colour is weighted by alpha, so transparent pixels lend none of their
                    // colour. Dividing by the total alpha afterwards returns straight colour.
                    double alpha = p[3];
                    r += p[0] * alpha;
                    g += p[1] * alpha;
                    b += p[2] * alpha;
                    a += alpha;
                    ++n;
                }
            auto* q = &out.rgba[(static_cast<std::size_t>(ty) * size + tx) * 4];
            // A fully transparent block keeps colour 0.
            if (a > 0) {
                q[0] = static_cast<std::uint8_t>(r / a + 0.5);
                q[1] = static_cast<std::uint8_t>(g / a + 0.5);
                q[2] = static_cast<std::uint8_t>(b / a + 0.5);
            }
            // Alpha is the plain mean over the block: alphas 255 and 0 give 255/2 + 0.5, stored as
            // 128.
            q[3] = static_cast<std::uint8_t>(n ? a / n + 0.5 : 0);
        }
    }
    return out;
}

HICON icon_from_rgba(const RgbaImage& img, int size) {
    // A picture of any other size, square or not, is stretched to size × size.
    RgbaImage px = (img.width == size && img.height == size) ? img : scale_rgba(img, size);
    if (px.rgba.empty()) return nullptr;
    BITMAPV5HEADER bi{};
    bi.bV5Size = sizeof bi;
    bi.bV5Width = size;
    bi.bV5Height = -size;  // top row first, as the picture is stored
    bi.bV5Planes = 1;
    bi.bV5BitCount = 32;
    bi.bV5Compression = BI_BITFIELDS;
    // With these masks, each little-endian 32-bit pixel is stored as bytes B, G, R, A.
    bi.bV5RedMask = 0x00FF0000;
    bi.bV5GreenMask = 0x0000FF00;
    bi.bV5BlueMask = 0x000000FF;
    bi.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    // The screen DC is needed only to create the section and is released at once.
    HDC dc = ::GetDC(nullptr);
    HBITMAP color = ::CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, dc);
    if (!color || !bits) {
        if (color) ::DeleteObject(color);
        return nullptr;
    }
    auto* dst = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < px.rgba.size(); i += 4) {  // RGBA to BGRA, alpha stays straight
        dst[i] = px.rgba[i + 2];
        dst[i + 1] = px.rgba[i + 1];
        dst[i + 2] = px.rgba[i];
        dst[i + 3] = px.rgba[i + 3];
    }
    // With a 32-bit colour bitmap the alpha channel decides; the mask is only for old code.
    HBITMAP mask = ::CreateBitmap(size, size, 1, 1, nullptr);
    // CreateIconIndirect copies both bitmaps, so they are deleted below whether or not it
    // succeeds. A missing mask gives nullptr.
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = color;
    ii.hbmMask = mask;
    HICON icon = mask ? ::CreateIconIndirect(&ii) : nullptr;
    ::DeleteObject(color);
    if (mask) ::DeleteObject(mask);
    return icon;
}

}  // namespace kx::platform::win32
