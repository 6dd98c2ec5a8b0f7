#include "TavrenANSI/screen/ANSIScreen.h"

#include "BuffersTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace tavren;
using namespace tavren::testing_support;

namespace {

using Matches = std::vector<SearchMatch>;

Matches search(ANSIScreen& screen, const std::string& query)
{
    screen.setSearchQuery(query);
    screen.performSearch();
    return screen.searchMatches();
}

// A screen of one row showing `text` (written cell by cell, so combining marks take cells of their own).
std::unique_ptr<ANSIScreen> rowScreen(
    std::u32string_view text, TerminalProfile profile = TerminalProfile::bbsClassic)
{
    auto screen = std::make_unique<ANSIScreen>(40, 1, 10, profile);
    write(*screen, text);
    return screen;
}

// Buffer rows 0 .. count-1 in the scrollback, then the screen; the given rows hold `word`.
void bufferWithWordOnRows(
    ANSIScreen& screen, int count, const std::vector<int>& rows, const std::u32string& word)
{
    for (int r = 0; r < count + screen.height(); ++r) {
        if (std::find(rows.begin(), rows.end(), r) != rows.end())
            write(screen, word);
        if (r + 1 < count + screen.height()) {
            screen.carriageReturn();
            screen.lineFeed();
        }
    }
}

} // namespace

TEST(ANSIScreenSearchTest, MatchesIgnoreCaseAndNeverOverlap)
{
    struct Case {
        std::u32string row;
        std::string query;
        Matches matches;
    };
    const Case cases[] = {
        { U"abxab", "AB", { { 0, 0, 2 }, { 0, 3, 2 } } },
        { U"aaaa", "aa", { { 0, 0, 2 }, { 0, 2, 2 } } },
        { U"aaa", "aa", { { 0, 0, 2 } } },
        { U"Hello WORLD", "world", { { 0, 6, 5 } } },
        { U"ÄÖÜ straße ΣΟΦΊΑ", "äöü", { { 0, 0, 3 } } },
        { U"ÄÖÜ straße ΣΟΦΊΑ", "σοφία", { { 0, 11, 5 } } },
        { U"ÄÖÜ straße ΣΟΦΊΑ", "STRASSE", {} }, // lowercasing, not case folding
        { U"abc", "", {} },
        { U"abc", "abcd", {} },
        { U"a b", "A B", { { 0, 0, 3 } } },
    };
    for (const Case& c : cases) {
        auto screen = rowScreen(c.row);
        EXPECT_EQ(search(*screen, c.query), c.matches) << c.query;
    }
}

TEST(ANSIScreenSearchTest, CanonicallyEquivalentFormsMatchWithCellOffsets)
{
    struct Case {
        const char* name;
        std::u32string row;
        std::string query;
        Matches matches;
    };
    const Case cases[] = {
        { "decomposed query, precomposed row", U"caf\u00E9 x", "cafe\xCC\x81", { { 0, 0, 4 } } },
        { "precomposed query, decomposed row", U"cafe\u0301 x", "caf\xC3\xA9", { { 0, 0, 5 } } },
        { "decomposed row, match after it", U"e\u0301e\u0301x", "x", { { 0, 4, 1 } } },
        { "capital precomposed row", U"\u00C9t\u00C9", "\xC3\xA9t", { { 0, 0, 2 } } },
        { "marks in the other order", U"a\u0307\u0323!", "a\xCC\xA3\xCC\x87", { { 0, 0, 3 } } },
        { "base letter alone", U"caf\u00E9", "cafe", {} },
        { "base letter of a decomposed one", U"cafe\u0301", "cafe", {} },
        { "precomposed then plain", U"\u00E9e", "e", { { 0, 1, 1 } } },
        { "Hangul syllable is not its prefix", U"\uAC01", "\xEA\xB0\x80", {} },
        { "precomposed letter and a mark in the next cell", U"x\u00E9\u0301", "e\xCC\x81\xCC\x81",
            { { 0, 1, 2 } } },
        { "one cell lowercasing to two code points", U"\u0130x", "\xC4\xB0X", { { 0, 0, 2 } } },
        { "dotted capital I is not a plain i", U"\u0130x", "ix", {} },
    };
    for (const Case& c : cases) {
        auto screen = rowScreen(c.row);
        EXPECT_EQ(search(*screen, c.query), c.matches) << c.name;
    }
}

