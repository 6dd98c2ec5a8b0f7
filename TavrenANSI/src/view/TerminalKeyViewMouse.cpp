/*
 * Decides whether a mouse gesture belongs to the host or to the local selection, and carries it
 * through to its end. A left press either sends a report and sets reportingClick_, or sets
 * selectionAnchor_ and how the selection grows; moves and the release follow whichever was set,
 * not the modes at that moment alone. A drag beyond the top or bottom also scrolls by a clock. The
 * wheel makes its own choice between reports and scrolling.
 */
#include "TavrenANSI/view/TerminalKeyView.h"

#include "TavrenANSI/input/MouseReport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

namespace tavren {

bool TerminalKeyView::forcesLocal(Qt::KeyboardModifiers modifiers) const
{
    // Window managers often take Alt+drag for moving windows, so Shift forces a local gesture too.
    return modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::ShiftModifier);
}

QPointF TerminalKeyView::cellAreaPoint(QPointF viewPoint) const
{
    // Reports measure from the first cell's corner, whereas bufferCell takes view points and
    // removes the inset itself; handing it a point from here would remove the inset twice.
    return viewPoint - QPointF(TerminalKeyViewLayout::inset, TerminalKeyViewLayout::inset);
}

std::string TerminalKeyView::report(int button, bool pressed, QPointF q) const
{
    MouseReport::Screen screen;
    screen.width = screen_.width();
    screen.height = screen_.height();
    screen.modes = screen_.modes();
    const ANSIScreen::CellPixels pixels = screen_.cellPixelSize();
    screen.cellPixelWidth = pixels.width;
    screen.cellPixelHeight = pixels.height;
    return MouseReport::forPoint(
        button, pressed, { q.x(), q.y() }, { font_.characterWidth, font_.lineHeight }, screen);
}

// The cell a report falls in, used to tell whether a drag has reached a new one.
CellPosition TerminalKeyView::reportCell(QPointF q) const
{
    MouseReport::Screen screen;
    screen.width = screen_.width();
    screen.height = screen_.height();
    screen.modes = screen_.modes();
    return MouseReport::cellAt({ q.x(), q.y() }, { font_.characterWidth, font_.lineHeight }, screen);
}

int TerminalKeyView::clickCountFor(const QMouseEvent& event)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF point = event.position();
    // A press counts on only when it is both soon enough and close enough to the one before;
    // otherwise the count starts again at one.
    const bool near = (point - lastPressPoint_).manhattanLength() < hints->startDragDistance();
    if (lastPress_.isValid() && lastPress_.elapsed() <= hints->mouseDoubleClickInterval() && near)
        ++clickCount_;
    else
        clickCount_ = 1;
    lastPress_.restart();
    lastPressPoint_ = point;
    return clickCount_;
}

void TerminalKeyView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        pasteSelection();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(event, clickCountFor(*event));
}

void TerminalKeyView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt turns the second press of a double click into this event; it is a press like any other here.
    mousePressEvent(event);
}

void TerminalKeyView::press(QMouseEvent* event, int clickCount)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPointF point = event->position();
    // With Alt or Shift held, text can be selected even while the host takes clicks.
    if (!screen_.modes().mouseClicks || forcesLocal(event->modifiers())) {
        const CellPosition p
            = TerminalKeyViewLayout::bufferCell(point, font_.characterWidth, font_.lineHeight, screen_);
        // A buffer cell, not a view row, so the anchor stays on its text while the view scrolls
        // under the drag.
        selectionAnchor_ = p;
        if (clickCount == 2) {
            selectionGranularity_ = SelectionGranularity::word;
            screen_.selectWord(p);
            initialSelectionRange_ = screen_.selection();
        } else if (clickCount == 3) {
            selectionGranularity_ = SelectionGranularity::line;
            TextSelection line { { p.row, 0 }, { p.row, screen_.width() - 1 } };
            screen_.setSelection(line);
            initialSelectionRange_ = line;
        } else {
            // The count is not wrapped, so a fourth quick press lands here as a first one does:
            // the old selection goes and a character drag may begin.
            selectionGranularity_ = SelectionGranularity::character;
            initialSelectionRange_.reset();
            screen_.setSelection(std::nullopt);
        }
        return;
    }
    const QPointF q = cellAreaPoint(point);
    send(report(MouseReport::leftButton, true, q));
    // From here to the release the gesture is the host's, even if Shift is pressed midway. The
    // point is kept for a release that must be reported where the press was.
    reportingClick_ = q;
    reportedDragCell_ = reportCell(q);
}

