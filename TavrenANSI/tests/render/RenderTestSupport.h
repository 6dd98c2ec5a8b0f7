#pragma once

#include "TavrenANSI/ScreenRow.h"
#include "TavrenANSI/view/CellColors.h"
#include "TavrenANSI/view/CellGridRenderer.h"
#include "TavrenANSI/view/RendererFont.h"
#include "TavrenANSI/view/TavrenANSIFonts.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <string>
#include <vector>

namespace tavren::testing {

// The classic BBS palette with its resolution rules (blue backgrounds dark, bold brightens 0-7, reverse,
// hidden), enough for the renderer's pixel checks.
class TestPalette : public CellColors {
public:
    static constexpr std::array<CellRGB, 16> named16 = { {
        { 0, 0, 0 }, { 160, 0, 0 }, { 0, 160, 0 }, { 204, 204, 0 }, { 85, 85, 255 }, { 160, 0, 160 },
        { 0, 160, 160 }, { 192, 192, 192 }, { 128, 128, 128 }, { 255, 0, 0 }, { 0, 238, 0 }, { 255, 255, 0 },
        { 0, 0, 255 }, { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 },
    } };

    static CellRGB byIndex(int i)
    {
        if (i < 16)
            return named16[static_cast<std::size_t>(i)];
        if (i < 232) {
            static constexpr std::uint8_t levels[] = { 0, 95, 135, 175, 215, 255 };
            int j = i - 16;
            return { levels[j / 36], levels[(j / 6) % 6], levels[j % 6] };
        }
        auto grey = static_cast<std::uint8_t>(8 + 10 * (i - 232));
        return { grey, grey, grey };
    }

    Resolved resolve(const TextAttributes& a) const override
    {
        auto color = [](const TerminalColor& c, int fallback, bool background) {
            if (c.isRGB())
                return CellRGB { c.red(), c.green(), c.blue() };
            if (c.isDefault())
                return named16[static_cast<std::size_t>(fallback)];
            if (background && c.index() == 4)
                return CellRGB { 0, 0, 160 };
            return byIndex(c.index());
        };
        CellRGB fg = color(a.foreground, 7, false);
        if (a.bold && a.foreground.isPalette() && a.foreground.index() < 8)
            fg = byIndex(a.foreground.index() + 8);
        CellRGB bg = color(a.background, 0, true);
        if (a.reverse)
            std::swap(fg, bg);
        if (a.hidden)
            fg = bg;
        return { fg, bg };
    }
    CellRGB entry0() const override { return named16[0]; }
};

// The VGA font in its fixed 8 by 16 cells.
inline RendererFont vgaFont()
{
    TavrenANSIFonts::registerIfNeeded();
    QFont font(QString::fromLatin1(TavrenANSIFonts::px437Family));
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::NoAntialias);
    return RendererFont::make(font, QSizeF(8, 16));
}

inline ScreenCell cell(char32_t character, TextAttributes attributes = {})
{
    return ScreenCell { character, attributes, 0 };
}

inline ScreenRow rowOf(const std::u32string& text, TextAttributes attributes = {})
{
    std::vector<ScreenCell> cells;
    for (char32_t c : text)
        cells.push_back(cell(c, attributes));
    return ScreenRow(std::move(cells));
}

// The surface under the grid, a colour no palette entry has, so unpainted pixels show.
inline const QColor surface(1, 2, 3);

inline QRgb rgbOf(CellRGB c) { return qRgb(c.r, c.g, c.b); }

inline int countPixels(const QImage& image, QRectF rect, QRgb color)
{
    int count = 0;
    QRect r = rect.toRect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
    return count;
}

} // namespace tavren::testing
