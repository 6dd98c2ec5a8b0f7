/*
 * Checks how a screen turns sixel data into a stored picture and into cell tiles that refer to it
 * by id. Tests build the data, pass it to the screen through place, then read tiles back with
 * pictureID and pixels with picturePixel. Pictures and tiles live apart: pruning drops pictures
 * that no cell shows, while the pixel budget drops the oldest even when shown, leaving tiles whose
 * picture is gone. A new screen numbers pictures from 1, so the literal ids in the tests depend on
 * the order of the place calls.
 */
#include "SixelTestSupport.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tavren {

// Sets up states that would otherwise take billions of pictures or a switch of screens. It must
// stay outside the unnamed namespace, since a struct in there would be a different type from the
// tavren one that the screen can grant access to.
struct ANSIScreenTestAccess {
    static void setNextSixelID(ANSIScreen& screen, std::uint32_t id) { screen.nextSixelID_ = id; }
    static void setInactiveBuffer(ANSIScreen& screen, std::optional<ScreenBuffer> buffer)
    {
        screen.inactiveBuffer_ = std::move(buffer);
    }
};

namespace {

using namespace sixel_testing;

// The fields are the register, 2 for RGB, and three percentages, so 100 here is 255 in the pixel
// checks. Defining a register also selects it for the sixels that follow.
const std::string red = "#1;2;100;0;0";
const std::string green = "#2;2;0;100;0";

// A picture of `width` x `height` pixels in one colour: its raster size, then bands of repeated sixels.
std::string solid(int width, int height, const std::string& color = red)
{
    std::string data = "\"1;1;" + std::to_string(width) + ";" + std::to_string(height) + color;
    // A band is six pixels high, "~" sets all six, "!" repeats it and "-" starts the next band.
    // Height 16 gives bands at 0, 6 and 12, which cover 18 rows. The tests still expect one
    // 16-pixel cell row, so the declared size must limit the picture.
    for (int y = 0; y < height; y += 6)
        data += (y == 0 ? "!" : "-!") + std::to_string(width) + "~";
    return data;
}

void place(ANSIScreen& screen, const std::string& data, bool transparent = false)
{
    // A second parameter of 1 leaves unset pixels transparent. Without parameters they are filled
    // with the background.
    screen.handleSixel(transparent ? ANSIParams { 0, 1 } : ANSIParams {}, bytes(data));
}

// Returns 0 for a cell without a tile. This is unambiguous because ids skip 0 when they wrap.
std::uint32_t pictureID(const ANSIScreen& screen, int row, int col)
{
    std::optional<CellImage> tile = screen.row(row).image(col);
    return tile ? tile->id : 0;
}

// Pixels are stored row by row. The caller must keep x and y inside the picture, as nothing is
// checked here.
std::uint32_t picturePixel(const SixelPicture& picture, int x, int y)
{
    return picture.pixels()[static_cast<std::size_t>(y * picture.pixelWidth() + x)];
}

enum class CellMode { normal, doubleDensity, native10x20 };

struct Placement {
    const char* name;
    TerminalProfile profile;
    CellMode cells;
    int cursorRow, cursorCol;
    int pixelWidth, pixelHeight;
    // Expected: the screen row of the picture's top (it may have scrolled off), its size in cells,
    // the cursor and the number of rows scrolled into the scrollback.
    int firstRow, rows, cols;
    int finalRow;
    std::size_t scrolled;
};

TEST(ANSIScreenSixel, PlacesPicturesFromTheCursor)
{
    const TerminalProfile classic = TerminalProfile::bbsClassic;
    const TerminalProfile modern = TerminalProfile::modern;
    // Normal cells are 8 x 16 pixels and partial cells round up. In "modern makes room below", 160
    // pixels are 10 rows; starting at row 20 the cursor would end on row 30, so the screen scrolls
    // 7, the top moves to 13 and the cursor stops at 23. The classic profile keeps rows 20 to 23
    // and scrolls nothing. The 30-row picture is held to 24 rows, and one scroll for the cursor's
    // line puts its top at -1.
    const Placement cases[] = {
        { "one sixel", classic, CellMode::normal, 0, 0, 1, 6, 0, 1, 1, 1, 0 },
        { "cut at the right edge", classic, CellMode::normal, 0, 75, 100, 16, 0, 1, 5, 1, 0 },
        { "modern makes room below", modern, CellMode::normal, 20, 0, 8, 160, 13, 10, 1, 23, 7 },
        { "classic cuts at the bottom", classic, CellMode::normal, 20, 3, 8, 160, 20, 4, 1, 23, 0 },
        { "classic on the last row", classic, CellMode::normal, 23, 0, 8, 16, 23, 1, 1, 23, 0 },
        { "modern ends mid-screen", modern, CellMode::normal, 5, 2, 9, 32, 5, 2, 2, 7, 0 },
        { "modern taller than the screen", modern, CellMode::normal, 0, 0, 8, 16 * 30, -1, 24, 1, 23, 1 },
        { "double density", classic, CellMode::doubleDensity, 0, 0, 32, 64, 0, 2, 2, 2, 0 },
        { "native cell size", classic, CellMode::native10x20, 2, 0, 25, 41, 2, 3, 3, 5, 0 },
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        ANSIScreen screen(80, 24, 100, c.profile);
        // The modes are read, changed and written back whole, so the profile's other modes keep
        // their values.
        TerminalModes modes = screen.modes();
        modes.sixelDoubleDensity = c.cells == CellMode::doubleDensity;
        modes.nativePictures = c.cells == CellMode::native10x20;
        screen.setModes(modes);
        if (c.cells == CellMode::native10x20)
            screen.setNativeCellPixels(ANSIScreen::CellPixels { 10, 20 });
        screen.setCursorPosition(c.cursorRow, c.cursorCol);
        place(screen, solid(c.pixelWidth, c.pixelHeight));

        ASSERT_EQ(screen.sixelImages().size(), 1u);
        const std::uint32_t id = screen.sixelImages().begin()->first;
        EXPECT_EQ(id, 1u);
        std::optional<ANSIScreen::StoredSixelPicture> stored = screen.sixelPicture(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->picture->cols(), c.cols);
        EXPECT_EQ(stored->picture->rows(), c.rows);
        const ANSIScreen::CellPixels cell = screen.cellPixelSize();
        // The picture records the cell size it was placed with, which later compositing needs once
        // the screen's cell size has changed.
        EXPECT_EQ(stored->cellWidth, cell.width);
        EXPECT_EQ(stored->cellHeight, cell.height);
        // Visits the whole grid, not just the picture's area, so a stray tile elsewhere fails too.
        // With a top of -1, screen row 0 must show tile row 1.
        for (int r = 0; r < screen.height(); ++r) {
            for (int col = 0; col < screen.width(); ++col) {
                int i = r - c.firstRow;
                int j = col - c.cursorCol;
                bool covered = i >= 0 && i < c.rows && j >= 0 && j < c.cols;
                std::optional<CellImage> expected;
                if (covered)
                    expected = CellImage { id, static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(i) };
                ASSERT_EQ(screen.row(r).image(col), expected) << "row " << r << " col " << col;
            }
        }
        EXPECT_EQ(screen.cursorRow(), c.finalRow);
        EXPECT_EQ(screen.cursorCol(), c.cursorCol);
        EXPECT_EQ(screen.scrollbackCount(), c.scrolled);
    }
}

TEST(ANSIScreenSixel, PictureCutAtTheRightEdgeKeepsItsLeftPixels)
{
    ANSIScreen screen(80, 24, 100);
    screen.setCursorPosition(0, 75);
    // The green column is pixel 39. Five cells remain from column 75, or 40 pixels, so green must
    // be the last column kept; a picture scaled to fit would have it elsewhere.
    place(screen, "\"1;1;100;6" + red + "!39~" + green + "~!60~");
    std::optional<ANSIScreen::StoredSixelPicture> stored = screen.sixelPicture(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->picture->pixelWidth(), 40);
    EXPECT_EQ(stored->picture->pixelHeight(), 16);
    EXPECT_EQ(picturePixel(*stored->picture, 38, 0), painted(255, 0, 0));
    EXPECT_EQ(picturePixel(*stored->picture, 39, 0), painted(0, 255, 0));
    // Below the bitmap the cell stays empty.
    EXPECT_EQ(picturePixel(*stored->picture, 0, 6), 0u);
}

TEST(ANSIScreenSixel, TextUnderThePictureStaysAndAPendingWrapEnds)
{
    ANSIScreen screen(4, 3, 10);
    // Four letters fill the row, leaving the cursor on column 3 with the wrap still pending. The
    // picture must therefore start in that column, not on the next row.
    for (char32_t c : std::u32string(U"ABCD"))
        screen.writeCharacter(c);
    ASSERT_TRUE(screen.wrapPending());
    place(screen, solid(8, 6));
    EXPECT_FALSE(screen.wrapPending());
    EXPECT_EQ(screen.row(0)[3].character, U'D');
    EXPECT_EQ(pictureID(screen, 0, 3), 1u);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorCol(), 3);
    // Writing over a tile removes it from that cell only.
    screen.setCursorPosition(0, 3);
    screen.writeCharacter(U'x');
    EXPECT_EQ(pictureID(screen, 0, 3), 0u);
}

