#include <gtest/gtest.h>

#include <string>

#include "util/cp1252.h"

namespace zelvane::util::cp1252 {
namespace {

TEST(StrictUtf8, AcceptsWellFormedAndRefusesEveryIllFormedKind) {
    EXPECT_TRUE(is_strict_utf8(""));
    EXPECT_TRUE(is_strict_utf8("plain ascii"));
    EXPECT_TRUE(is_strict_utf8("Ação \xE2\x82\xAC \xF0\x9F\x8E\xB8"));  // é-like, €, 🎸
    EXPECT_TRUE(is_strict_utf8("\xEF\xBB\xBF{}"));                      // a BOM is valid UTF-8
    EXPECT_TRUE(is_strict_utf8("\xF4\x8F\xBF\xBF"));                    // U+10FFFF
    const char* bad[] = {
        "\x80",              // stray continuation byte
        "caf\xE9",           // Windows-1252 é
        "\xC3",              // truncated at the end
        "\xC3(",             // lead byte without continuation
        "\xC0\xAF",          // overlong '/'
        "\xC1\xBF",          // overlong
        "\xE0\x80\xAF",      // overlong three-byte form
        "\xF0\x80\x80\xAF",  // overlong four-byte form
        "\xED\xA0\x80",      // surrogate D800
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",  // lead byte past the range
        "\xE2\x82",          // truncated three-byte form
    };
    for (const char* b : bad) EXPECT_FALSE(is_strict_utf8(b)) << b;
    // ASCII is skipped in runs: a fault or a character is seen at any place
    // inside or after a run, and a character cut by the end of a run is
    // still read whole.
    for (std::size_t at = 0; at < 80; ++at) {
        std::string text(80, 'a');
        EXPECT_FALSE(is_strict_utf8(text.replace(at, 1, "\xE9"))) << at;
        text.assign(80, 'a');
        EXPECT_TRUE(is_strict_utf8(text.insert(at, "\xE2\x82\xAC"))) << at;
        EXPECT_FALSE(is_strict_utf8(text.insert(at + 3, "\x80"))) << at;
    }
}

TEST(Cp1252, DecodesTheCodePageAndRefusesTheFiveUndefinedBytes) {
    EXPECT_EQ(decode("caf\xE9"), "café");
    EXPECT_EQ(decode("\x80\x85\x91\x92\x99\x9F"), "€…‘’™Ÿ");
    EXPECT_EQ(decode("\xA0\xFF"), "\u00A0ÿ");
    EXPECT_EQ(decode(std::string("a\0b", 3)), std::string("a\0b", 3));
    for (const unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_FALSE(decode(std::string("x") + char(b))) << int(b);
    }
    // Every other byte has a character.
    for (int b = 0; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
        const auto text = decode(std::string(1, char(b)));
        ASSERT_TRUE(text) << b;
        EXPECT_TRUE(is_strict_utf8(*text)) << b;
    }
}

TEST(Latin1, MapsEveryByteToTheSameCodePoint) {
    EXPECT_EQ(decode_latin1("\x81\xE9\x7F"), "\u0081é\x7F");
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const std::string text = decode_latin1(all);
    EXPECT_TRUE(is_strict_utf8(text));
    EXPECT_EQ(text.size(), 128u + 2u * 128u);
}

}  // namespace
}  // namespace zelvane::util::cp1252
