// Saving through a flushed sibling and a replacing move, including the moment when
// another program still has the old file open.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/files.hpp"
#include "support.hpp"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opens a file the way a virus scanner does: reading, sharing neither delete nor write.
HANDLE hold(const fs::path& p) {
    return ::CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(Files, WrittenBytesAreExactAndReplaceLongerContent) {
    test::ScratchFolder dir(L"files");
    const fs::path f = dir.path() / L"config ñ.json";
    const std::string first(100000, 'a');
    const std::string second = std::string("line\r\nnext\n\0end", 15);
    ASSERT_FALSE(write_file_flushed(f, first));
    ASSERT_FALSE(write_file_flushed(f, second));
    EXPECT_EQ(slurp(f), second);
    ASSERT_FALSE(write_file_flushed(f, ""));
    EXPECT_EQ(fs::file_size(f), 0u);
}

TEST(Files, WriteIntoAMissingFolderFailsWithItsCode) {
    test::ScratchFolder dir(L"files-missing");
    auto e = write_file_flushed(dir.path() / L"no" / L"x.json", "x");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, static_cast<std::uint32_t>(ERROR_PATH_NOT_FOUND));
}

TEST(Files, ReplaceMovesTheNewFileOverTheOld) {
    test::ScratchFolder dir(L"replace");
    const fs::path tmp = dir.path() / L"config.json.tmp", dst = dir.path() / L"config.json";
    ASSERT_FALSE(write_file_flushed(dst, "old"));
    ASSERT_FALSE(write_file_flushed(tmp, "new"));
    EXPECT_FALSE(replace_file(tmp, dst));
    EXPECT_EQ(slurp(dst), "new");
    EXPECT_FALSE(fs::exists(tmp));
    // Also when there was no old file yet.
    ASSERT_FALSE(write_file_flushed(tmp, "newer"));
    fs::remove(dst);
    EXPECT_FALSE(replace_file(tmp, dst));
    EXPECT_EQ(slurp(dst), "newer");
}

// "old" in the destination, "new" in its sibling, and the destination held open.
struct HeldReplace {
    test::ScratchFolder dir{L"replace-held"};
    fs::path tmp = dir.path() / L"a.tmp";
    fs::path dst = dir.path() / L"a.json";
    HANDLE h = INVALID_HANDLE_VALUE;
    HeldReplace() {
        if (write_file_flushed(dst, "old") || write_file_flushed(tmp, "new")) return;
        h = hold(dst);
    }
};

TEST(Files, ReplaceWaitsOutABriefHolder) {
    HeldReplace r;
    const auto& [dir, tmp, dst, h] = r;
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The holder lets go while the first attempts are failing.
    std::thread release([h] {
        ::Sleep(200);
        ::CloseHandle(h);
    });
    auto e = replace_file(tmp, dst);
    release.join();
    EXPECT_FALSE(e) << e->text();
    EXPECT_EQ(slurp(dst), "new");
}

TEST(Files, ReplaceThatCannotHappenLeavesBothFiles) {
    HeldReplace r;
    const auto& [dir, tmp, dst, h] = r;
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto e = replace_file(tmp, dst);
    ::CloseHandle(h);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->code == ERROR_SHARING_VIOLATION || e->code == ERROR_ACCESS_DENIED) << e->text();
    EXPECT_EQ(slurp(dst), "old");
    EXPECT_EQ(slurp(tmp), "new");

    // A missing source is not retried and changes nothing.
    auto missing = replace_file(dir.path() / L"none.tmp", dst);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(slurp(dst), "old");
}

// The settings reader waits out a brief refusal (a replacing move, a scanner) instead of
// reading nothing, which the power watcher would take for performance mode switched off.
TEST(Files, SharedReadWaitsOutABriefHolder) {
    test::ScratchFolder dir(L"shared");
    const fs::path f = dir.path() / L"config.json";
    ASSERT_FALSE(write_file_flushed(f, "whole"));
    EXPECT_EQ(read_file_shared(f), std::optional<std::string>("whole"));
    EXPECT_EQ(read_file_shared(dir.path() / L"missing.json"), std::nullopt) << "a missing file is not waited for";

    // Opened sharing nothing, as a replacing move holds it.
    HANDLE h = ::CreateFileW(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::thread release([h] {
        ::Sleep(60);
        ::CloseHandle(h);
    });
    auto got = read_file_shared(f);
    release.join();
    EXPECT_EQ(got, std::optional<std::string>("whole"));
}

}  // namespace
}  // namespace kx::platform
