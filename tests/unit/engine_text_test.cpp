// Quoting and lossy decoding: the pieces every launch command is built from.
#include <gtest/gtest.h>

#include "engine/text.hpp"

namespace kx {
namespace {

TEST(PsQuote, DoublesEveryKindOfSingleQuoteAndNothingElse) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"O'Brien", "O''Brien"},
        {"''", "''''"},
        {"\xE2\x80\x98x\xE2\x80\x99", "\xE2\x80\x98\xE2\x80\x98x\xE2\x80\x99\xE2\x80\x99"},    // U+2018, U+2019
        {"\xE2\x80\x9A\xE2\x80\x9B", "\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B"},      // U+201A, U+201B
        {"\xE2\x80\x9C\"\xE2\x80\x9D", "\xE2\x80\x9C\"\xE2\x80\x9D"},  // double quotes stay single
        {"C:\\Users\\Ana\\", "C:\\Users\\Ana\\"},
        {"a\nb$c`d", "a\nb$c`d"},
        {"\xE2\x80", "\xE2\x80"},  // a cut sequence at the end is copied as it is
    };
    for (const auto& c : cases) EXPECT_EQ(ps_quote(c.in), c.out) << c.in;
}

TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA1", U"\u00E1"},
        {"\xFF", U"\uFFFD"},
        {"a\xE2\x82z", U"a\uFFFDz"},              // truncated three-byte sequence: one replacement
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate is not UTF-8
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_decode_lossy(c.in), c.out);
}

TEST(Utf16, SurrogatePairsAndLittleEndian) {
    EXPECT_EQ(utf16le_bytes("A\xC3\xA1"), std::string("A\0\xE1\0", 4));
    EXPECT_EQ(utf16le_bytes("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));
}

}  // namespace
}  // namespace kx
