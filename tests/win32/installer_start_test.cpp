// The hand-over to a verified installer on Windows: the downloaded file is held so that
// nobody can change or delete it while the host reads it and starts it, and the
// installer starts detached with its switches, through the real update_install.
#include <gtest/gtest.h>
#include <sodium.h>
#include <windows.h>

#include <atomic>
#include <fstream>

#include "engine/crypto.hpp"
#include "platform/held_file.hpp"
#include "support.hpp"
#include "updater/manifest.hpp"
#include "updater/updater.hpp"

namespace kx {
namespace {

using nlohmann::json;

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Waits (bounded) for the stand-in installer's record of its command line.
std::optional<std::wstring> wait_record(const std::filesystem::path& exe) {
    // The record name is the executable's full path plus ".args", the same name the installer
    // program writes.
    const auto record = std::filesystem::path(exe.wstring() + L".args");
    // The bound is 300 tries of 100 ms, about 30 seconds.
    for (int i = 0; i < 300; ++i) {
        // The installer writes a ".part" file and renames it. So once the record's name exists,
        // its content is complete.
        if (std::filesystem::exists(record)) {
            std::string bytes = read_all(record);
            // The bytes are UTF-16 as Windows gave them, so they are read back as wchar_t. Integer
            // division drops any odd trailing byte.
            return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        }
        ::Sleep(100);
    }
    // No value means the installer never recorded a start within the bound.
    return std::nullopt;
}

// The variant holds the hold at index 0, or an error with text() at index 1.
TEST(HeldFile, NobodyWritesOrDeletesItWhileItIsHeld) {
    test::ScratchFolder dir(L"held-Jos\u00e9 O'Brien \u00f1");
    const auto file = dir.path() / L"VorquelMantenimiento-Setup.exe";
    { std::ofstream(file, std::ios::binary) << "installer"; }
    auto held = platform::hold_for_reading(file);
    ASSERT_EQ(held.index(), 0u) << std::get<1>(held).text();
    // Even a writer that shares everything is refused, because the holder shares read only.
    HANDLE writer = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // GetLastError is read at once, before any later call can overwrite it.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
    // Deleting or renaming the held file must fail too, since either would swap the installer
    // under the host.
    EXPECT_FALSE(::DeleteFileW(file.c_str()));
    EXPECT_FALSE(::MoveFileExW(file.c_str(), (dir.path() / L"other.exe").c_str(), MOVEFILE_REPLACE_EXISTING));
    // A reader, as a process start is, still may.
    HANDLE reader = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    char buf[64];
    // read gives the number of bytes read, if any. The whole nine-byte content fits in the buffer.
    auto n = std::get<0>(held)->read(buf, sizeof buf);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(buf, *n), "installer");
    // Dropping the hold releases the file, and after that a delete succeeds.
    std::get<0>(held).reset();
    EXPECT_TRUE(::DeleteFileW(file.c_str()));
}

// Each instance makes a fresh libsodium signing key pair, so a manifest it signs verifies only
// against its own key().
struct SignedRelease {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    SignedRelease() {
        // sodium_init returns a negative value only on failure. A value of 1 means it was already
        // set up.
        if (sodium_init() < 0) throw std::runtime_error("sodium_init");
        crypto_sign_keypair(pk, sk);
    }
    std::string key() const { return base64_encode(std::string(reinterpret_cast<const char*>(pk), sizeof pk)); }
    // The signature is detached and covers signed_message over the version, URL and digest.
    // Changing any of the three makes verification fail.
    json manifest(const std::string& url, const std::string& digest) const {
        const std::string msg = signed_message("9.0.0", url, digest);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), sk);
        return {{"version", "9.0.0"}, {"url", url}, {"sha256", digest},
                {"sig", base64_encode(std::string(reinterpret_cast<char*>(sig), sizeof sig))}};
    }
};

