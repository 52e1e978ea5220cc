// Release versions compared as numbers: 1.4.10 is newer than 1.4.6, and 1.4 is 1.4.0.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace kx {

struct VersionTriple {
    std::uint64_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const VersionTriple&) const = default;
};

// White space trimmed, every leading lower-case 'v' dropped (an upper-case V stays and
// makes the first number 0), split at '.'; of the first three pieces the run of ASCII
// digits at the start of each is its number. A piece without leading digits, a missing
// piece, or digits beyond what 64 bits hold count as 0; pieces after the third are ignored.
VersionTriple parse_version(std::string_view text);

}  // namespace kx
