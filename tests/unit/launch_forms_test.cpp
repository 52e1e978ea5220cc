// The file form and the packed form of a script run, byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/base64.hpp"
#include "engine/gzip.hpp"
#include "engine/launch_forms.hpp"
#include "engine/text.hpp"

namespace kx {
namespace {

std::string gunzip(const std::string& gz) {
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, 16 + 15), Z_OK);
    std::string out(1 << 20, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    zs.avail_in = static_cast<uInt>(gz.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&zs, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the gzip member";
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

std::string from_utf16le_ascii(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0');
        out += bytes[i];
    }
    return out;
}

TEST(Gzip, FixedHeaderAndValidMember) {
    std::string text = "Write-Output 'hola'\r\n";
    for (int i = 0; i < 200; ++i) text += "$x = " + std::to_string(i * 7919 % 1000) + "\r\n";
    std::string gz = gzip_compress(text);
    const unsigned char header[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF};
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz.substr(0, 10), std::string(reinterpret_cast<const char*>(header), 10));
    EXPECT_EQ(gunzip(gz), text);
    EXPECT_LT(gz.size(), text.size() / 3);
    EXPECT_EQ(gunzip(gzip_compress("")), "");
}

TEST(FileForm, ExactCommandWithQuotedPath) {
    auto path = path_from_utf8("/tmp/O'Brien \xE2\x80\x99s/ps/health.ps1");
    EXPECT_EQ(file_launch_command(path),
              "& ([scriptblock]::Create([IO.File]::ReadAllText('/tmp/O''Brien \xE2\x80\x99\xE2\x80\x99s/ps/health.ps1', "
              "[Text.Encoding]::UTF8)))");
    auto args = powershell_args("X");
    EXPECT_EQ(args, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                              "-Command", "X"}));
}

TEST(PackedForm, UnpacksToAssignmentsPreludeAndScript) {
    ScriptLibrary lib;
    lib.prelude = "# prelude\n$P = 1";
    ScriptEntry entry{"demo", "# demo script\nOut-Json @{ ok = $true }"};
    json args = {{"path", "C:\\Users\\O'Brien"}, {"n", 1}};
    auto result = path_from_utf8("/data/tmp/demo-1.out.json");

    auto command = packed_launch_command(lib, entry, args, result);
    ASSERT_TRUE(command);
    const std::string head =
        "try { Start-Process -FilePath 'powershell.exe' -Verb RunAs -WindowStyle Hidden -Wait -ArgumentList "
        "'-NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand ";
    const std::string tail = "' -ErrorAction Stop; 'done' } catch { 'cancelled' }";
    ASSERT_EQ(command->substr(0, head.size()), head);
    ASSERT_EQ(command->substr(command->size() - tail.size()), tail);
    std::string encoded = command->substr(head.size(), command->size() - head.size() - tail.size());

    auto utf16 = base64_decode(encoded);
    ASSERT_TRUE(utf16);
    std::string bootstrap = from_utf16le_ascii(*utf16);
    const std::string pre = "$b=[Convert]::FromBase64String('";
    const std::string post =
        "');$m=New-Object IO.MemoryStream(,$b);$z=New-Object "
        "IO.Compression.GZipStream($m,[IO.Compression.CompressionMode]::Decompress);$r=New-Object "
        "IO.StreamReader($z,[Text.Encoding]::UTF8);& ([scriptblock]::Create($r.ReadToEnd()))";
    ASSERT_EQ(bootstrap.substr(0, pre.size()), pre);
    ASSERT_EQ(bootstrap.substr(bootstrap.size() - post.size()), post);
    auto gz = base64_decode(bootstrap.substr(pre.size(), bootstrap.size() - pre.size() - post.size()));
    ASSERT_TRUE(gz);
    EXPECT_EQ(gunzip(*gz),
              "$env:KX_ARGS = '{\"n\":1,\"path\":\"C:\\\\Users\\\\O''Brien\"}'\r\n"
              "$env:KX_OUT = '/data/tmp/demo-1.out.json'\r\n"
              "# prelude\n$P = 1\r\n# demo script\nOut-Json @{ ok = $true }");
}

TEST(PackedForm, EncodedCommandLimitIsThirtyThousandInclusive) {
    EXPECT_TRUE(elevation_wrapper(std::string(30000, 'A')).has_value());
    EXPECT_FALSE(elevation_wrapper(std::string(30001, 'A')).has_value());
    EXPECT_FALSE(elevation_wrapper(std::string(30004, 'A')).has_value());
}

TEST(PackedForm, ScriptTooLargeIsRefused) {
    // Incompressible text: random letters from a fixed generator.
    std::string big = "# big\n";
    unsigned state = 12345;
    for (int i = 0; i < 40000; ++i) {
        state = state * 1103515245u + 12345u;
        big += static_cast<char>('a' + (state >> 16) % 26);
    }
    ScriptLibrary lib;
    ScriptEntry entry{"big", big};
    EXPECT_FALSE(packed_launch_command(lib, entry, json::object(), "/r.out.json").has_value());
    ScriptEntry small{"small", "# small\nOut-Json 1"};
    EXPECT_TRUE(packed_launch_command(lib, small, json::object(), "/r.out.json").has_value());
}

}  // namespace
}  // namespace kx
