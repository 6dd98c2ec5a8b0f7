#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/screen/DisplayCellWidth.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tavren {

namespace {

// Text prepared for matching: lowercased code point by code point (the default mapping, no locale, the
// same for the query and the rows) and then canonically decomposed, so that a precomposed letter and the
// same letter with a combining mark compare equal.  Each code point of the result remembers the cells it
// came from, so that matches are reported in cells whatever lowercasing and decomposition did to the
// lengths.  Rows are folded one after the other into the same buffers; the folding of each distinct
// non-ASCII character is worked out once per search.
class SearchText {
public:
    // Without shortcuts every character goes through the normalizer: the reference for the fast paths.
    explicit SearchText(bool shortcuts) : shortcuts_(shortcuts)
    {
        UErrorCode status = U_ZERO_ERROR;
        nfd_ = unorm2_getNFDInstance(&status);
        if (U_FAILURE(status))
            nfd_ = nullptr;
    }

    void clear()
    {
        text_.clear();
        units_.clear();
        segment_.clear();
        segmentCells_.clear();
        segmentFirst_ = segmentLast_ = -1;
        pending_ = {};
    }

    // The cells of one row; `wideTakesTwoCells` says whether the blank after a wide character is its
    // second half rather than a space of its own.
    void appendRow(const ScreenRow& row, bool wideTakesTwoCells)
    {
        const int size = row.size();
        for (int col = 0; col < size; ++col) {
            const char32_t c = row[col].character;
            if (c < 0x80 && shortcuts_) {
                appendAscii(c, col);
                continue;
            }
            const Folding& folding = fold(c);
            const int first = col;
            if (wideTakesTwoCells && folding.wide && col + 1 < size && row[col + 1].character == U' ')
                ++col;
            appendFolded(folding, first, col);
        }
        flushSegment();
    }

    // A query: each code point stands for a cell of its own.
    void appendQuery(std::string_view utf8)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
        const auto length = static_cast<std::int32_t>(utf8.size());
        int index = 0;
        for (std::int32_t i = 0; i < length; ++index) {
            UChar32 c = 0;
            U8_NEXT(bytes, i, length, c);
            if (c < 0)
                c = 0xFFFD;
            if (c < 0x80 && shortcuts_)
                appendAscii(static_cast<char32_t>(c), index);
            else
                appendFolded(fold(static_cast<char32_t>(c)), index, index);
        }
        flushSegment();
    }

    const std::u32string& text() const { return text_; }

    // A match must begin and end where a cell's own text begins (or at the ends) and never split a
    // letter from its combining marks: "e" does not match inside "é".
    bool isBoundary(std::size_t position) const
    {
        if (position >= text_.size())
            return true;
        return units_[position].startsCell && u_getCombiningClass(static_cast<UChar32>(text_[position])) == 0;
    }

    int firstCell(std::size_t position) const { return units_[position].firstCell; }
    int lastCell(std::size_t position) const { return units_[position].lastCell; }

private:
    struct Folding {
        std::array<char32_t, 4> lowered {};
        std::uint8_t count = 0;
        bool inert = true; // decomposition leaves it alone and it never combines with its neighbours
        bool wide = false;
        // The decomposition of `lowered` when it makes one segment on its own, so that a decomposing
        // letter standing alone (the usual case) needs no call of the normalizer; count 0 otherwise.
        std::array<char32_t, 8> decomposed {};
        std::uint8_t decomposedCount = 0;
    };

    // A cell whose precomputed decomposition waits for the next cell: a combining mark there would
    // have to be normalized together with it.
    struct PendingCell {
        const Folding* folding = nullptr;
        int firstCol = 0;
        int lastCol = 0;
    };

    struct Unit {
        int firstCell;
        int lastCell;
        bool startsCell;
    };

    void appendAscii(char32_t c, int col)
    {
        flushSegment();
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
        text_.push_back(c);
        units_.push_back(Unit { col, col, true });
    }

    void appendFolded(const Folding& folding, int firstCol, int lastCol)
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
            flushSegment();
            pending_ = PendingCell { &folding, firstCol, lastCol };
            return;
        }
        addToSegment(folding, firstCol, lastCol);
    }

    void addToSegment(const Folding& folding, int firstCol, int lastCol)
    {
        for (std::uint8_t i = 0; i < folding.count; ++i) {
            auto c = static_cast<UChar32>(folding.lowered[i]);
            if (nfd_ && unorm2_hasBoundaryBefore(nfd_, c)) {
                flushSegment();
            } else if (pending_.folding) {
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

    // A run from one decomposition boundary to the next.  Already decomposed, its code points keep their
    // own cells; otherwise the whole decomposed run stands for the cells it came from.
    void flushSegment()
    {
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
        const bool normalized = !nfd_ || unorm2_isNormalized(nfd_, segment_.data(), length, &status) || U_FAILURE(status);
        if (normalized) {
            appendUtf16(segment_, [&](std::size_t unit) { return segmentCells_[unit]; });
        } else {
            status = U_ZERO_ERROR;
            std::int32_t needed = unorm2_normalize(nfd_, segment_.data(), length, scratch_.data(),
                                                   static_cast<std::int32_t>(scratch_.size()), &status);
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
                            [&](std::size_t unit) { return Unit { first, last, unit == 0 }; });
        }
        segment_.clear();
        segmentCells_.clear();
        segmentFirst_ = segmentLast_ = -1;
    }

    template <typename UnitOf>
    void appendUtf16(std::u16string_view units, UnitOf unitOf)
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

    // Characters of the Basic Multilingual Plane are looked up by index, the others by hash.
    const Folding& fold(char32_t c)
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
        return others_.emplace(c, computeFolding(c)).first->second;
    }

    Folding computeFolding(char32_t c) const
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

    void cacheDecomposition(Folding& folding, const UChar* lowered, std::int32_t length) const
    {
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
            if (count == folding.decomposed.size())
                return;
            UChar32 out = 0;
            U16_NEXT(decomposed, i, decomposedLength, out);
            folding.decomposed[count++] = static_cast<char32_t>(out);
        }
        folding.decomposedCount = count;
    }

    const bool shortcuts_;
    const UNormalizer2* nfd_ = nullptr;
    std::u32string text_;
    std::vector<Unit> units_;
    std::u16string segment_;
    std::vector<Unit> segmentCells_;
    int segmentFirst_ = -1;
    int segmentLast_ = -1;
    std::vector<UChar> scratch_ = std::vector<UChar>(64);
    PendingCell pending_;
    std::vector<std::uint32_t> bmpIndex_ = std::vector<std::uint32_t>(0x10000, 0); // 1 + index into foldings_
    std::deque<Folding> foldings_; // stable addresses for PendingCell
    std::unordered_map<char32_t, Folding> others_;
};

} // namespace

