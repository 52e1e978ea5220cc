// Environment, data folder, clock and error texts of the Windows layer.
#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>

#include "platform/app_identity.hpp"
#include "platform/platform.hpp"
#include "platform/win32/wide.hpp"
#include "support.hpp"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

TEST(Env, TellsUnsetFromEmptyAndKeepsUnicode) {
    test::EnvOverride unset(L"KX_TEST_UNSET", std::nullopt);
    test::EnvOverride empty(L"KX_TEST_EMPTY", L"");
    test::EnvOverride accented(L"KX_TEST_ACCENTED", L"Ñandú € \U0001F600");
    std::wstring long_value(5000, L'x');
    long_value += L"ñ";
    test::EnvOverride long_one(L"KX_TEST_LONG", long_value);

    EXPECT_EQ(get_env("KX_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(get_env("KX_TEST_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(get_env("KX_TEST_ACCENTED"), std::optional<std::string>("Ñandú € \xF0\x9F\x98\x80"));
    EXPECT_EQ(get_env("kx_test_accented"), get_env("KX_TEST_ACCENTED"));  // names ignore case
    EXPECT_EQ(get_env("KX_TEST_LONG"), std::optional<std::string>(std::string(5000, 'x') + "ñ"));
}

TEST(DataFolder, UnderLocalAppDataNamedAfterTheApplication) {
    // A user name with an accent and both kinds of apostrophe, as real profiles have.
    test::ScratchFolder root(L"Ñandú O'Brien \u2019");
    test::EnvOverride local(L"LOCALAPPDATA", root.path().wstring());
    const fs::path expected = root.path() / win32::widen(kAppId);

    fs::path got = data_folder();
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fs::is_directory(expected));
    // Text of the path survives the trip to UTF-8, whatever the ANSI code page.
    EXPECT_EQ(test::utf8(got), test::utf8(root.path()) + "\\" + kAppId);

    // Created again every time it is asked for.
    fs::remove_all(expected);
    EXPECT_EQ(data_folder(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST(DataFolder, CreatesMissingParents) {
    test::ScratchFolder root(L"parents");
    test::EnvOverride local(L"LOCALAPPDATA", (root.path() / L"a" / L"b").wstring());
    EXPECT_TRUE(fs::is_directory(data_folder()));
    EXPECT_TRUE(fs::is_directory(root.path() / L"a" / L"b" / win32::widen(kAppId)));
}

TEST(DataFolder, FallsBackToTheTemporaryFolder) {
    const fs::path expected = fs::temp_directory_path() / win32::widen(kFallbackFolder);
    for (std::optional<std::wstring> value : {std::optional<std::wstring>(), std::optional<std::wstring>(L"")}) {
        test::EnvOverride local(L"LOCALAPPDATA", value);
        fs::path got = data_folder();
        EXPECT_EQ(fs::weakly_canonical(got), fs::weakly_canonical(expected));
        EXPECT_TRUE(fs::is_directory(got));
    }
}

TEST(DataFolder, AFolderThatCannotBeCreatedIsStillAnswered) {
    test::ScratchFolder root(L"blocked");
    // A file where the folder's parent should be: creation fails, the answer stands.
    const fs::path file = root.path() / L"not-a-folder";
    { std::ofstream(file) << "x"; }
    test::EnvOverride local(L"LOCALAPPDATA", file.wstring());
    fs::path got;
    ASSERT_NO_THROW(got = data_folder());
    EXPECT_EQ(got, file / win32::widen(kAppId));
    EXPECT_FALSE(fs::exists(got));
}

TEST(Clock, MillisecondsSinceTheUnixEpoch) {
    // Against the C library's own clock: a wrong epoch or unit is off by centuries or
    // by a factor of ten thousand, far outside the few seconds allowed here.
    const std::uint64_t c_ms = static_cast<std::uint64_t>(std::time(nullptr)) * 1000;
    const std::uint64_t ours = now_ms();
    EXPECT_LT(ours > c_ms ? ours - c_ms : c_ms - ours, 5000u);
    EXPECT_GE(now_ms(), ours);
}

TEST(SystemError, WindowsTextWithoutTrailingWhiteSpace) {
    for (std::uint32_t code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER,
                               ERROR_SHARING_VIOLATION, ERROR_CANCELLED}) {
        SystemError e = system_error(code);
        EXPECT_EQ(e.code, code);
        ASSERT_FALSE(e.message.empty()) << code;
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(e.message.back()))) << code << ": " << e.message;
        EXPECT_EQ(e.message.find('\r'), std::string::npos) << code;
        EXPECT_EQ(e.text(), e.message + " (os error " + std::to_string(code) + ")");
        // The same text Windows gives for it, only trimmed.
        wchar_t buf[512];
        DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                                   512, nullptr);
        ASSERT_GT(n, 0u);
        EXPECT_EQ(win32::narrow(std::wstring_view(buf, n)).rfind(e.message, 0), 0u) << code;
    }
    // Distinct codes, distinct texts.
    EXPECT_NE(system_error(ERROR_FILE_NOT_FOUND).message, system_error(ERROR_ACCESS_DENIED).message);
}

TEST(SystemError, UnknownCodeStillGivesText) {
    SystemError e = system_error(0x2FFFFFFF);
    EXPECT_EQ(e.message, "Unknown error 805306367");
    EXPECT_EQ(e.text(), "Unknown error 805306367 (os error 805306367)");
}

// A code of the standard library keeps the text of whoever produced it: the C library's
// errno (std::filesystem's usual kind on Windows) is not looked up as a Windows code.
TEST(SystemError, StandardCodesKeepTheTextOfTheirOwnCategory) {
    SystemError from_crt = system_error(std::make_error_code(std::errc::not_a_directory));
    EXPECT_EQ(from_crt.text(), "Not a directory (os error 20)");
    SystemError from_windows = system_error(std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
    EXPECT_EQ(from_windows.text(), system_error(ERROR_ACCESS_DENIED).text());
    EXPECT_NE(from_windows.message, std::generic_category().message(ERROR_ACCESS_DENIED));
}

// The one conversion between UTF-8 text and paths. std::filesystem's own narrow form
// would read "José" in the C runtime's locale; what UTF-16 or UTF-8 cannot carry
// becomes U+FFFD instead of an exception.
TEST(PathText, Utf8AndPathsBothWays) {
    const std::string odd = "C:\\Users\\Jos\xC3\xA9 O'Brien \xC3\xB1 \xE2\x80\x99 \xF0\x9F\x98\x80";
    const fs::path p = path_from_utf8(odd);
    EXPECT_EQ(p.native(), L"C:\\Users\\Jos\u00E9 O'Brien \u00F1 \u2019 \U0001F600");
    EXPECT_EQ(utf8_from_path(p), odd);
    EXPECT_NE(fs::path(odd).native(), p.native()) << "the library's narrow form is the fault this avoids";

    EXPECT_EQ(utf8_from_path(fs::path(std::wstring(L"a\xD800" L"b"))), "a\xEF\xBF\xBD" "b") << "lone surrogate";
    EXPECT_EQ(path_from_utf8("a\xC3(b").native(), L"a\uFFFD(b") << "invalid UTF-8";
    EXPECT_EQ(utf8_from_path(fs::path()), "");
}

TEST(PowerShell, TheProductStartsWindowsPowerShell) {
    // Unlike the Linux stand-in, no variable redirects it on Windows.
    test::EnvOverride redirect(L"KX_POWERSHELL", L"pwsh");
    EXPECT_EQ(powershell_program(), "powershell.exe");
}

}  // namespace
}  // namespace kx::platform
