/*
 * Feeds the same bytes to two screens that differ only in whether rows entering the scrollback are
 * stored cut short, and checks that readers cannot tell them apart. A ScreenPair drives both
 * screens in step, then expectSameBuffers compares scrollback, grid, search matches and selected
 * text, using expectSameRow for each pair of rows. Stored cell counts are checked separately,
 * because equal reads would also pass if no row were ever cut. The later tests follow a cut row as
 * it is recycled, meets a new width, or shares its cells with a copy.
 */
#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tavren;
using namespace tavren::testing_support;

namespace {

// Two screens fed the same bytes through the parser, one cutting its scrollback rows and one not.
struct ScreenPair {
    ScreenPair(int width, int height, int scrollback, TerminalProfile profile)
        : cut(std::make_unique<ANSIScreen>(width, height, scrollback, profile))
        , whole(std::make_unique<ANSIScreen>(width, height, scrollback, profile))
    {
        // Cutting is switched off before any byte arrives, so this screen never stores a row
        // short. The other screen stays at its default, which the tests expect to cut.
        whole->setScrollbackRowsCut(false);
    }

    void feed(const std::string& bytes)
    {
        // Each screen gets a new parser on each call, so parser state does not carry over. An
        // escape sequence must be complete within one call, since one split across two calls would
        // not be joined.
        for (auto* screen : { cut.get(), whole.get() }) {
            ANSIParser parser;
            std::vector<ANSIAction> actions;
            parser.feed(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), actions);
            screen->processActions(actions);
        }
    }
    void resize(int width, int height)
    {
        cut->resize(width, height);
        whole->resize(width, height);
    }

    std::unique_ptr<ANSIScreen> cut;
    std::unique_ptr<ANSIScreen> whole;
};

// Adds up storedSize(), the cells a row really holds, and not size(), the width it reads as. The
// gap between the two is what cutting saves.
std::size_t storedScrollbackCells(const ANSIScreen& screen)
{
    std::size_t cells = 0;
    for (const ScreenRow& row : screen.scrollback())
        cells += static_cast<std::size_t>(row.storedSize());
    return cells;
}

std::size_t cutScrollbackRows(const ANSIScreen& screen)
{
    std::size_t rows = 0;
    for (const ScreenRow& row : screen.scrollback())
        rows += row.storedSize() < row.size() ? 1 : 0;
    return rows;
}

// Every way the rows are read: cell by cell, by iteration, whole for painting, as clusters and pictures.
void expectSameRow(const ScreenRow& a, const ScreenRow& b, const std::string& where)
{
    // A fatal assertion leaves only this function, so the caller goes on to its next row. It is
    // needed here because the loops below index both rows by the width of the first.
    ASSERT_EQ(a.size(), b.size()) << where;
    EXPECT_TRUE(a == b) << where;
    EXPECT_EQ(rowText(a), rowText(b)) << where;
    // The loop runs to size(), not storedSize(), so it also reads the columns past the stored end
    // of a cut row, which must come back as the same blanks, colours included.
    for (int col = 0; col < a.size(); ++col) {
        EXPECT_EQ(a[col].character, b[col].character) << where << " col " << col;
        EXPECT_TRUE(a[col].attributes == b[col].attributes) << where << " col " << col;
        EXPECT_EQ(a.text(col), b.text(col)) << where << " col " << col;
        EXPECT_EQ(a.image(col), b.image(col)) << where << " col " << col;
    }
    // Each call gets its own spare vector, so filling one cannot disturb the cells returned for
    // the other row.
    std::vector<ScreenCell> spareA;
    std::vector<ScreenCell> spareB;
    const auto allA = a.allCells(spareA);
    const auto allB = b.allCells(spareB);
    ASSERT_EQ(allA.size(), static_cast<std::size_t>(a.size())) << where;
    ASSERT_EQ(allB.size(), static_cast<std::size_t>(b.size())) << where;
    int col = 0;
    for (const ScreenCell& cell : a) {
        EXPECT_EQ(cell.character, allA[static_cast<std::size_t>(col)].character) << where << " col " << col;
        EXPECT_EQ(cell.character, allB[static_cast<std::size_t>(col)].character) << where << " col " << col;
        EXPECT_TRUE(cell.attributes == allB[static_cast<std::size_t>(col)].attributes) << where;
        ++col;
    }
    // Catches iteration that ends at the stored cells: a 20-column row storing 2 would leave col
    // at 2.
    EXPECT_EQ(col, a.size()) << where;
}

