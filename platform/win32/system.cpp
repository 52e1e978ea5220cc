// Environment, folders, clock and error texts on Windows.
#include <windows.h>

#include <chrono>
#include <system_error>

#include "../app_identity.hpp"
#include "../platform.hpp"
#include "wide.hpp"

namespace kx::platform {

using win32::narrow;
using win32::widen;

std::optional<std::string> get_env(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    const std::wstring wname = widen(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // A set but empty variable also answers 0; only the error code tells them apart.
        ::SetLastError(ERROR_SUCCESS);
        DWORD n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < value.size()) {
            value.resize(n);
            return narrow(value);
        }
        // Too small: n is the size needed, terminator included. The variable can also
        // grow between the two calls, hence the loop.
        value.assign(n, L'\0');
    }
}

namespace {

std::wstring env_w(const wchar_t* name) {
    DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring v(n, L'\0');
    n = ::GetEnvironmentVariableW(name, v.data(), n);
    v.resize(n < v.size() ? n : 0);
    return v;
}

std::filesystem::path temp_folder() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
    if (n > 0 && n <= MAX_PATH + 1) return std::filesystem::path(std::wstring(buf, n));
    return std::filesystem::path(L"C:\\Windows\\Temp");
}

}  // namespace

std::filesystem::path data_folder() {
    // Read as UTF-16 and kept that way: a user name outside the ANSI code page must
    // survive, and std::filesystem would decode a narrow string with that code page.
    std::filesystem::path folder;
    if (std::wstring local = env_w(L"LOCALAPPDATA"); !local.empty()) {
        folder = std::filesystem::path(local) / widen(kAppId);
    } else {
        folder = temp_folder() / widen(kFallbackFolder);
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::uint64_t now_ms() {
    FILETIME ft;
    ::GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // FILETIME counts 100 ns ticks since 1601-01-01; Unix time starts 11644473600 s later.
    constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;
    if (t.QuadPart < kUnixEpochTicks) return 0;
    return (t.QuadPart - kUnixEpochTicks) / 10000;
}

std::string powershell_program() { return "powershell.exe"; }

void report_fatal(const std::string& message) {
    ::MessageBoxW(nullptr, widen(message).c_str(), widen(kAppName).c_str(), MB_OK | MB_ICONERROR);
}

SystemError system_error(std::uint32_t code) {
    wchar_t* buf = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    std::wstring text;
    if (n > 0 && buf) text.assign(buf, n);
    if (buf) ::LocalFree(buf);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r' ||
                             text.back() == L'\n' || text.back() == L'\v' || text.back() == L'\f' ||
                             text.back() == 0x00A0 || text.back() == 0x3000))
        text.pop_back();
    if (text.empty()) return SystemError{code, "Unknown error " + std::to_string(code)};
    return SystemError{code, narrow(text)};
}

}  // namespace kx::platform
