/*
 * Checks that the terminal view offers its screen as accessible text and announces changes to it.
 * Text is written straight into an ANSIScreen, the view is asked for its accessible interface, and
 * a handler collects the text updates that the view sends. The view runs on a manual clock, so a
 * frame is drawn only when a test flushes it or advances the time. The handler is a plain
 * function, which is why the events are kept outside the fixture and cleared for each test.
 */
#include "AccessibilityFixture.h"
#include "TermViewTestSupport.h"

#include "TavrenANSI/view/ANSITerminalView.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::testing;

// The text events that reached the accessibility layer, as (inserted, removed) pairs.
std::vector<std::pair<QString, QString>> terminalTextEvents;

void recordTerminalEvent(QAccessibleEvent* event)
{
    // The type is checked first because the cast is valid only for text updates; other events are
    // passed over.
    if (event->type() == QAccessible::TextUpdated) {
        auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        terminalTextEvents.emplace_back(update->textInserted(), update->textRemoved());
    }
}

class TerminalAccessibleTest : public ::testing::Test {
protected:
    // Declared before view, which is built on it, and so destroyed after it.
    ANSIScreen screen { 10, 4, 100 };
    ANSITerminalView view { screen, vgaFont(), PaletteColors::tavren(), TerminalProfile::bbsClassic };
    ManualViewClock* clock = nullptr;

    void SetUp() override
    {
        auto owned = std::make_unique<ManualViewClock>();
        // The pointer is kept before ownership moves to the view; it is good for as long as the
        // view holds that clock.
        clock = owned.get();
        view.setFrameClock(std::move(owned));
        // Ten columns of 8 and four rows of 16, with 16 to spare each way: 96 by 80.
        view.resize(10 * 8 + 16, 4 * 16 + 16);
        terminalTextEvents.clear();
        ASSERT_TRUE(test::waitForAccessibilityBridge());
        QAccessible::installUpdateHandler(recordTerminalEvent);
    }
    // Taken out again so that events from later tests don't reach this recorder.
    void TearDown() override { QAccessible::installUpdateHandler(nullptr); }

    QAccessibleTextInterface* text()
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        return accessible ? accessible->textInterface() : nullptr;
    }
};

TEST_F(TerminalAccessibleTest, ReadsTheRowsOnScreenAsTextWithTheCursorInIt)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Terminal);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Terminal"));
    ASSERT_NE(text(), nullptr);

    writeText(screen, U"Login: \nPass: ab");
    // Four rows joined by three line breaks, with the blank after "Login:" dropped: 6 + 1 + 8 + 1
    // + 0 + 1 + 0 = 17 characters. The second row therefore starts at 7, and the end offset of a
    // range is exclusive, so 7 to 11 is "Pass".
    EXPECT_EQ(text()->text(0, -1), QStringLiteral("Login:\nPass: ab\n\n"));
    EXPECT_EQ(text()->characterCount(), 17);
    // The cursor stands after "ab" on the second row.
    EXPECT_EQ(text()->cursorPosition(), 7 + 8);
    EXPECT_EQ(text()->text(7, 11), QStringLiteral("Pass"));
    EXPECT_EQ(accessible->text(QAccessible::Value), text()->text(0, -1));
}

TEST_F(TerminalAccessibleTest, ChangesAreAnnouncedOncePerFrameWithWhatChanged)
{
    // The first frame makes one announcement of its own; it is cleared so that the counts below
    // start from nothing.
    view.flushPendingFrame();
    EXPECT_EQ(terminalTextEvents.size(), 1u);
    terminalTextEvents.clear();
    for (char32_t c : std::u32string_view(U"hello"))
        writeText(screen, std::u32string(1, c));
    // Nothing is told until the frame is drawn, and then once for the whole burst.
    EXPECT_TRUE(terminalTextEvents.empty());
    clock->advance(std::chrono::seconds(1));
    ASSERT_EQ(terminalTextEvents.size(), 1u);
    EXPECT_EQ(terminalTextEvents[0].first, QStringLiteral("hello"));
    EXPECT_EQ(terminalTextEvents[0].second, QString());

    // A frame that changes nothing of the text (a blink) says nothing.
    view.setBlinkPhase(!view.blinkPhase());
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(terminalTextEvents.size(), 1u);
}

} // namespace
} // namespace tavren
