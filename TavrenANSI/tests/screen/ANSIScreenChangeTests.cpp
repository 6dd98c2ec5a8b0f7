/*
 * Checks when a screen calls its observers and what it tells them. Assigning a published field
 * calls them at once; text edits and line feeds stay silent until announceChange, the end of the
 * outermost batch or a deferred announcement. The tests subscribe a callback, drive the screen and
 * compare what the callback collected, such as the mask of changed fields or the damaged rows. A
 * subscription lasts as long as its token, so the token is kept in a variable or a Recorder while
 * calls are expected.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace tavren;
using namespace tavren::testing_support;
using Field = ANSIScreen::Field;

namespace {

// Builds the same kind of mask as Change::fields, so that a comparison fails on an extra field as
// well as on a missing one.
std::uint32_t bits(std::initializer_list<Field> fields)
{
    std::uint32_t value = 0;
    for (Field f : fields)
        value |= static_cast<std::uint32_t>(f);
    return value;
}

// The callback holds this, so a Recorder must stay at its address while subscribed. subscription
// comes after changes so that it is destroyed first and no call can reach a dead vector.
struct Recorder {
    std::vector<std::uint32_t> changes;
    ANSIScreen::Subscription subscription;

    explicit Recorder(ANSIScreen& screen)
        : subscription(screen.subscribe([this](const ANSIScreen::Change& c) { changes.push_back(c.fields); }))
    {
    }
};

} // namespace

TEST(ANSIScreenChangeTest, PublishedFieldsAnnounceEachAssignmentAtOnce)
{
    using S = ANSIScreen;
    const std::pair<Field, std::function<void(S&)>> setters[] = {
        { Field::cursorVisible, [](S& s) { s.setCursorVisible(false); } },
        { Field::cursorStyle, [](S& s) { s.setCursorStyle(CursorStyle::steadyBar); } },
        { Field::originMode, [](S& s) { s.setOriginMode(true); } },
        { Field::scrollOffset, [](S& s) { s.setScrollOffset(2); } },
        { Field::hasNewOutputBelow, [](S& s) { s.setHasNewOutputBelow(true); } },
        { Field::modes, [](S& s) { s.setModes(TerminalModes {}); } },
        { Field::backdrop,
            [](S& s) {
                s.setBackdrop(ANSIScreen::Backdrop { 1, 2 });
            } },
        { Field::profile, [](S& s) { s.setProfile(TerminalProfile::modern); } },
        { Field::selection, [](S& s) { s.setSelection(TextSelection {}); } },
        { Field::isFindBarVisible, [](S& s) { s.setFindBarVisible(true); } },
        { Field::searchQuery, [](S& s) { s.setSearchQuery("x"); } },
    };
    for (const auto& [field, set] : setters) {
        ANSIScreen screen(10, 4, 10);
        Recorder recorder(screen);
        set(screen);
        EXPECT_EQ(recorder.changes, (std::vector<std::uint32_t> { bits({ field }) }));
    }

    // The silent fields say nothing by themselves.
    ANSIScreen screen(10, 4, 10);
    Recorder recorder(screen);
    write(screen, U"hello");
    screen.lineFeed();
    // The one call in this group that reaches the observer: it removes the selection, which is a
    // published field, and the change is announced even though nothing was selected on this
    // screen.
    screen.eraseDisplay(0 + 3);
    screen.setCurrentAttributes(redOnBlue());
    screen.setMaxScrollback(3);
    EXPECT_EQ(recorder.changes, (std::vector<std::uint32_t> { bits({ Field::selection }) }))
        << "only ED's removal of the selection is announced";
}

TEST(ANSIScreenChangeTest, BatchAnnouncesOnceWithEveryFieldItChanged)
{
    ANSIScreen screen(4, 3, 2);
    Recorder recorder(screen);
    {
        auto outer = screen.batch();
        screen.setSelection(TextSelection { { 0, 0 }, { 0, 1 } });
        for (int i = 0; i < 10; ++i) {
            write(screen, U"abcdefgh");
            screen.lineFeed();
        }
        {
            auto inner = screen.batch();
            screen.setCursorVisible(false);
        }
        EXPECT_TRUE(recorder.changes.empty()) << "nested batches announce with the outermost one";
        // Set after the inner batch has closed, yet still part of the outer one's single
        // announcement.
        screen.setScrollOffset(1);
    }
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0],
        bits({ Field::selection, Field::cursorVisible, Field::scrollOffset, Field::contents }));

    {
        auto empty = screen.batch();
    }
    EXPECT_EQ(recorder.changes.size(), 2u) << "every batch announces, also one that changed nothing";
    // The batch itself brings the contents bit, even with nothing written.
    EXPECT_EQ(recorder.changes[1], bits({ Field::contents }));
}

TEST(ANSIScreenChangeTest, DamageNamesTheRowsChangedSinceTheLastAnnouncement)
{
    ANSIScreen screen(6, 5, 10);
    std::vector<std::vector<int>> seen;
    // The rows are read inside the callback because each announcement starts the damage afresh;
    // afterwards they could no longer be told.
    auto subscription = screen.subscribe([&](const ANSIScreen::Change&) {
        std::vector<int> rows;
        for (int r = 0; r < screen.height(); ++r)
            if (screen.damage().contains(r))
                rows.push_back(r);
        seen.push_back(rows);
    });
    screen.announceChange(); // the first announcement covers the whole new grid
    {
        auto batch = screen.batch();
        screen.setCursorPosition(1, 0);
        screen.writeCharacter(U'x');
        screen.setCursorPosition(3, 2);
        screen.eraseLine(0);
        screen.moveCursorDown(1); // moving the cursor changes no row
    }
    {
        auto batch = screen.batch();
        // The limits are 1-based: 2 to 4 means rows 1 to 3. The line feed on row 3, the region's
        // bottom, scrolls those three rows and leaves 0 and 4 alone.
        screen.setScrollRegion(2, 4);
        screen.setCursorPosition(3, 0);
        screen.lineFeed();
    }
    {
        auto batch = screen.batch();
        screen.resetScrollRegion();
        screen.setCursorPosition(4, 0);
        screen.lineFeed();
    }
    {
        auto batch = screen.batch();
    }
    EXPECT_EQ(seen,
        (std::vector<std::vector<int>> { { 0, 1, 2, 3, 4 }, { 1, 3 }, { 1, 2, 3 }, { 0, 1, 2, 3, 4 }, {} }));
    EXPECT_TRUE(screen.damage().isEmpty());
}

TEST(ANSIScreenChangeTest, SubscriptionsEndWithTheirTokenAndMayOutliveTheScreen)
{
    // On the heap so that it can be destroyed while a token is still held.
    auto screen = std::make_unique<ANSIScreen>(4, 3, 2);
    int first = 0;
    int second = 0;
    ANSIScreen::Subscription a = screen->subscribe([&](const ANSIScreen::Change&) { ++first; });
    ANSIScreen::Subscription b = screen->subscribe([&](const ANSIScreen::Change&) { ++second; });
    screen->announceChange();
    b.reset();
    screen->announceChange();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);

    // The subscription goes with the token: first rises from 2 to 3 while moved holds it.
    ANSIScreen::Subscription moved = std::move(a);
    screen->announceChange();
    EXPECT_EQ(first, 3);
    screen.reset();
    moved.reset(); // the screen is gone: nothing to do, nothing to crash
}

TEST(ANSIScreenChangeTest, ObserversMaySubscribeAndUnsubscribeWhileCalled)
{
    ANSIScreen screen(4, 3, 2);
    std::vector<std::string> calls;
    // Both tokens are declared before first because its callback resets one and assigns the other.
    ANSIScreen::Subscription second;
    ANSIScreen::Subscription late;
    bool subscribedLate = false;
    ANSIScreen::Subscription first = screen.subscribe([&](const ANSIScreen::Change&) {
        calls.push_back("first");
        second.reset();
        // exchange returns the old value, false on the first call alone, so late is subscribed
        // once and not again on the second announcement.
        if (!std::exchange(subscribedLate, true))
            late = screen.subscribe([&](const ANSIScreen::Change&) { calls.push_back("late"); });
    });
    second = screen.subscribe([&](const ANSIScreen::Change&) { calls.push_back("second"); });
    screen.announceChange();
    EXPECT_EQ(calls, (std::vector<std::string> { "first" }))
        << "removed before its turn, added after the start";
    screen.announceChange();
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "first", "late" }));
}

TEST(ANSIScreenChangeTest, DeferredAnnouncementRunsWhenTheOwnerSaysAndNotAfterTheScreenIsGone)
{
    std::vector<std::function<void()>> queue;
    auto screen = std::make_unique<ANSIScreen>(4, 3, 2);
    int announcements = 0;
    auto subscription = screen->subscribe([&](const ANSIScreen::Change& c) {
        EXPECT_TRUE(c.contains(Field::contents));
        ++announcements;
    });
    // The request is dropped, not kept for later: the queue below ends up with two entries, not
    // three.
    screen->requestDeferredAnnouncement(); // no scheduler yet: nothing
    screen->setDeferredScheduler([&](std::function<void()> work) { queue.push_back(std::move(work)); });
    screen->requestDeferredAnnouncement();
    screen->requestDeferredAnnouncement();
    EXPECT_EQ(announcements, 0);
    // Requests are not merged: each hands the scheduler its own piece of work.
    ASSERT_EQ(queue.size(), 2u);
    queue[0]();
    EXPECT_EQ(announcements, 1);
    screen.reset();
    // This work was queued while the screen lived and runs after its end, so it has to notice that
    // by itself and do nothing.
    queue[1]();
    EXPECT_EQ(announcements, 1);
}
