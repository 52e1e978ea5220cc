// Stands in for the product's installer: records the command line it was started with
// in "<own path>.args" (UTF-16 as Windows gave it) and ends.
#include <windows.h>

#include <string>

int wmain() {
    std::wstring self(MAX_PATH, L'\0');
    DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0 || n >= self.size()) return 2;
    self.resize(n);
    const std::wstring line = ::GetCommandLineW();
    const std::wstring record = self + L".args";
    const std::wstring partial = record + L".part";
    HANDLE h = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    DWORD wrote = 0;
    ::WriteFile(h, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &wrote, nullptr);
    ::CloseHandle(h);
    // Whole or not at all: the test waits for the record's name.
    return ::MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
