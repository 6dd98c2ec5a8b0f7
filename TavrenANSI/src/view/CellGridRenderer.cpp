/*
 * Paints rows of terminal cells with QPainter, backgrounds first and characters on top.
 * Neighbouring cells are merged where possible: equal backgrounds into one rectangle, plain ASCII
 * with equal attributes into one string. Block and shade characters are drawn as rectangles, and
 * other characters are placed one by one and squeezed if too wide. A Frame carries the font
 * variants, measured widths and text buffer from row to row, so it should span a whole paint.
 */
#include "TavrenANSI/view/CellGridRenderer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace tavren {
namespace {

// Column and row of the filled squares in a cell divided 4 by 4. This pattern fills 4 of the 16,
// the medium one 8 and the dark one 14.
constexpr std::pair<int, int> lightShade[] = { { 0, 0 }, { 2, 1 }, { 0, 2 }, { 2, 3 } };
constexpr std::pair<int, int> mediumShade[]
    = { { 0, 0 }, { 2, 0 }, { 1, 1 }, { 3, 1 }, { 0, 2 }, { 2, 2 }, { 1, 3 }, { 3, 3 } };
constexpr std::pair<int, int> darkShade[] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 0, 1 }, { 1, 1 },
    { 3, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 0, 3 }, { 2, 3 }, { 3, 3 } };

// Packs three attributes into an index from 0 to 7; italic with strikethrough gives 5. fontFor()
// uses it to pick a slot.
int fontVariant(const TextAttributes& attributes)
{
    return (attributes.italic ? 1 : 0) | (attributes.underline ? 2 : 0) | (attributes.strikethrough ? 4 : 0);
}

// Spaces, hidden cells and blinking cells in their off phase show just their background. Such
// cells also end a text run in drawGlyphs().
bool isDrawnAsGlyph(const ScreenCell& cell, bool blinkPhase)
{
    return cell.character != U' ' && !cell.attributes.hidden && (blinkPhase || !cell.attributes.blink);
}

void appendCharacter(QString& text, char32_t character)
{
    // Values beyond Unicode and lone surrogates are not characters, so the replacement character
    // U+FFFD stands in for them.
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        character = 0xFFFD;
    // QString holds UTF-16, so U+1F600 becomes the pair D83D DE00.
    if (QChar::requiresSurrogates(character)) {
        text.append(QChar(QChar::highSurrogate(character)));
        text.append(QChar(QChar::lowSurrogate(character)));
    } else {
        text.append(QChar(static_cast<char16_t>(character)));
    }
}

// Avoids setting a pen or font the painter already has. It knows just what passed through it, so
// other code must leave the painter's pen and font as they were.
class PenTracker {
public:
    explicit PenTracker(QPainter& painter)
        : painter_(painter)
    {
    }
    void use(const QColor& color)
    {
        // The flag forces the first call through, since the painter's initial pen is unknown here.
        if (!set_ || color != color_) {
            painter_.setPen(color);
            color_ = color;
            set_ = true;
        }
    }
    void use(const QFont& font)
    {
        // Compares addresses, not fonts. This works because fontFor() returns the same object for
        // the same variant.
        if (&font != font_) {
            painter_.setFont(font);
            font_ = &font;
        }
    }

private:
    QPainter& painter_;
    QColor color_;
    bool set_ = false;
    const QFont* font_ = nullptr;
};

} // namespace

CellGridRenderer::Frame::Frame(const RendererFont& font, const CellColors& colors, bool blinkPhase)
    : font_(font)
    , colors_(colors)
    , blinkPhase_(blinkPhase)
{
    run_.reserve(256);
}

// Builds a variant when it is first asked for and returns a reference into its slot, so the
// reference must not outlive the Frame.
const QFont& CellGridRenderer::Frame::fontFor(const TextAttributes& attributes)
{
    int variant = fontVariant(attributes);
    auto& slot = variants_[static_cast<std::size_t>(variant)];
    if (!slot) {
        QFont font = font_.font;
        font.setItalic(attributes.italic);
        font.setUnderline(attributes.underline);
        font.setStrikeOut(attributes.strikethrough);
        slot = font;
    }
    return *slot;
}

double CellGridRenderer::Frame::glyphWidth(char32_t character, const QFont& font, const QString& text)
{
    // Italic is part of the key because it can change the width; underline and strikethrough do
    // not. An italic U+00E9 gets the key 0x749. The text must be this one character, or a wrong
    // width would be stored for it.
    std::uint64_t key = (std::uint64_t(character) << 3) | std::uint64_t(font.italic() ? 1 : 0);
    auto it = widths_.find(key);
    if (it != widths_.end())
        return it->second;
    ++measured_;
    double width = QFontMetricsF(font).horizontalAdvance(text);
    widths_.emplace(key, width);
    return width;
}