void TerminalKeyView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    if (reportingClick_) {
        // The host asked for clicks but not drags, so the move is dropped; it does not become a
        // local selection.
        if (!screen_.modes().mouseDrags)
            return;
        const QPointF q = cellAreaPoint(point);
        const CellPosition cell = reportCell(q);
        // One report per cell entered: small moves inside a cell send nothing.
        if (!reportedDragCell_ || *reportedDragCell_ != cell) {
            reportedDragCell_ = cell;
            send(report(MouseReport::dragButton, true, q));
        }
        return;
    }
    if (!selectionAnchor_)
        return;
    const double d = point.y();
    // The margin above the first row counts as outside, so scrolling back works even when the view
    // touches the screen's top edge.
    if (d < TerminalKeyViewLayout::inset)
        startAutoScroll(false);
    else if (d > font_.lineHeight * screen_.height() + TerminalKeyViewLayout::inset)
        startAutoScroll(true);
    else
        stopAutoScroll();

    const CellPosition p
        = TerminalKeyViewLayout::bufferCell(point, font_.characterWidth, font_.lineHeight, screen_);
    switch (selectionGranularity_) {
    case SelectionGranularity::character:
        screen_.setSelection(TextSelection { *selectionAnchor_, p });
        break;
    case SelectionGranularity::word:
        if (!initialSelectionRange_)
            break;
        // selectWord leaves its result in the screen's selection, which is then widened to hold
        // the first word too. Dragging back past the start therefore never loses the word first
        // clicked.
        screen_.selectWord(p);
        if (screen_.selection())
            screen_.setSelection(
                TerminalKeyViewLayout::extendWordSelection(*initialSelectionRange_, *screen_.selection()));
        break;
    case SelectionGranularity::line:
        if (initialSelectionRange_)
            screen_.setSelection(
                TerminalKeyViewLayout::extendLineSelection(*initialSelectionRange_, p.row, screen_.width()));
        break;
    }
}

void TerminalKeyView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF point = event->position();
    if (!reportingClick_) {
        stopAutoScroll();
        // A release in the cell of the press is a plain click: it clears the selection and leaves
        // PRIMARY alone. Word and line selections are published even without a move.
        if (selectionGranularity_ == SelectionGranularity::character && selectionAnchor_
            && TerminalKeyViewLayout::bufferCell(point, font_.characterWidth, font_.lineHeight, screen_)
                == *selectionAnchor_)
            screen_.setSelection(std::nullopt);
        else
            publishSelection();
        selectionAnchor_.reset();
        initialSelectionRange_.reset();
        return;
    }
    // Copied out before the reset, and the reset comes before the mode check, so a host that
    // turned reports off midway leaves no gesture open.
    QPointF r = *reportingClick_;
    reportingClick_.reset();
    reportedDragCell_.reset();
    const TerminalModes& modes = screen_.modes();
    if (!modes.mouseClicks)
        return;
    // A host that follows drags hears the release where it happened; one that takes clicks alone
    // hears it at the press point.
    if (modes.mouseDrags)
        r = cellAreaPoint(point);
    send(report(MouseReport::leftButton, false, r));
}

void TerminalKeyView::wheelEvent(QWheelEvent* event)
{
    // A notch of a mouse wheel is one line; a touchpad gives pixels.
    const bool precise = !event->pixelDelta().isNull();
    double dy = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    // Click reports alone do not give the host the wheel; that takes the drag mode.
    if (!screen_.modes().mouseDrags || forcesLocal(event->modifiers())) {
        const int lines = TerminalKeyViewLayout::localWheelLines(dy);
        if (lines > 0)
            screen_.userScrollUp(lines);
        else if (lines < 0)
            screen_.userScrollDown(-lines);
        return;
    }
    // Pixels become lines: 8 pixels at a line height of 16 are half a line, so two such events
    // make one step.
    if (precise)
        dy /= font_.lineHeight;
    // The fraction left over waits for the next event, so slow touchpad movement is not lost.
    const int steps = pendingWheel_.add(dy);
    if (steps == 0)
        return;
    const std::string one = report(steps > 0 ? MouseReport::wheelUpButton : MouseReport::wheelDownButton,
        true, cellAreaPoint(event->position()));
    std::string bytes;
    for (int i = 0; i < std::abs(steps); ++i)
        bytes += one;
    send(bytes);
}

void TerminalKeyView::startAutoScroll(bool down)
{
    // Further moves outside the grid come here too; starting again at each would keep putting off
    // the next step.
    if (autoScrollClock_->isActive())
        return;
    autoScrollDown_ = down;
    armAutoScroll();
}

void TerminalKeyView::stopAutoScroll()
{
    autoScrollClock_->stop();
}

// One step per interval for as long as the drag stays outside the grid; a step never stops the scrolling
// itself, so the next one is armed after it.
void TerminalKeyView::armAutoScroll()
{
    autoScrollClock_->start(std::chrono::milliseconds(autoScrollIntervalMs), [this] {
        autoScrollStep(autoScrollDown_);
        armAutoScroll();
    });
}

void TerminalKeyView::autoScrollStep(bool down)
{
    if (down) {
        screen_.userScrollDown(1);
        if (selectionAnchor_) {
            // The last row in view: 100 scrollback rows, offset 10 and height 24 give row 113. It
            // is read after the scroll, so the selection takes in the row just uncovered.
            const int row
                = static_cast<int>(screen_.scrollbackCount()) - screen_.scrollOffset() + screen_.height() - 1;
            screen_.setSelection(TextSelection { *selectionAnchor_, { row, screen_.width() - 1 } });
        }
    } else {
        screen_.userScrollUp(1);
        if (selectionAnchor_) {
            // The first row in view, selected from column 0 since the drag runs upwards.
            const int row = static_cast<int>(screen_.scrollbackCount()) - screen_.scrollOffset();
            screen_.setSelection(TextSelection { *selectionAnchor_, { row, 0 } });
        }
    }
}

} // namespace tavren
