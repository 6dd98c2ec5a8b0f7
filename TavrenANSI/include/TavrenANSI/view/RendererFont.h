#pragma once

#include <QFont>
#include <QSizeF>

#include <optional>

namespace tavren {

struct TerminalFont;

// The font a grid is drawn in, with its cell metrics in device-independent pixels: either a fixed cell
// size (the VGA font's 8 by 16) or the width of "M" and the rounded-up line height the font measures.
struct RendererFont {
    QFont font;
    double size = 16; // the font's size in pixels
    double characterWidth = 8;
    double lineHeight = 16;
    bool hasFixedCellSize = false;
    double ascent = 12;

    static RendererFont make(const QFont& font, std::optional<QSizeF> cellSize = std::nullopt);
    static RendererFont make(const TerminalFont& font);
};

} // namespace tavren
