// The lenient reader of script output.
#include <gtest/gtest.h>

#include "engine/output_parser.hpp"
#include "engine/runner.hpp"

namespace kx {
namespace {

// Leading byte-order marks and Unicode or ASCII spaces are skipped. When text precedes the value,
// parsing starts at the first brace, and anything left after the value rejects the whole output. A
// bare array or number is accepted too, and invalid UTF-8 inside strings becomes U+FFFD.
TEST(ParseScriptOutput, AcceptsWhatScriptsReallyPrint) {
    struct Case {
        std::string out;
        const char* expect;  // compact JSON, or nullptr for no value
    } cases[] = {
        {R"({"ok":true})", R"({"ok":true})"},
        {"\xEF\xBB\xBF{\"ok\":true}", R"({"ok":true})"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF\r\n\r\n  {\"ok\":true}\r\n", R"({"ok":true})"},
        {"\n\n{\"a\":1}\n\n", R"({"a":1})"},
        {"Progreso 10%\r\nlisto {\"ok\":false,\"error\":\"x\"}", R"({"error":"x","ok":false})"},
        {"\xC2\xA0{\"ok\":true}\xE3\x80\x80", R"({"ok":true})"},  // Unicode spaces around
        {"[1,2]", "[1,2]"},
        {"42", "42"},
        {"{\"ok\":true}{\"ok\":false}", nullptr},  // two objects
        {"{\"ok\":true} trailing", nullptr},       // text after the object
        {"x {\"a\":1} {\"b\":2}", nullptr},        // only the first brace is tried
        {"", nullptr},
        {"   \r\n", nullptr},
        {"Error: algo falló", nullptr},
        {"{\"ok\":tru", nullptr},
        {"{\"s\":\"\xFF\"}", "{\"s\":\"\xEF\xBF\xBD\"}"},  // invalid UTF-8 replaced, not rejected
    };
    for (const auto& c : cases) {
        auto v = parse_script_output(c.out);
        if (!c.expect) {
            EXPECT_FALSE(v.has_value()) << c.out;
        } else {
            ASSERT_TRUE(v.has_value()) << c.out;
            // Comparison goes through compact_json, so whitespace and key order in the source do
            // not matter.
            EXPECT_EQ(compact_json(*v), c.expect);
        }
    }
}

TEST(ParseScriptOutput, LaterDuplicateKeyWinsAndKeysComeOutInByteOrder) {
    // Keys sort by raw bytes, so "B" comes before the lower-case keys and the two-byte "á" comes
    // last. The second "a" replaces the first.
    auto v = parse_script_output(R"({"b":1,"a":2,"B":3,"a":4,"\u00e1":5})");
    ASSERT_TRUE(v);
    EXPECT_EQ(compact_json(*v), "{\"B\":3,\"a\":4,\"b\":1,\"\xC3\xA1\":5}");
}

TEST(InvalidAnswerMessage, CutsStandardErrorAtThreeHundredCharactersNotBytes) {
    std::string err;
    for (int i = 0; i < 400; ++i) err += "\xC3\xB1";  // ñ, two bytes each
    // The cut counts characters: 400 two-byte ñ make 800 bytes, and 300 of them, 600 bytes, are
    // kept. Invalid bytes become U+FFFD, and empty error text leaves just the prefix.
    std::string msg = invalid_answer_message("health", err);
    std::string expected = "respuesta inválida (health): ";
    for (int i = 0; i < 300; ++i) expected += "\xC3\xB1";
    EXPECT_EQ(msg, expected);
    EXPECT_EQ(invalid_answer_message("x", ""), "respuesta inválida (x): ");
    EXPECT_EQ(invalid_answer_message("x", "a\xFF"), "respuesta inválida (x): a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kx
