#include "command_line.hpp"

namespace kx::platform::win32 {

std::wstring quote_argument(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Each backslash before a quote must be doubled, and the quote itself escaped.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes sit before our closing quote, so they double as well.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::optional<std::wstring> build_command_line(std::wstring_view program, const std::vector<std::wstring>& args,
                                               bool verbatim) {
    if (program.find(L'"') != std::wstring_view::npos) return std::nullopt;
    std::wstring line;
    if (program.empty() || program.find_first_of(L" \t") != std::wstring_view::npos) {
        line = L"\"" + std::wstring(program) + L"\"";
    } else {
        line = std::wstring(program);
    }
    for (const auto& a : args) {
        line.push_back(L' ');
        line += verbatim ? a : quote_argument(a);
    }
    return line;
}

}  // namespace kx::platform::win32