// The screens are not const because searching and selecting change them: the last query and the
// selection stay set afterwards.
void expectSameBuffers(ANSIScreen& cut, ANSIScreen& whole, const std::vector<std::string>& queries)
{
    ASSERT_EQ(cut.scrollbackCount(), whole.scrollbackCount());
    for (std::size_t i = 0; i < cut.scrollbackCount(); ++i)
        expectSameRow(cut.scrollback()[i], whole.scrollback()[i], "scrollback row " + std::to_string(i));
    for (int r = 0; r < cut.height(); ++r) {
        expectSameRow(cut.row(r), whole.row(r), "grid row " + std::to_string(r));
        // Only scrollback rows may be short. Rows on the grid, including those recycled or brought
        // back from the scrollback, must hold a cell for each column.
        EXPECT_EQ(cut.row(r).storedSize(), cut.row(r).size()) << "a grid row is stored whole: " << r;
    }
    for (const std::string& query : queries) {
        cut.setSearchQuery(query);
        whole.setSearchQuery(query);
        cut.performSearch();
        whole.performSearch();
        EXPECT_EQ(cut.searchMatches(), whole.searchMatches()) << "query '" << query << "'";
    }
    // Copying everything from the oldest row to the cursor.
    const int lastRow = static_cast<int>(cut.scrollbackCount()) + cut.height() - 1;
    // Selection rows count from the oldest scrollback row through the grid. With 8 scrollback rows
    // and a height of 6 the last one is 8 + 6 - 1 = 13.
    const TextSelection all { { 0, 0 }, { lastRow, cut.width() - 1 } };
    cut.setSelection(all);
    whole.setSelection(all);
    EXPECT_EQ(cut.selectedText(), whole.selectedText());
}

// Lines of `width` characters, each its own letter, which leave the cursor waiting to wrap.
std::string fullLines(int count, int width)
{
    // Letters restart after 26 lines. Within a row all letters are equal, so a query such as "ab"
    // could match only across the boundary between two rows.
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += std::string(static_cast<std::size_t>(width), static_cast<char>('a' + i % 26)) + "\r\n";
    return bytes;
}

std::string numberedLines(int count, const std::string& before, const std::string& after)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += before + std::to_string(i) + after + "\r\n";
    return bytes;
}

} // namespace

