// Link allow-list, Explorer's path, saved picture names and folders, and the power
// status answer, as tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/crypto.hpp"
#include "host/desktop_actions.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kx::json;

// Scheme matching is exact and case-sensitive. Lower-case https, http, ms-settings and mailto
// links pass. An upper-case scheme, a leading space, any other scheme, the bare "https:/" and the
// empty string are all refused.
TEST(DesktopActions, LinkAllowList) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://vorquel.com.ar/", true},
        {"http://example.org", true},
        {"ms-settings:windowsupdate", true},
        {"mailto:soporte@vorquel.com.ar", true},
        {"HTTPS://vorquel.com.ar/", false},
        {"Ms-Settings:display", false},
        {"ftp://files.example.org", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {" https://leading.space", false},
        {"javascript:alert(1)", false},
        {"https:/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(kx::link_allowed(c.url), c.allowed);
        if (!c.allowed) {
            // Only refused links reach open_external here, so the test never opens anything. Each
            // refused link must return exactly this Spanish message, and any change to its wording
            // fails the test.
            EXPECT_EQ(kx::open_external(c.url), std::optional<std::string>("enlace no permitido"));
        }
    }
}

// reveal_target removes every double quote wherever it sits and leaves all other characters as
// they are, spaces and ampersands included. An empty path stays empty.
TEST(DesktopActions, RevealDropsEveryDoubleQuote) {
    EXPECT_EQ(kx::reveal_target(R"(C:\Users\Ana\Pictures\"Vorquel"\card.png)"), R"(C:\Users\Ana\Pictures\Vorquel\card.png)");
    EXPECT_EQ(kx::reveal_target(R"(" & calc.exe & ")"), " & calc.exe & ");
    EXPECT_EQ(kx::reveal_target(""), "");
}

// The cases show that dots, slashes, backslashes, colons, spaces, percent signs and accented
// letters are dropped, and ".png" is appended to what remains. That keeps a name from pointing
// into another folder. When nothing is left, or the name was blank, the fixed default file name is
// used.
TEST(DesktopActions, PictureNames) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"tarjeta-salud_2025", "tarjeta-salud_2025.png"},
        {"   ", "vorquel.png"},
        {"áéíóú ñ", "vorquel.png"},
        {"", "vorquel.png"},
        {"..\\..\\Windows\\evil", "Windowsevil.png"},
        {"../../etc/passwd", "etcpasswd.png"},
        {"C:\\x", "Cx.png"},
        {"a.b", "ab.png"},
        {"Salud 97%", "Salud97.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kx::png_file_name(c.name), c.file);
    }
}

