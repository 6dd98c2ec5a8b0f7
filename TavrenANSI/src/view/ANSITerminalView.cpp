/*
 * Shows a terminal screen in a Qt widget while limiting how often it repaints. Screen changes
 * arrive through a subscription, are collected in a coalescer and wait for the frame clock. The
 * resulting frame refreshes the overlays and turns the collected damage into update() calls for
 * the whole widget or for single rows. Qt then sends a paint event, which prepares a new view of
 * the screen's state and paints the rows in layers, followed by the scroll indicator. The find bar
 * and the new-output badge are child widgets whose visibility follows the screen.
 */
#include "TavrenANSI/view/ANSITerminalView.h"

#include "TavrenANSI/view/FindBarView.h"
#include "TavrenANSI/view/SixelImage.h"
#include "TerminalAccessible.h"

#include <QFontDatabase>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tavren {
namespace {

QFont captionFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    return font;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

ANSITerminalView::ANSITerminalView(ANSIScreen& screen, RendererFont font,
    std::shared_ptr<const CellColors> palette, TerminalProfile profile, QWidget* parent)
    : QWidget(parent)
    , screen_(screen)
    , font_(std::move(font))
    , palette_(std::move(palette))
    , profile_(profile)
    , findBar_(new FindBarView(screen, this))
    , badge_(new QPushButton(TerminalViewText::newOutputBadge(), this))
{
    installTerminalAccessibility();
    setFocusPolicy(Qt::NoFocus);
    // paintEvent leaves the background unpainted over a backdrop, so Qt must not assume that the
    // widget covers all of its pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    findBar_->hide();
    badge_->setObjectName(QStringLiteral("newOutputBadge"));
    badge_->setFont(captionFont());
    badge_->setFocusPolicy(Qt::NoFocus);
    badge_->setCursor(Qt::PointingHandCursor);
    const QColor badgeColor = TerminalViewColors::badge();
    badge_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(%1, %2, %3, %4);"
                                         " border: none; border-radius: 10px; padding: 4px 10px; }")
                              .arg(badgeColor.red())
                              .arg(badgeColor.green())
                              .arg(badgeColor.blue())
                              .arg(badgeColor.alpha()));
    badge_->hide();
    // The click just scrolls. The badge disappears through updateOverlays() once the screen
    // reports no new output below.
    connect(badge_, &QPushButton::clicked, this, [this] { screen_.scrollToBottom(); });

    // Must exist before the subscription below, because a screen change ends in scheduleFrame(),
    // which uses the clock.
    frameClock_ = ViewClock::system();
    blinkTimer_.setInterval(500);
    // The phase flips every half second, so a full blink takes one second. The timer starts in
    // showEvent().
    connect(&blinkTimer_, &QTimer::timeout, this, [this] { setBlinkPhase(!blinkPhase_); });

    subscription_ = screen_.subscribe([this](const ANSIScreen::Change& change) { screenChanged(change); });
    // Picks up a find bar or badge state that the screen already had before this view subscribed.
    updateOverlays();
}

ANSITerminalView::~ANSITerminalView() = default;

// New cell sizes move the rows, so damage noted by row is not enough and the whole view is
// repainted.
void ANSITerminalView::setFont(RendererFont font)
{
    font_ = std::move(font);
    coalescer_.noteAll();
    scheduleFrame();
}

// An unchanged phase returns early and costs no frame. A changed one repaints everything, since
// the cells that blink are not tracked.
void ANSITerminalView::setBlinkPhase(bool phase)
{
    if (phase == blinkPhase_)
        return;
    blinkPhase_ = phase;
    coalescer_.noteAll();
    scheduleFrame();
}

CellGridRenderer::Metrics ANSITerminalView::metrics() const
{
    // Fonts with a fixed cell size have their cell edges rounded to device pixels, others to whole
    // logical pixels. At a pixel ratio of 2 the former may therefore lie on half logical pixels.
    const double scale = font_.hasFixedCellSize ? devicePixelRatioF() : 1.0;
    return CellGridRenderer::Metrics(
        screen_.width(), screen_.height(), font_.characterWidth, font_.lineHeight, terminalInset, scale);
}