// The run is repeated for a manual and an automatic install. Only the switches in the started
// command line should differ.
TEST(InstallerStart, VerifiedInstallerStartsDetachedWithItsSwitchesThenTheProgramEnds) {
    for (bool automatic : {false, true}) {
        test::ScratchFolder dir(L"install-Jos\u00e9 O'Brien \u00f1");
        const auto exe = dir.path() / L"VorquelMantenimiento-Setup.exe";
        // The copy sits in the scratch folder, so its ".args" record lands there and the folder's
        // name tests quoting.
        std::filesystem::copy_file(test::own_folder() / L"kx_fake_installer.exe", exe);
        // The digest is taken from the copied bytes, so the manifest, the download answer and the
        // file all agree.
        const std::string digest = sha256_hex(read_all(exe));
        SignedRelease release;
        std::optional<json> pending = release.manifest("https://example.test/Setup.exe", digest);
        // The runner answers every request with a finished download at exe carrying the same
        // digest. The other values are the current version, the manifest URL and the trusted key.
        UpdaterSetup setup{[&](const json&) {
                               return RunOutcome{json{{"ok", true}, {"path", test::utf8(exe)}, {"sha256", digest}}};
                           },
                           "1.0.0", "https://example.test/latest.json", release.key()};
        // The slot reads and replaces the local pending manifest.
        PendingSlot slot{[&] { return pending; }, [&](std::optional<json> m) { pending = std::move(m); }};
        // These counters are shared pointers to atomics, captured by value. That way the exit
        // callback, which fires after update_install has returned, never touches dead locals.
        auto exits = std::make_shared<std::atomic<int>>(0);
        const auto asked = ::GetTickCount64();
        auto when = std::make_shared<std::atomic<unsigned long long>>(0);
        // update_install gets the automatic flag and the callback that ends the program.
        UpdateAnswer a = update_install(setup, slot, {automatic, false, [exits, when] {
                                                          *when = ::GetTickCount64();
                                                          ++*exits;
                                                      }});
        // Index 0 is the JSON answer and index 1 is an error string.
        ASSERT_EQ(a.index(), 0u) << std::get<1>(a);
        EXPECT_EQ(std::get<0>(a), (json{{"ok", true}}));
        EXPECT_EQ(*exits, 0) << "the answer comes before the exit";
        auto line = wait_record(exe);
        ASSERT_TRUE(line) << "the installer did not start";
        // The expected line is the quoted full path, then /S /RELAUNCH, then /TRAY for an
        // automatic install.
        std::wstring want = L"\"" + exe.wstring() + L"\" /S /RELAUNCH";
        if (automatic) want += L" /TRAY";
        EXPECT_EQ(*line, want);
        // The loop waits up to 5 seconds for the exit callback.
        for (int i = 0; i < 50 && *exits == 0; ++i) ::Sleep(100);
        EXPECT_EQ(*exits, 1);
        // At least 550 ms must pass between the request and the program's exit.
        EXPECT_GE(*when - asked, 550u);
        // The host let go of the file once the installer had started.
        EXPECT_TRUE(::DeleteFileW(exe.c_str()));
    }
}

// The file's digest matches its manifest, so verification passes and only the start itself fails.
TEST(InstallerStart, AnInstallerThatCannotStartIsSaidSoWithTheSystemText) {
    test::ScratchFolder dir(L"bad-installer");
    const auto exe = dir.path() / L"VorquelMantenimiento-Setup.exe";
    { std::ofstream(exe, std::ios::binary) << "not a program"; }
    const std::string digest = sha256_hex("not a program");
    SignedRelease release;
    std::optional<json> pending = release.manifest("https://example.test/Setup.exe", digest);
    UpdaterSetup setup{[&](const json&) {
                           return RunOutcome{json{{"ok", true}, {"path", test::utf8(exe)}, {"sha256", digest}}};
                       },
                       "1.0.0", "https://example.test/latest.json", release.key()};
    PendingSlot slot{[&] { return pending; }, [&](std::optional<json> m) { pending = std::move(m); }};
    auto exits = std::make_shared<std::atomic<int>>(0);
    UpdateAnswer a = update_install(setup, slot, {false, false, [exits] { ++*exits; }});
    ASSERT_EQ(a.index(), 1u);
    // rfind at position 0 checks that the message starts with the prefix.
    EXPECT_EQ(std::get<1>(a).rfind("no se pudo abrir el instalador: ", 0), 0u) << std::get<1>(a);
    // The system's own error text is included, in SystemError::text() form with its "(os error N)"
    // suffix.
    EXPECT_NE(std::get<1>(a).find("(os error "), std::string::npos) << std::get<1>(a);
    ::Sleep(800);
    // The pause above gives a late exit callback time to fire. A failed start must not end the
    // program.
    EXPECT_EQ(*exits, 0);
}

}  // namespace
}  // namespace kx
