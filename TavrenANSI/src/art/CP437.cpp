#include "TavrenANSI/art/CP437.h"

#include "TavrenANSI/UTF8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace tavren {

namespace {

// Bytes 0x80 to 0xFF: the standard code page 437 mapping.
// clang-format off
constexpr std::array<char32_t, 128> upperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Glyphs of the control bytes that art draws with; 0 where the byte stays a control character
// (NUL, BEL, BS, HT, LF, VT, FF, CR and ESC).
// clang-format off
constexpr std::array<char32_t, 32> controlGlyphs = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0,
    0,      0,      0,      0,      0,      0,      0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0,      0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on

struct ReverseEntry {
    char32_t scalar;
    std::uint8_t byte;
};

// The 32 control bytes less the nine that have no glyph. Too small a number makes makeReverseMap
// write past its array, which does not compile; too large a one leaves a zero scalar that
// scalarsDistinct rejects.
constexpr std::size_t glyphCount = 23;

constexpr std::array<ReverseEntry, 128 + glyphCount> makeReverseMap()
{
    std::array<ReverseEntry, 128 + glyphCount> map {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < upperHalf.size(); ++i)
        map[n++] = { upperHalf[i], static_cast<std::uint8_t>(0x80 + i) };
    for (std::size_t i = 0; i < controlGlyphs.size(); ++i)
        if (controlGlyphs[i] != 0)
            map[n++] = { controlGlyphs[i], static_cast<std::uint8_t>(i) };
    // byteOf searches by halving, which needs ascending scalars.
    std::sort(map.begin(), map.end(),
        [](const ReverseEntry& a, const ReverseEntry& b) { return a.scalar < b.scalar; });
    return map;
}

constexpr auto reverseMap = makeReverseMap();

// Strictly ascending order rules out duplicates, and because the table is sorted, checking the
// first entry is enough to show that none lies in ASCII.
constexpr bool scalarsDistinct()
{
    for (std::size_t i = 1; i < reverseMap.size(); ++i)
        if (reverseMap[i - 1].scalar >= reverseMap[i].scalar)
            return false;
    return reverseMap[0].scalar >= 0x80;
}
static_assert(scalarsDistinct(), "every character has one byte, and ASCII needs no table");

struct Replacement {
    char32_t scalar;
    std::string_view text;
};

// Both array sizes must follow the number of entries. The entries may stand in any order, as they
// are sorted below for the search in replacementOf.
constexpr std::array<Replacement, 60> makeReplacements()
{
    // clang-format off
    std::array<Replacement, 60> table = { {
        { 0x1F600, ":D" },        { 0x1F603, ":D" },      { 0x1F604, ":D" },       { 0x1F601, ":D" },
        { 0x1F606, "XD" },        { 0x1F923, "XD" },      { 0x1F602, ":'D" },      { 0x1F642, ":)" },
        { 0x1F60A, ":)" },        { 0x1F607, "O:)" },     { 0x1F609, ";)" },       { 0x1F60D, "<3" },
        { 0x2764, "<3" },         { 0x1F618, ":*" },      { 0x1F61B, ":P" },       { 0x1F61C, ";P" },
        { 0x1F60E, "B)" },        { 0x1F610, ":|" },      { 0x1F611, ":|" },       { 0x1F615, ":/" },
        { 0x1F641, ":(" },        { 0x2639, ":(" },       { 0x1F622, ":'(" },      { 0x1F62D, ":'(" },
        { 0x1F620, ">:(" },       { 0x1F621, ">:(" },     { 0x1F62E, ":O" },       { 0x1F632, ":O" },
        { 0x1F633, ":$" },        { 0x1F914, "(hmm)" },   { 0x1F644, "(eyeroll)" }, { 0x1F44D, "+1" },
        { 0x1F44E, "-1" },        { 0x1F44F, "(clap)" },  { 0x1F64F, "(thanks)" }, { 0x1F44B, "(wave)" },
        { 0x270C, "(peace)" },    { 0x1F44C, "(ok)" },    { 0x1F4AA, "(strong)" }, { 0x1F494, "</3" },
        { 0x1F525, "(fire)" },    { 0x2B50, "*" },        { 0x1F31F, "*" },        { 0x2728, "*" },
        { 0x1F389, "(party)" },   { 0x1F381, "(gift)" },  { 0x2705, "[x]" },       { 0x2714, "[x]" },
        { 0x274C, "[ ]" },        { 0x26A0, "(!)" },      { 0x1F4A1, "(idea)" },   { 0x1F680, "(rocket)" },
        { 0x1F4BE, "(disk)" },    { 0x1F4BB, "(computer)" }, { 0x1F5A5, "(computer)" }, { 0x260E, "(phone)" },
        { 0x1F4DE, "(phone)" },   { 0x2615, "(coffee)" }, { 0x1F37A, "(beer)" },   { 0x1F355, "(pizza)" },
    } };
    // clang-format on
    std::sort(table.begin(), table.end(),
        [](const Replacement& a, const Replacement& b) { return a.scalar < b.scalar; });
    return table;
}

constexpr auto replacements = makeReplacements();

// A scalar listed twice would leave it to the sort which text is found, so the build stops
// instead.
constexpr bool replacementsDistinct()
{
    for (std::size_t i = 1; i < replacements.size(); ++i)
        if (replacements[i - 1].scalar >= replacements[i].scalar)
            return false;
    return true;
}
static_assert(replacementsDistinct(), "each emoji has one replacement");

std::optional<std::string_view> replacementOf(char32_t c)
{
    auto it = std::lower_bound(replacements.begin(), replacements.end(), c,
        [](const Replacement& r, char32_t value) { return r.scalar < value; });
    if (it == replacements.end() || it->scalar != c)
        return std::nullopt;
    return it->text;
}

bool hasEmojiPresentation(char32_t c)
{
    // The limit keeps values beyond Unicode away from ICU, whose UChar32 is a signed type.
    return c <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

// The one-byte stand-in for punctuation and spaces the code page lacks, "?" for everything else.
char fallbackOf(char32_t c)
{
    switch (c) {
    case 0x201C:
    case 0x201D:
        return '"';
    case 0x2026:
        return '.';
    case 0x2013:
    case 0x2014:
    case 0x2010:
    case 0x2011:
        return '-';
    case 0x2018:
    case 0x2019:
        return '\'';
    case 0x202F:
    case 0x205F:
        return ' ';
    default:
        // The range holds the spaces from en space to hair space. The no-break space 0x00A0 never
        // gets here, since it has its own byte, 0xFF.
        return c >= 0x2002 && c <= 0x200A ? ' ' : '?';
    }
}

// Skin tones and the two variation selectors only change the look of the character before them, so
// they produce no output: a thumbs-up with a skin tone is still "+1".
bool isDroppedModifier(char32_t c)
{
    return (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0xFE0E || c == 0xFE0F;
}

constexpr char32_t zeroWidthJoiner = 0x200D;

} // namespace

// Leaves control bytes as control characters, unlike toUnicode, which prefers their glyphs: byte
// 0x03 is 0x0003 here and the heart 0x2665 there.
char32_t CP437::decodeByte(std::uint8_t byte)
{
    return byte < 0x80 ? char32_t(byte) : upperHalf[byte - 0x80];
}

std::string CP437::toUnicode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // A lower bound only: box-drawing characters take three bytes each in UTF-8, and the string
    // grows as needed.
    text.reserve(bytes.size());
    for (std::uint8_t byte : bytes) {
        char32_t c = byte < 0x20 && controlGlyphs[byte] != 0 ? controlGlyphs[byte] : decodeByte(byte);
        utf8::append(text, c);
    }
    return text;
}

// A control glyph maps back to its control byte, so 0x2665 gives 0x03, the same byte as the
// control character 0x0003 itself.
std::optional<std::uint8_t> CP437::byteOf(char32_t scalar)
{
    if (scalar < 0x80)
        return static_cast<std::uint8_t>(scalar);
    auto it = std::lower_bound(reverseMap.begin(), reverseMap.end(), scalar,
        [](const ReverseEntry& e, char32_t value) { return e.scalar < value; });
    if (it == reverseMap.end() || it->scalar != scalar)
        return std::nullopt;
    return it->byte;
}

bool CP437::isRepresentable(char32_t scalar)
{
    return byteOf(scalar).has_value();
}

bool CP437::isRepresentable(std::string_view character)
{
    if (character.empty())
        return false;
    std::size_t at = 0;
    char32_t scalar = utf8::next(character, at);
    // The text must be exactly one scalar: a letter followed by a combining mark leaves at short
    // of the end and gives false.
    return at == character.size() && isRepresentable(scalar);
}

void CP437::Encoder::append(char32_t c, std::vector<std::uint8_t>& out)
{
    // This test comes first so that whatever follows a joiner is swallowed, even if it has a byte.
    // A man, a joiner and a woman thus give one asterisk, for the man alone.
    if (dropNext_) {
        dropNext_ = false;
        return;
    }
    if (isDroppedModifier(c))
        return;
    if (c == zeroWidthJoiner) {
        dropNext_ = true;
        return;
    }
    if (auto byte = byteOf(c)) {
        out.push_back(*byte);
        return;
    }
    // Comes before the emoji test, which would otherwise turn listed emoji such as 0x1F600 into an
    // asterisk instead of ":D". The text may be several bytes long, so the output can have more
    // bytes than the input has characters.
    if (auto text = replacementOf(c)) {
        out.insert(out.end(), text->begin(), text->end());
        return;
    }
    // Exactly one byte goes out here: 0x1F63A, an emoji without an entry, becomes an asterisk, and
    // a letter unknown to the code page a question mark.
    out.push_back(hasEmojiPresentation(c) ? std::uint8_t('*') : static_cast<std::uint8_t>(fallbackOf(c)));
}

std::vector<std::uint8_t> CP437::fromUnicode(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    // A new Encoder for each call, so a joiner at the end of one text cannot swallow the start of
    // the next.
    Encoder encoder;
    // utf8::next moves at past the scalar it reads, which is what advances the loop.
    for (std::size_t at = 0; at < text.size();)
        encoder.append(utf8::next(text, at), bytes);
    return bytes;
}

std::vector<std::uint8_t> CP437::fromUnicode(std::u32string_view scalars)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(scalars.size());
    Encoder encoder;
    for (char32_t c : scalars)
        encoder.append(c, bytes);
    return bytes;
}

} // namespace tavren
