// The runner on real pwsh with small libraries of our own: the file form, the packed
// payload of elevated runs, the failure table and runs side by side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "engine/launch_forms.hpp"
#include "engine/runner.hpp"
#include "engine/text.hpp"
#include "host_process.hpp"
#include "platform/platform.hpp"

namespace kx {
namespace {

using test::make_temp_dir;
using test::read_file;

// Loads the prelude from the source tree; SetUp puts it into the test library, and the rewrite
// test compares the files on disk against it.
std::string prelude_text() { return read_file(std::string(KX_SOURCE_DIR) + "/ps/prelude.ps1"); }

// A private LOCALAPPDATA for each test, and the real pwsh as the PowerShell to start.
class RunnerTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary LOCALAPPDATA, so the script files and result files under
    // data() never carry over between tests; KX_POWERSHELL points the runner at real pwsh.
    void SetUp() override {
        root_ = make_temp_dir("kx-runner");
        ::setenv("LOCALAPPDATA", root_.c_str(), 1);
        ::setenv("KX_POWERSHELL", KX_PWSH, 1);
        prelude_ = prelude_text();
        lib_.prelude = prelude_;
        // Each script's first line states its case: one answer, progress before the answer, two
        // answers, a throw, a flood on standard error, a failure reported as data, a cut-off
        // result file, and no result at all.
        lib_.scripts = {
            {"echo_args", "# answers the arguments it received\nOut-Json @{ ok = $true; a = $A; raw = $env:KX_ARGS }"},
            {"chatty", "# prints progress before its result\nWrite-Host 'trabajando...'\n[Console]::Out.Write('paso 1 de 2 ')\nOut-Json @{ ok = $true }"},
            {"twice", "# answers twice\nOut-Json @{ a = 1 }\nOut-Json @{ b = 2 }"},
            {"broken", "# fails before answering\n$ErrorActionPreference = 'Stop'\nthrow 'se rompió todo'"},
            {"noisy", "# floods standard error, then answers\n$s = 'x' * 1048576\n[Console]::Error.Write($s)\n[Console]::Error.Write($s)\nOut-Json @{ ok = $true; n = 2 }"},
            {"own_failure", "# reports a failure as data\nOut-Json @{ ok = $false; error = 'sin permiso' }"},
            {"garbage", "# leaves a broken result file\n[IO.File]::WriteAllText($env:KX_OUT, '{\"ok\":')"},
            {"silent", "# ends without a result\n$x = 1"},
        };
    }
    // The error_code form keeps a failed removal from throwing; LOCALAPPDATA is left set, but the
    // next SetUp overwrites it.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("KX_POWERSHELL");
    }
    // Data folder under the test's LOCALAPPDATA: the runner writes script files under ps and
    // elevated results under tmp here.
    std::filesystem::path data() const { return root_ / "ar.com.vorquel.mantenimiento"; }

    std::filesystem::path root_;
    std::string prelude_;
    ScriptLibrary lib_;
};

// The script sees the arguments twice: parsed into a, and as raw KX_ARGS text that must equal
// compact_json of the same value, quotes and non-ASCII included.
TEST_F(RunnerTest, FileFormPassesArgumentsAndEmptyObject) {
    json args = {{"cats", {"temp", "dx"}}, {"n", 3}, {"texto", "ñandú \"x\""}};
    RunOutcome r = run_script(lib_, "echo_args", args);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value()["ok"], true);
    EXPECT_EQ(r.value()["a"], args);
    EXPECT_EQ(r.value()["raw"], compact_json(args));

    // An empty object still reaches the script as the text {} rather than as nothing.
    RunOutcome empty = run_script(lib_, "echo_args", json::object());
    ASSERT_TRUE(empty.ok()) << empty.message();
    EXPECT_EQ(empty.value()["raw"], "{}");
}

TEST_F(RunnerTest, OutcomesOfTheFailureTable) {
    // Name lookup is exact: Echo_Args does not find echo_args, and the plain and elevated paths
    // give the same message for an unknown name.
    EXPECT_EQ(run_script(lib_, "Echo_Args", json::object()).message(), "script desconocido");
    EXPECT_EQ(run_script_elevated(lib_, data(), "nada", json::object()).message(), "script desconocido");

    // Output printed before Out-Json does not reach the value: only the JSON object comes back.
    RunOutcome chatty = run_script(lib_, "chatty", json::object());
    ASSERT_TRUE(chatty.ok()) << chatty.message();
    EXPECT_EQ(chatty.value(), json({{"ok", true}}));

    // Two answers count as an invalid response, with nothing after the prefix's colon.
    RunOutcome twice = run_script(lib_, "twice", json::object());
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.message(), "respuesta inválida (twice): ");

    // A thrown error is reported under the same prefix, with the thrown text included.
    RunOutcome broken = run_script(lib_, "broken", json::object());
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.message().rfind("respuesta inválida (broken): ", 0), 0u) << broken.message();
    EXPECT_NE(broken.message().find("se rompió todo"), std::string::npos) << broken.message();

    // A script's own ok false is still a successful run; the runner passes the value through
    // unchanged.
    RunOutcome own = run_script(lib_, "own_failure", json::object());
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(own.value()["error"], "sin permiso");
}

