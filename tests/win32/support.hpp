// Shared by the Windows layer's tests: where the helper child lives, scratch folders
// and environment changes that undo themselves.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kx::test {

// Folder of the running test program; the helper child is built next to it.
inline std::filesystem::path own_folder() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    return std::filesystem::path(buf).parent_path();
}

inline std::filesystem::path child_exe() { return own_folder() / L"kx_child.exe"; }

// UTF-8 text of a path, whatever the ANSI code page.
inline std::string utf8(const std::filesystem::path& p) {
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& tag) {
        path_ = std::filesystem::temp_directory_path() /
                (L"kx-win32-" + tag + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(::GetTickCount64()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (or with nothing, removes) a variable of this process and restores it after.
class EnvOverride {
public:
    EnvOverride(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
        DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (n > 0) {
            std::wstring old(n, L'\0');
            n = ::GetEnvironmentVariableW(name, old.data(), n);
            old.resize(n);
            old_ = old;
        }
        ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    ~EnvOverride() { ::SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

}  // namespace kx::test
