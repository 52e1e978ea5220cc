// Takes an elevated run's command apart the way the elevated PowerShell does: the
// wrapper's -EncodedCommand, its UTF-16 bootstrap, the base64 gzip payload, and in the
// payload the two assignments before the prelude and the script. Anything that does not
// have that shape gives nothing, so a test that expects a packed run fails on it.
#pragma once

#include <libdeflate.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/crypto.hpp"

namespace kx::test {

inline std::optional<std::string> gunzip(std::string_view gz) {
    // The gzip trailer ends with the size of the text (modulo 2^32; our texts are small).
    if (gz.size() < 18) return std::nullopt;
    std::size_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(gz[gz.size() - 4 + i]);
    std::string out(size, '\0');
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return std::nullopt;
    std::size_t in_used = 0, out_used = 0;
    auto rc = libdeflate_gzip_decompress_ex(d, gz.data(), gz.size(), out.data(), out.size(), &in_used, &out_used);
    libdeflate_free_decompressor(d);
    if (rc != LIBDEFLATE_SUCCESS || in_used != gz.size() || out_used != size) return std::nullopt;
    return out;
}

// UTF-16LE bytes of ASCII text back to that text; nothing when a unit is not ASCII.
inline std::optional<std::string> ascii_from_utf16le(std::string_view bytes) {
    if (bytes.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i + 1] != '\0' || static_cast<unsigned char>(bytes[i]) >= 0x80) return std::nullopt;
        out += bytes[i];
    }
    return out;
}

inline constexpr std::string_view kWrapperHead =
    "try { Start-Process -FilePath 'powershell.exe' -Verb RunAs -WindowStyle Hidden -Wait -ArgumentList "
    "'-NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand ";
inline constexpr std::string_view kWrapperTail = "' -ErrorAction Stop; 'done' } catch { 'cancelled' }";
inline constexpr std::string_view kBootstrapHead = "$b=[Convert]::FromBase64String('";
inline constexpr std::string_view kBootstrapTail =
    "');$m=New-Object IO.MemoryStream(,$b);$z=New-Object "
    "IO.Compression.GZipStream($m,[IO.Compression.CompressionMode]::Decompress);$r=New-Object "
    "IO.StreamReader($z,[Text.Encoding]::UTF8);& ([scriptblock]::Create($r.ReadToEnd()))";

inline bool cut(std::string_view& s, std::string_view head, std::string_view tail) {
    if (s.size() < head.size() + tail.size() || s.substr(0, head.size()) != head ||
        s.substr(s.size() - tail.size()) != tail)
        return false;
    s = s.substr(head.size(), s.size() - head.size() - tail.size());
    return true;
}

// The text the elevated process runs, from the wrapper command of an elevated run.
inline std::optional<std::string> unpack_elevated_command(std::string_view wrapper) {
    if (!cut(wrapper, kWrapperHead, kWrapperTail)) return std::nullopt;
    auto utf16 = base64_decode(wrapper);
    if (!utf16) return std::nullopt;
    auto bootstrap = ascii_from_utf16le(*utf16);
    if (!bootstrap) return std::nullopt;
    std::string_view b = *bootstrap;
    if (!cut(b, kBootstrapHead, kBootstrapTail)) return std::nullopt;
    auto gz = base64_decode(b);
    if (!gz) return std::nullopt;
    return gunzip(*gz);
}

// The parts of that text: KX_ARGS as JSON, KX_OUT, and the rest (prelude, CR LF, script).
struct PackedText {
    nlohmann::json args;
    std::string out;
    std::string rest;
};

// A single-quoted PowerShell literal at the start of `s` (quotes doubled inside), up to
// its closing quote; `s` is left after it.
inline std::optional<std::string> take_ps_literal(std::string_view& s) {
    if (s.empty() || s[0] != '\'') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '\'') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '\'') {
            out += '\'';
            ++i;
            continue;
        }
        s = s.substr(i + 1);
        return out;
    }
    return std::nullopt;
}

inline std::optional<PackedText> split_packed_text(std::string_view text) {
    PackedText p;
    constexpr std::string_view args_head = "$env:KX_ARGS = ", out_head = "\r\n$env:KX_OUT = ";
    if (text.substr(0, args_head.size()) != args_head) return std::nullopt;
    text.remove_prefix(args_head.size());
    auto args = take_ps_literal(text);
    if (!args) return std::nullopt;
    p.args = nlohmann::json::parse(*args, nullptr, false);
    if (p.args.is_discarded()) return std::nullopt;
    if (text.substr(0, out_head.size()) != out_head) return std::nullopt;
    text.remove_prefix(out_head.size());
    auto out = take_ps_literal(text);
    if (!out || text.substr(0, 2) != "\r\n") return std::nullopt;
    p.out = *out;
    p.rest = std::string(text.substr(2));
    return p;
}

}  // namespace kx::test
