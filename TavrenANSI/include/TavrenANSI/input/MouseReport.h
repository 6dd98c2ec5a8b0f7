#pragma once

#include "TavrenANSI/screen/ScreenSelection.h"
#include "TavrenANSI/screen/TerminalModes.h"

#include <string>

namespace tavren {

// xterm mouse reports: the classic form (ESC [ M and three raw bytes), the SGR form (ESC [ < b;x;y M or m)
// and the SGR form in pixels.  Columns, rows and pixels are 0-based; negative ones count as 0.
class MouseReport {
public:
    MouseReport() = delete;

    static constexpr int leftButton = 0;
    static constexpr int dragButton = 32; // motion with the button held
    static constexpr int wheelUpButton = 64;
    static constexpr int wheelDownButton = 65;

    static std::string click(int col, int row, bool pressed, bool sgr);
    static std::string drag(int col, int row, bool sgr);
    // A wheel step is a press alone; it has no release.
    static std::string wheel(bool up, int col, int row, bool sgr);
    static std::string clickAtPixel(int pixelX, int pixelY, bool pressed);

    static std::string classic(int button, int col, int row, bool pressed);
    static std::string sgrCells(int button, int col, int row, bool pressed);
    static std::string sgrPixels(int button, int pixelX, int pixelY, bool pressed);

    // What a report reads of the screen it describes.
    struct Screen {
        int width = 80;
        int height = 24;
        TerminalModes modes;
        // A picture cell in pixels, as the screen tells the host (ANSIScreen::cellPixelSize()).
        int cellPixelWidth = 8;
        int cellPixelHeight = 16;
    };

    // A point in the view, measured from the top-left corner of the cell area with y growing downward,
    // and the size of a cell in the same units.
    struct Point {
        double x = 0;
        double y = 0;
    };
    struct CellSize {
        double width = 0;
        double height = 0;
    };

    // The visible-screen cell under a point; points beyond the grid give the nearest cell.
    static CellPosition cellAt(Point point, CellSize cellSize, const Screen& screen);
    // The report of `button` at a point, in the form the screen's modes ask for.
    static std::string forPoint(
        int button, bool pressed, Point point, CellSize cellSize, const Screen& screen);
};

} // namespace tavren
