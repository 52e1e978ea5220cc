// The file form and the packed form of a script run, byte for byte.
#include <gtest/gtest.h>

#include "engine/crypto.hpp"
#include "engine/gzip.hpp"
#include "engine/launch_forms.hpp"
#include "engine/text.hpp"
#include "packed_command.hpp"
#include "platform/platform.hpp"

namespace kx {
namespace {

// Wraps the shared decoder so that a broken gzip member records a non-fatal failure and yields an
// empty string, which lets the calling test keep comparing.
std::string gunzip(const std::string& gz) {
    auto text = test::gunzip(gz);
    EXPECT_TRUE(text) << "not one whole gzip member";
    return text.value_or("");
}

TEST(Gzip, FixedHeaderAndValidMember) {
    std::string text = "Write-Output 'hola'\r\n";
    // Two hundred generated assignment lines give gzip enough repetition to shrink the text below
    // a third of its size. The factor 7919 only varies the digits, in the same way on every run.
    for (int i = 0; i < 200; ++i) text += "$x = " + std::to_string(i * 7919 % 1000) + "\r\n";
    std::string gz = gzip_compress(text);
    // The ten header bytes are pinned exactly, so any change to the header fields gzip_compress
    // writes fails here.
    const unsigned char header[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF};
    // Eighteen bytes is the least a gzip member can hold: the 10-byte header plus the 8-byte
    // trailer.
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz.substr(0, 10), std::string(reinterpret_cast<const char*>(header), 10));
    EXPECT_EQ(gunzip(gz), text);
    EXPECT_LT(gz.size(), text.size() / 3);
    // Even empty input must produce a whole member that decodes back to the empty string.
    EXPECT_EQ(gunzip(gzip_compress("")), "");
}

TEST(FileForm, ExactCommandWithQuotedPath) {
    auto path = platform::path_from_utf8("/tmp/O'Brien \xE2\x80\x99s/ps/health.ps1");
    // The path goes into a single-quoted literal, so both the ASCII apostrophe and the typographic
    // one are doubled. The file is read as UTF-8.
    EXPECT_EQ(file_launch_command(path),
              "& ([scriptblock]::Create([IO.File]::ReadAllText('/tmp/O''Brien \xE2\x80\x99\xE2\x80\x99s/ps/health.ps1', "
              "[Text.Encoding]::UTF8)))");
    auto args = powershell_args("X");
    EXPECT_EQ(args, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                              "-Command", "X"}));
}

// The command is peeled layer by layer: the wrapper text, then base64 of the UTF-16LE bootstrap,
// then the bootstrap's own head and tail, then base64 of the gzip data, and finally the script
// text.
TEST(PackedForm, UnpacksToAssignmentsPreludeAndScript) {
    ScriptLibrary lib;
    lib.prelude = "# prelude\n$P = 1";
    ScriptEntry entry{"demo", "# demo script\nOut-Json @{ ok = $true }"};
    json args = {{"path", "C:\\Users\\O'Brien"}, {"n", 1}};
    auto result = platform::path_from_utf8("/data/tmp/demo-1.out.json");

    auto command = packed_launch_command(lib, entry, args, result);
    ASSERT_TRUE(command);
    const std::string_view head = test::kWrapperHead, tail = test::kWrapperTail;
    ASSERT_EQ(command->substr(0, head.size()), head);
    ASSERT_EQ(command->substr(command->size() - tail.size()), tail);
    std::string encoded = command->substr(head.size(), command->size() - head.size() - tail.size());

    auto utf16 = base64_decode(encoded);
    ASSERT_TRUE(utf16);
    auto bootstrap = test::ascii_from_utf16le(*utf16);
    ASSERT_TRUE(bootstrap) << "the bootstrap is ASCII in UTF-16LE";
    const std::string_view pre = test::kBootstrapHead, post = test::kBootstrapTail;
    ASSERT_EQ(bootstrap->substr(0, pre.size()), pre);
    ASSERT_EQ(bootstrap->substr(bootstrap->size() - post.size()), post);
    auto gz = base64_decode(bootstrap->substr(pre.size(), bootstrap->size() - pre.size() - post.size()));
    ASSERT_TRUE(gz);
    const std::string text = gunzip(*gz);
    // The arguments come out as compact JSON with sorted keys, backslashes JSON-escaped and the
    // apostrophe doubled for the literal. Each assignment ends in CR LF, and CR LF also joins the
    // prelude to the script.
    EXPECT_EQ(text,
              "$env:KX_ARGS = '{\"n\":1,\"path\":\"C:\\\\Users\\\\O''Brien\"}'\r\n"
              "$env:KX_OUT = '/data/tmp/demo-1.out.json'\r\n"
              "# prelude\n$P = 1\r\n# demo script\nOut-Json @{ ok = $true }");

    // The decoder the clean-up tests use reads the same command back into its parts.
    EXPECT_EQ(test::unpack_elevated_command(*command), text);
    auto parts = test::split_packed_text(text);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->args, args);
    EXPECT_EQ(parts->out, "/data/tmp/demo-1.out.json");
    EXPECT_EQ(parts->rest, "# prelude\n$P = 1\r\n# demo script\nOut-Json @{ ok = $true }");
}

// The limit applies to the encoded text handed to the wrapper: 30000 characters are accepted and
// 30001 are refused.
TEST(PackedForm, EncodedCommandLimitIsThirtyThousandInclusive) {
    EXPECT_TRUE(elevation_wrapper(std::string(30000, 'A')).has_value());
    EXPECT_FALSE(elevation_wrapper(std::string(30001, 'A')).has_value());
    EXPECT_FALSE(elevation_wrapper(std::string(30004, 'A')).has_value());
}

TEST(PackedForm, ScriptTooLargeIsRefused) {
    // Incompressible text: random letters from a fixed generator.
    std::string big = "# big\n";
    // A fixed-seed linear congruential generator produces the same 40000 letters on every run.
    // gzip cannot compress them enough, so the command exceeds the limit.
    unsigned state = 12345;
    for (int i = 0; i < 40000; ++i) {
        state = state * 1103515245u + 12345u;
        big += static_cast<char>('a' + (state >> 16) % 26);
    }
    ScriptLibrary lib;
    ScriptEntry entry{"big", big};
    EXPECT_FALSE(packed_launch_command(lib, entry, json::object(), "/r.out.json").has_value());
    ScriptEntry small{"small", "# small\nOut-Json 1"};
    // The same empty library and empty arguments with a short script are accepted, so the refusal
    // above comes from size alone.
    EXPECT_TRUE(packed_launch_command(lib, small, json::object(), "/r.out.json").has_value());
}

}  // namespace
}  // namespace kx