// Two MiB written to standard error before the answer: the run must still finish and return n = 2,
// so the error stream must not fill and stall the child.
TEST_F(RunnerTest, MegabytesOnStandardErrorNeitherBlockNorLeak) {
    RunOutcome r = run_script(lib_, "noisy", json::object());
    ASSERT_TRUE(r.ok()) << r.message().substr(0, 200);
    EXPECT_EQ(r.value()["n"], 2);
}

// A missing executable: the plain run adds its prefix before the system text with code 2, while
// the elevated run reports the system text alone.
TEST_F(RunnerTest, MissingPowerShellIsReportedWithTheSystemText) {
    ::setenv("KX_POWERSHELL", "/nonexistent/powershell-missing", 1);
    RunOutcome r = run_script(lib_, "echo_args", json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message().rfind("no se pudo ejecutar PowerShell: ", 0), 0u) << r.message();
    EXPECT_NE(r.message().find(" (os error 2)"), std::string::npos) << r.message();
    RunOutcome e = run_script_elevated(lib_, data(), "echo_args", json::object());
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.message(), "No such file or directory (os error 2)");
}

// After the ps folder is deleted, running a different script rewrites the file of every script,
// not just the one run.
TEST_F(RunnerTest, DeletedScriptFolderIsRewrittenByTheNextRun) {
    ASSERT_TRUE(run_script(lib_, "echo_args", json::object()).ok());
    std::filesystem::remove_all(data() / "ps");
    RunOutcome r = run_script(lib_, "own_failure", json::object());
    ASSERT_TRUE(r.ok()) << r.message();
    for (const auto& e : lib_.scripts) EXPECT_TRUE(std::filesystem::exists(script_file_path(data(), e.name))) << e.name;
    std::string content = read_file(script_file_path(data(), "silent"));
    // Each written file is the byte-order mark, the prelude, CRLF, then the script text; silent is
    // checked because it is the last entry.
    EXPECT_EQ(content, "\xEF\xBB\xBF" + prelude_ + "\r\n" + std::string(lib_.scripts.back().text));
}

// The data path holds an apostrophe and typographic single quotes, which PowerShell also treats as
// quote marks, and the run must still find its files.
TEST_F(RunnerTest, DataFolderWithApostropheAndTypographicQuoteStillRuns) {
    auto odd = root_ / platform::path_from_utf8("O'Brien \xE2\x80\x99 \xE2\x80\x98x");
    std::filesystem::create_directories(odd);
    ::setenv("LOCALAPPDATA", odd.c_str(), 1);
    RunOutcome r = run_script(lib_, "echo_args", json{{"k", "v"}});
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value()["a"]["k"], "v");
}

TEST_F(RunnerTest, ElevationThatCannotHappenIsTheCancelledValue) {
    // pwsh on Linux cannot start powershell.exe with the RunAs verb: the wrapper prints
    // "cancelled", exactly as when the user refuses the prompt.
    RunOutcome r = run_script_elevated(lib_, data(), "echo_args", json::object());
    // A failed elevation returns the cancelled value and leaves no result file behind in tmp.
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value(), json({{"cancelled", true}, {"ok", false}}));
    EXPECT_TRUE(std::filesystem::is_empty(data() / "tmp"));
}

// Runs the packed payload the way the elevated process would: pwsh -EncodedCommand.
json run_packed(const ScriptLibrary& lib, const ScriptEntry& entry, const json& args, const std::filesystem::path& out) {
    // Builds the complete packed text an elevated run would get, encodes it for -EncodedCommand,
    // and runs pwsh with it directly.
    std::string encoded = packed_encoded_command(packed_full_text(lib, entry, args, out));
    platform::ProcessSpec job{KX_PWSH, {"-NoProfile", "-NonInteractive", "-EncodedCommand", encoded}, {}, false};
    auto res = platform::run_process(job);
    EXPECT_TRUE(std::holds_alternative<platform::ProcessResult>(res));
    if (auto* done = std::get_if<platform::ProcessResult>(&res)) {
        // Standard output must stay empty: the packed payload delivers its result only through the
        // out file.
        EXPECT_EQ(done->out, "") << "result must go to the file";
    }
    auto v = parse_script_output(read_file(out));
    // A result that does not parse becomes null, so the caller's is_object check fails.
    return v ? *v : json();
}