// Dim text is drawn halfway between its foreground and background, channel by channel and rounded
// down: 200 on 50 gives 125.
CellRGB CellGridRenderer::glyphColor(const TextAttributes& attributes, const CellColors& colors)
{
    auto resolved = colors.resolve(attributes);
    if (!attributes.dim)
        return resolved.foreground;
    auto half
        = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((int(a) + int(b)) / 2); };
    const CellRGB& fg = resolved.foreground;
    const CellRGB& bg = resolved.background;
    return CellRGB { half(fg.r, bg.r), half(fg.g, bg.g), half(fg.b, bg.b) };
}

// Reads the blink attribute as a bright background: palette entry 4 becomes 12. Entries from 8 up
// and backgrounds outside the palette stay as they are, but blinking is cleared in all cases.
ScreenCell CellGridRenderer::iceColored(const ScreenCell& cell)
{
    if (!cell.attributes.blink)
        return cell;
    ScreenCell result = cell;
    result.attributes.blink = false;
    const TerminalColor& background = result.attributes.background;
    if (background.isPalette() && background.index() < 8)
        result.attributes.background
            = TerminalColor::palette(static_cast<std::uint8_t>(background.index() + 8));
    return result;
}

// Gives the filled part of a block character, so that it meets its neighbours at the cell edges
// whatever the font's own glyph looks like. The lower half of a cell at y 20 and 16 high starts at
// 28.
std::optional<QRectF> CellGridRenderer::blockRect(char32_t character, double x, double y, double w, double h)
{
    switch (character) {
    case U'\u2588':
        return QRectF(x, y, w, h);
    case U'\u2580':
        return QRectF(x, y, w, h / 2);
    case U'\u2584':
        return QRectF(x, y + h / 2, w, h / 2);
    case U'\u258C':
        return QRectF(x, y, w / 2, h);
    case U'\u2590':
        return QRectF(x + w / 2, y, w / 2, h);
    case U'\u2596':
        return QRectF(x, y + h / 2, w / 2, h / 2);
    case U'\u2597':
        return QRectF(x + w / 2, y + h / 2, w / 2, h / 2);
    case U'\u2598':
        return QRectF(x, y, w / 2, h / 2);
    case U'\u259D':
        return QRectF(x + w / 2, y, w / 2, h / 2);
    default:
        return std::nullopt;
    }
}

std::optional<std::span<const std::pair<int, int>>> CellGridRenderer::shadePattern(char32_t character)
{
    switch (character) {
    case U'\u2591':
        return std::span<const std::pair<int, int>>(lightShade);
    case U'\u2592':
        return std::span<const std::pair<int, int>>(mediumShade);
    case U'\u2593':
        return std::span<const std::pair<int, int>>(darkShade);
    default:
        return std::nullopt;
    }
}

// Cells in the palette's entry 0 colour are skipped, so the caller must already have filled the
// area with it or want what lies behind to show.
void CellGridRenderer::drawBackgrounds(QPainter& painter, std::span<const ScreenCell> cells, int row,
    int columns, const Metrics& metrics, const CellColors& colors)
{
    const auto r = static_cast<std::size_t>(row);
    const double y = metrics.rowY[r];
    const double rh = metrics.rowY[r + 1] - y;
    const CellRGB unpainted = colors.entry0();
    const int count = std::min<int>(columns, static_cast<int>(cells.size()));
    // Neighbours mostly share their attributes, so the last resolution is reused while they do.
    const TextAttributes* lastAttributes = nullptr;
    CellRGB lastBackground;
    // Remembers the attributes by address, which holds because the cells do not change during the
    // call.
    auto backgroundAt = [&](int c) {
        const TextAttributes& attributes = cells[static_cast<std::size_t>(c)].attributes;
        if (!lastAttributes || !(attributes == *lastAttributes)) {
            lastBackground = colors.resolve(attributes).background;
            lastAttributes = &attributes;
        }
        return lastBackground;
    };
    int c = 0;
    while (c < count) {
        CellRGB background = backgroundAt(c);
        if (background == unpainted) {
            ++c;
            continue;
        }
        int end = c + 1;
        // Compares resolved colours, not attributes, so cells that differ only in their text
        // colour still share a rectangle.
        while (end < count && backgroundAt(end) == background)
            ++end;
        const double x = metrics.colX[static_cast<std::size_t>(c)];
        painter.fillRect(
            QRectF(x, y, metrics.colX[static_cast<std::size_t>(end)] - x, rh), rgbColor(background));
        c = end;
    }
}

