#pragma once

#include "TavrenANSI/screen/CursorStyle.h"
#include "TavrenANSI/screen/RowDamage.h"
#include "TavrenANSI/screen/ScreenSelection.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavren {

class ANSIScreen;

// The terminal view's colours that are not the palette's: the system colours at the given opacities.
namespace TerminalViewColors {
QColor selection(); // blue, 0.4
QColor currentMatch(); // orange, 0.6
QColor otherMatch(); // yellow, 0.4
QColor badge(); // blue, 0.8
QColor lineLabel(); // gray, 0.7
QColor findBar(); // gray, 0.85
QColor findField(); // black, 0.5
QColor cursor(); // opaque white
} // namespace TerminalViewColors

namespace TerminalViewText {
QString newOutputBadge();
QString lineLabel(long long scrollOffset);
// The find bar's counter, or nothing: "No matches" (gray) for a query without hits, "n of m" while a
// match is current.
struct Counter {
    QString text;
    bool gray = false;
};
std::optional<Counter> findCounter(
    bool queryEmpty, long long matchCount, std::optional<long long> currentIndex);
} // namespace TerminalViewText

// Everything the view decides about one frame before it draws: which buffer row is at the top, the
// normalized selection, the matches in view and whether the cursor shows.
struct TerminalViewFrame {
    static constexpr double inset = 8;

    struct VisibleMatch {
        int viewRow = 0;
        int startCol = 0;
        int length = 0;
        bool current = false;
        bool operator==(const VisibleMatch&) const = default;
    };

    int top = 0; // buffer row shown in view row 0
    int width = 0;
    int height = 0;
    std::optional<TextSelection> selection;
    std::vector<VisibleMatch> matches;
    bool drawsCursor = false;

    static TerminalViewFrame prepare(const ANSIScreen& screen);

    // The selected columns [from, to) of a view row whose row holds `rowLength` cells; none if unselected.
    std::optional<std::pair<int, int>> selectedColumns(int viewRow, int rowLength) const;
    // The highlighted span [from, to) of a match, cut at the right edge; none when it starts beyond it.
    std::optional<std::pair<int, int>> matchColumns(const VisibleMatch& match) const;
};

// The cursor's rectangle in a cell at (x, y) of size cw by rh, or none in the hidden half of a blink.
std::optional<QRectF> cursorRect(
    CursorStyle style, bool blinkPhase, double x, double y, double cw, double rh);

// The scroll indicator for S scrollback rows, H screen rows and a track `trackHeight` high with its
// top-left corner at the origin; none while the scrollback is empty.
struct ScrollIndicatorGeometry {
    QRectF track;
    QRectF thumb;
    double thumbOpacity = 0.2;
    bool operator==(const ScrollIndicatorGeometry&) const = default;
};
std::optional<ScrollIndicatorGeometry> scrollIndicator(
    long long scrollback, int height, int scrollOffset, double trackHeight);

// Collects the screen's change announcements between two frames and says what the next frame repaints:
// the damaged rows and the rows the cursor left and entered, or everything when more than the grid
// changed (a selection, the scroll position, the find bar) or the grid's damage covers it all.
class RepaintCoalescer {
public:
    struct Plan {
        bool all = false;
        std::vector<int> rows; // ascending view rows when not all
        bool isEmpty() const { return !all && rows.empty(); }
    };

    void noteChange(
        std::uint32_t fields, const RowDamage& damage, int height, int cursorRow, bool scrolledBack);
    void noteAll() { all_ = true; }
    bool isPending() const { return all_ || any_; }
    Plan take();

private:
    bool all_ = true; // the first frame paints everything
    std::vector<std::uint8_t> rows_; // one mark per view row
    bool any_ = false;
    std::optional<int> lastCursorRow_;
};

} // namespace tavren
