/*
 * Converts text between UTF-8 and UTF-16 with the usual two calls of the Win32 conversion
 * functions. The first call, given no buffer, gives the output length. A buffer of exactly that
 * size is then filled by the second call. Empty input, or a failed length query, gives an empty
 * string.
 */
#include "wide.hpp"

#include <windows.h>

#include <climits>

namespace kx::platform::win32 {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The conversion functions take int lengths; larger texts cannot reach any W API anyway.
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) utf8 = utf8.substr(0, INT_MAX);
    const int in_len = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in_len, nullptr, 0);
    // A count of zero means the text could not be converted at all, so no buffer is allocated.
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in_len, out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    if (utf16.size() > static_cast<std::size_t>(INT_MAX)) utf16 = utf16.substr(0, INT_MAX);
    const int in_len = static_cast<int>(utf16.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in_len, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in_len, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace kx::platform::win32
