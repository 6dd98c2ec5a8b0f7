/*
 * Draws art given as bytes, strings and files, and compares the resulting screens cell by cell. A
 * SAUCE record must not reach the screen, code page 437 bytes must become glyphs while the
 * controls still act, and a renderer must carry an unfinished escape sequence into its next call.
 * File errors must arrive as exceptions and leave the screen as it was.
 */
#include "TavrenANSI/art/CP437.h"
#include "TavrenANSI/art/SAUCE.h"
#include "TavrenANSI/art/TextFileRenderer.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ArtTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// The heights are asserted first, because the loop takes its bound from the first screen and reads
// both. A fatal failure leaves only this helper, and the calling test goes on.
void expectSameCells(const ANSIScreen& a, const ANSIScreen& b, const std::string& what)
{
    ASSERT_EQ(a.height(), b.height());
    for (int row = 0; row < a.height(); ++row)
        EXPECT_TRUE(a.row(row) == b.row(row)) << what << ", row " << row;
}

// count must not exceed the screen's width, as the columns are read without a check.
std::u32string rowCharacters(const ANSIScreen& screen, int row, int count)
{
    std::u32string text;
    for (int col = 0; col < count; ++col)
        text += screen.row(row)[col].character;
    return text;
}

} // namespace

TEST(TextFileRenderer, DropsTheSAUCERecord)
{
    const std::string art = "\x1b[1;32mGreen\x1b[0m\r\nnext";
    SAUCE sauce("SAUCE title", "Quill", "", "", 80, 2, false, "IBM VGA", { "a comment" });
    Bytes file = sauce.appended(bytes(art));

    ANSIScreen withRecord(80, 5, 0), withoutRecord(80, 5, 0);
    TextFileRenderer().render(file, withRecord);
    TextFileRenderer().renderString(art, withoutRecord);
    expectSameCells(withRecord, withoutRecord, "UTF-8");
    // The fifth cell must be blank: text from the record drawn after the content would show up
    // right there.
    EXPECT_EQ(rowCharacters(withRecord, 1, 5), U"next ");

    // The art is plain ASCII with escapes, so both decoders must give the same cells.
    ANSIScreen cp437(80, 5, 0);
    TextFileRenderer().renderCP437(file, cp437);
    expectSameCells(cp437, withoutRecord, "code page 437");
}

TEST(TextFileRenderer, DecodesCodePage437WithGlyphsButKeepsControls)
{
    ANSIScreen screen(80, 5, 0);
    // 0x01 and 0x1A are drawn; CR, LF and ESC still act, and a bare LF moves down without a CR.
    TextFileRenderer().renderCP437(bytes("\x01\xDB\x1A\r\n\x1b[31m\x82\nx"), screen);
    EXPECT_EQ(rowCharacters(screen, 0, 3), U"\u263A\u2588\u2192");
    EXPECT_EQ(screen.row(1)[0].character, U'\u00E9');
    EXPECT_EQ(screen.row(1)[0].attributes.foreground, TerminalColor::palette(1));
    // The accented letter leaves the cursor at column 1. The bare line feed keeps that column, so
    // x lands in column 1 of the next row and column 0 stays blank.
    EXPECT_EQ(screen.row(2)[1].character, U'x');
    EXPECT_EQ(screen.row(2)[0].character, U' ');
}

// The parser stays with the renderer: a sequence cut between two calls is finished by the second.
TEST(TextFileRenderer, SequenceSplitAcrossCallsActsAsOne)
{
    const std::string whole = "a\x1b[1;34mb\x1b[2;5Hc";
    // The cuts run from 1 to 15 and so fall at each place inside both sequences as well as between
    // them.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        ANSIScreen split(20, 4, 0), joined(20, 4, 0);
        // One renderer has to serve both halves; a new one for the second half would have lost the
        // start of the sequence.
        TextFileRenderer renderer;
        renderer.renderString(whole.substr(0, cut), split);
        renderer.renderString(whole.substr(cut), split);
        TextFileRenderer().renderString(whole, joined);
        expectSameCells(split, joined, "cut at " + std::to_string(cut));
        EXPECT_EQ(split.cursorRow(), joined.cursorRow());
        EXPECT_EQ(split.cursorCol(), joined.cursorCol());
    }
}

TEST(TextFileRenderer, ReadsFilesAndThrowsTheReadingError)
{
    ScratchFolder folder;
    writeFile(folder / "art.ans", bytes("\xDB\xDB ok"));
    ANSIScreen screen(20, 3, 0);
    TextFileRenderer().renderCP437File(folder / "art.ans", screen);
    EXPECT_EQ(rowCharacters(screen, 0, 5), U"\u2588\u2588 ok");

    ANSIScreen utf8(20, 3, 0);
    // Five bytes of UTF-8 must fill three cells, where code page 437 would have filled five.
    writeFile(folder / "utf8.ans", bytes("\u00E9t\u00E9"));
    TextFileRenderer().renderFile(folder / "utf8.ans", utf8);
    EXPECT_EQ(rowCharacters(utf8, 0, 3), U"\u00E9t\u00E9");

    ANSIScreen untouched(20, 3, 0);
    ANSIScreen fresh(20, 3, 0);
    // A folder is tried as well as a missing file because on Linux it can be opened and fails only
    // when read, so a check of the open alone is not enough.
    for (const auto& path : { folder / "missing.ans", folder.path() }) {
        try {
            TextFileRenderer().renderFile(path, untouched);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::filesystem::filesystem_error& error) {
            EXPECT_EQ(error.path1(), path);
            EXPECT_NE(error.code().value(), 0);
        }
        EXPECT_THROW(TextFileRenderer().renderCP437File(path, untouched), std::filesystem::filesystem_error);
    }
    // Nothing may be drawn before the whole read has succeeded.
    expectSameCells(untouched, fresh, "after errors");
}
