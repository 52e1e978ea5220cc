#include "gzip.hpp"

#include <stdexcept>

#ifdef _WIN32
#include <zlib.h>
#else
#include <libdeflate.h>
#endif

namespace kx {

namespace {
void put_le32(std::string& out, unsigned long v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::string gzip_compress(std::string_view data) {
    std::string out(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader);
#ifdef _WIN32
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string body(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(body.data());
    zs.avail_out = static_cast<uInt>(body.size());
    int rc = deflate(&zs, Z_FINISH);
    body.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out += body;
    put_le32(out, crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
#else
    libdeflate_compressor* c = libdeflate_alloc_compressor(12);
    if (!c) throw std::bad_alloc();
    std::string body(libdeflate_deflate_compress_bound(c, data.size()), '\0');
    size_t n = libdeflate_deflate_compress(c, data.data(), data.size(), body.data(), body.size());
    libdeflate_free_compressor(c);
    if (n == 0) throw std::runtime_error("deflate");
    body.resize(n);
    out += body;
    put_le32(out, libdeflate_crc32(0, data.data(), data.size()));
#endif
    put_le32(out, static_cast<unsigned long>(data.size() & 0xFFFFFFFFu));
    return out;
}

}  // namespace kx
