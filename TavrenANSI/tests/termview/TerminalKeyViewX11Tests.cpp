// The key view on a private Xvfb display, driven by xdotool: real scan codes, clicks and wheel steps
// give the same reports as the synthetic events of the other tests.
#include "XvfbProbe.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>
#include <vector>

namespace {

class TerminalKeyViewX11Test : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (tavren::XvfbProbe::missingTools().isEmpty()) {
            x11 = std::make_unique<tavren::XvfbProbe>();
            started = x11->start(TAVREN_TERMVIEW_X11_PROBE, "800x600");
        }
    }

    static void TearDownTestSuite() { x11.reset(); }

    void SetUp() override
    {
        if (!x11)
            GTEST_SKIP() << tavren::XvfbProbe::missingTools().toStdString();
        ASSERT_TRUE(started) << "the key view did not take the keyboard on Xvfb";
    }

    static std::vector<std::string> lines(size_t count)
    {
        std::vector<std::string> got;
        for (size_t i = 0; i < count; ++i)
            got.push_back(x11->readLine(5000).toStdString());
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

    static inline std::unique_ptr<tavren::XvfbProbe> x11;
    static inline bool started = false;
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
        { { "mousemove", "--window", x11->windowId(), "28", "36", "click", "1" },
            { hex("\x1b[<0;3;2M"), hex("\x1b[<0;3;2m") } },
        { { "click", "4" }, { hex("\x1b[<64;3;2M") } },
        { { "click", "5" }, { hex("\x1b[<65;3;2M") } },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(x11->xdotool(c.arguments)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(lines(c.lines.size()), c.lines) << c.arguments.join(' ').toStdString();
    }
}

// Asking an X clipboard anything lists its formats, and listing them loads every image-format plugin and
// the decoders behind them: a view that has not been asked to paste must not ask.
TEST_F(TerminalKeyViewX11Test, AViewNotAskedToPasteLoadsNoImageDecoder)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(x11->probeProcessId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QStringList loaded;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            loaded << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
    }
    loaded.removeDuplicates();
    EXPECT_TRUE(loaded.isEmpty()) << loaded.join(QLatin1Char(' ')).toStdString();
}

} // namespace
