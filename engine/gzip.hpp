// One gzip member (RFC 1952) at the highest compression level with a fixed header:
// no name, no time stamp, "slowest" extra flag, unknown OS. Elevated scripts travel
// inside a length-limited command line, so every byte saved here counts.
#pragma once

#include <string>
#include <string_view>

namespace kx {

inline constexpr unsigned char kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x02, 0xFF};

std::string gzip_compress(std::string_view data);

}  // namespace kx
