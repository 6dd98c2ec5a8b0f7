/*
 * Builds the small inputs that rendering tests need, such as a font with fixed cells, single cells
 * and rows of text, and measures the result by counting pixels of one colour.
 */
#pragma once

#include "TavrenANSI/screen/ScreenRow.h"
#include "TavrenANSI/view/CellColors.h"
#include "TavrenANSI/view/CellGridRenderer.h"
#include "TavrenANSI/view/RendererFont.h"
#include "TavrenANSI/view/TavrenANSIFonts.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <string>
#include <vector>

namespace tavren::testing {

// The VGA font in its fixed 8 by 16 cells.
inline TerminalFont vgaTerminalFont()
{
    TerminalFont font(QString::fromLatin1(TavrenANSIFonts::px437Family), 16);
    // The cell size is set outright, so the pixel positions that tests expect don't depend on font
    // metrics.
    font.cellSize = QSizeF(8, 16);
    return font;
}

inline RendererFont vgaFont()
{
    return RendererFont::make(vgaTerminalFont());
}

inline ScreenCell cell(char32_t character, TextAttributes attributes = {})
{
    return ScreenCell { character, attributes, 0 };
}

inline ScreenRow rowOf(const std::u32string& text, TextAttributes attributes = {})
{
    // Each code point becomes one cell, and all cells share the same attributes.
    std::vector<ScreenCell> cells;
    for (char32_t c : text)
        cells.push_back(cell(c, attributes));
    return ScreenRow(std::move(cells));
}

// The surface under the grid, a colour no palette entry has, so unpainted pixels show.
inline const QColor surface(1, 2, 3);

inline QRgb rgbOf(CellRGB c)
{
    return qRgb(c.r, c.g, c.b);
}

inline int countPixels(const QImage& image, QRectF rect, QRgb color)
{
    int count = 0;
    // The rectangle is rounded to whole pixels, and QRect's right and bottom are the last pixels
    // inside it, hence the <= in the loops. A rectangle at x = 24 with width 24 covers 24 to 47.
    // Alpha is ignored.
    QRect r = rect.toRect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
    return count;
}

} // namespace tavren::testing