void ANSITerminalView::screenChanged(const ANSIScreen::Change& change)
{
    coalescer_.noteChange(
        change.fields, screen_.damage(), screen_.height(), screen_.cursorRow(), screen_.scrollOffset() > 0);
    // The find bar takes the keyboard as soon as it opens, so the overlays follow at once.
    if (change.contains(ANSIScreen::Field::isFindBarVisible)
        || change.contains(ANSIScreen::Field::hasNewOutputBelow))
        updateOverlays();
    scheduleFrame();
}

// Replaces the clock and carries a pending frame over to the new one, which must not be null. The
// last frame time is forgotten because times from two clocks cannot be compared, so the next frame
// is due at once.
void ANSITerminalView::setFrameClock(std::unique_ptr<ViewClock> clock)
{
    const bool wasPending = frameClock_->isActive();
    frameClock_->stop();
    frameClock_ = std::move(clock);
    lastFrame_.reset();
    if (wasPending)
        scheduleFrame();
}

void ANSITerminalView::scheduleFrame()
{
    // The frame already waiting will take this change along, as damage is collected until
    // presentFrame() takes it.
    if (frameClock_->isActive())
        return;
    // A frame follows the first change at once when the last one is old enough, else at the next tick.
    const std::chrono::milliseconds interval(frameInterval);
    // With no earlier frame the elapsed time counts as a full interval and the delay is 0. Were
    // the interval 16 ms and the last frame 10 ms old, the delay would be 6 ms.
    const std::chrono::milliseconds since = lastFrame_ ? frameClock_->now() - *lastFrame_ : interval;
    frameClock_->start(std::max(std::chrono::milliseconds(0), interval - since), [this] { presentFrame(); });
}

// Presents at once, even if no frame was waiting. Stopping the clock first keeps the waiting frame
// from running a second time.
void ANSITerminalView::flushPendingFrame()
{
    frameClock_->stop();
    presentFrame();
}

void ANSITerminalView::presentFrame()
{
    lastFrame_ = frameClock_->now();
    updateOverlays();
    announceTerminalFrame(this);
    RepaintCoalescer::Plan plan = coalescer_.take();
    if (plan.all) {
        update();
        return;
    }
    const CellGridRenderer::Metrics m = metrics();
    for (int row : plan.rows) {
        // The grid may have shrunk since the row was noted, and the boundary after the row is read
        // below.
        if (row >= m.rows())
            continue;
        QRectF rect(0, m.rowY[static_cast<std::size_t>(row)], width(),
            m.rowY[static_cast<std::size_t>(row) + 1] - m.rowY[static_cast<std::size_t>(row)]);
        // Rounded outwards, so a pixel that a fractional row edge only partly covers is repainted
        // too.
        update(rect.toAlignedRect());
    }
}

void ANSITerminalView::updateOverlays()
{
    findBar_->setVisible(screen_.isFindBarVisible());
    badge_->setVisible(screen_.hasNewOutputBelow());
    layoutOverlays();
}

void ANSITerminalView::layoutOverlays()
{
    // Laid over the cells only while no embedding view gives the bar a place of its own.
    if (findBar_->parentWidget() == this)
        findBar_->setGeometry(0, 0, width(), findBar_->sizeHint().height());
    QSize badgeSize = badge_->sizeHint();
    // Centred, 6 pixels above the bottom edge: a badge 100 wide in a view 400 wide starts at 150.
    badge_->setGeometry((width() - badgeSize.width()) / 2, height() - 6 - badgeSize.height(),
        badgeSize.width(), badgeSize.height());
}

void ANSITerminalView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void ANSITerminalView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Blinking runs only between show and hide events, so a hidden view schedules no frames for
    // it.
    blinkTimer_.start();
}

void ANSITerminalView::hideEvent(QHideEvent* event)
{
    blinkTimer_.stop();
    QWidget::hideEvent(event);
}

