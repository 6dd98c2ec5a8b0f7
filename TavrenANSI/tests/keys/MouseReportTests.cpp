/*
 * Pins the byte strings of mouse reports and the step from a point in the view to a cell or pixel.
 * The encoders are first fed plain numbers, then points are mapped to cells, and last forPoint
 * joins both, with the screen's modes choosing between classic, SGR cell and SGR pixel reports.
 * Encoders take the column before the row, whereas a CellPosition holds the row first.
 */
#include "TavrenANSI/input/MouseReport.h"

#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavren;
using tavren::test::hex;

namespace {

// Takes the bytes as they go out, with the offset of 32 already added, so cell 0 is 0x21 (32 + 1).
std::string classicBytes(unsigned char cb, unsigned char cx, unsigned char cy)
{
    return std::string("\x1b[M") + static_cast<char>(cb) + static_cast<char>(cx) + static_cast<char>(cy);
}

TEST(MouseReport, Encodings)
{
    // A classic coordinate is the cell plus 33 in one byte: column 221 gives 254 (0xFE), 222 gives
    // 255, and 300 would need 333 and stays at 0xFF. The button byte is the code plus 32, so a
    // release (3) is 0x23. SGR writes decimal numbers counted from 1 and marks a release by a
    // final m. The largest column plus 1 exceeds a 32-bit int, so that sum needs a wider type.
    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    } cases[] = {
        { "classic press at the origin", MouseReport::click(0, 0, true, false),
            classicBytes(0x20, 0x21, 0x21) },
        { "classic release", MouseReport::click(0, 0, false, false), classicBytes(0x23, 0x21, 0x21) },
        { "classic column 221, the last below the cap", MouseReport::click(221, 3, true, false),
            classicBytes(0x20, 0xFE, 0x24) },
        { "classic column 222 caps", MouseReport::click(222, 0, true, false),
            classicBytes(0x20, 0xFF, 0x21) },
        { "classic column 300 caps", MouseReport::click(300, 0, true, false),
            classicBytes(0x20, 0xFF, 0x21) },
        { "classic row caps too", MouseReport::click(0, 5000, false, false), classicBytes(0x23, 0x21, 0xFF) },
        { "classic drag", MouseReport::drag(1, 2, false), classicBytes(0x40, 0x22, 0x23) },
        { "classic wheel up", MouseReport::wheel(true, 0, 0, false), classicBytes(0x60, 0x21, 0x21) },
        { "classic wheel down", MouseReport::wheel(false, 0, 0, false), classicBytes(0x61, 0x21, 0x21) },
        { "classic negative cells count as 0", MouseReport::click(-4, -1, true, false),
            classicBytes(0x20, 0x21, 0x21) },
        { "SGR press", MouseReport::click(0, 0, true, true), "\x1b[<0;1;1M" },
        { "SGR release", MouseReport::click(0, 0, false, true), "\x1b[<0;1;1m" },
        { "SGR has no cap", MouseReport::click(300, 1000, true, true), "\x1b[<0;301;1001M" },
        { "SGR drag", MouseReport::drag(9, 4, true), "\x1b[<32;10;5M" },
        { "SGR wheel up", MouseReport::wheel(true, 4, 9, true), "\x1b[<64;5;10M" },
        { "SGR wheel down", MouseReport::wheel(false, 4, 9, true), "\x1b[<65;5;10M" },
        { "pixel press", MouseReport::clickAtPixel(16, 24, true), "\x1b[<0;17;25M" },
        { "pixel release", MouseReport::clickAtPixel(0, 0, false), "\x1b[<0;1;1m" },
        { "SGR at the largest column", MouseReport::sgrCells(0, std::numeric_limits<int>::max(), 0, true),
            "\x1b[<0;2147483648;1M" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(c.got), hex(c.expected)) << c.name;
}

// Sets the two mouse modes only; the sizes come from Screen's defaults, which the cases below
// expect to be 80 by 24 cells of 8 by 16 pixels.
MouseReport::Screen screen80x24(bool sgr = false, bool pixels = false)
{
    MouseReport::Screen screen;
    screen.modes.sgrMouse = sgr;
    screen.modes.sgrPixels = pixels;
    return screen;
}

TEST(MouseReport, CellUnderAPointStaysOnTheScreen)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // The point divided by the cell size is held inside the grid: 639.9 / 8 is 79.98, column 79,
    // while 640 / 8 is 80 and is pulled back to 79. Converting 1e300, infinity or NaN straight to
    // int is undefined in C++, so these need handling before the conversion. A size of zero or
    // less gives cell 0, 0, not the far corner.
    struct Case {
        const char* name;
        MouseReport::Point point;
        MouseReport::CellSize cellSize;
        CellPosition expected;
    } cases[] = {
        { "inside", { 17, 33 }, { 8, 16 }, { 2, 2 } },
        { "left of and below the grid", { -5, 1000 }, { 8, 16 }, { 23, 0 } },
        { "right of the grid", { 5000, 0 }, { 8, 16 }, { 0, 79 } },
        { "on the last pixel", { 639.9, 383.9 }, { 8, 16 }, { 23, 79 } },
        { "just past the edge", { 640, 384 }, { 8, 16 }, { 23, 79 } },
        { "huge coordinates", { 1e300, inf }, { 8, 16 }, { 23, 79 } },
        { "not a number", { nan, nan }, { 8, 16 }, { 0, 0 } },
        { "zero cell size", { 100, 100 }, { 0, 0 }, { 0, 0 } },
        { "negative cell size", { 100, 100 }, { -8, -16 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseReport::cellAt(c.point, c.cellSize, screen80x24()), c.expected) << c.name;
    }
}

TEST(MouseReport, ReportForAPointFollowsTheMouseModes)
{
    // With picture cells of twice the size, the point 3.5, 7 is half a view cell, which is pixel
    // 8, 16, reported as 9;17.
    MouseReport::Screen doubleDensity = screen80x24(true, true);
    doubleDensity.cellPixelWidth = 16;
    doubleDensity.cellPixelHeight = 32;
    // Pixel reports need both modes; with sgrPixels alone the point 14, 21 goes out as classic
    // column 2, row 1. Pixels stop at the picture's edge, 80 * 8 = 640, so 1e9 is reported as 640
    // and -3 as 1.
    struct Case {
        const char* name;
        MouseReport::Screen screen;
        int button;
        bool pressed;
        MouseReport::Point point;
        MouseReport::CellSize cellSize;
        std::string expected;
    } cases[] = {
        { "classic", screen80x24(), 0, true, { 17, 33 }, { 8, 16 }, classicBytes(0x20, 0x23, 0x23) },
        { "classic release", screen80x24(), 0, false, { 17, 33 }, { 8, 16 }, classicBytes(0x23, 0x23, 0x23) },
        { "SGR", screen80x24(true), 32, true, { -5, 1000 }, { 8, 16 }, "\x1b[<32;1;24M" },
        { "pixels without SGR stay classic", screen80x24(false, true), 0, true, { 14, 21 }, { 7, 14 },
            classicBytes(0x20, 0x23, 0x22) },
        // Column 2, row 1.5 of 7-by-14 view cells, in 8-by-16 picture cells.
        { "pixels", screen80x24(true, true), 0, true, { 14, 21 }, { 7, 14 }, "\x1b[<0;17;25M" },
        { "pixels release", screen80x24(true, true), 0, false, { 14, 21 }, { 7, 14 }, "\x1b[<0;17;25m" },
        { "pixels beyond the grid stop at the last pixel", screen80x24(true, true), 65, true, { 1e9, -3 },
            { 7, 14 }, "\x1b[<65;640;1M" },
        { "pixels in double-density picture cells", doubleDensity, 64, true, { 3.5, 7 }, { 7, 14 },
            "\x1b[<64;9;17M" },
        { "pixels with a zero cell size", screen80x24(true, true), 0, true, { 14, 21 }, { 0, 0 },
            "\x1b[<0;1;1M" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            hex(MouseReport::forPoint(c.button, c.pressed, c.point, c.cellSize, c.screen)), hex(c.expected))
            << c.name;
    }
}

} // namespace