std::vector<ANSIScreen::SearchMatch> ANSIScreen::findMatches(const std::string& query) const
{
    std::vector<SearchMatch> matches;
    SearchText folded(shortcutsEnabled_);
    folded.appendQuery(query);
    const std::u32string needle = folded.text();
    if (needle.empty())
        return matches;
    const bool wideTakesTwoCells = profile_ == TerminalProfile::modern;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        folded.clear();
        folded.appendRow(rows_[r], wideTakesTwoCells);
        const std::u32string& text = folded.text();
        std::size_t from = 0;
        while (from + needle.size() <= text.size()) {
            std::size_t at = text.find(needle, from);
            if (at == std::u32string::npos)
                break;
            std::size_t end = at + needle.size();
            if (!folded.isBoundary(at) || !folded.isBoundary(end)) {
                from = at + 1;
                continue;
            }
            int startCol = folded.firstCell(at);
            int lastCol = folded.lastCell(end - 1);
            matches.push_back(SearchMatch { static_cast<int>(r), startCol, lastCol - startCol + 1 });
            from = end;
        }
    }
    return matches;
}

void ANSIScreen::performSearch()
{
    searchMatches_.clear();
    publish(Field::searchMatches);
    currentMatchIndex_.reset();
    publish(Field::currentMatchIndex);
    std::vector<SearchMatch> matches = findMatches(searchQuery_);
    if (matches.empty())
        return;
    searchMatches_ = std::move(matches);
    publish(Field::searchMatches);
    selectMatchNearestToView();
    scrollToCurrentMatch();
}

// The match nearest to the middle of the view; of two equally near, the earlier.
void ANSIScreen::selectMatchNearestToView()
{
    const long long target = static_cast<long long>(scrollbackCount()) - scrollOffset_ + height_ / 2;
    std::size_t best = 0;
    long long bestDistance = std::llabs(searchMatches_[0].row - target);
    for (std::size_t i = 1; i < searchMatches_.size(); ++i) {
        long long distance = std::llabs(searchMatches_[i].row - target);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    currentMatchIndex_ = static_cast<int>(best);
    publish(Field::currentMatchIndex);
}

void ANSIScreen::scrollToCurrentMatch()
{
    if (!currentMatchIndex_ || *currentMatchIndex_ < 0
        || static_cast<std::size_t>(*currentMatchIndex_) >= searchMatches_.size())
        return;
    const auto scrollback = static_cast<long long>(scrollbackCount());
    const long long row = searchMatches_[static_cast<std::size_t>(*currentMatchIndex_)].row;
    const long long offset = std::clamp<long long>(scrollback + height_ / 2 - row, 0, scrollback);
    setScrollOffset(static_cast<int>(offset));
    if (scrollOffset_ == 0)
        setHasNewOutputBelow(false);
}

void ANSIScreen::nextMatch()
{
    if (searchMatches_.empty())
        return;
    const int count = static_cast<int>(searchMatches_.size());
    currentMatchIndex_ = currentMatchIndex_ ? (*currentMatchIndex_ + 1) % count : 0;
    publish(Field::currentMatchIndex);
    scrollToCurrentMatch();
}

void ANSIScreen::previousMatch()
{
    if (searchMatches_.empty())
        return;
    const int count = static_cast<int>(searchMatches_.size());
    currentMatchIndex_ = currentMatchIndex_ ? (*currentMatchIndex_ + count - 1) % count : count - 1;
    publish(Field::currentMatchIndex);
    scrollToCurrentMatch();
}

void ANSIScreen::showFindBar()
{
    if (selection_ && selection_->start.row == selection_->end.row)
        setSearchQuery(selectedText());
    setSelection(std::nullopt);
    setFindBarVisible(true);
    if (!searchQuery_.empty())
        performSearch();
}

void ANSIScreen::hideFindBar()
{
    setFindBarVisible(false);
    setSearchQuery("");
    searchMatches_.clear();
    publish(Field::searchMatches);
    currentMatchIndex_.reset();
    publish(Field::currentMatchIndex);
}

} // namespace tavren