// Everything up to the last comma is discarded, so both a bare payload and a data address work.
// The rest must be strict standard base64: padding is required, unused trailing bits must be zero,
// and the URL-safe letters are refused. An empty payload decodes to empty bytes, and every error
// message names base64.
TEST(DesktopActions, Base64Payload) {
    struct Case {
        const char* name;
        std::string b64;
        std::optional<std::string> bytes;  // nothing: a decoding error
    } cases[] = {
        {"bare", "aGk=", "hi"},
        {"data address", "data:image/png;base64,aGk=", "hi"},
        {"last comma wins", "x,y,aGk=", "hi"},
        {"empty", "", ""},
        {"address ending in its comma", "data:image/png;base64,", ""},
        {"bad character", "aG!=", std::nullopt},
        {"bad length", "aGk", std::nullopt},
        {"non-canonical trailing bits", "aGl=", std::nullopt},
        {"url-safe alphabet is not standard", "-_8=", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = kx::decode_png_payload(c.b64);
        if (c.bytes) {
            // gtest evaluates the streamed message only when the assertion fails, so the error
            // text at index 1 is read only in that case.
            ASSERT_TRUE(kx::payload_ok(got)) << std::get<1>(got);
            EXPECT_EQ(std::get<0>(got), *c.bytes);
        } else {
            ASSERT_FALSE(kx::payload_ok(got));
            EXPECT_NE(std::get<1>(got).find("base64"), std::string::npos) << std::get<1>(got);
        }
    }
}

// Each test gets its own scratch folder. Members are initialised in declaration order, so root_
// can read the path of scratch_ declared just above it.
class SavePng : public ::testing::Test {
protected:
    static std::string slurp(const fs::path& p) { return kx::test::slurp(p); }
    kx::test::ScratchFolder scratch_{"kx-png"};
    fs::path root_ = scratch_.path();
};

TEST_F(SavePng, SavesIntoPicturesOrElseTheDataFolderAndReplaces) {
    // The pictures folder name contains a non-ASCII letter built from UTF-8, so saving through a
    // non-ASCII path is exercised.
    const fs::path pictures = root_ / kx::platform::path_from_utf8("Im\xC3\xA1genes"), data = root_ / "data";
    // A data-address prefix is accepted, and the file lands in a fixed subfolder of the pictures
    // folder.
    auto first = kx::save_png("data:image/png;base64," + kx::base64_encode("first"), "card", pictures, data);
    ASSERT_TRUE(first.path) << first.error.value_or("");
    EXPECT_EQ(*first.path, kx::test::text(pictures / "Vorquel" / "card.png"));
    EXPECT_EQ(slurp(kx::platform::path_from_utf8(*first.path)), "first");

    // A second save under the same name returns the same path and replaces the contents with the
    // longer text.
    auto second = kx::save_png(kx::base64_encode("second, longer"), "card", pictures, data);
    ASSERT_TRUE(second.path);
    EXPECT_EQ(*second.path, *first.path);
    EXPECT_EQ(slurp(kx::platform::path_from_utf8(*second.path)), "second, longer") << "replaced";

    // With no pictures folder, the data folder takes its place. The blank name falls back to the
    // default file name, and the empty payload still produces a file, of zero bytes.
    auto fallback = kx::save_png("", "   ", std::nullopt, data);
    ASSERT_TRUE(fallback.path);
    EXPECT_EQ(*fallback.path, kx::test::text(data / "Vorquel" / "vorquel.png"));
    EXPECT_EQ(fs::file_size(kx::platform::path_from_utf8(*fallback.path)), 0u) << "an empty picture is still written";

    // A name made only of dots and separators still lands directly inside the pictures subfolder.
    auto escape = kx::save_png(kx::base64_encode("x"), "..\\../..", pictures, data);
    ASSERT_TRUE(escape.path);
    EXPECT_EQ(kx::platform::path_from_utf8(*escape.path).parent_path(), pictures / "Vorquel");

    std::vector<std::string> left;
    // Sorting the listing makes the comparison independent of directory order. Exactly the two
    // saved files may remain.
    for (const auto& e : fs::directory_iterator(pictures / "Vorquel")) left.push_back(kx::test::text(e.path().filename()));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"card.png", "vorquel.png"})) << "no temporary files stay behind";
}

TEST_F(SavePng, FailuresAreReportedAndWriteNothing) {
    // The payload is rejected before any folder is made, so the subfolder must not exist
    // afterwards.
    auto bad = kx::save_png("data:image/png;base64,@@@@", "card", root_, root_);
    EXPECT_FALSE(bad.path);
    EXPECT_NE(bad.error.value_or("").find("base64"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "Vorquel"));

    // A file where the folder should be: the text of whoever reported it, with its own
    // code. The standard library reports this one as the C library's ENOTDIR on both
    // layers; looked up as a Windows code, 20 would read "Bad unit."
    kx::test::spit(root_ / "blocked", "x");
    // The pictures argument names a regular file, so creating the subfolder inside it fails, and
    // that error's text is returned unchanged.
    auto blocked = kx::save_png("", "card", root_ / "blocked", root_);
    EXPECT_FALSE(blocked.path);
    EXPECT_EQ(blocked.error.value_or(""), "Not a directory (os error 20)");
}

// The first field sets ac to true for 1 and false for 0, and to null for any other value. A second
// field of 128 or 255 means no battery. A failed query gives a null ac and no battery.
TEST(DesktopActions, PowerStateAnswer) {
    using kx::platform::PowerStatus;
    struct Case {
        const char* name;
        std::optional<PowerStatus> status;
        json expected;
    } cases[] = {
        {"laptop on mains", PowerStatus{1, 1}, {{"ac", true}, {"hasBattery", true}}},
        {"laptop on battery", PowerStatus{0, 2}, {{"ac", false}, {"hasBattery", true}}},
        {"no system battery, whatever the line", PowerStatus{0, 128}, {{"ac", false}, {"hasBattery", false}}},
        {"unknown battery status", PowerStatus{1, 255}, {{"ac", true}, {"hasBattery", false}}},
        {"unknown line status", PowerStatus{255, 8}, {{"ac", nullptr}, {"hasBattery", true}}},
        {"other line status", PowerStatus{2, 0}, {{"ac", nullptr}, {"hasBattery", true}}},
        {"query failed", std::nullopt, {{"ac", nullptr}, {"hasBattery", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kx::power_state_json(c.status), c.expected);
    }
}

}  // namespace