// Tries the ways of drawing a cell in turn: nothing, block rectangle, shade squares, ASCII run,
// single character. Combining marks are looked up in the given row; without one, cells are drawn
// bare.
void CellGridRenderer::drawGlyphs(QPainter& painter, std::span<const ScreenCell> cells, int row, int columns,
    const Metrics& metrics, Frame& frame, const ScreenRow* marksFrom)
{
    auto marksAt = [&](int col) { return marksFrom ? marksFrom->marks(col) : std::u32string_view(); };
    const auto r = static_cast<std::size_t>(row);
    const double y = metrics.rowY[r];
    const double rh = metrics.rowY[r + 1] - y;
    const double baseline = y + frame.font().ascent;
    const bool phase = frame.blinkPhase();
    const int count = std::min<int>(columns, static_cast<int>(cells.size()));
    PenTracker pen(painter);
    int c = 0;
    while (c < count) {
        const ScreenCell& cell = cells[static_cast<std::size_t>(c)];
        if (!isDrawnAsGlyph(cell, phase)) {
            ++c;
            continue;
        }
        const double x = metrics.colX[static_cast<std::size_t>(c)];
        const double cw = metrics.colX[static_cast<std::size_t>(c) + 1] - x;
        const QColor color = rgbColor(glyphColor(cell.attributes, frame.colors()));
        if (auto rect = blockRect(cell.character, x, y, cw, rh)) {
            painter.fillRect(*rect, color);
            ++c;
            continue;
        }
        if (auto squares = shadePattern(cell.character)) {
            for (auto [a, b] : *squares)
                painter.fillRect(QRectF(x + a * cw / 4, y + b * rh / 4, cw / 4, rh / 4), color);
            ++c;
            continue;
        }
        const QFont& font = frame.fontFor(cell.attributes);
        pen.use(font);
        pen.use(color);
        // One buffer is reused for all text, which spares an allocation per run.
        QString& text = frame.runBuffer();
        text.clear();
        const std::u32string_view marks = marksAt(c);
        // An ASCII run relies on the font advancing by one cell per character. It starts at its
        // own column edge, so any drift ends with the run.
        if (cell.character < 0x80 && marks.empty()) {
            int end = c;
            // Starting at the current cell is deliberate: it has passed these tests already, so
            // the run holds at least one character and the outer loop advances. A space ends the
            // run, so "ls -la" takes two draw calls.
            while (end < count) {
                const ScreenCell& next = cells[static_cast<std::size_t>(end)];
                if (next.character >= 0x80 || !isDrawnAsGlyph(next, phase)
                    || !(next.attributes == cell.attributes) || !marksAt(end).empty())
                    break;
                text.append(QChar(static_cast<char16_t>(next.character)));
                ++end;
            }
            painter.drawText(QPointF(x, baseline), text);
            c = end;
            continue;
        }
        appendCharacter(text, cell.character);
        // A cluster is measured as a whole, apart from the cache of lone characters.
        for (char32_t mark : marks)
            appendCharacter(text, mark);
        const double measured = marks.empty() ? frame.glyphWidth(cell.character, font, text)
                                              : QFontMetricsF(font).horizontalAdvance(text);
        // Half a pixel of excess is tolerated. Beyond that the text is narrowed to its cell: 12
        // pixels in a cell 8 wide are scaled by two thirds. Narrower text is not stretched.
        if (measured > cw + 0.5) {
            painter.save();
            painter.translate(x, y);
            painter.scale(cw / measured, 1);
            painter.drawText(QPointF(0, frame.font().ascent), text);
            // Brings back the transform along with the same pen and font, so what the tracker
            // remembers still holds.
            painter.restore();
        } else {
            painter.drawText(QPointF(x, baseline), text);
        }
        ++c;
    }
}

// Draws whole rows without a widget's selection, matches or cursor, stopping at the given height
// or when the rows run out.
void CellGridRenderer::draw(std::span<const ScreenRow> rows, int width, int height, QPainter& painter,
    const Metrics& metrics, const RendererFont& font, const CellColors& colors, bool blinkPhase,
    bool iceColors)
{
    Frame frame(font, colors, blinkPhase);
    const int rowCount = std::min<int>(height, static_cast<int>(rows.size()));
    std::vector<ScreenCell> spare;
    std::vector<ScreenCell> iced;
    for (int r = 0; r < rowCount; ++r) {
        std::span<const ScreenCell> cells = rows[static_cast<std::size_t>(r)].allCells(spare);
        if (iceColors) {
            // The rows are read-only, so the conversion works on a copy. Since it clears blinking,
            // the blink phase no longer hides these cells.
            iced.assign(cells.begin(), cells.end());
            std::transform(iced.begin(), iced.end(), iced.begin(), iceColored);
            cells = iced;
        }
        drawBackgrounds(painter, cells, r, width, metrics, colors);
        // Marks still come from the original row, as the conversion touches nothing but
        // attributes.
        drawGlyphs(painter, cells, r, width, metrics, frame, &rows[static_cast<std::size_t>(r)]);
    }
}

} // namespace tavren
