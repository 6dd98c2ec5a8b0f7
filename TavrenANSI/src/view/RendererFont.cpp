#include "TavrenANSI/view/RendererFont.h"

#include "TavrenANSI/view/TerminalFont.h"

#include <QFontMetricsF>
#include <QString>

#include <cmath>

namespace tavren {

RendererFont RendererFont::make(const QFont& font, std::optional<QSizeF> cellSize)
{
    RendererFont result;
    result.font = font;
    // Runs of text are placed by the font's own advance, so no kerning may pull them off the cells.
    result.font.setKerning(false);
    QFontMetricsF metrics(result.font);
    result.ascent = metrics.ascent();
    result.size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    if (cellSize) {
        result.characterWidth = cellSize->width();
        result.lineHeight = cellSize->height();
        result.hasFixedCellSize = true;
    } else {
        result.characterWidth = metrics.horizontalAdvance(QStringLiteral("M"));
        result.lineHeight = std::ceil(metrics.ascent() + metrics.descent());
    }
    return result;
}

RendererFont RendererFont::make(const TerminalFont& font)
{
    RendererFont result = make(font.font(), font.cellSize);
    // The measured metrics are the terminal font's own, so the grid and the window agree on them.
    result.characterWidth = font.characterWidth();
    result.lineHeight = font.lineHeight();
    result.size = font.size;
    return result;
}

} // namespace tavren