TEST(ANSIScreenSixel, NewPicturesShowOldOnesThroughTransparentPixels)
{
    struct Case {
        bool transparent;
        std::uint32_t underneath;
    };
    // An opaque picture fills its unset pixels with painted black, which is distinct from 0, the
    // value of a pixel nothing has painted.
    const Case cases[] = { { true, painted(255, 0, 0) }, { false, painted(0, 0, 0) } };
    for (const Case& c : cases) {
        ANSIScreen screen(10, 5, 10);
        place(screen, solid(16, 16)); // two red cells
        screen.setCursorPosition(0, 1);
        // Two cells, green along the top, over the second red cell and an empty third one.
        place(screen, "\"1;1;16;16" + green + "!16@", c.transparent);
        std::optional<ANSIScreen::StoredSixelPicture> stored = screen.sixelPicture(2);
        ASSERT_TRUE(stored);
        const SixelPicture& picture = *stored->picture;
        ASSERT_EQ(picture.cols(), 2);
        ASSERT_EQ(picture.rows(), 1);
        EXPECT_EQ(picturePixel(picture, 0, 0), painted(0, 255, 0));
        // Pixel (7, 15) is the last of the new picture's first cell, which lies over red. What
        // shows through is copied into the new picture's own pixels.
        EXPECT_EQ(picturePixel(picture, 7, 15), c.underneath) << c.transparent;
        // No old picture under the second cell: transparent stays transparent.
        EXPECT_EQ(picturePixel(picture, 8, 15), c.transparent ? 0u : painted(0, 0, 0));
        EXPECT_EQ(pictureID(screen, 0, 0), 1u);
        EXPECT_EQ(pictureID(screen, 0, 1), 2u);
    }
}

