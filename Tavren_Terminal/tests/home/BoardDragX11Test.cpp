// A card dragged onto another with the real pointer on a private X server: it moves at once and is dimmed
// while the drag runs, and is whole again after the drop and after a drag cancelled with Escape.
#include "XvfbProbe.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRect>

namespace tavren {
namespace {

class BoardDrag : public testing::Test {
protected:
    // Reads lines until `wanted` comes, noting the slots' rectangles on the way; false when the probe falls
    // silent first.  Silence is a minute: a starved machine may take seconds between two lines.
    bool waitFor(const QString& wanted)
    {
        for (int lines = 0; lines < 400; ++lines) {
            const QString line = probe.readLine(60000);
            if (line.isEmpty())
                return false;
            const QStringList parts = line.split(' ');
            if (parts.size() == 6 && parts[0] == "slot")
                slots_[parts[1]]
                    = QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
            if (line == wanted)
                return true;
        }
        return false;
    }

    // A little off the centre: the pointer may rest on the centre already, and a synchronous move that
    // moves nothing would wait for ever.
    bool pointAt(const QString& name)
    {
        const QPoint at = slots_.value(name).center() + QPoint(9, 4);
        return probe.xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()) });
    }

    // Presses on `from` and moves in small steps to the middle of `to`.
    bool dragOnto(const QString& from, const QString& to)
    {
        if (!pointAt(from) || !probe.xdotool({ "mousedown", "1" }))
            return false;
        const QPoint start = slots_.value(from).center() + QPoint(9, 4);
        const QPoint end = slots_.value(to).center();
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = start + (end - start) * step / 12;
            if (!probe.xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()) }))
                return false;
        }
        return true;
    }

    XvfbProbe probe;
    QHash<QString, QRect> slots_;
};

TEST_F(BoardDrag, TheDraggedCardMovesDimsAndIsRestoredAfterTheDropAndAfterEscape)
{
    if (const QString missing = XvfbProbe::missingTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    ASSERT_TRUE(probe.start(DRAG_PROBE, "1280x800"));
    ASSERT_TRUE(waitFor("order ABC"));

    ASSERT_TRUE(dragOnto("B", "A"));
    ASSERT_TRUE(waitFor("order BAC"));
    ASSERT_TRUE(waitFor("dimmed B"));
    ASSERT_TRUE(probe.xdotool({ "mouseup", "1" }));
    ASSERT_TRUE(waitFor("dimmed none"));
    ASSERT_TRUE(waitFor("dragging none"));

    ASSERT_TRUE(dragOnto("B", "C"));
    ASSERT_TRUE(waitFor("dimmed B"));
    ASSERT_TRUE(probe.xdotool({ "key", "Escape" }));
    ASSERT_TRUE(waitFor("dimmed none"));
    ASSERT_TRUE(waitFor("dragging none"));
    probe.xdotool({ "mouseup", "1" });
}

} // namespace
} // namespace tavren
