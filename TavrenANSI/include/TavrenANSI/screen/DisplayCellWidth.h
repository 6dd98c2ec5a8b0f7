#pragma once

namespace tavren {

// How many cells a character takes on the screen: 2 for emoji presentation and the wide East Asian
// blocks, else 1.  The regional indicators take one each, so that a flag (a pair of them) takes two.
int displayCellWidth(char32_t character);

// The characters the host's wcwidth gives no width: combining and enclosing marks, format characters
// (ZWJ, ZWSP, the BOM, bidirectional controls) other than the soft hyphen and the prepended
// concatenation marks, and the Hangul medial vowels and final consonants.  The modern profile joins
// them to the cell before.
bool isZeroWidth(char32_t character);

// Neither wide nor zero-width: the character fills exactly the one cell it is written into.  A table
// lookup for the Basic Multilingual Plane, so that runs of box drawing, blocks and symbols need no
// property lookups; inline for the characters below the first zero-width one, which need not even that.
bool isSingleCellPastLatin(char32_t character);
inline bool isSingleCell(char32_t character)
{
    return character < 0x300 || isSingleCellPastLatin(character);
}

} // namespace tavren
