/*
 * Checks the UTF-8 decoder, encoder and validator, and the integer cast that clamps to its
 * target's range. One table of byte strings drives a parameterised test that puts each row through
 * decode, isValid and next, so a row states one expected length and scalar for all three. Separate
 * tests send boundary scalars through append and back through next, and validate strings of
 * several characters.
 */
#include "TavrenANSI/Saturate.h"
#include "TavrenANSI/UTF8.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace tavren;

namespace {

struct DecodeCase {
    const char* name;
    // A valid row holds exactly one character and nothing after it, because isValid is expected to
    // be true only when length equals the size of the whole string.
    std::string bytes;
    std::size_t length; // 0: not a character
    // Ignored when length is 0; the test then expects its own sentinel or U+FFFD.
    char32_t scalar;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

const DecodeCase decodeCases[] = {
    { "ASCII", "A", 1, U'A' },
    { "two bytes", "\xC3\xA9", 2, U'é' },
    { "three bytes", "\xE2\x94\x80", 3, U'─' },
    { "four bytes", "\xF0\x9F\x98\x80", 4, U'😀' },
    { "largest scalar", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF },
    { "overlong NUL", std::string("\xC0\x80", 2), 0, 0 },
    { "overlong three bytes", "\xE0\x80\xAF", 0, 0 },
    { "overlong four bytes", "\xF0\x80\x80\xAF", 0, 0 },
    { "first surrogate", "\xED\xA0\x80", 0, 0 },
    { "last surrogate", "\xED\xBF\xBF", 0, 0 },
    { "beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0 },
    { "lead byte F8", "\xF8\x88\x80\x80\x80", 0, 0 },
    { "stray continuation", "\x80", 0, 0 },
    { "truncated", "\xE2\x94", 0, 0 },
    { "continuation missing", "\xE2\x41\x80", 0, 0 },
};

class UTF8Decode : public testing::TestWithParam<DecodeCase> { };

} // namespace

TEST_P(UTF8Decode, DecodesOnlyTheShortestFormOfAScalar)
{
    const DecodeCase& c = GetParam();
    // No row decodes to 0x2A, so a decoder that writes to its output before rejecting a sequence
    // shows up as a mismatch.
    char32_t scalar = 0x2A;
    EXPECT_EQ(utf8::decode(utf8::bytesOf(c.bytes), scalar), c.length);
    EXPECT_EQ(static_cast<std::uint32_t>(scalar),
        static_cast<std::uint32_t>(c.length ? c.scalar : 0x2A)); // untouched when there is no character
    EXPECT_EQ(utf8::isValid(c.bytes), c.length == c.bytes.size());

    // Reading on never stops: a malformed sequence gives U+FFFD and one byte, then the rest is read again.
    std::size_t at = 0;
    const char32_t first = utf8::next(c.bytes, at);
    EXPECT_EQ(static_cast<std::uint32_t>(first),
        static_cast<std::uint32_t>(c.length ? c.scalar : utf8::replacement));
    EXPECT_EQ(at, c.length ? c.length : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UTF8Decode, testing::ValuesIn(decodeCases), [](const testing::TestParamInfo<DecodeCase>& param) {
        std::string name;
        // GoogleTest allows only letters, digits and underscores in test names, so "beyond
        // U+10FFFF" becomes "beyond_U_10FFFF". Rows must still differ after this replacement. The
        // cast is needed because isalnum is undefined for negative char values.
        for (const char* p = param.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(UTF8, EncodesEveryBoundaryAndReplacesWhatIsNoScalar)
{
    // The pairs 7F/80, 7FF/800 and FFFF/10000 lie on either side of a change in encoded length;
    // D7FF and E000 enclose the surrogates.
    for (char32_t c :
        { 0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu }) {
        std::string text;
        utf8::append(text, c);
        std::size_t at = 0;
        EXPECT_EQ(static_cast<std::uint32_t>(utf8::next(text, at)), static_cast<std::uint32_t>(c));
        EXPECT_EQ(at, text.size());
    }
    // Both ends of the surrogate range, the first value past U+10FFFF and the largest 32-bit value
    // must each be written as U+FFFD, which is EF BF BD in UTF-8.
    for (char32_t c : { 0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu }) {
        std::string text;
        utf8::append(text, c);
        EXPECT_EQ(text, "\xEF\xBF\xBD") << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(UTF8, AMixedStringIsValidOnlyWhenEverySequenceIs)
{
    EXPECT_TRUE(utf8::isValid(std::string_view("plain, caf\xC3\xA9, \xE2\x94\x80\xF0\x9F\x98\x80")));
    EXPECT_TRUE(utf8::isValid(std::string_view()));
    EXPECT_FALSE(utf8::isValid(std::string_view("caf\xC3\xA9 \xED\xA0\x80 surrogate")));
    EXPECT_FALSE(utf8::isValid(std::string_view("ends in a lead \xC3")));
}

TEST(SaturateCast, HoldsEveryValueWithinTheTarget)
{
    constexpr long long big = std::numeric_limits<long long>::max();
    constexpr long long small = std::numeric_limits<long long>::min();
    EXPECT_EQ(saturateCast<int>(big), std::numeric_limits<int>::max());
    EXPECT_EQ(saturateCast<int>(small), std::numeric_limits<int>::min());
    EXPECT_EQ(saturateCast<int>(-5LL), -5);
    EXPECT_EQ(saturateCast<std::uint16_t>(70000), 65535);
    EXPECT_EQ(saturateCast<std::uint16_t>(-1), 0);
    EXPECT_EQ(saturateCast<std::uint16_t>(132), 132);
    // Sign and width both differ here: converting the source to a signed type before comparing
    // would turn it into -1 and miss the upper limit.
    EXPECT_EQ(saturateCast<std::int32_t>(std::numeric_limits<std::uint64_t>::max()),
        std::numeric_limits<int>::max());
    EXPECT_EQ(saturateCast<std::uint64_t>(-1), 0u);
    // Being a static_assert, this also requires saturateCast to stay usable in constant
    // expressions.
    static_assert(saturateCast<std::uint8_t>(300) == 255);
}
