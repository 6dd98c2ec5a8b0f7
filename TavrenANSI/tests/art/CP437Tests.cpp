#include "TavrenANSI/art/CP437.h"

#include "ArtTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tavren;
using namespace tavren::test;

namespace {

// The one scalar that toUnicode gives for a single byte.
char32_t glyphOf(std::uint8_t byte)
{
    std::string utf8 = CP437::toUnicode(std::vector<std::uint8_t> { byte });
    // Decode the (at most three byte) UTF-8 by hand so that this check leans on nothing of ours.
    auto b = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.size() == 1)
        return b[0];
    if (utf8.size() == 2)
        return char32_t((b[0] & 0x1F) << 6 | (b[1] & 0x3F));
    if (utf8.size() == 3)
        return char32_t((b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
    return 0xFFFFFFFF;
}

} // namespace

// Python's own cp437 codec is the reference for the printable bytes; the control bytes that art draws
// with have glyphs of their own that Python does not know, listed here.
TEST(CP437, ByteTableMatchesPythonAndTheControlGlyphs)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not available";
    auto output = runProgram("python3 -c 'import sys\n"
                             "for b in list(range(0x20, 0x7f)) + list(range(0x80, 0x100)):\n"
                             "    print(b, ord(bytes([b]).decode(\"cp437\")))'");
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    int byte = 0;
    unsigned long expected = 0;
    int compared = 0;
    while (lines >> byte >> expected) {
        EXPECT_EQ(glyphOf(std::uint8_t(byte)), expected) << "byte " << byte;
        EXPECT_EQ(CP437::decodeByte(std::uint8_t(byte)), expected) << "byte " << byte;
        ++compared;
    }
    EXPECT_EQ(compared, 95 + 128);

    // 0 where the byte stays a control character.
    const char32_t glyphs[32] = {
        0,
        0x263A,
        0x263B,
        0x2665,
        0x2666,
        0x2663,
        0x2660,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0x266B,
        0x263C,
        0x25BA,
        0x25C4,
        0x2195,
        0x203C,
        0x00B6,
        0x00A7,
        0x25AC,
        0x21A8,
        0x2191,
        0x2193,
        0x2192,
        0,
        0x221F,
        0x2194,
        0x25B2,
        0x25BC,
    };
    for (int b = 0; b < 0x20; ++b) {
        char32_t want = glyphs[b] ? glyphs[b] : char32_t(b);
        EXPECT_EQ(glyphOf(std::uint8_t(b)), want) << "byte " << b;
        EXPECT_EQ(CP437::decodeByte(std::uint8_t(b)), char32_t(b)) << "decodeByte has no glyphs: " << b;
    }
    EXPECT_EQ(glyphOf(0x7F), char32_t(0x7F));
}

// Every byte survives decoding and encoding, glyphs and controls included, and each decoded character
// counts as representable.
TEST(CP437, EveryByteRoundTrips)
{
    std::vector<std::uint8_t> all(256);
    for (int b = 0; b < 256; ++b)
        all[std::size_t(b)] = std::uint8_t(b);
    EXPECT_EQ(CP437::fromUnicode(CP437::toUnicode(all)), all);
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(CP437::isRepresentable(CP437::toUnicode(std::vector<std::uint8_t> { std::uint8_t(b) })))
            << b;
}

TEST(CP437, EncodesWhatItCannotHoldAsStandIns)
{
    struct Case {
        const char* name;
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        { "glyph", "\u263A", "\x01" },
        { "full block", "\u2588", "\xDB" },
        { "e acute", "\u00E9", "\x82" },
        { "no-break space", "\u00A0", "\xFF" },
        { "controls pass", "a\r\n\x1b[0m\x7F", "a\r\n\x1b[0m\x7F" },
        { "emoji replacement", "hi \U0001F600!", "hi :D!" },
        { "skin tone dropped", "\U0001F44D\U0001F3FD", "+1" },
        { "variation selector dropped", "\u2764\uFE0F", "<3" },
        { "scalar after a joiner dropped", "\U0001F468\u200D\U0001F4BB", "*" },
        { "joiner sequence keeps its first member", "\U0001F44D\u200D\U0001F525x", "+1x" },
        { "emoji presentation without replacement", "\U0001F996", "*" },
        { "punctuation", "\u201C\u2019\u2026\u2013\u201D\u2014\u2018", "\"'.-\"-'" },
        { "spaces and hyphens", "\u2002\u200A\u202F\u205F\u2010\u2011", "    --" },
        { "unknown", "\u20AC\u4E2D", "??" },
        { "malformed UTF-8", "a\xC3(b\xE2\x82", "a?(b??" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(CP437::fromUnicode(c.text)), c.bytes) << c.name;
}

TEST(CP437, RepresentableMeansOneScalarWithAByteOfItsOwn)
{
    struct Case {
        std::string character;
        bool representable;
    };
    const Case cases[] = {
        { "e", true },
        { "\u00E9", true },
        { "\u263A", true },
        { "\x07", true },
        { "\U0001F600", false }, // has a replacement, but no byte
        { "e\u0301", false }, // two scalars
        { "\u20AC", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CP437::isRepresentable(c.character), c.representable) << c.character;
}
