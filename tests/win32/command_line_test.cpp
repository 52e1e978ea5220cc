// Arguments must reach the child exactly as given, however they are spelled: the
// quoting has to be undone identically by CommandLineToArgvW and by the C runtime's
// own splitting (what the child's wmain sees).
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/wide.hpp"
#include "support.hpp"

namespace kx::platform {
namespace {

using win32::build_command_line;
using win32::quote_argument;
using win32::widen;

// Arguments that break naive quoting.
const std::vector<std::string> kNastyArgs = {
    "",
    " ",
    "plain",
    "two words",
    "tab\there",
    "new\nline",
    "\"",
    "\"\"",
    "\\",
    "\\\\",
    "ends with backslash\\",
    "ends with two\\\\",
    "C:\\Program Files\\",
    "a\\\"b",
    "a\\\\\"b",
    "\\\"leading",
    "quote \" in the middle",
    "{\"page\":\"limpieza\",\"force\":true}",
    "'single' and \u2019typographic\u2019 quotes",
    "/select,\"C:\\x\"",
    "ñandú über €",
    "\xF0\x9F\x98\x80 outside the BMP",
    "%PATH% ^& | < >",
    "trailing space ",
};

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::wstring in, out;
    };
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"a\tb", L"\"a\tb\""},
        {L"C:\\dir\\", L"C:\\dir\\"},            // backslashes alone are literal
        {L"C:\\a b\\", L"\"C:\\a b\\\\\""},      // ...but double before our closing quote
        {L"a\"b", L"\"a\\\"b\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},          // one backslash + quote -> three + quote
        {L"a\\\\b c", L"\"a\\\\b c\""},          // backslashes not before a quote stay single
    };
    // The input is narrowed for the failure message, so a failing case prints which argument went
    // wrong.
    for (const auto& c : cases) EXPECT_EQ(quote_argument(c.in), c.out) << win32::narrow(c.in);
}

// The program name is split by its own rule, without backslash escapes. It is wrapped in quotes
// only when it has a space, and a name holding a quote has no spelling at all, so
// build_command_line returns no value for it.
TEST(CommandLine, ProgramNameIsQuotedButNeverEscaped) {
    EXPECT_EQ(build_command_line(L"powershell.exe", {L"-NoProfile"}), L"powershell.exe -NoProfile");
    EXPECT_EQ(build_command_line(L"C:\\Program Files\\x.exe", {}), L"\"C:\\Program Files\\x.exe\"");
    // An empty argument must become a pair of quotes. Otherwise it would vanish and shift every
    // later argument by one.
    EXPECT_EQ(build_command_line(L"x", {L"", L"a b"}), L"x \"\" \"a b\"");
    EXPECT_FALSE(build_command_line(L"bad\"name.exe", {}).has_value());
}

TEST(CommandLine, CommandLineToArgvWGivesEveryArgumentBack) {
    std::vector<std::wstring> wide;
    for (const auto& a : kNastyArgs) wide.push_back(widen(a));
    auto line = build_command_line(L"C:\\Program Files\\prog.exe", wide);
    ASSERT_TRUE(line);
    int argc = 0;
    // CommandLineToArgvW returns one LocalFree-able block holding every string, or null on
    // failure.
    LPWSTR* argv = ::CommandLineToArgvW(line->c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    // argc also counts the program name, so the 24 listed arguments give 25.
    ASSERT_EQ(argc, static_cast<int>(wide.size()) + 1);
    EXPECT_STREQ(argv[0], L"C:\\Program Files\\prog.exe");
    // argv[0] is the program, so argument i sits at argv[i + 1].
    for (std::size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(argv[i + 1], wide[i]) << "argument " << i;
    ::LocalFree(argv);
}

// Splits output in which each item ends with a NUL. For example, "a\0\0b\0" gives {"a", "", "b"}.
// Text after the last NUL is not returned, and an empty string gives an empty list.
std::vector<std::string> split_nul(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // For "a\0b", start stops at 2 while the size is 3, so the unterminated "b" fails here instead
    // of being silently dropped.
    EXPECT_EQ(start, s.size()) << "output does not end with a separator";
    return parts;
}

// In "argv" mode the child writes each argument it received, except the mode word, followed by a
// NUL. That is what the C runtime's own splitting produced.
TEST(CommandLine, ChildRuntimeGivesEveryArgumentBack) {
    ProcessSpec request{test::utf8(test::child_exe()), {"argv"}, {}, false};
    // The arguments go after the mode word, so the child's output should be exactly the list.
    request.args.insert(request.args.end(), kNastyArgs.begin(), kNastyArgs.end());
    auto r = run_process(request);
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(r)) << std::get<SystemError>(r).text();
    const auto& res = std::get<ProcessResult>(r);
    EXPECT_EQ(res.exit_code, 0);
    EXPECT_EQ(split_nul(res.out), kNastyArgs);
}

// The fifth ProcessSpec field turns on verbatim arguments. In "cmdline" mode the child writes its
// raw command line.
TEST(CommandLine, VerbatimArgumentsArriveUntouched) {
    // Explorer reads /select,"<path>" itself; standard quoting would escape those quotes.
    const std::string select = "/select,\"C:\\Users\\Zoë\\my file.png\"";
    auto r = run_process(ProcessSpec{test::utf8(test::child_exe()), {"cmdline", select}, {}, false, true});
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(r)) << std::get<SystemError>(r).text();
    const std::string& line = std::get<ProcessResult>(r).out;
    // 9 is the length of " cmdline ". Only the tail is compared, because the program part ahead of
    // it is the host's own spelling.
    ASSERT_GE(line.size(), select.size() + 9);
    EXPECT_EQ(line.substr(line.size() - select.size() - 9), " cmdline " + select);

    // With verbatim set, the argument is appended untouched: the inner quotes are not escaped and
    // the space does not trigger outer quotes.
    EXPECT_EQ(build_command_line(L"explorer.exe", {L"/select,\"C:\\a b\""}, true),
              L"explorer.exe /select,\"C:\\a b\"");
}

TEST(CommandLine, ProgramInAFolderWithSpacesAndAccents) {
    test::ScratchFolder dir(L"dir with spaces ñ");
    auto copy = dir.path() / L"child copy.exe";
    // FALSE lets the copy overwrite an existing file of the same name.
    ASSERT_TRUE(::CopyFileW(test::child_exe().c_str(), copy.c_str(), FALSE));
    auto r = run_process(ProcessSpec{test::utf8(copy), {"argv", "x y"}, {}, false});
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(r)) << std::get<SystemError>(r).text();
    // "x y" must arrive as one argument, proving the path with spaces and accents was quoted as
    // the program name and not split.
    EXPECT_EQ(std::get<ProcessResult>(r).out, std::string("x y") + '\0');
}

}  // namespace
}  // namespace kx::platform
