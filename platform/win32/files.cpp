// Durable file replacement on Windows. Virus scanners and search indexers open freshly
// written files for a moment; a move that meets one fails with a sharing violation, so
// it is retried for a short while before the failure is reported.
#include <windows.h>

#include "../files.hpp"

namespace kx::platform {

std::optional<SystemError> write_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
    // The data folder's inherited permissions already keep other users out.
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return system_error(::GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD wrote = 0;
        if (!::WriteFile(f, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
            DWORD e = ::GetLastError();
            ::CloseHandle(f);
            return system_error(e == ERROR_SUCCESS ? ERROR_WRITE_FAULT : e);
        }
        done += wrote;
    }
    if (!::FlushFileBuffers(f)) {
        DWORD e = ::GetLastError();
        ::CloseHandle(f);
        return system_error(e);
    }
    if (!::CloseHandle(f)) return system_error(::GetLastError());
    return std::nullopt;
}

namespace {
bool passing(DWORD e) {
    // Access denied is what a file that a scanner still holds open for deletion gives.
    return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION || e == ERROR_ACCESS_DENIED;
}
}  // namespace

std::optional<SystemError> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    constexpr int kAttempts = 20;
    constexpr DWORD kPauseMs = 50;
    DWORD e = ERROR_SUCCESS;
    for (int i = 0; i < kAttempts; ++i) {
        // WRITE_THROUGH: the call returns only once the new name is on the disk, so a
        // power cut after a save cannot bring back the old file.
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return std::nullopt;
        e = ::GetLastError();
        if (!passing(e)) break;
        ::Sleep(kPauseMs);
    }
    return system_error(e);
}

std::optional<std::string> read_file_shared(const std::filesystem::path& path) {
    constexpr int kAttempts = 20;
    constexpr DWORD kPauseMs = 10;
    HANDLE f = INVALID_HANDLE_VALUE;
    for (int i = 0; i < kAttempts; ++i) {
        f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE || !passing(::GetLastError())) break;
        ::Sleep(kPauseMs);
    }
    if (f == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(f, buf, sizeof buf, &got, nullptr)) {
            ::CloseHandle(f);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buf, got);
    }
    ::CloseHandle(f);
    return bytes;
}

}  // namespace kx::platform
