/*
 * Shared helpers that drive an ANSIScreen and turn its contents into plain values a test can
 * compare. Text goes in through writeCharacter and comes out as UTF-8 lines without trailing
 * spaces, from the grid, the scrollback or another range of rows. A separate comparison walks two
 * screens side by side and reports where their states differ.
 */
#pragma once

#include "TavrenANSI/UTF8.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// Puts matches in place without running a search. The current index is stored as given, so the
// caller must keep it within the list.
struct ANSIScreenTestAccess {
    static void setSearchMatches(
        ANSIScreen& screen, std::vector<SearchMatch> matches, std::optional<int> current)
    {
        screen.searchMatches_ = std::move(matches);
        screen.currentMatchIndex_ = current;
    }
};

namespace testing_support {

using Lines = std::vector<std::string>;

inline void appendUtf8(std::string& out, char32_t c)
{
    tavren::utf8::append(out, c);
}

// A row as UTF-8 text without its trailing spaces; a cell gives its whole cluster.
inline std::string rowText(const ScreenRow& row)
{
    std::string text;
    for (int col = 0; col < row.size(); ++col) {
        for (char32_t c : row.text(col))
            appendUtf8(text, c);
    }
    // For a row of spaces find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // text is erased. For "ab  " it returns 1 and erasing starts at 2.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Takes anything that iterates over ScreenRow, so the grid, the scrollback and a ring's view share
// one conversion.
template <typename Rows> Lines rowsText(const Rows& rows)
{
    Lines lines;
    for (const ScreenRow& row : rows)
        lines.push_back(rowText(row));
    return lines;
}

inline Lines gridText(const ANSIScreen& screen)
{
    return rowsText(screen.cells());
}
inline Lines scrollbackText(const ANSIScreen& screen)
{
    return rowsText(screen.scrollback());
}

inline void write(ANSIScreen& screen, std::u32string_view text)
{
    for (char32_t c : text)
        screen.writeCharacter(c);
}

// Writes each line at the start of its row, from the top.
inline void fillRows(ANSIScreen& screen, const std::vector<std::u32string>& lines)
{
    for (std::size_t r = 0; r < lines.size(); ++r) {
        screen.setCursorPosition(static_cast<int>(r), 0);
        write(screen, lines[r]);
    }
}

// Numbered rows "r0", "r1", ... so that every row of the grid is told apart.
inline void numberRows(ANSIScreen& screen)
{
    for (int r = 0; r < screen.height(); ++r) {
        screen.setCursorPosition(r, 0);
        for (char c : "r" + std::to_string(r))
            screen.writeCharacter(static_cast<char32_t>(c));
    }
}

// Prints the ends as stored, without putting them in order: a selection dragged backwards reads
// "3,10-1,4", so two selections of the same cells in opposite directions count as different.
inline std::string describeSelection(const std::optional<TextSelection>& s)
{
    if (!s)
        return "none";
    return std::to_string(s->start.row) + "," + std::to_string(s->start.col) + "-"
        + std::to_string(s->end.row) + "," + std::to_string(s->end.col);
}

// Everything the slow and the fast forms of an operation must agree on.
inline void expectSameState(const ANSIScreen& a, const ANSIScreen& b)
{
    // Fatal, because the loop below indexes both scrollbacks with the same number. The other
    // checks carry on after a failure, so one run shows the differences together.
    ASSERT_EQ(a.scrollbackCount(), b.scrollbackCount());
    for (std::size_t i = 0; i < a.scrollbackCount(); ++i)
        EXPECT_TRUE(a.scrollback()[i] == b.scrollback()[i]) << "scrollback row " << i;
    // Rows are walked by a's height, so both screens must have been made with the same number of
    // rows.
    for (int r = 0; r < a.height(); ++r)
        EXPECT_TRUE(a.row(r) == b.row(r))
            << "grid row " << r << ": '" << rowText(a.row(r)) << "' vs '" << rowText(b.row(r)) << "'";
    EXPECT_EQ(a.cursorRow(), b.cursorRow());
    EXPECT_EQ(a.cursorCol(), b.cursorCol());
    EXPECT_EQ(a.wrapPending(), b.wrapPending());
    EXPECT_EQ(a.lastPrintedChar(), b.lastPrintedChar());
    EXPECT_TRUE(a.currentAttributes() == b.currentAttributes());
    EXPECT_EQ(describeSelection(a.selection()), describeSelection(b.selection()));
    EXPECT_EQ(a.searchMatches(), b.searchMatches());
    EXPECT_EQ(a.currentMatchIndex(), b.currentMatchIndex());
    EXPECT_EQ(a.scrollOffset(), b.scrollOffset());
    EXPECT_EQ(a.hasNewOutputBelow(), b.hasNewOutputBelow());
    EXPECT_EQ(a.resizePushedRows(), b.resizePushedRows());
    EXPECT_EQ(a.scrollbackMayHoldImages(), b.scrollbackMayHoldImages());
}

inline TextAttributes redOnBlue()
{
    return TextAttributes::withColors(ANSIColorIndex::red, ANSIColorIndex::blue);
}

} // namespace testing_support
} // namespace tavren
