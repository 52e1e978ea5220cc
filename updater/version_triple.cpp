/*
 * Turns a version text into three numbers that VersionTriple compares member by member.
 */
#include "version_triple.hpp"

#include <charconv>

namespace kx {

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::uint64_t leading_number(std::string_view piece) {
    std::size_t n = 0;
    while (n < piece.size() && piece[n] >= '0' && piece[n] <= '9') ++n;
    std::uint64_t value = 0;
    // from_chars fails when there are no digits (n is 0) or when the value overflows 64 bits, and
    // either case gives 0.
    if (std::from_chars(piece.data(), piece.data() + n, value).ec != std::errc{}) return 0;
    return value;
}
}  // namespace

VersionTriple parse_version(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    std::uint64_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = text.find('.');
        // For example, "v1.4" becomes "1.4", which gives 1, then 4 from the last piece with no
        // dot; the loop breaks there and patch stays 0.
        parts[i] = leading_number(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return {parts[0], parts[1], parts[2]};
}

}  // namespace kx
