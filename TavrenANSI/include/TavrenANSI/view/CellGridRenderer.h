#pragma once

#include "TavrenANSI/screen/ScreenCell.h"
#include "TavrenANSI/screen/ScreenRow.h"
#include "TavrenANSI/view/CellColors.h"
#include "TavrenANSI/view/RendererFont.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;

namespace tavren {

// Paints rows of cells with QPainter: cell geometry and hit tests, background runs, glyph runs, block
// elements and shades as shapes.  Keeps no state between calls; the terminal view draws its own layers
// between the two passes of each row, `draw` paints rows without them.
class CellGridRenderer {
public:
    CellGridRenderer() = delete;

    struct Cell {
        int row = 0;
        int col = 0;
        constexpr bool operator==(const Cell&) const = default;
    };

    // Every cell boundary, each rounded on its own so that neighbouring cells share their edge exactly.
    // With `scale` above 1 the boundaries fall on device pixels instead of whole logical pixels.
    struct Metrics {
        std::vector<double> rowY; // height + 1 ascending values
        std::vector<double> colX; // width + 1 ascending values

        Metrics() = default;
        Metrics(int width, int height, double cellWidth, double lineHeight, double inset, double scale = 1);
        Metrics(int width, int height, const RendererFont& font, double inset);

        QSizeF totalSize() const;
        std::optional<Cell> cellAt(QPointF point) const;
        Cell clampedCellAt(QPointF point) const;
        bool isTopHalf(QPointF point, int row) const;
        QRectF cellRect(int row, int col) const;
        int rows() const { return rowY.empty() ? 0 : static_cast<int>(rowY.size()) - 1; }
        int columns() const { return colX.empty() ? 0 : static_cast<int>(colX.size()) - 1; }
    };

    // What one drawing call shares between its rows: the font variants and the widths of non-ASCII
    // glyphs, each measured once per call.
    class Frame {
    public:
        Frame(const RendererFont& font, const CellColors& colors, bool blinkPhase);

        const RendererFont& font() const { return font_; }
        const CellColors& colors() const { return colors_; }
        bool blinkPhase() const { return blinkPhase_; }
        const QFont& fontFor(const TextAttributes& attributes);
        double glyphWidth(char32_t character, const QFont& font, const QString& text);
        QString& runBuffer() { return run_; }
        int measuredGlyphs() const { return measured_; }

    private:
        const RendererFont& font_;
        const CellColors& colors_;
        bool blinkPhase_;
        std::array<std::optional<QFont>, 8> variants_;
        std::unordered_map<std::uint64_t, double> widths_;
        QString run_;
        int measured_ = 0;
    };

    // `rows` may be shorter than `height`, and each row shorter than `width`: missing cells are not painted.
    static void draw(std::span<const ScreenRow> rows, int width, int height, QPainter& painter,
        const Metrics& metrics, const RendererFont& font, const CellColors& colors, bool blinkPhase,
        bool iceColors);

    // The two passes over one row: `row` is the row's index in `metrics`, `columns` how many cells to draw.
    static void drawBackgrounds(QPainter& painter, std::span<const ScreenCell> cells, int row, int columns,
        const Metrics& metrics, const CellColors& colors);
    // `marksFrom`, when given, is the row the cells belong to: its zero-width marks are drawn with their
    // cells.
    static void drawGlyphs(QPainter& painter, std::span<const ScreenCell> cells, int row, int columns,
        const Metrics& metrics, Frame& frame, const ScreenRow* marksFrom = nullptr);

    // With iCE colours a blinking cell does not blink: it gets the bright form of a base background.
    static ScreenCell iceColored(const ScreenCell& cell);

    static std::optional<QRectF> blockRect(
        char32_t character, double x, double y, double width, double height);
    // Quarter-cell squares as (column, row) pairs, column 0 at the left and row 0 at the top.
    static std::optional<std::span<const std::pair<int, int>>> shadePattern(char32_t character);
    static QColor rgbColor(CellRGB rgb) { return QColor(rgb.r, rgb.g, rgb.b); }
    // The glyph colour: the foreground, or with `dim` the halfway point to the background, rounded down.
    static CellRGB glyphColor(const TextAttributes& attributes, const CellColors& colors);
};

} // namespace tavren
