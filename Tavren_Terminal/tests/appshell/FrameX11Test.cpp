#include "XvfbProbe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tavren {
namespace {

// Reads probe lines until one starts with `prefix` and has the wanted text, or the probe falls silent.
QString lineStartingWith(XvfbProbe& probe, const QString& prefix, const QString& wanted = {})
{
    for (int lines = 0; lines < 200; ++lines) {
        const QString line = probe.readLine(10000);
        if (line.isEmpty())
            return {};
        if (line.startsWith(prefix + ' ') && (wanted.isEmpty() || line == prefix + ' ' + wanted))
            return line.mid(prefix.size() + 1);
    }
    return {};
}

// A real window is moved and resized, its program ends, and a new program opens the window at that frame,
// kept inside the screen.
TEST(WindowFrameOnX11, AMovedAndResizedWindowReopensAtItsFrameInsideTheScreen)
{
    if (const QString missing = XvfbProbe::missingTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    struct Row {
        const char* what;
        QString moveTo;
        QString sizeTo;
        QString reopensAt;
    };
    const Row rows[] = {
        { "inside the screen", "200 150", "640 420", "200 150 640 420" },
        { "partly off the screen", "1000 600", "640 420", "640 380 640 420" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        XvfbProbe probe;
        ASSERT_TRUE(probe.start(FRAME_PROBE, "1280x800"));
        ASSERT_TRUE(probe.xdotool({ "windowsize", "--sync", probe.windowId(), row.sizeTo.section(' ', 0, 0),
            row.sizeTo.section(' ', 1, 1) }));
        ASSERT_TRUE(probe.xdotool({ "windowmove", "--sync", probe.windowId(), row.moveTo.section(' ', 0, 0),
            row.moveTo.section(' ', 1, 1) }));
        ASSERT_FALSE(lineStartingWith(probe, "frame", row.moveTo + ' ' + row.sizeTo).isEmpty());
        probe.stop();

        ASSERT_TRUE(probe.start(FRAME_PROBE, "1280x800"));
        EXPECT_EQ(lineStartingWith(probe, "at"), row.reopensAt);
    }
}

} // namespace
} // namespace tavren