TEST(ANSIScreenSixel, CompositingScalesOldTilesToTheNewCellSize)
{
    ANSIScreen screen(10, 5, 10);
    // An 8 x 16 cell: left half red, right half green; top row of pixels blue.
    place(screen,
        "\"1;1;8;16" + red + "!4~" + green + "!4~$#3;2;0;0;100!8@-" + red + "!4~" + green + "!4~-" + red
            + "!4~" + green + "!4~");
    TerminalModes modes = screen.modes();
    modes.sixelDoubleDensity = true;
    screen.setModes(modes);
    screen.setCursorPosition(0, 0);
    // "?" sets no pixels, so everything read back below comes from the old tile. The declared 1 x
    // 1 picture is padded to a full cell.
    place(screen, "\"1;1;1;1?", true); // a transparent 16 x 32 cell over it
    std::optional<ANSIScreen::StoredSixelPicture> stored = screen.sixelPicture(2);
    ASSERT_TRUE(stored);
    const SixelPicture& picture = *stored->picture;
    ASSERT_EQ(picture.pixelWidth(), 16);
    ASSERT_EQ(picture.pixelHeight(), 32);
    // Both directions double: the one blue row becomes rows 0 and 1, and the colour boundary moves
    // from column 4 to column 8.
    EXPECT_EQ(picturePixel(picture, 0, 0), painted(0, 0, 255));
    EXPECT_EQ(picturePixel(picture, 15, 1), painted(0, 0, 255));
    EXPECT_EQ(picturePixel(picture, 0, 2), painted(255, 0, 0));
    EXPECT_EQ(picturePixel(picture, 7, 31), painted(255, 0, 0));
    EXPECT_EQ(picturePixel(picture, 8, 31), painted(0, 255, 0));
    EXPECT_EQ(picturePixel(picture, 15, 31), painted(0, 255, 0));
}

TEST(ANSIScreenSixel, RefusedPayloadChangesNothing)
{
    ANSIScreen screen(4, 3, 10);
    for (char32_t c : std::u32string(U"ABCD"))
        screen.writeCharacter(c);
    // One screen takes all three payloads in turn, so anything left behind by one would show in
    // the checks after the next. The last two define register 1, and that definition must not
    // survive the refusal.
    const std::string refused[] = { "", red, "\"1;1;4097;6" + red + "~" };
    for (const std::string& data : refused) {
        place(screen, data);
        EXPECT_TRUE(screen.wrapPending());
        EXPECT_EQ(screen.cursorCol(), 3);
        EXPECT_EQ(screen.nextSixelID(), 1u);
        EXPECT_TRUE(screen.sixelImages().empty());
        EXPECT_EQ(screen.sixelRegisters(), SixelDecoder::defaultRegisters());
    }
}

