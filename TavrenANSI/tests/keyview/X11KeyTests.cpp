// Real key events from an X server: xdotool types into a probe window on a private Xvfb display, so that
// the scan codes, texts and Qt keys are the ones X11 and Qt really produce.
#include "TavrenANSI/KeyEvent.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <string>
#include <vector>

using tavren::Key;

namespace {

std::string line(Key key, int evdev, std::string bytes = {})
{
    std::string out = std::to_string(static_cast<int>(key)) + " " + std::to_string(evdev);
    return bytes.empty() ? out : out + " " + bytes;
}

class X11KeyTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        xdotool = QStandardPaths::findExecutable("xdotool");
        if (xvfb.isEmpty() || xdotool.isEmpty())
            return;
        server = std::make_unique<QProcess>();
        // The server picks a free display and writes its number to standard output; no TCP listener.
        server->start(xvfb, { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24" });
        const QString number = readLine(*server, 10000);
        if (number.isEmpty())
            return;
        display = ":" + number.trimmed();

        probe = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        probe->setProcessEnvironment(environment);
        probe->start(TAVREN_X11_KEY_PROBE);
        const QString ready = readLine(*probe, 10000);
        if (!ready.startsWith("ready "))
            return;
        // The window may not be mapped yet when the probe starts; focusing it fails until it is.
        const QString id = ready.mid(6).trimmed();
        for (int attempt = 0; attempt < 20; ++attempt) {
            runXdotool({ "windowfocus", "--sync", id });
            if (readLine(*probe, 250) == "focused") {
                windowId = id;
                return;
            }
        }
    }

    static void TearDownTestSuite()
    {
        for (auto* process : { probe.get(), server.get() }) {
            if (process) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        probe.reset();
        server.reset();
    }

    void SetUp() override
    {
        if (xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_FALSE(windowId.isEmpty()) << "the probe window did not take the keyboard on Xvfb";
    }

    static QString readLine(QProcess& process, int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!process.canReadLine()) {
            if (deadline.hasExpired()
                || !process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return {};
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    static bool runXdotool(const QStringList& arguments)
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        run.setProcessEnvironment(environment);
        run.start(xdotool, arguments);
        return run.waitForFinished(5000) && run.exitCode() == 0;
    }

    static inline QString xdotool;
    static inline QString display;
    static inline QString windowId;
    static inline std::unique_ptr<QProcess> server;
    static inline std::unique_ptr<QProcess> probe;
};

TEST_F(X11KeyTest, KeysTypedOnARealServerGiveTheTerminalsBytesAndCodes)
{
    struct Case {
        const char* keys;
        std::vector<std::string> lines; // one per key press: key, evdev code, bytes (modern profile)
    } cases[] = {
        { "a", { line(Key::a, 30, "61") } },
        { "shift+a", { line(Key::shift, 42), line(Key::a, 30, "41") } },
        { "ctrl+c", { line(Key::control, 29), line(Key::c, 46, "03") } },
        { "alt+a", { line(Key::alt, 56), line(Key::a, 30, "61") } },
        { "Return", { line(Key::enter, 28, "0D") } },
        { "KP_Enter", { line(Key::keypadEnter, 96, "0D") } },
        { "BackSpace", { line(Key::backspace, 14, "7F") } },
        { "Delete", { line(Key::deleteForward, 111, "1B5B337E") } },
        { "shift+Tab", { line(Key::shift, 42), line(Key::backTab, 15, "1B5B5A") } },
        { "Up", { line(Key::up, 103, "1B5B41") } },
        { "Home", { line(Key::home, 102, "1B5B48") } },
        { "Next", { line(Key::pageDown, 109, "1B5B367E") } },
        { "F1", { line(Key::f1, 59) } },
        { "KP_Add", { line(Key::keypadPlus, 78, "2B") } },
        { "Insert", { line(Key::insert, -1) } },
        { "exclam", { line(Key::shift, 42), line(Key::unknown, 2, "21") } },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(runXdotool({ "key", c.keys })) << c.keys;
        std::vector<std::string> got;
        for (size_t i = 0; i < c.lines.size(); ++i)
            got.push_back(readLine(*probe, 5000).toStdString());
        EXPECT_EQ(got, c.lines) << c.keys;
    }
}

} // namespace
