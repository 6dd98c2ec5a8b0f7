#include "TavrenANSI/input/MouseReport.h"

#include <algorithm>
#include <limits>

namespace tavren {
namespace {

// A classic report byte: 32 plus the value, capped at 255, as the form has room for one byte only.
char classicByte(int value)
{
    return static_cast<char>(std::clamp(value, 0, 255 - 32) + 32);
}

std::string sgrForm(int button, int x, int y, bool pressed)
{
    std::string out = "\x1b[<";
    out += std::to_string(std::max(button, 0));
    out.push_back(';');
    out += std::to_string(static_cast<long long>(std::max(x, 0)) + 1);
    out.push_back(';');
    out += std::to_string(static_cast<long long>(std::max(y, 0)) + 1);
    out.push_back(pressed ? 'M' : 'm');
    return out;
}

// The integer part of `position / size`, kept within 0 ..< limit.  NaN, a non-positive size and values
// far beyond the limit all land inside it rather than overflowing the conversion.
int indexWithin(double position, double size, int limit)
{
    if (limit <= 0 || !(size > 0) || !(position > 0))
        return 0;
    const double fraction = position / size;
    if (!(fraction < limit))
        return limit - 1;
    return static_cast<int>(fraction);
}

// The fraction `position / size` scaled to pixels of `pixelsPerCell`, kept within 0 ..< limit pixels.
int pixelWithin(double position, double size, int pixelsPerCell, long long limit)
{
    limit = std::min<long long>(limit, std::numeric_limits<int>::max());
    if (limit <= 0 || !(size > 0) || !(position > 0))
        return 0;
    const double pixel = position / size * pixelsPerCell;
    if (!(pixel < static_cast<double>(limit)))
        return static_cast<int>(limit - 1);
    return static_cast<int>(pixel);
}

} // namespace

std::string MouseReport::classic(int button, int col, int row, bool pressed)
{
    // A release does not say which button; 3 + 32 is the form's "released".
    const char cb = pressed ? classicByte(button) : '#';
    return { '\x1b', '[', 'M', cb, classicByte(std::max(col, 0) + 1), classicByte(std::max(row, 0) + 1) };
}

std::string MouseReport::sgrCells(int button, int col, int row, bool pressed)
{
    return sgrForm(button, col, row, pressed);
}

std::string MouseReport::sgrPixels(int button, int pixelX, int pixelY, bool pressed)
{
    return sgrForm(button, pixelX, pixelY, pressed);
}

std::string MouseReport::click(int col, int row, bool pressed, bool sgr)
{
    return sgr ? sgrCells(leftButton, col, row, pressed) : classic(leftButton, col, row, pressed);
}

std::string MouseReport::drag(int col, int row, bool sgr)
{
    return sgr ? sgrCells(dragButton, col, row, true) : classic(dragButton, col, row, true);
}

std::string MouseReport::wheel(bool up, int col, int row, bool sgr)
{
    const int button = up ? wheelUpButton : wheelDownButton;
    return sgr ? sgrCells(button, col, row, true) : classic(button, col, row, true);
}

std::string MouseReport::clickAtPixel(int pixelX, int pixelY, bool pressed)
{
    return sgrPixels(leftButton, pixelX, pixelY, pressed);
}

CellPosition MouseReport::cellAt(Point point, CellSize cellSize, const Screen& screen)
{
    return { indexWithin(point.y, cellSize.height, screen.height),
        indexWithin(point.x, cellSize.width, screen.width) };
}

std::string MouseReport::forPoint(
    int button, bool pressed, Point point, CellSize cellSize, const Screen& screen)
{
    if (screen.modes.sgrMouse && screen.modes.sgrPixels) {
        const long long widthInPixels
            = static_cast<long long>(std::max(screen.width, 0)) * screen.cellPixelWidth;
        const long long heightInPixels
            = static_cast<long long>(std::max(screen.height, 0)) * screen.cellPixelHeight;
        return sgrPixels(button, pixelWithin(point.x, cellSize.width, screen.cellPixelWidth, widthInPixels),
            pixelWithin(point.y, cellSize.height, screen.cellPixelHeight, heightInPixels), pressed);
    }
    const CellPosition cell = cellAt(point, cellSize, screen);
    return screen.modes.sgrMouse ? sgrCells(button, cell.col, cell.row, pressed)
                                 : classic(button, cell.col, cell.row, pressed);
}

} // namespace tavren
