/*
 * Sends hand-made mouse and wheel events to a key view and checks which of two paths they take:
 * encoded as reports for the host, collected in sent and drained by take(), or handled locally as
 * selection and scrolling of the screen. The modes set by report() choose the path, and Shift or
 * Alt turns a press back to the local one. Gestures carry state from press to release, and waits
 * keep neighbouring local gestures from joining into a multiple click.
 */
#include "KeyViewFixture.h"

#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

namespace tavren {
namespace {

using namespace tavren::testing;

class TerminalKeyViewMouseTest : public KeyViewFixture {
protected:
    // The middle of a cell of the visible screen, in view coordinates.
    static QPointF at(int row, int col) { return QPointF(8 + 8 * col + 4, 8 + 16 * row + 8); }

    void mouse(QEvent::Type type, QPointF point, Qt::KeyboardModifiers modifiers = {})
    {
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, view.mapToGlobal(point), button, held, modifiers);
        QApplication::sendEvent(&view, &event);
    }
    void press(QPointF p, Qt::KeyboardModifiers m = {}) { mouse(QEvent::MouseButtonPress, p, m); }
    void move(QPointF p, Qt::KeyboardModifiers m = {}) { mouse(QEvent::MouseMove, p, m); }
    void release(QPointF p, Qt::KeyboardModifiers m = {}) { mouse(QEvent::MouseButtonRelease, p, m); }
    // Plays the order in which Qt delivers repeated clicks: for a count of 3 that is press,
    // release, double click, release, press, release. The third press is a plain one, so the view
    // itself must tell a triple click from a new click.
    void click(QPointF p, int count)
    {
        for (int i = 0; i < count; ++i) {
            mouse(i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, p);
            release(p);
        }
    }
    // Angles are in eighths of a degree, 120 to a common wheel notch; pixel deltas stay empty for
    // a plain wheel and are given for a touchpad.
    void wheel(QPointF point, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(
            point, view.mapToGlobal(point), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }
    void report(bool clicks, bool drags, bool sgr = false, bool pixels = false)
    {
        setModes(screen, [&](TerminalModes& m) {
            m.mouseClicks = clicks;
            m.mouseDrags = drags;
            m.sgrMouse = sgr;
            m.sgrPixels = pixels;
        });
    }
};

TEST_F(TerminalKeyViewMouseTest, ClicksAreReportedInTheFormTheHostAsked)
{
    struct Case {
        const char* name;
        bool sgr;
        bool pixels;
        QPointF point;
        std::string pressed;
        std::string released;
    };
    // The classic form has three bytes, each offset by 32: button, then column and row counted
    // from 1. Row 23, column 79 gives 80 + 32 = 0x70 and 24 + 32 = 0x38; a release is button 3, so
    // 0x23. SGR writes decimals, keeps the button and marks a release with a small m. For pixels
    // the inset of 8 is taken off: 14 and 24 become 15 and 25.
    const Case cases[] = {
        { "classic", false, false, at(0, 0), "\x1b[M\x20\x21\x21", "\x1b[M\x23\x21\x21" },
        { "classic, far", false, false, at(23, 79), "\x1b[M\x20\x70\x38", "\x1b[M\x23\x70\x38" },
        { "SGR", true, false, at(0, 0), "\x1b[<0;1;1M", "\x1b[<0;1;1m" },
        { "SGR cells", true, false, at(9, 4), "\x1b[<0;5;10M", "\x1b[<0;5;10m" },
        { "pixels", true, true, QPointF(8 + 14, 8 + 24), "\x1b[<0;15;25M", "\x1b[<0;15;25m" },
        { "pixels need SGR", false, true, at(0, 0), "\x1b[M\x20\x21\x21", "\x1b[M\x23\x21\x21" },
    };
    for (const Case& c : cases) {
        report(true, false, c.sgr, c.pixels);
        press(c.point);
        EXPECT_EQ(take(), c.pressed) << c.name;
        release(c.point);
        EXPECT_EQ(take(), c.released) << c.name;
    }
    EXPECT_EQ(screen.selection(), std::nullopt);
}

TEST_F(TerminalKeyViewMouseTest, DragsAreReportedOncePerCellWhenAsked)
{
    report(true, false);
    press(at(0, 0));
    move(at(0, 3));
    release(at(0, 3));
    // Without drag reports: no motion, and the release where the press was.
    EXPECT_EQ(sent, (std::vector<std::string> { "\x1b[M\x20\x21\x21", "\x1b[M\x23\x21\x21" }));
    sent.clear();

    report(true, true);
    press(at(0, 0));
    // x goes from 12 to 14 and cell 0 spans 8 to 16, so nothing is reported. Of the four moves the
    // two into a new cell are, with 0x40: button 0, plus 32 for motion, plus the offset of 32.
    move(at(0, 0) + QPointF(2, 0));
    move(at(0, 1));
    move(at(0, 1) + QPointF(1, 1));
    move(at(1, 1));
    release(at(1, 1));
    EXPECT_EQ(sent,
        (std::vector<std::string> {
            "\x1b[M\x20\x21\x21", "\x1b[M\x40\x22\x21", "\x1b[M\x40\x22\x22", "\x1b[M\x23\x22\x22" }));
}

TEST_F(TerminalKeyViewMouseTest, ShiftOrAltForcesALocalSelection)
{
    writeText(screen, U"hello world");
    report(true, true);
    for (auto modifier : { Qt::ShiftModifier, Qt::AltModifier }) {
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50); // not a double click
        press(at(0, 1), modifier);
        move(at(0, 4), modifier);
        release(at(0, 4), modifier);
        EXPECT_EQ(take(), "");
        EXPECT_EQ(screen.selection(), (TextSelection { { 0, 1 }, { 0, 4 } }));
    }
}

TEST_F(TerminalKeyViewMouseTest, LocalGesturesSelectByCharacterWordAndLine)
{
    writeText(screen, U"one two three\nfour");
    press(at(0, 2));
    move(at(1, 1));
    EXPECT_EQ(screen.selection(), (TextSelection { { 0, 2 }, { 1, 1 } }));
    move(at(0, 2));
    release(at(0, 2));
    EXPECT_EQ(screen.selection(), std::nullopt); // back to the press cell clears

    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    click(at(0, 9), 2);
    EXPECT_EQ(screen.selectedText(), "three");
    // A double click and a drag to the left adds whole words and keeps the first.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    // click() would release before the drag, so the double click is spelled out and its button
    // stays down.
    mouse(QEvent::MouseButtonPress, at(0, 9));
    release(at(0, 9));
    mouse(QEvent::MouseButtonDblClick, at(0, 9));
    // Column 5 lies in "two" (4 to 6); joined with "three" (8 to 12) the selection runs from 4 to
    // 12.
    move(at(0, 5));
    EXPECT_EQ(screen.selectedText(), "two three");
    release(at(0, 5));

    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    click(at(0, 1), 3);
    EXPECT_EQ(screen.selection(), (TextSelection { { 0, 0 }, { 0, 79 } }));
    EXPECT_EQ(take(), "");
}

TEST_F(TerminalKeyViewMouseTest, DraggingAboveTheGridScrollsBackAndStretchesTheSelection)
{
    // The view takes ownership of the clock, so a reference is kept for advancing the time. It is
    // valid as long as the view holds this clock.
    auto owned = std::make_unique<ManualViewClock>();
    ManualViewClock& clock = *owned;
    view.setAutoScrollClock(std::move(owned));
    const auto interval = std::chrono::milliseconds(TerminalKeyView::autoScrollIntervalMs);
    fillScrollback(60);
    const int scrollback = static_cast<int>(screen.scrollbackCount());
    press(at(5, 3));
    move(QPointF(20, 2));
    const int before = screen.scrollOffset();
    for (int step = 0; step < 3; ++step)
        clock.advance(interval);
    const int offset = screen.scrollOffset();
    EXPECT_EQ(offset, before + 3); // a row per interval
    ASSERT_TRUE(screen.selection());
    // Rows count from the top of the scrollback, so the first visible one is scrollback - offset.
    // The end snaps to column 0, although x = 20 lies in column 1.
    EXPECT_EQ(screen.selection()->end, (CellPosition { scrollback - offset, 0 }));
    move(at(5, 3)); // back into the grid: the scrolling stops
    const int stopped = screen.scrollOffset();
    for (int step = 0; step < 3; ++step)
        clock.advance(interval);
    EXPECT_EQ(screen.scrollOffset(), stopped);
    release(at(5, 3));
}

TEST_F(TerminalKeyViewMouseTest, TheWheelScrollsLocallyOrReports)
{
    fillScrollback(60);
    wheel(at(0, 0), QPoint(0, 120));
    EXPECT_EQ(screen.scrollOffset(), 1);
    // Nine notches in one event move three lines, not nine: 1 + 3 = 4. A fifth of a notch still
    // moves a whole line, so the next event goes back to 3.
    wheel(at(0, 0), QPoint(0, 9 * 120));
    EXPECT_EQ(screen.scrollOffset(), 4);
    wheel(at(0, 0), QPoint(0, -24));
    EXPECT_EQ(screen.scrollOffset(), 3);
    report(true, false); // clicks without drags: the wheel still scrolls
    wheel(at(0, 0), QPoint(0, 120));
    EXPECT_EQ(screen.scrollOffset(), 4);
    EXPECT_EQ(take(), "");

    screen.scrollToBottom();
    report(true, true, true);
    wheel(at(9, 4), QPoint(0, 120));
    EXPECT_EQ(take(), "\x1b[<64;5;10M");
    // Two lines down go out as two reports in a single call, hence one string in sent. Codes 64
    // and 65 are wheel up and wheel down.
    wheel(at(9, 4), QPoint(0, -240));
    EXPECT_EQ(sent, (std::vector<std::string> { "\x1b[<65;5;10M\x1b[<65;5;10M" }));
    sent.clear();
    // A touchpad's 2.5 lines make two reports and keep half a line for the next movement.
    wheel(at(0, 0), QPoint(0, 300), QPoint(0, 40));
    EXPECT_EQ(take(), "\x1b[<64;1;1M\x1b[<64;1;1M");
    // Ten pixels are 0.625 of a 16-pixel row; with the half line kept that is 1.125, so one
    // report.
    wheel(at(0, 0), QPoint(0, 120), QPoint(0, 10));
    EXPECT_EQ(take(), "\x1b[<64;1;1M");
    wheel(at(0, 0), QPoint(0, 120), {}, Qt::ShiftModifier);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(screen.scrollOffset(), 1);
}

TEST_F(TerminalKeyViewMouseTest, AReportedPressWithoutACallbackStillOwnsTheGesture)
{
    // With nobody to receive it, the press still counts as reported; otherwise the drag over
    // "hello" would leave a selection.
    view.onInput = nullptr;
    writeText(screen, U"hello");
    report(true, true);
    press(at(0, 0));
    move(at(0, 4));
    release(at(0, 4));
    EXPECT_EQ(screen.selection(), std::nullopt);
}

} // namespace
} // namespace tavren