TEST(ANSIScreenSixel, RegistersPersistAcrossPictures)
{
    ANSIScreen screen(10, 5, 10);
    place(screen, "#7;2;0;0;100~");
    EXPECT_EQ(screen.sixelRegisters()[7], rgb(0, 0, 255));
    // Only selects register 7 without defining it, so the blue must come from the previous
    // picture.
    place(screen, "#7~");
    std::optional<ANSIScreen::StoredSixelPicture> second = screen.sixelPicture(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(picturePixel(*second->picture, 0, 0), painted(0, 0, 255));
}

TEST(ANSIScreenSixel, IdsWrapToOneAfterTheLargest)
{
    ANSIScreen screen(10, 5, 10);
    const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
    ANSIScreenTestAccess::setNextSixelID(screen, last);
    place(screen, "~");
    EXPECT_EQ(pictureID(screen, 0, 0), last);
    // The id after the largest must be 1 and not 0, which pictureID uses for no picture.
    EXPECT_EQ(screen.nextSixelID(), 1u);
    place(screen, "~");
    EXPECT_EQ(pictureID(screen, 1, 0), 1u);
    EXPECT_TRUE(screen.sixelPicture(last));
    EXPECT_TRUE(screen.sixelPicture(1));
    EXPECT_FALSE(screen.sixelPicture(0));
}

// 33 one-cell pictures down the rows of an 80 x 40 screen.
void placeOneCellPictures(ANSIScreen& screen, int count, int firstRow = 0)
{
    for (int i = 0; i < count; ++i) {
        // Placing a picture moves the cursor down, so it is set anew each time to keep one picture
        // to a row.
        screen.setCursorPosition(firstRow + i, 0);
        place(screen, "~");
    }
}

TEST(ANSIScreenSixel, MoreThan32PicturesDropTheUnshownOnes)
{
    ANSIScreen screen(80, 40, 100);
    placeOneCellPictures(screen, 32);
    screen.setCursorPosition(0, 0);
    screen.writeCharacter(U'x'); // the first picture's only cell
    // Overwriting the last tile does not drop the picture by itself. The 33rd placement does,
    // since it exceeds 32 and picture 1 is the one no cell shows.
    EXPECT_EQ(screen.sixelImages().size(), 32u);
    placeOneCellPictures(screen, 1, 32);
    EXPECT_EQ(screen.sixelImages().size(), 32u);
    EXPECT_FALSE(screen.sixelPicture(1));
    EXPECT_TRUE(screen.sixelPicture(2));
    EXPECT_TRUE(screen.sixelPicture(33));
}

TEST(ANSIScreenSixel, PruningKeepsPicturesInTheScrollbackAndTheSavedBuffer)
{
    ANSIScreen screen(10, 4, 3);
    place(screen, "~"); // 1, on row 0
    // Three scrolls fill the scrollback exactly, making the picture's row the oldest and the first
    // to go at the next scroll.
    for (int i = 0; i < 3; ++i)
        screen.scrollUp();
    ASSERT_EQ(screen.scrollbackCount(), 3u);
    EXPECT_EQ(screen.scrollback()[0].image(0), (CellImage { 1, 0, 0 }));
    EXPECT_TRUE(screen.scrollbackMayHoldImages());

    ScreenBuffer saved(10, 4);
    // No picture 77 is stored, so pruning also has to cope with a tile whose id matches nothing.
    saved.cells[2].setImage(5, CellImage { 77, 0, 0 });
    ANSIScreenTestAccess::setInactiveBuffer(screen, saved);
    screen.setCursorPosition(0, 0);
    place(screen, "~"); // 2, on the screen
    screen.setCursorPosition(0, 0);
    screen.writeCharacter(U'x');
    screen.pruneSixelImages();
    EXPECT_TRUE(screen.sixelPicture(1)); // in the scrollback
    EXPECT_FALSE(screen.sixelPicture(2)); // overwritten
    EXPECT_TRUE(screen.scrollbackMayHoldImages());

    // Once the scrollback's cap drops the row, nothing holds picture 1 and the flag falls.
    for (int i = 0; i < 3; ++i)
        screen.scrollUp();
    screen.pruneSixelImages();
    EXPECT_TRUE(screen.sixelImages().empty());
    EXPECT_FALSE(screen.scrollbackMayHoldImages());
    EXPECT_EQ(screen.sixelStoredPixels(), 0u);
}

TEST(ANSIScreenSixel, SavedBufferKeepsItsPictures)
{
    ANSIScreen screen(10, 4, 3);
    place(screen, "~");
    ScreenBuffer saved(10, 4);
    // The copied row carries its tile along. After the erase below, the saved buffer is the only
    // place still showing picture 1.
    saved.cells[0] = screen.row(0);
    ANSIScreenTestAccess::setInactiveBuffer(screen, saved);
    screen.eraseDisplay(2);
    screen.pruneSixelImages();
    EXPECT_TRUE(screen.sixelPicture(1));
    ANSIScreenTestAccess::setInactiveBuffer(screen, std::nullopt);
    screen.pruneSixelImages();
    EXPECT_FALSE(screen.sixelPicture(1));
}

// Counts the pixels from the pictures themselves, as a check on the running total the screen
// keeps.
std::size_t storedPixels(const ANSIScreen& screen)
{
    std::size_t total = 0;
    for (const auto& [id, picture] : screen.sixelImages())
        total += picture->pixels().size();
    return total;
}

// One-row full-width pictures scrolled into a long scrollback: every one stays shown, so only the pixel
// budget keeps them from filling memory.
TEST(ANSIScreenSixel, PicturesInALongScrollbackStayWithinThePixelBudget)
{
    // The scrollback has room for all 8000 rows, so no row is lost to its cap and only the budget
    // can drop a picture.
    ANSIScreen screen(80, 24, 10000, TerminalProfile::modern);
    const std::string row = solid(640, 16);
    const std::size_t rowPixels = 640 * 16;
    const int pictures = 8000; // 8000 x 40 KiB: 320 MiB without a budget
    for (int i = 0; i < pictures; ++i) {
        place(screen, row);
        ASSERT_LE(screen.sixelStoredPixels(), ANSIScreen::defaultSixelPixelBudget);
    }
    EXPECT_EQ(screen.sixelStoredPixels(), storedPixels(screen));
    // Each picture is 640 x 16 = 10240 pixels and is kept or dropped whole, so the division rounds
    // down.
    EXPECT_EQ(screen.sixelImages().size(), ANSIScreen::defaultSixelPixelBudget / rowPixels);
    // The newest pictures stay; the oldest went, and their cells in the scrollback show nothing.
    EXPECT_TRUE(screen.sixelPicture(static_cast<std::uint32_t>(pictures)));
    EXPECT_FALSE(screen.sixelPicture(1));
    // Dropping a picture does not rewrite the cells: the tile still names id 1, and looking that
    // id up finds nothing.
    EXPECT_EQ(screen.scrollback()[0].image(0), (CellImage { 1, 0, 0 }));
}

TEST(ANSIScreenSixel, BudgetDropsOldestFirstAndDroppedTilesCompositeNothing)
{
    ANSIScreen screen(10, 5, 10);
    place(screen, solid(8, 16)); // 1 at (0, 0): 128 pixels
    screen.setCursorPosition(0, 5);
    place(screen, solid(16, 16)); // 2 at (0, 5): 256 pixels
    // The new budget applies at once: 128 + 256 = 384 exceeds 300, and dropping the older picture
    // leaves 256.
    screen.setSixelPixelBudget(300);
    EXPECT_FALSE(screen.sixelPicture(1));
    EXPECT_TRUE(screen.sixelPicture(2));
    EXPECT_EQ(screen.sixelStoredPixels(), 256u);

    // A transparent picture over picture 1's cell finds nothing to show through.
    screen.setCursorPosition(0, 0);
    place(screen, "\"1;1;1;1?", true);
    std::optional<ANSIScreen::StoredSixelPicture> over = screen.sixelPicture(3);
    ASSERT_TRUE(over);
    EXPECT_EQ(picturePixel(*over->picture, 3, 3), 0u);
    EXPECT_FALSE(screen.sixelPicture(2)); // 128 + 256 > 300: the older one goes

    // The newest picture stays even when it alone is over the budget.
    screen.setSixelPixelBudget(1);
    EXPECT_TRUE(screen.sixelPicture(3));
    EXPECT_EQ(screen.sixelImages().size(), 1u);
}

} // namespace
} // namespace tavren
