#include "TavrenANSI/screen/DisplayCellWidth.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bitset>

namespace tavren {
namespace {

struct Range {
    char32_t first, last;
};

// Blocks whose characters take two cells whatever their emoji properties (inclusive ranges, sorted).
constexpr std::array<Range, 12> wideRanges = { {
    { 0x1100, 0x115F }, // Hangul Jamo leading consonants
    { 0x2E80, 0x303E }, // CJK radicals, Kangxi, ideographic description, CJK symbols and punctuation
    { 0x3041, 0x4DBF }, // Hiragana, Katakana, Bopomofo, Hangul compatibility, CJK extension A
    { 0x4E00, 0xA4CF }, // CJK unified ideographs, Yi
    { 0xAC00, 0xD7A3 }, // Hangul syllables
    { 0xF900, 0xFAFF }, // CJK compatibility ideographs
    { 0xFE10, 0xFE19 }, // vertical forms
    { 0xFE30, 0xFE6F }, // CJK compatibility forms, small form variants
    { 0xFF00, 0xFF60 }, // fullwidth forms
    { 0xFFE0, 0xFFE6 }, // fullwidth signs
    { 0x1F000, 0x1FAFF }, // game symbols, pictographs, emoji blocks
    { 0x20000, 0x3FFFD }, // CJK extensions B and later, planes 2 and 3
} };

constexpr char32_t firstRegionalIndicator = 0x1F1E6;
constexpr char32_t lastRegionalIndicator = 0x1F1FF;

// No character below this one is wide or has emoji presentation, so most text never asks ICU.
constexpr char32_t firstPossiblyWide = 0x1100;

bool inWideRange(char32_t c)
{
    auto range = std::lower_bound(wideRanges.begin(), wideRanges.end(), c,
        [](const Range& r, char32_t value) { return r.last < value; });
    return range != wideRanges.end() && range->first <= c;
}

// No character below this one has no width.
constexpr char32_t firstZeroWidth = 0x300;

// Bit c set: character c of the Basic Multilingual Plane is a single-cell one.
std::bitset<0x10000> buildSingleCellTable()
{
    std::bitset<0x10000> table;
    for (char32_t c = 0; c < 0x10000; ++c)
        table[c] = displayCellWidth(c) == 1 && !isZeroWidth(c);
    return table;
}

} // namespace

bool isZeroWidth(char32_t character)
{
    if (character < firstZeroWidth || character > 0x10FFFF)
        return false;
    if ((character >= 0x1160 && character <= 0x11FF) || (character >= 0xD7B0 && character <= 0xD7FF))
        return true;
    auto c = static_cast<UChar32>(character);
    if (u_hasBinaryProperty(c, UCHAR_PREPENDED_CONCATENATION_MARK))
        return false;
    auto category = u_charType(c);
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR;
}

bool isSingleCellPastLatin(char32_t character)
{
    static_assert(firstZeroWidth == 0x300, "isSingleCell answers below it inline");
    if (character < firstZeroWidth)
        return true;
    if (character >= 0x10000)
        return displayCellWidth(character) == 1 && !isZeroWidth(character);
    static const std::bitset<0x10000> table = buildSingleCellTable();
    return table[character];
}

int displayCellWidth(char32_t character)
{
    if (character < firstPossiblyWide)
        return 1;
    // A flag is a pair of these; the host's wcwidth gives each one cell, so the pair takes two, as
    // every other wide character does.  Two cells each would move our cursor two past the shell's.
    if (character >= firstRegionalIndicator && character <= lastRegionalIndicator)
        return 1;
    if (character <= 0x10FFFF
        && u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_EMOJI_PRESENTATION))
        return 2;
    return inWideRange(character) ? 2 : 1;
}

} // namespace tavren
