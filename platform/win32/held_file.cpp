#include "../held_file.hpp"

#include <windows.h>

namespace kx::platform {

namespace {
class Win32HeldFile final : public HeldFile {
public:
    explicit Win32HeldFile(HANDLE h) : h_(h) {}
    ~Win32HeldFile() override { ::CloseHandle(h_); }
    std::optional<std::size_t> read(char* buf, std::size_t size) override {
        DWORD got = 0;
        DWORD want = size > 1u << 20 ? 1u << 20 : static_cast<DWORD>(size);
        if (!::ReadFile(h_, buf, want, &got, nullptr)) return std::nullopt;
        return got;
    }

private:
    HANDLE h_;
};
}  // namespace

std::variant<std::unique_ptr<HeldFile>, SystemError> hold_for_reading(const std::filesystem::path& path) {
    // Read sharing only: a process start (which reads and maps the image) may open it,
    // a writer, a rename or a delete may not.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return system_error(::GetLastError());
    return std::make_unique<Win32HeldFile>(h);
}

}  // namespace kx::platform