TEST(ScrollbackRowCutTest, CutRowsReadAsWholeOnes)
{
    struct Case {
        const char* name;
        TerminalProfile profile;
        std::string bytes;
        std::function<void(ScreenPair&)> then; // changes after the bytes, such as a resize
        std::vector<std::string> queries;
        bool cuts; // whether any scrollback row is expected stored short
    };
    // Most cases write 12 lines, which with the cursor's line make 13 rows: 6 stay on the grid and
    // 7 enter the scrollback. In the nearly-across case those 7 rows have 14 letters and one
    // digit, 15 of 20 cells, and are expected to stay whole, so a few trailing blanks are not
    // enough to cause a cut. Erased tails in a background colour are expected to be cut as well.
    const Case cases[] = {
        { "short lines", TerminalProfile::bbsClassic, numberedLines(30, "", ""), nullptr, { "1", "2 ", "  " },
            true },
        { "empty lines", TerminalProfile::bbsClassic, std::string(20, '\n') + "x\r\n\r\n\r\n\r\n\r\n\r\n",
            nullptr, { "x", " " }, true },
        { "full-width lines", TerminalProfile::bbsClassic, fullLines(12, 20), nullptr, { "aa", "ab", "kk" },
            false },
        { "lines written nearly across", TerminalProfile::bbsClassic,
            numberedLines(12, std::string(14, 'n'), ""), nullptr, { "n1", "  " }, false },
        { "coloured tail erased to the end", TerminalProfile::bbsClassic,
            numberedLines(12, "\x1b[41m", "\x1b[K\x1b[0m"), nullptr, { "1 ", "  " }, true },
        { "coloured text, default tail", TerminalProfile::bbsClassic,
            numberedLines(12, "\x1b[1;33;44m", "\x1b[0m"), nullptr, { "5" }, true },
        { "coloured blank screen", TerminalProfile::bbsClassic,
            "\x1b[44m\x1b[2J\x1b[H" + numberedLines(12, "", "") + "\x1b[0m", nullptr, { "1", "  " }, true },
        { "wide characters", TerminalProfile::modern, numberedLines(12, "\u6f22\u5b57", ""), nullptr,
            { "\u5b57", "\u6f22\u5b57 1" }, true },
        { "combining marks", TerminalProfile::modern, numberedLines(12, "e\u0301", "a\u0308"), nullptr,
            { "\u00e9", "a\u0308", "e" }, true },
        { "combining mark on a space", TerminalProfile::modern, numberedLines(12, "x ", "\u0301"), nullptr,
            { "x" }, true },
        { "pictures", TerminalProfile::modern,
            "\x1bPq#1;2;100;0;0#1~~~~\x1b\\after\r\n" + numberedLines(12, "p", ""), nullptr, { "after" },
            true },
        { "tabs and cursor moves", TerminalProfile::bbsClassic, numberedLines(12, "a\tb\x1b[5Gc", "\x1b[1K"),
            nullptr, { "b", "c" }, true },
        { "inserted and deleted cells", TerminalProfile::bbsClassic,
            numberedLines(12, "abcdef\x1b[3G\x1b[2@", "\x1b[1G\x1b[P"), nullptr, { "ab", "cd" }, true },
        { "shrunk then grown back", TerminalProfile::bbsClassic, numberedLines(14, "s", ""),
            [](ScreenPair& pair) {
                // Shrinking and growing again is meant to bring scrollback rows back to the grid.
                // The text then written from the top left has 21 characters for 20 columns, so it
                // reaches every column of that row, including those a cut would have dropped.
                pair.resize(20, 3);
                pair.feed("back");
                pair.resize(20, 8);
                pair.feed("\x1b[1;1Hover the returned row" + numberedLines(3, "t", ""));
            },
            { "s1", "over", "t" }, true },
        { "narrowed and widened", TerminalProfile::bbsClassic, numberedLines(14, "v", ""),
            [](ScreenPair& pair) {
                // Output follows each resize, so rows are scrolled off at 9 and at 30 columns
                // while the full scrollback is recycling rows stored at another width.
                pair.resize(9, 6);
                pair.feed(numberedLines(8, "narrow", ""));
                pair.resize(30, 6);
                pair.feed(numberedLines(8, "wide", ""));
            },
            { "v1", "narrow", "wide", "  " }, true },
        { "alternate screen", TerminalProfile::bbsClassic,
            numberedLines(10, "main", "") + "\x1b[?1049h" + numberedLines(15, "alt", "") + "\x1b[?1049l"
                + numberedLines(10, "after", ""),
            nullptr, { "main", "alt", "after" }, true },
        { "scroll region", TerminalProfile::bbsClassic,
            "\x1b[2;5r\x1b[5;1H" + numberedLines(12, "region", "") + "\x1b[r", nullptr, { "region1" }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenPair pair(20, 6, 8, c.profile);
        pair.feed(c.bytes);
        if (c.then)
            c.then(pair);
        expectSameBuffers(*pair.cut, *pair.whole, c.queries);
        if (c.cuts)
            EXPECT_GT(cutScrollbackRows(*pair.cut), 0u);
        else
            EXPECT_EQ(cutScrollbackRows(*pair.cut), 0u);
        // Guards the comparison itself: if the uncut screen also cut rows, both sides could be
        // wrong in the same way and still agree.
        EXPECT_EQ(cutScrollbackRows(*pair.whole), 0u);
    }
}

// The recycled oldest row becomes the new bottom line: it must take writes across the whole width.
TEST(ScrollbackRowCutTest, RecycledCutRowIsWrittenAcrossItsWidth)
{
    ScreenPair pair(20, 4, 3, TerminalProfile::bbsClassic);
    pair.feed(numberedLines(10, "", ""));
    ASSERT_GT(cutScrollbackRows(*pair.cut), 0u);
    const std::string line(20, 'z');
    // Each of the two line feeds scrolls, so the grid ends as "10", the plain z line, the edited z
    // line and "end", which is why row 1 is compared with the plain one. The edit steps back two
    // columns and inserts a cell for the q, shifting cells at the far right of the row.
    pair.feed(line + "\r\n" + line + "\x1b[2D\x1b[@q\r\nend");
    expectSameBuffers(*pair.cut, *pair.whole, { "zz", "end" });
    EXPECT_EQ(rowText(pair.cut->row(1)), line);
}

// A row cut at one width and recycled after the screen narrowed to just the cells it kept: the new line
// is as wide as the screen, not as the row was (found by the parser-and-screen fuzzer).
TEST(ScrollbackRowCutTest, RowRecycledAfterANarrowingTakesTheNewWidth)
{
    for (const int narrowTo : { 1, 2, 3 }) {
        SCOPED_TRACE(narrowTo);
        ScreenPair pair(12, 3, 4, TerminalProfile::bbsClassic);
        // Six lines and the cursor's line make 7 rows. Three stay on the grid and 4 exactly fill
        // the scrollback, with the row of a's oldest and therefore next to be recycled. It was
        // written in just narrowTo cells, the width the screen is about to take.
        pair.feed(std::string(narrowTo, 'a') + "\r\n" + std::string(narrowTo, 'b') + "\r\n"
            + numberedLines(4, "", ""));
        ASSERT_GT(cutScrollbackRows(*pair.cut), 0u);
        pair.resize(narrowTo, 3);
        pair.feed(numberedLines(6, "", ""));
        for (int r = 0; r < pair.cut->height(); ++r)
            EXPECT_EQ(pair.cut->row(r).size(), narrowTo) << "grid row " << r;
        expectSameBuffers(*pair.cut, *pair.whole, { "1", "5" });
        (void)pair.cut->snapshotGrid();
    }
}

// What `seq` leaves behind: the scrollback holds about the characters written, not width × rows.
TEST(ScrollbackRowCutTest, ShortLinesKeepAboutTheirWrittenCells)
{
    constexpr int width = 80;
    constexpr int scrollback = 1000;
    ScreenPair pair(width, 24, scrollback, TerminalProfile::bbsClassic);
    pair.feed(numberedLines(5000, "", ""));
    ASSERT_EQ(pair.cut->scrollbackCount(), static_cast<std::size_t>(scrollback));
    // The rows left are numbers of four digits.
    EXPECT_LE(storedScrollbackCells(*pair.cut), static_cast<std::size_t>(scrollback) * 4);
    EXPECT_EQ(storedScrollbackCells(*pair.whole), static_cast<std::size_t>(scrollback) * width);
    EXPECT_EQ(scrollbackText(*pair.cut), scrollbackText(*pair.whole));
}

// A row shared with a saved copy is cut in a storage of its own; the copy keeps reading whole.
TEST(ScrollbackRowCutTest, CuttingASharedRowLeavesTheOtherHolderWhole)
{
    ANSIScreen screen(20, 3, 10);
    write(screen, U"shared");
    // Taken by value before the row scrolls off, so two holders exist when the row is cut.
    const ScreenRow saved = screen.row(0);
    screen.setCursorPosition(2, 0);
    // The cursor is on the bottom row, so each line feed scrolls once. Three of them put the row
    // with the text first, at index 0 of the scrollback.
    for (int i = 0; i < 3; ++i) {
        screen.carriageReturn();
        screen.lineFeed();
    }
    ASSERT_EQ(screen.scrollbackCount(), 3u);
    const ScreenRow& cut = screen.scrollback()[0];
    EXPECT_LT(cut.storedSize(), cut.size());
    EXPECT_EQ(saved.storedSize(), 20);
    EXPECT_NE(cut.storageIdentity(), saved.storageIdentity());
    // Equality must go by what the rows read as, since their storages and stored lengths differ
    // here.
    EXPECT_TRUE(cut == saved);
    EXPECT_EQ(rowText(cut), "shared");
}
