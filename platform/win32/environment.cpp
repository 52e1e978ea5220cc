/*
 * Builds a child's environment block: it copies each entry of the current block, replaces or
 * appends the extra pairs by case-insensitive name, sorts the entries, and joins them into a
 * NUL-separated block. Invalid extra pairs make the whole call give nothing.
 */
#include "environment.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace kx::platform::win32 {

namespace {

struct Entry {
    std::wstring name;
    std::wstring text;  // the whole "NAME=value"
};

// Example: "Path=C:\x" gives "Path", and "=C:=C:\dir" is searched from index 1, finds '=' at index
// 3 and gives "=C:". An entry with no '=' is its own name.
std::wstring entry_name(std::wstring_view entry) {
    // Drive-letter entries such as "=C:=C:\dir" begin with '='; their name runs to the
    // second '='.
    std::size_t eq = entry.find(L'=', entry.empty() ? 0 : 1);
    return std::wstring(entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq));
}

// Ordinal comparison with case ignored, independent of the user's locale.
bool less_ignoring_case(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_LESS_THAN;
}

bool same_ignoring_case(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<std::wstring> merged_environment_block(
    const wchar_t* current, const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
    std::vector<Entry> entries;
    // A null `current` gives an empty list; the walk stops at the empty entry that ends the block.
    for (const wchar_t* p = current; p && *p; p += std::wcslen(p) + 1) {
        std::wstring_view e(p);
        entries.push_back({entry_name(e), std::wstring(e)});
    }
    for (const auto& [name, value] : extra) {
        if (name.empty() || name.find_first_of(std::wstring_view(L"=\0", 2)) != std::wstring::npos ||
            value.find(L'\0') != std::wstring::npos)
            return std::nullopt;
        // The first entry whose name matches without regard to case is replaced, and it takes the
        // caller's spelling of the name.
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const Entry& e) { return same_ignoring_case(e.name, name); });
        std::wstring text = name + L"=" + value;
        if (it != entries.end()) {
            it->name = name;
            it->text = std::move(text);
        } else {
            entries.push_back({name, std::move(text)});
        }
    }
    // Stable, so names that are equal ignoring case keep their original relative order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return less_ignoring_case(a.name, b.name); });
    std::wstring block;
    for (const auto& e : entries) {
        block += e.text;
        block.push_back(L'\0');
    }
    // An empty environment still needs its terminating empty entry.
    if (entries.empty()) block.push_back(L'\0');
    // Example: {"A=1", "B=2"} gives "A=1\0B=2\0\0", and an empty list gives "\0\0".
    block.push_back(L'\0');
    return block;
}

}  // namespace kx::platform::win32