TEST_F(RunnerTest, NastyArgumentsReachThePackedPayloadUnchanged) {
    std::vector<std::string> nasty = {
        "O'Brien", "''", "\xE2\x80\x98uno\xE2\x80\x99 \xE2\x80\x9A" "dos\xE2\x80\x9B", "C:\\Users\\Ana\\",
        "\\\\server\\share\\", "line1\nline2\r\nline3", "tab\there", "\"comillas\"", "$env:PATH `n $(whoami)",
        "ñandú café ü €", "\xF0\x9F\x98\x80 emoji", "'; Remove-Item C:\\ -Recurse; '", "#comentario", "@'\nhere\n'@",
        "", " ", "\\'", "\x01\x1F control"};
    // A fixed seed yields the same sixty random strings on every run, so a failing string can be
    // reproduced.
    std::mt19937 gen(20261215);
    // The pool mixes straight and typographic quotes, backslash, line breaks, PowerShell's special
    // characters, braces, a non-BMP emoji and a no-break space.
    const char32_t pool[] = {U'\'', U'"', U'\\', U'\n', U'\r', U'\t', U'$', U'`', U'a', U'Z', U'0', U' ',
                             U'\u2018', U'\u2019', U'\u201A', U'\u201B', U'\u00F1', U'\u20AC', U'{', U'}',
                             U'\U0001F600', U'\u00A0', U';', U'#', U'@', U'('};
    for (int i = 0; i < 60; ++i) {
        std::u32string s;
        int len = std::uniform_int_distribution<>(0, 40)(gen);
        // Each string has 0 to 40 characters, each drawn uniformly from the pool.
        for (int k = 0; k < len; ++k) s += pool[std::uniform_int_distribution<size_t>(0, std::size(pool) - 1)(gen)];
        nasty.push_back(utf8_encode(s));
    }
    // The key itself carries an apostrophe and a typographic quote, so keys must survive unchanged
    // as well as values.
    json args = {{"list", nasty}, {"key'\xE2\x80\x99", "valor"}};
    auto out = data() / "tmp" / platform::path_from_utf8("echo_args-1-x'\xE2\x80\x99.out.json");
    std::filesystem::create_directories(out.parent_path());
    json result = run_packed(lib_, lib_.scripts[0], args, out);
    ASSERT_TRUE(result.is_object()) << result;
    EXPECT_EQ(result["a"], args);
    EXPECT_EQ(result["raw"], compact_json(args));
    std::string bytes = read_file(out);
    // The result file must start without a byte-order mark and hold a single line.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "the result file has no byte-order mark";
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "one line of JSON";
}

TEST_F(RunnerTest, ElevatedResultFileIsReadAndDeletedOrReportedMissing) {
    // Stand in for powershell.exe: a program that plays the elevated process by running the
    // encoded command it finds in the wrapper, then prints what the wrapper would.
    auto fake = root_ / "fake-powershell.sh";
    {
        std::ofstream f(fake);
        // The fake takes its sixth argument as the wrapper's command text, pulls the base64 after
        // -EncodedCommand out of it with sed, runs real pwsh on that, then prints done.
        f << "#!/bin/sh\n"
             "cmd=\"$6\"\n"
             "enc=$(printf '%s' \"$cmd\" | sed -n \"s/.*-EncodedCommand \\([A-Za-z0-9+\\/=]*\\)'.*/\\1/p\")\n"
             "'" KX_PWSH "' -NoProfile -NonInteractive -EncodedCommand \"$enc\" >/dev/null 2>&1\n"
             "echo done\n";
    }
    // Without the execute bit the fake could not be started as the PowerShell program.
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    ::setenv("KX_POWERSHELL", fake.c_str(), 1);

    RunOutcome ok = run_script_elevated(lib_, data(), "echo_args", json{{"x", "y'z"}});
    ASSERT_TRUE(ok.ok()) << ok.message();
    EXPECT_EQ(ok.value()["a"], json({{"x", "y'z"}}));
    EXPECT_TRUE(std::filesystem::is_empty(data() / "tmp")) << "the result file is deleted after reading";

    // A missing result and an unparsable result give the same message, and the unparsable file is
    // removed as well.
    RunOutcome silent = run_script_elevated(lib_, data(), "silent", json::object());
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.message(), "la tarea con permiso de administrador no devolvió resultado");

    RunOutcome garbage = run_script_elevated(lib_, data(), "garbage", json::object());
    ASSERT_FALSE(garbage.ok());
    EXPECT_EQ(garbage.message(), "la tarea con permiso de administrador no devolvió resultado");
    EXPECT_TRUE(std::filesystem::is_empty(data() / "tmp")) << "an unreadable result is deleted too";
}

// Six runs of the same script at once must each get back their own i, so concurrent runs do not
// share result files.
TEST_F(RunnerTest, ManyRunsAtOnce) {
    constexpr int kRuns = 6;
    // Each slot starts as an outcome built from an empty string and is overwritten only by its own
    // thread, so writes never overlap.
    std::vector<RunOutcome> outcomes(kRuns, RunOutcome{std::string()});
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i)
        threads.emplace_back([&, i] { outcomes[i] = run_script(lib_, "echo_args", json{{"i", i}}); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kRuns; ++i) {
        ASSERT_TRUE(outcomes[i].ok()) << outcomes[i].message();
        EXPECT_EQ(outcomes[i].value()["a"]["i"], i);
    }
}

}  // namespace
}  // namespace kx