// Returns null for a row the screen cannot supply; paintEvent() stops at the first such row.
const ScreenRow* ANSITerminalView::shownRow(const TerminalViewFrame& frame, int viewRow) const
{
    // While scrolled back the rows come from the scrollback and then the grid; else from the grid alone.
    if (screen_.scrollOffset() < 1)
        return viewRow < screen_.height() ? &screen_.row(viewRow) : nullptr;
    return screen_.bufferRow(frame.top + viewRow);
}

void ANSITerminalView::paintEvent(QPaintEvent* event)
{
    ++framesPainted_;
    QPainter painter(this);
    // With a backdrop in fit-screen mode the background stays unpainted, and drawBackgrounds()
    // likewise skips cells in the palette's entry 0 colour, so whatever lies behind shows through.
    const bool clear = screen_.backdrop().has_value() && screen_.modes().fitScreen;
    if (!clear)
        painter.fillRect(event->rect(), CellGridRenderer::rgbColor(palette_->entry0()));

    const TerminalViewFrame frame = TerminalViewFrame::prepare(screen_);
    const CellGridRenderer::Metrics m = metrics();
    // Shared by all rows of this paint, so font variants and glyph widths found for one row serve
    // the next.
    CellGridRenderer::Frame glyphs(font_, *palette_, blinkPhase_);
    const QRect dirty = event->rect();
    for (int r = 0; r < std::min(frame.height, m.rows()); ++r) {
        const auto ri = static_cast<std::size_t>(r);
        // Skips rows outside the dirty area. QRect::bottom() is the last pixel inside the
        // rectangle, hence the added 1 to get the edge after it.
        if (m.rowY[ri + 1] <= dirty.top() || m.rowY[ri] >= dirty.bottom() + 1)
            continue;
        const ScreenRow* row = shownRow(frame, r);
        if (!row)
            break;
        paintRow(painter, r, *row, frame, m, glyphs);
    }
    paintScrollIndicator(painter);
}

// Paints one row from back to front: cell backgrounds, selection, search matches, glyphs,
// pictures, cursor. The order matters, since the highlights must lie under the text and the cursor
// over everything.
void ANSITerminalView::paintRow(QPainter& painter, int r, const ScreenRow& row,
    const TerminalViewFrame& frame, const CellGridRenderer::Metrics& m, CellGridRenderer::Frame& glyphs)
{
    const auto ri = static_cast<std::size_t>(r);
    const double y = m.rowY[ri];
    const double rh = m.rowY[ri + 1] - y;
    const int columns = std::min({ frame.width, row.size(), m.columns() });
    const std::span<const ScreenCell> cells = row.allCells(spareCells_);

    CellGridRenderer::drawBackgrounds(painter, cells, r, columns, m, *palette_);
    if (auto selected = frame.selectedColumns(r, row.size())) {
        const QColor blue = TerminalViewColors::selection();
        // The second column is exclusive. It is limited to the grid because cellRect() also reads
        // the boundary after the cell.
        for (int c = selected->first; c < std::min(selected->second, m.columns()); ++c)
            painter.fillRect(m.cellRect(r, c), blue);
    }
    for (const auto& match : frame.matches) {
        if (match.viewRow != r)
            continue;
        if (auto span = frame.matchColumns(match)) {
            const double x = m.colX[static_cast<std::size_t>(span->first)];
            const double end = m.colX[static_cast<std::size_t>(std::min(span->second, m.columns()))];
            painter.fillRect(QRectF(x, y, end - x, rh),
                match.current ? TerminalViewColors::currentMatch() : TerminalViewColors::otherMatch());
        }
    }
    CellGridRenderer::drawGlyphs(painter, cells, r, columns, m, glyphs, &row);
    if (row.hasImages())
        paintPictures(painter, r, row, columns, m);
    // The cursor column is checked against the grid first, because the boundaries on both sides of
    // it are read for its width.
    if (frame.drawsCursor && r == screen_.cursorRow() && screen_.cursorCol() >= 0
        && screen_.cursorCol() < std::min(frame.width, m.columns())) {
        const auto c = static_cast<std::size_t>(screen_.cursorCol());
        const double x = m.colX[c];
        if (auto rect = cursorRect(screen_.cursorStyle(), blinkPhase_, x, y, m.colX[c + 1] - x, rh))
            painter.fillRect(*rect, TerminalViewColors::cursor());
    }
}