TEST(ANSIScreenSearchTest, OffsetsCountCellsAroundWideCharacters)
{
    struct Case {
        std::string query;
        Matches matches;
    };
    // Under the modern profile each of the two wide characters takes two cells: 中 0-1, 文 2-3, abc 4-6.
    const Case cases[] = {
        { "abc", { { 0, 4, 3 } } },
        { "中文", { { 0, 0, 4 } } }, // the second halves are not spaces to the search
        { "文a", { { 0, 2, 3 } } },
        { "中 文", {} },
    };
    auto screen = rowScreen(U"中文abc 中", TerminalProfile::modern);
    for (const Case& c : cases)
        EXPECT_EQ(search(*screen, c.query), c.matches) << c.query;
    // Under bbsClassic every character takes one cell.
    auto classic = rowScreen(U"中文abc", TerminalProfile::bbsClassic);
    EXPECT_EQ(search(*classic, "abc"), (Matches { { 0, 2, 3 } }));
}

TEST(ANSIScreenSearchTest, SearchCoversScrollbackAndScreenAndPicksTheMatchNearestTheView)
{
    ANSIScreen screen(20, 10, 100);
    // 50 scrollback rows; the view's middle is buffer row 50 + 5 = 55 while live.
    bufferWithWordOnRows(screen, 50, { 2, 49, 50, 58 }, U"needle");
    ASSERT_EQ(screen.scrollbackCount(), 50u);
    Matches matches = search(screen, "Needle");
    EXPECT_EQ(matches, (Matches { { 2, 0, 6 }, { 49, 0, 6 }, { 50, 0, 6 }, { 58, 0, 6 } }));
    EXPECT_EQ(screen.currentMatchIndex(), 3) << "row 58 is 3 from the middle, row 50 is 5";
    EXPECT_EQ(screen.scrollOffset(), 0) << "row 58 is on the live screen, below the middle";

    screen.previousMatch();
    EXPECT_EQ(screen.currentMatchIndex(), 2);
    EXPECT_EQ(screen.scrollOffset(), 5) << "row 50 lands on the view's middle row";
    EXPECT_EQ(screen.bufferRowToDisplayRow(50), 5);
    screen.previousMatch();
    screen.previousMatch();
    EXPECT_EQ(screen.currentMatchIndex(), 0);
    EXPECT_EQ(screen.scrollOffset(), 50) << "kept within the scrollback";
    screen.previousMatch();
    EXPECT_EQ(screen.currentMatchIndex(), 3) << "wraps to the last";
    screen.nextMatch();
    EXPECT_EQ(screen.currentMatchIndex(), 0) << "wraps to the first";

    // From a scrolled-back view the nearest match is chosen around the view's middle instead.
    screen.setScrollOffset(48); // middle at 50 - 48 + 5 = 7
    screen.setHasNewOutputBelow(true);
    screen.performSearch();
    EXPECT_EQ(screen.currentMatchIndex(), 0);
    // Hiding the bar forgets the search but leaves the view where it is.
    screen.hideFindBar();
    EXPECT_EQ(screen.scrollOffset(), 50);
    EXPECT_TRUE(screen.searchMatches().empty());
    EXPECT_FALSE(screen.currentMatchIndex());
    EXPECT_EQ(screen.searchQuery(), "");
    EXPECT_FALSE(screen.isFindBarVisible());
}

TEST(ANSIScreenSearchTest, EquallyNearMatchesFavourTheEarlierAndNoMatchLeavesTheView)
{
    ANSIScreen screen(20, 10, 100);
    bufferWithWordOnRows(screen, 50, { 52, 58 }, U"x"); // middle 55: both 3 away
    search(screen, "x");
    EXPECT_EQ(screen.currentMatchIndex(), 0);
    EXPECT_EQ(screen.scrollOffset(), 3);

    screen.setScrollOffset(20);
    screen.setHasNewOutputBelow(true);
    EXPECT_TRUE(search(screen, "absent").empty());
    EXPECT_FALSE(screen.currentMatchIndex());
    EXPECT_EQ(screen.scrollOffset(), 20);
    screen.nextMatch();
    screen.previousMatch();
    EXPECT_FALSE(screen.currentMatchIndex()) << "nothing to move through";
    // Landing on the live screen clears the badge.
    search(screen, "x");
    screen.nextMatch(); // row 58: offset 50 + 5 - 58 < 0, kept at 0
    EXPECT_EQ(screen.scrollOffset(), 0);
    EXPECT_FALSE(screen.hasNewOutputBelow());
}

