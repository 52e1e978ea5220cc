/*
 * Converts between UTF-8 bytes, code points and UTF-16LE bytes, always replacing malformed input
 * instead of failing. utf8_decode_lossy does the only validation. The sanitize and UTF-16 helpers
 * run their input through it first, so what they emit is always well formed. ps_quote works on raw
 * bytes and so can be used without decoding.
 */
#include "text.hpp"

namespace kx {

std::u32string utf8_decode_lossy(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char b = byte(i);
        // ASCII passes through unchanged. A byte outside every lead range below, such as a stray
        // continuation byte, C0, C1 or F5 to FF, becomes a single U+FFFD.
        if (b < 0x80) {
            out += static_cast<char32_t>(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        // lo and hi narrow only the second byte. E0 and F0 require a higher minimum to reject
        // overlong forms, ED caps it to exclude surrogates, and F4 caps it so the result stays at
        // or below U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < static_cast<size_t>(len); ++k) {
            // Stop on end of input or the first continuation byte out of range; k then counts the
            // bytes that were valid so far.
            if (i + k >= n) break;
            unsigned char c = byte(i + k);
            unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (c < l || c > h) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (k == static_cast<size_t>(len)) {
            out += cp;
            i += len;
        } else {
            out += U'\uFFFD';
            i += k;  // the valid prefix is consumed as one replacement
        }
    }
    return out;
}

std::string utf8_encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Picks the shortest form by code point size; for example, U+00E9 becomes C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Decoding already replaces every bad sequence, so re-encoding yields valid UTF-8 that is
// unchanged for valid input.
std::string utf8_sanitize(std::string_view bytes) { return utf8_encode(utf8_decode_lossy(bytes)); }

std::string utf16le_bytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto unit = [&](char32_t u) {
        // Low byte first, per little-endian order.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (char32_t c : utf8_decode_lossy(utf8)) {
        // Example: U+1F600 minus 0x10000 is 0xF600. The high unit is D800 + 0x3D = D83D and the
        // low unit is DC00 + 0x200 = DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string ps_quote(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 8);
    for (size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        // Every byte is copied once; a quote is then copied a second time.
        out += c;
        if (c == '\'') {
            out += c;
        } else if (c == '\xE2' && i + 2 < utf8.size() && utf8[i + 1] == '\x80') {
            // U+2018..U+201B are E2 80 98..9B in UTF-8.
            unsigned char third = static_cast<unsigned char>(utf8[i + 2]);
            // The whole E2 80 xx sequence is copied and skipped together, so its trailing bytes
            // are never re-examined on their own.
            out += utf8[i + 1];
            out += utf8[i + 2];
            i += 2;
            // i now points at the third byte, so i - 2 starts the sequence. For example, E2 80 99
            // comes out as E2 80 99 E2 80 99.
            if (third >= 0x98 && third <= 0x9B) out.append(utf8.substr(i - 2, 3));
        }
    }
    return out;
}

}  // namespace kx
