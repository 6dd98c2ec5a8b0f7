/*
 * Turns screen rows and search queries into one folded form, lowercased and canonically
 * decomposed, and records for each code point the cells it came from. A character is folded
 * through a cache, then goes straight into the text, waits with its ready decomposition, or joins
 * a segment that the normalizer checks. text_ and units_ must grow together, one entry each per
 * code point. Waiting text reaches them only through flushSegment(), so both appendRow() and
 * appendQuery() end with that call.
 */
#include "screen/SearchText.h"

#include "TavrenANSI/UTF8.h"
#include "TavrenANSI/screen/DisplayCellWidth.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <utility>

namespace tavren {

SearchText::SearchText(bool shortcuts)
    : shortcuts_(shortcuts)
{
    UErrorCode status = U_ZERO_ERROR;
    nfd_ = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        nfd_ = nullptr;
}

// Keeps the cached foldings, which depend on the character and not on the text, so later rows
// reuse them.
void SearchText::clear()
{
    text_.clear();
    units_.clear();
    segment_.clear();
    segmentCells_.clear();
    segmentFirst_ = segmentLast_ = -1;
    pending_ = {};
}

void SearchText::appendRow(const ScreenRow& row, bool wideTakesTwoCells)
{
    const int size = row.size();
    for (int col = 0; col < size; ++col) {
        const char32_t c = row[col].character;
        const int first = col;
        if (c < 0x80 && shortcuts_) {
            appendAscii(c, col);
        } else {
            const Folding& folding = fold(c);
            // A wide character in column 3 with a blank in column 4 becomes one unit for cells 3
            // to 4, and the blank adds no space to the text.
            if (wideTakesTwoCells && folding.wide && col + 1 < size && row[col + 1].character == U' ')
                ++col;
            appendFolded(folding, first, col);
        }
        // Joined marks belong to the cell of their base character, and match as if typed after it.
        for (char32_t mark : row.marks(first))
            appendFolded(fold(mark), first, col);
    }
    // Closes the run so that the next row's first character cannot be normalized together with
    // this row's last.
    flushSegment();
}

void SearchText::appendQuery(std::string_view utf8)
{
    int index = 0;
    for (std::size_t at = 0; at < utf8.size(); ++index) {
        const char32_t c = utf8::next(utf8, at);
        if (c < 0x80 && shortcuts_)
            appendAscii(c, index);
        else
            appendFolded(fold(c), index, index);
    }
    flushSegment();
}

bool SearchText::isBoundary(std::size_t position) const
{
    if (position >= text_.size())
        return true;
    // Both tests are needed: a mark after an ASCII letter can start a unit of its own, and only
    // its combining class ties it to the letter. In "e" plus U+0301, position 1 has class 230 and
    // is no boundary.
    return units_[position].startsCell && u_getCombiningClass(static_cast<UChar32>(text_[position])) == 0;
}

void SearchText::appendAscii(char32_t c, int col)
{
    // ASCII never attaches to what precedes it, so the open run is complete and must be written
    // out first to keep the order.
    flushSegment();
    if (c >= U'A' && c <= U'Z')
        c += U'a' - U'A';
    text_.push_back(c);
    units_.push_back(Unit { col, col, true });
}

void SearchText::appendFolded(const Folding& folding, int firstCol, int lastCol)
{
    if (folding.inert && shortcuts_) {
        flushSegment();
        for (std::uint8_t i = 0; i < folding.count; ++i) {
            text_.push_back(folding.lowered[i]);
            units_.push_back(Unit { firstCol, lastCol, i == 0 });
        }
        return;
    }
    if (folding.decomposedCount > 0 && shortcuts_) {
        // A mark may still follow, so the cell waits: the next character either flushes it as it
        // is or pulls it into a segment.
        flushSegment();
        pending_ = PendingCell { &folding, firstCol, lastCol };
        return;
    }
    addToSegment(folding, firstCol, lastCol);
}

void SearchText::addToSegment(const Folding& folding, int firstCol, int lastCol)
{
    for (std::uint8_t i = 0; i < folding.count; ++i) {
        auto c = static_cast<UChar32>(folding.lowered[i]);
        if (nfd_ && unorm2_hasBoundaryBefore(nfd_, c)) {
            flushSegment();
        } else if (pending_.folding) {
            // A character without a boundary before it joins the waiting cell, whose lowered form
            // must enter the segment first. Clearing pending_ before the recursive call keeps the
            // recursion one level deep.
            PendingCell before = std::exchange(pending_, PendingCell {});
            addToSegment(*before.folding, before.firstCol, before.lastCol);
        }
        if (segmentFirst_ < 0)
            segmentFirst_ = firstCol;
        segmentLast_ = lastCol;
        UChar units[2];
        int length = 0;
        U16_APPEND_UNSAFE(units, length, c);
        segment_.append(units, static_cast<std::size_t>(length));
        for (int u = 0; u < length; ++u)
            segmentCells_.push_back(Unit { firstCol, lastCol, i == 0 && u == 0 });
    }
}

void SearchText::flushSegment()
{
    // A waiting cell and a filled segment do not occur together: a cell waits only after a flush,
    // and addToSegment() takes it over before adding anything.
    if (pending_.folding) {
        const PendingCell cell = std::exchange(pending_, PendingCell {});
        for (std::uint8_t i = 0; i < cell.folding->decomposedCount; ++i) {
            text_.push_back(cell.folding->decomposed[i]);
            units_.push_back(Unit { cell.firstCol, cell.lastCol, i == 0 });
        }
    }
    if (segment_.empty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<std::int32_t>(segment_.size());
    // A failed check counts as normalized, so the run is kept as it stands rather than lost.
    const bool normalized
        = !nfd_ || unorm2_isNormalized(nfd_, segment_.data(), length, &status) || U_FAILURE(status);
    if (normalized) {
        appendUtf16(segment_, [&](std::size_t unit) { return segmentCells_[unit]; });
    } else {
        status = U_ZERO_ERROR;
        std::int32_t needed = unorm2_normalize(nfd_, segment_.data(), length, scratch_.data(),
            static_cast<std::int32_t>(scratch_.size()), &status);
        // On overflow the normalizer reports the length it needs, so one retry suffices, and
        // scratch_ keeps its new size for later runs.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            scratch_.resize(static_cast<std::size_t>(needed));
            status = U_ZERO_ERROR;
            needed = unorm2_normalize(nfd_, segment_.data(), length, scratch_.data(), needed, &status);
        }
        const int first = segmentFirst_;
        const int last = segmentLast_;
        if (U_FAILURE(status))
            appendUtf16(segment_, [&](std::size_t unit) { return segmentCells_[unit]; });
        else
            appendUtf16(std::u16string_view(scratch_.data(), static_cast<std::size_t>(needed)),
                [&](std::size_t unit) {
                    // Decomposing and reordering break the link between single code points and
                    // cells, so each one gets the cell range of the whole run.
                    return Unit { first, last, unit == 0 };
                });
    }
    segment_.clear();
    segmentCells_.clear();
    segmentFirst_ = segmentLast_ = -1;
}

template <typename UnitOf> void SearchText::appendUtf16(std::u16string_view units, UnitOf unitOf)
{
    const auto length = static_cast<std::int32_t>(units.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U16_NEXT(units.data(), i, length, c);
        text_.push_back(static_cast<char32_t>(c));
        units_.push_back(unitOf(static_cast<std::size_t>(start)));
    }
}

const SearchText::Folding& SearchText::fold(char32_t c)
{
    if (c < bmpIndex_.size()) {
        std::uint32_t& slot = bmpIndex_[c];
        if (slot == 0) {
            foldings_.push_back(computeFolding(c));
            slot = static_cast<std::uint32_t>(foldings_.size());
        }
        return foldings_[slot - 1];
    }
    auto found = others_.find(c);
    if (found != others_.end())
        return found->second;
    // Rehashing leaves references to unordered_map elements valid, so a PendingCell may keep
    // pointing at this entry.
    return others_.emplace(c, computeFolding(c)).first->second;
}

SearchText::Folding SearchText::computeFolding(char32_t c) const
{
    Folding folding;
    auto cp = static_cast<UChar32>(c);
    if (cp > 0x10FFFF || U_IS_SURROGATE(cp))
        cp = 0xFFFD;
    folding.wide = displayCellWidth(static_cast<char32_t>(cp)) == 2;
    UChar source[2];
    int sourceLength = 0;
    U16_APPEND_UNSAFE(source, sourceLength, cp);
    UChar lowered[8];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = u_strToLower(lowered, 8, source, sourceLength, "", &status);
    if (U_FAILURE(status) || length > 8) {
        std::copy(source, source + sourceLength, lowered);
        length = sourceLength;
    }
    for (std::int32_t i = 0; i < length && folding.count < folding.lowered.size();) {
        UChar32 out = 0;
        U16_NEXT(lowered, i, length, out);
        folding.lowered[folding.count++] = static_cast<char32_t>(out);
        if (!nfd_ || !unorm2_isInert(nfd_, out))
            folding.inert = false;
    }
    if (!nfd_)
        folding.inert = true;
    else if (!folding.inert)
        cacheDecomposition(folding, lowered, length);
    return folding;
}

void SearchText::cacheDecomposition(Folding& folding, const UChar* lowered, std::int32_t length) const
{
    // The cached form serves only a folding that is one segment, with a boundary before its first
    // code point and none before the others. A lone combining mark fails here.
    if (!unorm2_hasBoundaryBefore(nfd_, static_cast<UChar32>(folding.lowered[0])))
        return;
    for (std::uint8_t i = 1; i < folding.count; ++i) {
        if (unorm2_hasBoundaryBefore(nfd_, static_cast<UChar32>(folding.lowered[i])))
            return;
    }
    UChar decomposed[32];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t decomposedLength = unorm2_normalize(nfd_, lowered, length, decomposed, 32, &status);
    if (U_FAILURE(status))
        return;
    std::uint8_t count = 0;
    for (std::int32_t i = 0; i < decomposedLength;) {
        // Leaving early keeps decomposedCount at 0, which sends the character through the
        // normalizer instead. U+00E9 fits: it gives "e" and U+0301, a count of 2.
        if (count == folding.decomposed.size())
            return;
        UChar32 out = 0;
        U16_NEXT(decomposed, i, decomposedLength, out);
        folding.decomposed[count++] = static_cast<char32_t>(out);
    }
    folding.decomposedCount = count;
}

} // namespace tavren
