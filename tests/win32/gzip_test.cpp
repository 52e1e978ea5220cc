// The Windows build packs elevated scripts with the same libdeflate as Linux, compiled
// here from source: what it writes must be a gzip member that reads back exactly.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <optional>
#include <string>

#include "engine/gzip.hpp"

namespace kx {
namespace {

std::optional<std::string> gunzip(const std::string& packed, std::size_t size) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return std::nullopt;
    std::string back(size, '\0');
    size_t got = 0;
    auto rc = libdeflate_gzip_decompress(d, packed.data(), packed.size(), back.data(), back.size(), &got);
    libdeflate_free_decompressor(d);
    if (rc != LIBDEFLATE_SUCCESS) return std::nullopt;
    back.resize(got);
    return back;
}

TEST(Gzip, WindowsBuildWritesAMemberThatReadsBack) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "Get-ChildItem -LiteralPath $p -Force # línea " + std::to_string(i % 37) + "\r\n";
    for (const std::string& input : {text, std::string()}) {
        const std::string packed = gzip_compress(input);
        ASSERT_GT(packed.size(), 18u);
        EXPECT_EQ(packed.compare(0, 10, std::string(reinterpret_cast<const char*>(kGzipHeader), 10)), 0);
        EXPECT_EQ(gunzip(packed, input.size()), input);
    }
    EXPECT_LT(gzip_compress(text).size(), text.size() / 10);
}

}  // namespace
}  // namespace kx
