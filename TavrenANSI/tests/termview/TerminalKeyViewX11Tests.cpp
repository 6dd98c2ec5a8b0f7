// The key view on a private Xvfb display, driven by xdotool: real scan codes, clicks and wheel steps
// give the same reports as the synthetic events of the other tests.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <string>
#include <vector>

namespace {

class TerminalKeyViewX11Test : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        xdotool = QStandardPaths::findExecutable("xdotool");
        if (xvfb.isEmpty() || xdotool.isEmpty())
            return;
        server = std::make_unique<QProcess>();
        server->start(xvfb, { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24" });
        const QString number = readLine(*server, 10000);
        if (number.isEmpty())
            return;
        display = ":" + number.trimmed();
        probe = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        probe->setProcessEnvironment(environment);
        probe->start(TAVREN_TERMVIEW_X11_PROBE);
        const QString ready = readLine(*probe, 10000);
        if (!ready.startsWith("ready "))
            return;
        const QString id = ready.mid(6).trimmed();
        for (int attempt = 0; attempt < 20; ++attempt) {
            run({ "windowfocus", "--sync", id });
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
        ASSERT_FALSE(windowId.isEmpty()) << "the key view did not take the keyboard on Xvfb";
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

    static bool run(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        tool.setProcessEnvironment(environment);
        tool.start(xdotool, arguments);
        return tool.waitForFinished(5000) && tool.exitCode() == 0;
    }

    static std::vector<std::string> lines(size_t count)
    {
        std::vector<std::string> got;
        for (size_t i = 0; i < count; ++i)
            got.push_back(readLine(*probe, 5000).toStdString());
        return got;
    }

    static std::string hex(std::string_view bytes)
    {
        std::string out;
        char buffer[3];
        for (unsigned char byte : bytes) {
            std::snprintf(buffer, sizeof buffer, "%02X", byte);
            out += buffer;
        }
        return out;
    }

    static inline QString xdotool;
    static inline QString display;
    static inline QString windowId;
    static inline std::unique_ptr<QProcess> server;
    static inline std::unique_ptr<QProcess> probe;
};

TEST_F(TerminalKeyViewX11Test, RealKeysClicksAndWheelStepsGiveTheReports)
{
    struct Case {
        QStringList arguments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { { "key", "a" }, { hex("\x1b[=30K"), hex("a"), hex("\x1b[=30k") } },
        { { "key", "Return" }, { hex("\x1b[=28K"), hex("\r\n"), hex("\x1b[=28k") } },
        // xdotool lets go of the modifier first.
        { { "key", "shift+Tab" },
            { hex("\x1b[=42K"), hex("\x1b[=15K"), hex("\x1b[Z"), hex("\x1b[=42k"), hex("\x1b[=15k") } },
        // The cell at column 2, row 1 of the grid (8 by 16 cells behind an inset of 8).
        { { "mousemove", "--window", windowId, "28", "36", "click", "1" },
            { hex("\x1b[<0;3;2M"), hex("\x1b[<0;3;2m") } },
        { { "click", "4" }, { hex("\x1b[<64;3;2M") } },
        { { "click", "5" }, { hex("\x1b[<65;3;2M") } },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run(c.arguments)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(lines(c.lines.size()), c.lines) << c.arguments.join(' ').toStdString();
    }
}

} // namespace
