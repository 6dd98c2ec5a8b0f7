#include "TavrenANSI/screen/DisplayCellWidth.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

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

// No character below this one is wide or has emoji presentation, so most text never asks ICU.
constexpr char32_t firstPossiblyWide = 0x1100;

bool inWideRange(char32_t c)
{
    auto range = std::lower_bound(wideRanges.begin(), wideRanges.end(), c,
        [](const Range& r, char32_t value) { return r.last < value; });
    return range != wideRanges.end() && range->first <= c;
}

} // namespace

int displayCellWidth(char32_t character)
{
    if (character < firstPossiblyWide)
        return 1;
    if (character <= 0x10FFFF
        && u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_EMOJI_PRESENTATION))
        return 2;
    return inWideRange(character) ? 2 : 1;
}

} // namespace tavren
