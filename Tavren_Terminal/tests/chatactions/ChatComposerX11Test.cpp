// The composer's keys on a real X server, typed with xdotool: Return sends, Shift+Return breaks the line,
// Tab completes a mention, Return saves an edit and Escape ends one; a picture that xclip put on the
// clipboard is pasted as a picture, not as text.
#include "XvfbProbe.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

class ChatComposerX11 : public testing::Test {
protected:
    ~ChatComposerX11() override
    {
        if (clipboard_.state() != QProcess::NotRunning) {
            clipboard_.kill();
            clipboard_.waitForFinished(5000);
        }
    }

    // Reads lines until `wanted`; false when the probe ends or has said a great deal else first.
    bool waitFor(const QString& wanted)
    {
        for (int lines = 0; lines < 200; ++lines) {
            const QString line = probe.nextLine();
            if (line.isEmpty())
                break;
            seen_.append(line);
            if (line == wanted)
                return true;
        }
        ADD_FAILURE() << "no \"" << wanted.toStdString() << "\" after: " << seen_.join(" | ").toStdString();
        return false;
    }
    bool startsWith(const QString& prefix, QString* line)
    {
        for (int lines = 0; lines < 200; ++lines) {
            *line = probe.nextLine();
            if (line->isEmpty())
                return false;
            if (line->startsWith(prefix))
                return true;
        }
        return false;
    }
    bool type(const QString& text) { return probe.xdotool({ "type", "--delay", "20", text }); }
    bool key(const QString& name) { return probe.xdotool({ "key", name }); }

    XvfbProbe probe;
    QProcess clipboard_;
    QStringList seen_;
};

TEST_F(ChatComposerX11, KeysSendBreakCompleteSaveAndCancel)
{
    if (const QString missing = XvfbProbe::missingTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    ASSERT_TRUE(probe.start(COMPOSER_PROBE, "800x600"));

    ASSERT_TRUE(type("hello"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("sent hello"));

    ASSERT_TRUE(type("two"));
    ASSERT_TRUE(key("shift+Return"));
    ASSERT_TRUE(type("lines"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("sent two\\nlines"));

    ASSERT_TRUE(type("hi @am"));
    ASSERT_TRUE(waitFor("input hi @am|"));
    ASSERT_TRUE(key("Tab"));
    ASSERT_TRUE(waitFor("input hi @amber |"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("sent hi @amber"));

    ASSERT_TRUE(type("start editing"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("editing on"));
    ASSERT_TRUE(waitFor("input old text|"));
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(type(" now"));
    ASSERT_TRUE(waitFor("input old text now|"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("sent /edit 42 old text now"));
    ASSERT_TRUE(waitFor("editing off"));

    ASSERT_TRUE(type("start editing"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("editing on"));
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(waitFor("editing off"));
}

TEST_F(ChatComposerX11, APictureOnTheClipboardIsPastedAsAPicture)
{
    if (const QString missing = XvfbProbe::missingTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (xclip.isEmpty())
        GTEST_SKIP() << "needs xclip";
    ASSERT_TRUE(probe.start(COMPOSER_PROBE, "800x600"));

    QTemporaryDir dir;
    const QString path = dir.filePath("clip.png");
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path, "PNG"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", probe.display());
    clipboard_.setProcessEnvironment(environment);
    // In the foreground, so that the test ends it; it serves the picture until then.
    clipboard_.start(xclip, { "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path });
    ASSERT_TRUE(clipboard_.waitForStarted(10000));

    // xclip owns the selection a while after it starts, longer on a busy machine: ask the server until the
    // picture is offered, for as long as xclip runs.
    bool offered = false;
    while (!offered && clipboard_.state() == QProcess::Running) {
        QProcess targets;
        targets.setProcessEnvironment(environment);
        targets.start(xclip, { "-o", "-selection", "clipboard", "-t", "TARGETS" });
        offered = targets.waitForFinished(-1) && targets.readAllStandardOutput().contains("image/png");
    }
    ASSERT_TRUE(offered);
    ASSERT_TRUE(key("ctrl+v"));
    QString line;
    ASSERT_TRUE(startsWith("pasted ", &line));
    const QStringList parts = line.split(' ');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1], "png");
    EXPECT_GT(parts[2].toLongLong(), 0);
}

} // namespace
} // namespace tavren
