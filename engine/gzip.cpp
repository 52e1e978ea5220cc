/*
 * Builds one gzip member: the fixed ten-byte header from gzip.hpp, a raw deflate body from
 * libdeflate at level 12, then the CRC-32 of the input and its length modulo 2^32, both
 * little-endian as the gzip trailer requires.
 */
#include "gzip.hpp"

#include <stdexcept>

#include <libdeflate.h>

namespace kx {

namespace {
// Low byte first: 0x12345678 is appended as 78 56 34 12.
void put_le32(std::string& out, unsigned long v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::string gzip_compress(std::string_view data) {
    std::string out(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader);
    libdeflate_compressor* c = libdeflate_alloc_compressor(12);
    if (!c) throw std::bad_alloc();
    std::string body(libdeflate_deflate_compress_bound(c, data.size()), '\0');
    size_t n = libdeflate_deflate_compress(c, data.data(), data.size(), body.data(), body.size());
    // The compressor is freed before the result is checked, so a throw below leaks nothing.
    libdeflate_free_compressor(c);
    if (n == 0) throw std::runtime_error("deflate");
    body.resize(n);
    out += body;
    put_le32(out, libdeflate_crc32(0, data.data(), data.size()));
    put_le32(out, static_cast<unsigned long>(data.size() & 0xFFFFFFFFu));
    return out;
}

}  // namespace kx
