// The carried pictures decode to the sizes and formats Windows is given, and the tray
// images keep their colours and badge geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "host/pictures.hpp"
#include "platform/png.hpp"

namespace {

using kx::platform::RgbaImage;

// Pixels are stored row by row at four bytes each. rgb_at packs red, green and blue into 0xRRGGBB
// so they compare with hex literals, and the size_t cast keeps the offset arithmetic out of int.
std::uint32_t rgb_at(const RgbaImage& img, int x, int y) {
    const auto* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}
int alpha_at(const RgbaImage& img, int x, int y) { return img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3]; }

// Bit depth 8 and colour type 6 (RGBA) straight from the IHDR chunk.
void expect_rgba8_png(std::string_view bytes, int size) {
    // Thirty-three bytes covers the 8-byte signature plus the IHDR chunk: length, type, 13 data
    // bytes and CRC.
    ASSERT_GE(bytes.size(), 33u);
    ASSERT_EQ(bytes.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    auto be32 = [&](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
                                static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    };
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // Width sits at offset 16 and height at 20, both big-endian, and both must equal the square
    // size.
    EXPECT_EQ(be32(16), size);
    EXPECT_EQ(be32(20), size);
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 6) << "colour type RGBA";
}

RgbaImage decode(std::string_view name) {
    auto img = kx::platform::decode_png(kx::embedded_picture(name));
    // A picture that fails to decode records a failure and yields an empty image, so the caller's
    // width assertion stops the test before any pixel is read.
    if (!img) ADD_FAILURE() << name << " does not decode";
    return img.value_or(RgbaImage{});
}

TEST(Pictures, ShieldIs512RgbaWithTransparentCorners) {
    expect_rgba8_png(kx::embedded_picture(kx::kShieldPicture), 512);
    RgbaImage img = decode(kx::kShieldPicture);
    ASSERT_EQ(img.width, 512);
    // Opposite corners must be fully transparent and the centre fully opaque.
    EXPECT_EQ(alpha_at(img, 0, 0), 0);
    EXPECT_EQ(alpha_at(img, 511, 511), 0);
    EXPECT_EQ(alpha_at(img, 256, 256), 255);
}

TEST(Pictures, ShopIconHoldsSevenThirtyTwoBitImages) {
    std::string_view ico = kx::embedded_picture(kx::kShopIcon);
    ASSERT_GE(ico.size(), 6u + 7 * 16);
    // Icon fields are little-endian: a 6-byte header, then one 16-byte directory entry per image,
    // listed from the smallest size up.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(ico[at]) | static_cast<unsigned char>(ico[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u) << "type icon";
    ASSERT_EQ(u16(4), 7u);
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(sizes[i]);
        size_t e = 6 + 16 * static_cast<size_t>(i);
        int n = sizes[i];
        // A single byte cannot hold 256, so the 256-pixel entry stores 0 in both width and height.
        EXPECT_EQ(static_cast<unsigned char>(ico[e]), n == 256 ? 0 : n);
        EXPECT_EQ(static_cast<unsigned char>(ico[e + 1]), n == 256 ? 0 : n);
        EXPECT_EQ(u16(e + 4), 1u) << "planes";
        EXPECT_EQ(u16(e + 6), 32u) << "bits per pixel";
        size_t len = u32(e + 8), off = u32(e + 12);
        // The body's range is checked against the file before slicing, so a bad offset fails here
        // instead of reading past the end.
        ASSERT_LE(off + len, ico.size());
        std::string_view body = ico.substr(off, len);
        // An entry may hold PNG data or a bitmap, and each branch checks that the image matches
        // the entry's size.
        if (body.substr(0, 4) == "\x89PNG") {
            expect_rgba8_png(body, n);
            auto img = kx::platform::decode_png(body);
            ASSERT_TRUE(img);
            EXPECT_EQ(img->width, n);
        } else {
            // BITMAPINFOHEADER, doubled height, 32 bits, uncompressed; pixels and the mask fit.
            ASSERT_GE(body.size(), 40u);
            auto b32 = [&](size_t at) { return u32(off + at); };
            EXPECT_EQ(b32(0), 40u);
            EXPECT_EQ(b32(4), static_cast<unsigned>(n));
            EXPECT_EQ(b32(8), static_cast<unsigned>(2 * n));
            EXPECT_EQ(u16(off + 14), 32u);
            EXPECT_EQ(b32(16), 0u);
            // Mask rows use one bit per pixel, padded to 32 bits: n=16 gives 4 bytes per row and
            // n=48 gives 8.
            size_t mask_row = static_cast<size_t>((n + 31) / 32) * 4;
            EXPECT_EQ(body.size(), 40 + static_cast<size_t>(n) * n * 4 + mask_row * n);
        }
    }
}

struct TrayCase {
    std::string_view name;
    std::uint32_t disc;  // 0: no badge
};

TEST(Pictures, TrayImagesKeepColoursAndBadgeGeometry) {
    const RgbaImage plain = decode(kx::kTrayShield);
    // The plain shield carries no badge, while the red and amber pictures must each add a disc of
    // exactly the listed colour.
    for (TrayCase c : {TrayCase{kx::kTrayShield, 0}, TrayCase{kx::kTrayRed, 0xFF4D4A}, TrayCase{kx::kTrayAmber, 0xE8A53D}}) {
        SCOPED_TRACE(std::string(c.name));
        expect_rgba8_png(kx::embedded_picture(c.name), 64);
        RgbaImage img = decode(c.name);
        ASSERT_EQ(img.width, 64);
        ASSERT_EQ(img.height, 64);
        EXPECT_EQ(alpha_at(img, 0, 0), 0) << "transparent background";
        EXPECT_EQ(alpha_at(img, 63, 0), 0);

        // The shield's main tone is the most common opaque colour, and the monogram is white.
        std::map<std::uint32_t, int> counts;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (alpha_at(img, x, y) == 255) ++counts[rgb_at(img, x, y)];
        // max_element over the counts picks the most frequent opaque colour; on a tie it keeps the
        // first in key order.
        auto top = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ(top->first, 0x2153FCu);
        EXPECT_GT(counts[0xFFFFFF], 60) << "white monogram";

        if (!c.disc) continue;
        // Disc of about 20 pixels across around (51, 51), in its exact colour.
        EXPECT_EQ(rgb_at(img, 51, 51), c.disc);
        EXPECT_EQ(alpha_at(img, 51, 51), 255);
        int across = 0;
        // Counting disc-coloured pixels along row 51 measures the disc's width, which must fall
        // between 18 and 21.
        for (int x = 0; x < 64; ++x) across += rgb_at(img, x, 51) == c.disc;
        EXPECT_GE(across, 18);
        EXPECT_LE(across, 21);
        // A white ring about 3 pixels wide whose outer edge touches the right and bottom edges.
        for (auto [x, y] : {std::pair{63, 51}, {62, 51}, {51, 63}, {51, 62}, {40, 51}}) {
            EXPECT_EQ(rgb_at(img, x, y), 0xFFFFFFu) << x << "," << y;
            EXPECT_EQ(alpha_at(img, x, y), 255) << x << "," << y;
        }
        // Outside the ring the picture is the plain shield, pixel for pixel.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (std::hypot(x + 0.5 - 51, y + 0.5 - 51) > 13.8) {
                    size_t at = (static_cast<size_t>(y) * 64 + x) * 4;
                    ASSERT_EQ(0, std::memcmp(&img.rgba[at], &plain.rgba[at], 4)) << x << "," << y;
                }
    }
}

}  // namespace
