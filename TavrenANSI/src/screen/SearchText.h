#pragma once

#include "TavrenANSI/screen/ScreenRow.h"

#include <unicode/unorm2.h>
#include <unicode/utypes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavren {

// Text prepared for matching: lowercased code point by code point (the default mapping, no locale, the
// same for the query and the rows) and then canonically decomposed, so that a precomposed letter and the
// same letter with a combining mark compare equal.  Each code point of the result remembers the cells it
// came from, so that matches are reported in cells whatever lowercasing and decomposition did to the
// lengths.  Rows are folded one after the other into the same buffers; the folding of each distinct
// non-ASCII character is worked out once per search.
class SearchText {
public:
    // Without shortcuts every character goes through the normalizer: the reference for the fast paths.
    explicit SearchText(bool shortcuts);

    void clear();

    // The cells of one row; `wideTakesTwoCells` says whether the blank after a wide character is its
    // second half rather than a space of its own.
    void appendRow(const ScreenRow& row, bool wideTakesTwoCells);

    // A query: each code point stands for a cell of its own.
    void appendQuery(std::string_view utf8);

    const std::u32string& text() const { return text_; }

    // A match must begin and end where a cell's own text begins (or at the ends) and never split a
    // letter from its combining marks: "e" does not match inside "é".
    bool isBoundary(std::size_t position) const;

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

    void appendAscii(char32_t c, int col);
    void appendFolded(const Folding& folding, int firstCol, int lastCol);
    void addToSegment(const Folding& folding, int firstCol, int lastCol);

    // A run from one decomposition boundary to the next.  Already decomposed, its code points keep their
    // own cells; otherwise the whole decomposed run stands for the cells it came from.
    void flushSegment();
    template <typename UnitOf> void appendUtf16(std::u16string_view units, UnitOf unitOf);

    // Characters of the Basic Multilingual Plane are looked up by index, the others by hash.
    const Folding& fold(char32_t c);
    Folding computeFolding(char32_t c) const;
    void cacheDecomposition(Folding& folding, const UChar* lowered, std::int32_t length) const;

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

} // namespace tavren
