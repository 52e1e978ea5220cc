// Child processes: what the child gets (no input, our added variables, only its own
// handles) and what we get back (both streams in full, the exit code, real errors).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/platform.hpp"
#include "platform/win32/wide.hpp"
#include "support.hpp"

namespace kx::platform {
namespace {

ProcessResult run_child(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    auto r = run_process(ProcessSpec{test::utf8(test::child_exe()), std::move(args), std::move(env), false});
    if (auto* e = std::get_if<SystemError>(&r)) {
        ADD_FAILURE() << "child did not start: " << e->text();
        return {};
    }
    return std::get<ProcessResult>(r);
}

TEST(Process, BothStreamsArriveInFullWithoutStalling) {
    // Well past any pipe buffer on both streams at once: a parent that drains one stream
    // before the other deadlocks here instead of failing.
    constexpr std::size_t kSize = 256 * 1024 + 123;
    auto res = run_child({"flood", std::to_string(kSize)});
    ASSERT_EQ(res.out.size(), kSize);
    ASSERT_EQ(res.err.size(), kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        ASSERT_EQ(res.out[i], static_cast<char>(i % 251)) << "stdout byte " << i;
        ASSERT_EQ(res.err[i], static_cast<char>(i % 241)) << "stderr byte " << i;
    }
}

TEST(Process, StandardInputEndsAtOnce) {
    auto res = run_child({"stdin"});
    EXPECT_EQ(res.out, "read=0");
}

TEST(Process, ExitCodeIsPassedBack) {
    for (int code : {0, 1, 42, 255, 70000}) EXPECT_EQ(run_child({"exit", std::to_string(code)}).exit_code, code);
}

TEST(Process, AddedVariablesReachTheChildBesideTheInheritedOnes) {
    test::EnvOverride inherited(L"KX_TEST_INHERITED", L"from parent");
    test::EnvOverride replaced(L"KX_TEST_REPLACED", L"old");
    auto res = run_child({"env", "KX_ARGS", "KX_TEST_INHERITED", "KX_TEST_REPLACED", "KX_TEST_EMPTY", "KX_TEST_ABSENT"},
                         {{"KX_ARGS", "{\"name\":\"Ñandú ’quoted’\",\"n\":1}"},
                          {"kx_test_replaced", "new"},  // names are case-insensitive on Windows
                          {"KX_TEST_EMPTY", ""}});
    std::string expect = std::string("{\"name\":\"Ñandú ’quoted’\",\"n\":1}") + '\0' + "from parent" + '\0' + "new" +
                         '\0' + "" + '\0' + "<unset>" + '\0';
    EXPECT_EQ(res.out, expect);
}

TEST(Process, AddedVariablesDoNotChangeOurOwnEnvironment) {
    run_child({"exit", "0"}, {{"KX_TEST_ONLY_CHILD", "x"}});
    EXPECT_FALSE(get_env("KX_TEST_ONLY_CHILD").has_value());
}

TEST(Process, MalformedVariablesAreRefusedNotPassedOn) {
    // "A=B" as a name would set A in the child; a NUL would cut the block short.
    for (auto bad : std::vector<std::pair<std::string, std::string>>{
             {"A=B", "x"}, {"", "x"}, {std::string("A\0B", 3), "x"}, {"A", std::string("x\0y", 3)}}) {
        auto r = run_process(ProcessSpec{test::utf8(test::child_exe()), {"exit", "0"}, {bad}, false});
        ASSERT_TRUE(std::holds_alternative<SystemError>(r)) << bad.first;
        EXPECT_EQ(std::get<SystemError>(r).code, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
    }
}

TEST(Process, OnlyTheStandardHandlesAreInherited) {
    // An inheritable event that the child must not see. Without the handle list every
    // inheritable handle of the process would travel, including other runs' pipe ends.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE ev = ::CreateEventW(&sa, TRUE, TRUE, nullptr);
    ASSERT_NE(ev, nullptr);
    char value[32];
    std::snprintf(value, sizeof value, "%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(ev)));

    EXPECT_EQ(run_child({"handle", value}).out, "not inherited");

    // The probe itself must see a handle that a plain inheriting start passes on.
    std::wstring cmd = L"\"" + test::child_exe().wstring() + L"\" handle " + win32::widen(value);
    test::ScratchFolder dir(L"probe");
    auto report = dir.path() / L"report.txt";
    SECURITY_ATTRIBUTES fsa{sizeof fsa, nullptr, TRUE};
    HANDLE file = ::CreateFileW(report.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &fsa, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = file;
    si.hStdError = file;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(file);
    ::CloseHandle(ev);
    std::ifstream in(report, std::ios::binary);
    std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "inherited");
}

TEST(Process, ProgramIsFoundWithoutPathOrExtension) {
    // The folder of the starting program is searched first, and ".exe" is implied.
    auto r = run_process(ProcessSpec{"kx_child", {"argv", "found"}, {}, false});
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(r)) << std::get<SystemError>(r).text();
    EXPECT_EQ(std::get<ProcessResult>(r).out, std::string("found") + '\0');
}

TEST(Process, MissingProgramIsASystemErrorWithItsText) {
    auto r = run_process(ProcessSpec{"kx-no-such-program-3f9c.exe", {"x"}, {}, false});
    ASSERT_TRUE(std::holds_alternative<SystemError>(r));
    const auto& e = std::get<SystemError>(r);
    EXPECT_EQ(e.code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(e.message, system_error(ERROR_FILE_NOT_FOUND).message);
    EXPECT_FALSE(e.message.empty());
    EXPECT_EQ(e.text(), e.message + " (os error 2)");
}

TEST(Process, ArgumentsWithNulAreRefused) {
    auto r = run_process(ProcessSpec{test::utf8(test::child_exe()), {std::string("a\0b", 3)}, {}, false});
    ASSERT_TRUE(std::holds_alternative<SystemError>(r));
    EXPECT_EQ(std::get<SystemError>(r).code, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

TEST(Process, DetachedStartReturnsWithoutWaitingOrCollecting) {
    test::ScratchFolder dir(L"detached");
    auto marker = dir.path() / L"started.txt";
    auto r = run_process(ProcessSpec{test::utf8(test::child_exe()), {"touch", test::utf8(marker)}, {}, true});
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(r)) << std::get<SystemError>(r).text();
    EXPECT_TRUE(std::get<ProcessResult>(r).out.empty());
    // The child runs on its own; wait for its mark (bounded, so a child that never ran
    // fails the test instead of hanging it).
    for (int i = 0; i < 300 && !std::filesystem::exists(marker); ++i) ::Sleep(100);
    ASSERT_TRUE(std::filesystem::exists(marker));
}

TEST(Process, RunsSideBySide) {
    // Each run's pipes belong to it alone; a few runs on several threads at once all
    // come back complete.
    constexpr int kRuns = 4;
    std::vector<ProcessResult> results(kRuns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i)
        threads.emplace_back([&results, i] { results[i] = run_child({"flood", std::to_string(65536 + i)}); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(results[i].out.size(), static_cast<std::size_t>(65536 + i));
        EXPECT_EQ(results[i].err.size(), static_cast<std::size_t>(65536 + i));
    }
}

}  // namespace
}  // namespace kx::platform
