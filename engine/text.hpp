// Text helpers shared by the engine: lossy UTF-8 decoding, UTF-16 for PowerShell's
// encoded commands, and quoting for PowerShell single-quoted literals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Code points of a byte string read as UTF-8; each invalid sequence (maximal
// ill-formed subpart) becomes U+FFFD.
std::u32string utf8_decode_lossy(std::string_view bytes);
std::string utf8_encode(std::u32string_view text);
// Same bytes when already valid UTF-8, else a valid copy with replacements.
std::string utf8_sanitize(std::string_view bytes);
// UTF-16 little-endian bytes of a UTF-8 text (invalid input replaced first).
std::string utf16le_bytes(std::string_view utf8);

bool is_unicode_space(char32_t c);

// For a text placed between single quotes in generated PowerShell: doubles every
// character PowerShell treats as a single quote (U+0027, U+2018 to U+201B).
std::string ps_quote(std::string_view utf8);

}  // namespace kx
