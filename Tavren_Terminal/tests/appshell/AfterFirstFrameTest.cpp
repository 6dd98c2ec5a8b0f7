/*
 * Checks when AfterFirstFrame::call runs the work it is given. The work never runs inside the call
 * itself: it waits for the event loop, and for a window not yet drawn also for its first paint. A
 * window destroyed before then still lets it run, while a destroyed context cancels it.
 */
#include "platform/ui/AfterFirstFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavren {
namespace {

// A window that notes whether it had been drawn when the work ran.
class DrawnWindow : public QWidget {
public:
    bool drawn = false;

protected:
    void paintEvent(QPaintEvent*) override { drawn = true; }
};

TEST(AfterFirstFrame, WorkRunsOnceTheWindowHasBeenDrawn)
{
    DrawnWindow window;
    window.resize(200, 100);
    window.show();
    QObject context;
    // Empty means that the work has not run; a value tells whether the window had been painted
    // when it did.
    std::optional<bool> drawnWhenRun;
    AfterFirstFrame::call(window, &context, [&] { drawnWhenRun = window.drawn; });
    EXPECT_FALSE(drawnWhenRun) << "ran before the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawnWhenRun.has_value(); }));
    EXPECT_TRUE(*drawnWhenRun);

    // A window drawn already: from the event loop, at once.
    bool again = false;
    AfterFirstFrame::call(window, &context, [&] { again = true; });
    EXPECT_FALSE(again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again; }));
}

TEST(AfterFirstFrame, AWindowThatGoesUndrawnStillRunsTheWorkAndAGoneContextRunsNothing)
{
    QObject context;
    int ran = 0;
    auto window = std::make_unique<DrawnWindow>();
    window->show();
    AfterFirstFrame::call(*window, &context, [&] { ++ran; });
    window.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 1; }));

    auto shown = std::make_unique<DrawnWindow>();
    shown->show();
    auto gone = std::make_unique<QObject>();
    AfterFirstFrame::call(*shown, gone.get(), [&] { ++ran; });
    gone.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->drawn; }));
    // One more turn of the event loop after the paint gives a queued call its chance to run, so
    // ran staying at 1 shows that it was dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace tavren
