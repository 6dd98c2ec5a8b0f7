/*
 * Pins the exact bytes of the helpers that produce ANSI output and repair line endings in art. The
 * renderer returns each sequence as a string and is used here through const objects; the output
 * buffer collects such strings, or the result of a callback that receives a renderer, until a
 * flush empties it. The cleaner works on whole files as bytes. Its last test adds a SAUCE trailer
 * to some art, cleans the result and extracts the record again, to show where the art ends for
 * both classes.
 */
#include "TavrenANSI/art/ANSIArtCleaner.h"
#include "TavrenANSI/art/ANSIOutputBuffer.h"
#include "TavrenANSI/art/ANSIRenderer.h"
#include "TavrenANSI/art/ColorSlotConfig.h"
#include "TavrenANSI/art/SAUCE.h"

#include "ArtTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

// Cursor counts are written as given, zero and negative ones included; a count of 1 is left out
// because it is the default of these sequences. Bright colours fall back to their base code, so
// brightWhite as a background gives 47 and not 107.
TEST(ANSIRenderer, WritesEachSequence)
{
    const ANSIRenderer r;
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        { r.moveCursor(12, 40), "\x1b[12;40H" },
        { r.cursorUp(1), "\x1b[A" },
        { r.cursorUp(2), "\x1b[2A" },
        { r.cursorUp(0), "\x1b[0A" },
        { r.cursorDown(-3), "\x1b[-3B" },
        { r.cursorForward(1), "\x1b[C" },
        { r.cursorForward(79), "\x1b[79C" },
        { r.cursorBack(1), "\x1b[D" },
        { r.cursorBack(5), "\x1b[5D" },
        { r.saveCursor() + r.restoreCursor() + r.homeCursor(), "\x1b[s\x1b[u\x1b[H" },
        { r.setScrollRegion(2, 23) + r.resetScrollRegion(), "\x1b[2;23r\x1b[r" },
        { r.clearScreen() + r.clearScreenFromCursor() + r.clearScreenToCursor(), "\x1b[2J\x1b[J\x1b[1J" },
        { r.clearLine() + r.clearLineFromCursor() + r.clearLineToCursor(), "\x1b[2K\x1b[K\x1b[1K" },
        { r.clearAndHome(), "\x1b[2J\x1b[H" },
        { r.resetAttributes() + r.bold() + r.underline() + r.blink() + r.reverse(),
            "\x1b[0m\x1b[1m\x1b[4m\x1b[5m\x1b[7m" },
        { r.foregroundColor(ANSIColorIndex::brightRed), "\x1b[31m" },
        { r.backgroundColor(ANSIColorIndex::brightWhite), "\x1b[47m" },
        { r.foregroundColor(ANSIColorIndex::cyan) + r.backgroundColor(ANSIColorIndex::blue),
            "\x1b[36m\x1b[44m" },
        { r.newline() + r.backspace(), "\r\n\b \b" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(ANSIRenderer::ESC, 27);
    EXPECT_EQ(ANSIRenderer::CSI, "\x1b[");
}

// The expected sequences start with 0, so the result does not depend on what was set before. Flags
// follow in ascending code order, then foreground and background.
TEST(ANSIRenderer, WritesTheFullSGROfAttributes)
{
    auto with = [](TerminalColor foreground, TerminalColor background) {
        TextAttributes a;
        a.foreground = foreground;
        a.background = background;
        return a;
    };
    // Bright entries lose 8: 14 becomes 6 and is written as 36, while background 4 is already a
    // base colour and gives 44.
    TextAttributes boldUnderline = with(TerminalColor::palette(14), TerminalColor::palette(4));
    boldUnderline.bold = true;
    boldUnderline.underline = true;
    // The colours stay at their defaults, hence 37 and 40 at the end. Code 6 is absent because
    // there is a single blink flag, written as 5.
    TextAttributes everyFlag;
    everyFlag.bold = everyFlag.dim = everyFlag.italic = everyFlag.underline = true;
    everyFlag.blink = everyFlag.reverse = everyFlag.strikethrough = everyFlag.hidden = true;
    struct Case {
        const char* name;
        TextAttributes attributes;
        std::string sgr;
    };
    const Case cases[] = {
        { "defaults", TextAttributes::defaults(), "\x1b[0;37;40m" },
        { "bright colours lose their brightness", boldUnderline, "\x1b[0;1;4;36;44m" },
        { "every flag in order", everyFlag, "\x1b[0;1;2;3;4;5;7;8;9;37;40m" },
        { "RGB to the nearest tavren colour",
            with(TerminalColor::rgb(90, 90, 250), TerminalColor::rgb(0, 80, 0)),
            "\x1b[0;34;40m" }, // 0, 80, 0 lies as far from black as from green: the lower index wins
        { "256-colour entries become white", with(TerminalColor::palette(196), TerminalColor::palette(16)),
            "\x1b[0;37;47m" },
        // The default background is the palette's black, not white.
        { "default colours", with(TerminalColor::defaultColor(), TerminalColor::defaultColor()),
            "\x1b[0;37;40m" },
    };
    const ANSIRenderer r;
    for (const Case& c : cases)
        EXPECT_EQ(r.setAttributes(c.attributes), c.sgr) << c.name;

    // A default-constructed config already has entries for these slots: bold red for errors and
    // bold cyan for the prompt.
    ColorSlotConfig config;
    EXPECT_EQ(r.setColorSlot(ColorSlot::errorMessage, config), "\x1b[0;1;31;40m");
    // Unlike setColorSlot, coloredText closes with a reset, so the colour does not run on into
    // later text.
    EXPECT_EQ(r.coloredText("hi", ColorSlot::prompt, config), "\x1b[0;1;36;40mhi\x1b[0m");
    EXPECT_EQ(r.coloredText("x", boldUnderline), "\x1b[0;1;4;36;44mx\x1b[0m");
    // A slot missing from the config is no error: it falls back to the default attributes.
    config.slots.erase(ColorSlot::errorMessage);
    EXPECT_EQ(r.setColorSlot(ColorSlot::errorMessage, config), "\x1b[0;37;40m");
}

TEST(ANSIOutputBuffer, CollectsAndHandsOut)
{
    ANSIOutputBuffer buffer;
    EXPECT_TRUE(buffer.isEmpty());
    buffer.append("\u00E9");
    EXPECT_EQ(buffer.count(), 2u); // bytes, not characters
    int calls = 0;
    // The callback runs once, during append itself, and what it returns is added behind the text
    // already collected.
    buffer.append([&](const ANSIRenderer& r) {
        ++calls;
        return r.bold() + "x";
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer.buffer(), "\u00E9\x1b[1mx");
    // Reading through buffer() above removed nothing, so the flush still returns all of it. The
    // next flush has to come back empty, or output would be sent twice.
    EXPECT_EQ(buffer.flush(), bytes("\u00E9\x1b[1mx"));
    EXPECT_TRUE(buffer.flush().empty());
    buffer.append("abc");
    EXPECT_EQ(buffer.flushString(), "abc");
    EXPECT_TRUE(buffer.isEmpty());
    buffer.append("abc");
    buffer.clear();
    EXPECT_EQ(buffer.count(), 0u);
}

// A line feed is bare when no CR stands directly before it, which includes one at the very start.
// Lone CRs are kept: "\r\n\r\r\n" has no bare line feed and stays as it is.
TEST(ANSIArtCleaner, TurnsBareLineFeedsIntoCRLF)
{
    struct Case {
        std::string in, out;
        std::size_t bare;
    };
    const Case cases[] = {
        { "a\nb\r\nc", "a\r\nb\r\nc", 1 },
        { "\nx\n\n", "\r\nx\r\n\r\n", 3 },
        { "\r\n\r\r\n", "\r\n\r\r\n", 0 },
        { "", "", 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ANSIArtCleaner::bareLFCount(bytes(c.in)), c.bare) << c.in;
        Bytes once = ANSIArtCleaner::normalizedLineEndings(bytes(c.in));
        EXPECT_EQ(text(once), c.out);
        // Cleaning twice must equal cleaning once, so that art which is already clean gains no
        // further CRs.
        EXPECT_EQ(ANSIArtCleaner::normalizedLineEndings(once), once);
        EXPECT_EQ(ANSIArtCleaner::bareLFCount(once), 0u);
    }
}

// Only the art is repaired: the trailer, with LF bytes of its own and its old file-size field, stays.
TEST(ANSIArtCleaner, LeavesTheTrailerAlone)
{
    // The title and the comment both contain a line feed, so a cleaner that ran past the art would
    // change the trailer and count more than 2.
    SAUCE s("line\none", "", "", "", 10, 10, false, "", { "comment\nwith LF" });
    Bytes content = bytes("a\nb\n");
    Bytes file = s.appended(content);
    // Everything that appended() put behind the art, taken from the file itself so that the test
    // does not depend on the trailer's layout.
    const Bytes trailer(file.begin() + static_cast<long>(content.size()), file.end());
    EXPECT_EQ(ANSIArtCleaner::bareLFCount(file), 2u);

    Bytes cleaned = ANSIArtCleaner::normalizedLineEndings(file);
    Bytes expected = bytes("a\r\nb\r\n");
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(cleaned, expected);
    auto record = SAUCE::extract(cleaned);
    ASSERT_TRUE(record);
    // The content length is measured on the cleaned file: 4 bytes of art plus 2 added CRs. The
    // size field stored in the record still says 4.
    EXPECT_EQ(record->contentLength, 6u);
    // The SAUCE record is the last 128 bytes and its file size starts at offset 90, low byte
    // first, so one byte is enough for a size of 4.
    EXPECT_EQ(cleaned[cleaned.size() - 128 + 90], content.size()); // the old file size
}
