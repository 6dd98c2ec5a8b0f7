// Real key events from an X server: xdotool types into a probe window on a private Xvfb display, so that
// the scan codes, texts and Qt keys are the ones X11 and Qt really produce.
#include "TavrenANSI/input/KeyEvent.h"

#include "XvfbProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using tavren::Key;

namespace {

// Builds a line in the exact format KeyProbe prints: key number, evdev code, then the bytes as hex
// without spaces. A key that sends nothing has no third field and no trailing space, and -1 stands
// for a key without a code.
std::string line(Key key, int evdev, std::string bytes = {})
{
    std::string out = std::to_string(static_cast<int>(key)) + " " + std::to_string(evdev);
    return bytes.empty() ? out : out + " " + bytes;
}

// Starts the X server and probe once for the whole suite and shares them through static members.
class X11KeyTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A missing tool leaves x11 null, while a failed start is only recorded in started; SetUp
        // turns the first into a skip and the second into a failure.
        if (tavren::XvfbProbe::missingTools().isEmpty()) {
            x11 = std::make_unique<tavren::XvfbProbe>();
            started = x11->start(TAVREN_X11_KEY_PROBE, "640x480");
        }
    }

    // Destroys the probe when the suite ends instead of leaving it to static destruction at
    // program exit.
    static void TearDownTestSuite() { x11.reset(); }

    void SetUp() override
    {
        if (!x11)
            GTEST_SKIP() << tavren::XvfbProbe::missingTools().toStdString();
        ASSERT_TRUE(started) << "the probe window did not take the keyboard on Xvfb";
    }

    static inline std::unique_ptr<tavren::XvfbProbe> x11;
    static inline bool started = false;
};

TEST_F(X11KeyTest, KeysTypedOnARealServerGiveTheTerminalsBytesAndCodes)
{
    // A chord prints one line per key that goes down, modifiers first. "exclam" needs Shift on
    // this layout, so a Shift line precedes the key with evdev code 2, which has no Key of its own
    // but still sends 0x21.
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
        ASSERT_TRUE(x11->xdotool({ "key", c.keys })) << c.keys;
        std::vector<std::string> got;
        // Reads exactly as many lines as the case expects, and the whole list is compared at once
        // so that a failure shows the full chord.
        for (size_t i = 0; i < c.lines.size(); ++i)
            got.push_back(x11->readLine(5000).toStdString());
        EXPECT_EQ(got, c.lines) << c.keys;
    }
}

} // namespace
