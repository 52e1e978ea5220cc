// What the Windows layer starts for links and files, and the picture decoder. The
// handlers themselves are not started here: under Wine they would open windows and,
// through winebrowser, the build machine's own browser.
#include <windows.h>

#include <gtest/gtest.h>

#include <libdeflate.h>

#include "platform/desktop.hpp"
#include "platform/png.hpp"
#include "platform/power_plan.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/desktop.hpp"
#include "platform/win32/wide.hpp"
#include "support.hpp"

namespace kx::platform {
namespace {

std::wstring command_line_of(const ProcessSpec& request) {
    std::vector<std::wstring> args;
    for (const auto& a : request.args) args.push_back(win32::widen(a));
    return win32::build_command_line(win32::widen(request.program), args, request.verbatim_args).value_or(L"<none>");
}

TEST(Desktop, LinksGoToTheirWindowsHandler) {
    struct Case {
        const char* url;
        const wchar_t* line;
    };
    const Case cases[] = {
        {"ms-settings:windowsupdate", L"explorer.exe ms-settings:windowsupdate"},
        {"https://example.com/a b?x=\"1\"", L"rundll32.exe url.dll,FileProtocolHandler \"https://example.com/a b?x=\\\"1\\\"\""},
        {"mailto:taller@example.com", L"rundll32.exe url.dll,FileProtocolHandler mailto:taller@example.com"},
    };
    for (const auto& c : cases) {
        ProcessSpec request = win32::link_launch(c.url);
        EXPECT_TRUE(request.detached) << c.url;
        EXPECT_EQ(command_line_of(request), c.line) << c.url;
    }
}

TEST(Desktop, RevealSelectsTheFileInExplorer) {
    ProcessSpec request = win32::reveal_launch("C:\\Users\\Zoë\\Pictures\\Vorquel\\mi tarjeta.png");
    EXPECT_TRUE(request.detached);
    EXPECT_EQ(command_line_of(request), L"explorer.exe /select,\"C:\\Users\\Zoë\\Pictures\\Vorquel\\mi tarjeta.png\"");
}

TEST(Desktop, ExecutableAndPowerTool) {
    auto exe = executable_path();
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->filename(), L"kx_win32_tests.exe");
    EXPECT_EQ(exe->parent_path(), test::own_folder());
    EXPECT_EQ(power_plan_program(), "powercfg.exe");
}

// A PNG of `w` x `h` straight-alpha RGBA pixels, built here so the test knows every byte.
std::string make_png(int w, int h, const std::vector<std::uint8_t>& rgba) {
    auto be32 = [](std::uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        return s;
    };
    auto chunk = [&](const char* type, const std::string& data) {
        std::string body = std::string(type, 4) + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body +
               be32(libdeflate_crc32(0, body.data(), body.size()));
    };
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back('\0');  // filter: none
        raw.append(reinterpret_cast<const char*>(rgba.data()) + y * w * 4, static_cast<std::size_t>(w) * 4);
    }
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::string z(libdeflate_zlib_compress_bound(c, raw.size()), '\0');
    z.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), z.data(), z.size()));
    libdeflate_free_compressor(c);
    std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

TEST(Png, DecodesToStraightRgbaTopRowFirst) {
    // Half-transparent and transparent pixels catch premultiplication; distinct
    // channels catch BGRA order; two rows catch a bottom-up copy.
    const std::vector<std::uint8_t> pixels = {
        255, 0,   0,   255, /**/ 0,  255, 0, 128,  /**/ 0,   0,   255, 0,
        10,  20,  30,  40,  /**/ 200, 100, 50, 255, /**/ 255, 255, 255, 255,
    };
    auto img = decode_png(make_png(3, 2, pixels));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->rgba, pixels);
}

TEST(Png, RefusesWhatIsNotACompletePng) {
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x7F);
    const std::string good = make_png(4, 4, pixels);
    ASSERT_TRUE(decode_png(good));
    EXPECT_FALSE(decode_png(""));
    EXPECT_FALSE(decode_png("not a picture at all"));
    EXPECT_FALSE(decode_png(good.substr(0, good.size() / 2)));
    // A BMP header: WIC could read it, the program's pictures are PNG only.
    EXPECT_FALSE(decode_png(std::string("BM") + std::string(60, '\0')));
}

}  // namespace
}  // namespace kx::platform
