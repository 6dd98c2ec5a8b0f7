#pragma once

#include <compare>

namespace tavren {

// Positions, selections and search matches in buffer rows: the scrollback's rows, oldest first, then
// the live grid's.  ANSIScreen names them ANSIScreen::CellPosition, ::TextSelection and ::SearchMatch.

// Ordered by row, then column.
struct CellPosition {
    int row = 0;
    int col = 0;

    constexpr auto operator<=>(const CellPosition&) const = default;
};

// The ends as the gesture made them (`end` may lie before `start`); both ends are inclusive.
struct TextSelection {
    CellPosition start;
    CellPosition end;

    constexpr TextSelection normalized() const { return end < start ? TextSelection { end, start } : *this; }
    constexpr bool operator==(const TextSelection&) const = default;
};

struct SearchMatch {
    int row = 0;
    int startCol = 0;
    int length = 0;

    constexpr bool operator==(const SearchMatch&) const = default;
};

} // namespace tavren