TEST(ANSIScreenSearchTest, FindBarTakesASingleRowSelectionAsItsQuery)
{
    ANSIScreen screen(20, 3, 100);
    writeLines(screen, { U"alpha beta", U"gamma beta" });
    screen.setSelection(TextSelection { { 0, 10 }, { 0, 6 } }); // "beta" and trailing spaces
    screen.showFindBar();
    EXPECT_TRUE(screen.isFindBarVisible());
    EXPECT_EQ(screen.searchQuery(), "beta");
    EXPECT_FALSE(screen.selection());
    EXPECT_EQ(screen.searchMatches(), (Matches { { 0, 6, 4 }, { 1, 6, 4 } }));

    screen.setSelection(TextSelection { { 0, 0 }, { 1, 4 } });
    screen.showFindBar();
    EXPECT_EQ(screen.searchQuery(), "beta") << "a selection over two rows keeps the old query";
    EXPECT_FALSE(screen.selection());

    screen.hideFindBar();
    screen.showFindBar();
    EXPECT_TRUE(screen.searchMatches().empty()) << "an empty query searches nothing";
}

TEST(ANSIScreenSearchTest, FastPathsFindWhatTheNormalizerAloneFinds)
{
    // Rows drawn from letters that decompose, marks that combine or reorder, capitals, wide characters
    // and box drawing, searched with and without the shortcuts past the normalizer.
    const std::u32string alphabet = U"aeEAé\u00C9\u0301\u0323\u0307\u0130i\u03A3\u1E0D\uAC00\uAC01中─ x";
    const std::vector<std::string> queries { "e", "é", "e\xCC\x81", "a\xCC\xA3\xCC\x87", "\xC4\xB0", "i",
        "\xCF\x83", "\xEA\xB0\x80", "\xE4\xB8\xAD", "x e", "\xE1\xB8\x8D", "e\xCC\xA3\xCC\x81" };
    for (TerminalProfile profile : { TerminalProfile::bbsClassic, TerminalProfile::modern }) {
        ANSIScreen screen(24, 4, 400, profile);
        unsigned state = 12345;
        for (int r = 0; r < 300; ++r) {
            for (int c = 0; c < 20; ++c) {
                state = state * 1103515245u + 12345u;
                screen.writeCharacter(alphabet[(state >> 16) % alphabet.size()]);
            }
            screen.carriageReturn();
            screen.lineFeed();
        }
        for (const std::string& query : queries) {
            screen.setShortcutsEnabled(true);
            Matches fast = search(screen, query);
            screen.setShortcutsEnabled(false);
            Matches reference = search(screen, query);
            EXPECT_EQ(fast, reference) << query;
            EXPECT_FALSE(reference.empty()) << query;
        }
    }
}

TEST(ANSIScreenSearchTest, UnderModernMarksJoinedToACellMatchWithIt)
{
    // "cafe" + U+0301 puts the mark in the cell of the e: either spelling of é finds the four cells, and a
    // bare e matches that cell too, as it does for a precomposed é.
    auto screen = rowScreen(U"cafe\u0301 ok", TerminalProfile::modern);
    const Matches whole { { 0, 0, 4 } };
    EXPECT_EQ(search(*screen, "caf\xC3\xA9"), whole);
    EXPECT_EQ(search(*screen, "cafe\xCC\x81"), whole);
    EXPECT_EQ(search(*screen, "\xC3\xA9 ok"), (Matches { { 0, 3, 4 } }));
}

// Every row of a full scrollback is searched, with every path of the folding (accents, box drawing,
// wide-looking characters); how long it takes is measured by bench/SearchBench.cpp.
TEST(ANSIScreenSearchTest, AFullScrollbackIsSearchedToTheEnd)
{
    constexpr int width = 160;
    ANSIScreen screen(width, 50, 10000);
    const std::u32string pattern = U"Straße café ─│┌ ΣΟΦΊΑ naïve 中 ";
    std::u32string line;
    while (line.size() < static_cast<std::size_t>(width))
        line += pattern;
    line.resize(width - 1);
    for (int r = 0; r < 10000 + 50; ++r) {
        write(screen, line);
        screen.carriageReturn();
        screen.lineFeed();
    }
    ASSERT_EQ(screen.scrollbackCount(), 10000u);
    screen.setSearchQuery("NAÏVE 中");
    screen.performSearch();
    EXPECT_EQ(screen.searchMatches().size(), 10049u * 5u); // five per row, the last row is blank
}