// Draws the picture tiles of a row, joining neighbouring cells that continue the same picture into
// one draw call. Cells without a tile, or whose picture cannot be found, are passed over.
void ANSITerminalView::paintPictures(
    QPainter& painter, int r, const ScreenRow& row, int columns, const CellGridRenderer::Metrics& m)
{
    const auto ri = static_cast<std::size_t>(r);
    const double y = m.rowY[ri];
    const double rh = m.rowY[ri + 1] - y;
    int c = 0;
    while (c < columns) {
        std::optional<CellImage> tile = row.image(c);
        std::optional<SixelPictureImage> picture = tile ? sixelPicture(screen_, tile->id) : std::nullopt;
        if (!picture) {
            ++c;
            continue;
        }
        int end = c + 1;
        while (end < columns) {
            std::optional<CellImage> next = row.image(end);
            // The run goes on while picture and tile row stay the same and the tile column
            // advances with the cell. Cells 5 to 7 holding tile columns 2, 3 and 4 make one run;
            // with 8-pixel tiles its source starts at 16 and is 24 wide.
            if (!next || next->id != tile->id || next->row != tile->row || next->col != tile->col + (end - c))
                break;
            ++end;
        }
        const QRect source(tile->col * picture->cellWidth, tile->row * picture->cellHeight,
            (end - c) * picture->cellWidth, picture->cellHeight);
        const QRect cropped = source.intersected(picture->image.rect());
        if (!cropped.isEmpty()) {
            const double x = m.colX[static_cast<std::size_t>(c)];
            const QRectF target(x, y, m.colX[static_cast<std::size_t>(end)] - x, rh);
            // Smoothing applies when the picture is shrunk horizontally, and never with a
            // fixed-cell font, whose pixels stay sharp. The hint is set before each draw, so an
            // earlier run's choice does not carry over.
            const bool smooth = source.width() > target.width() && !font_.hasFixedCellSize;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawImage(target, picture->image, cropped);
        }
        c = end;
    }
}

void ANSITerminalView::paintScrollIndicator(QPainter& painter)
{
    // Leaves 2 pixels free above and below the track.
    const double trackHeight = height() - 4.0;
    auto geometry = scrollIndicator(static_cast<long long>(screen_.scrollbackCount()), screen_.height(),
        screen_.scrollOffset(), trackHeight);
    if (!geometry)
        return;
    // The translation must be undone before the label is drawn, as the label uses widget
    // coordinates.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() - 2.0 - 6.0, 2.0);
    QColor track(255, 255, 255);
    track.setAlphaF(0.08f);
    fillRounded(painter, geometry->track, 2, track);
    QColor thumb(255, 255, 255);
    thumb.setAlphaF(static_cast<float>(geometry->thumbOpacity));
    fillRounded(painter, geometry->thumb, 2, thumb);
    painter.restore();

    // At the bottom there is no distance to report, so the indicator stands without its label.
    if (screen_.scrollOffset() < 1)
        return;
    const QString label = TerminalViewText::lineLabel(screen_.scrollOffset());
    const QFont font = captionFont();
    const QFontMetricsF fm(font);
    const QSizeF size(fm.horizontalAdvance(label) + 16, fm.height() + 6);
    // Ends 14 pixels from the right edge, clear of the indicator, which starts 8 pixels from it.
    // In a view 800 wide, a 60-pixel text gives a box from 710 to 786.
    const QRectF box(width() - 14 - size.width(), 6, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, box, 4, TerminalViewColors::lineLabel());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, label);
    painter.restore();
}

} // namespace tavren
