/*
 * Passes JSON chat events to TerminalChatEvents and checks the three places they can change: the
 * session's unread mail count, the stored closed conversations and the notifier's unread state.
 * Unread counts go in through handleUnreadCount, the other events through handleChatEvent.
 * Conversation tests first put names in the settings, then send an event and read the settings
 * back.
 */
#include "chat/ClosedDMStore.h"
#include "terminal/TerminalChatEvents.h"

#include "TermWindowTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// Text that does not parse, or is not an object, becomes an empty object without an error, so a
// typo in a test's JSON acts as an event with no type.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

class ChatEvents : public ::testing::Test {
protected:
    void chat(const char* text)
    {
        TerminalChatEvents::handleChatEvent(
            fixture.session(), json(text), { &fixture.defaults(), &fixture.notifier() });
    }
    // The board key is host, underscore, port, and has to match the fixture's default board,
    // bbs.example on 2323.
    QString legacyKey() const { return ClosedDMStore::legacyKey(QStringLiteral("bbs.example_2323")); }
    // Maps a lower-case name to its closing time in seconds since the epoch.
    QHash<QString, double> closed()
    {
        return ClosedDMStore::closedDMs(fixture.defaults(), QStringLiteral("bbs.example_2323"));
    }

    BoardFixture fixture;
};

} // namespace

TEST_F(ChatEvents, UnreadCountIsPublishedOnlyForItsType)
{
    struct Case {
        const char* event;
        int expected;
    };
    // The cases share one session, so order counts: the 7 survives the two events that are not
    // unread counts. A missing, text or fractional count does publish, as 0.
    const Case cases[] = {
        { R"({"type":"unreadCount","count":3})", 3 },
        { R"({"type":"unreadCount"})", 0 },
        { R"({"type":"unreadCount","count":7})", 7 },
        { R"({"count":9})", 7 }, // no type: nothing published
        { R"({"type":"other","count":9})", 7 },
        { R"({"type":"unreadCount","count":"4"})", 0 },
        { R"({"type":"unreadCount","count":2.5})", 0 },
    };
    for (const Case& each : cases) {
        TerminalChatEvents::handleUnreadCount(fixture.session(), json(each.event));
        EXPECT_EQ(fixture.session().unreadEmailCount(), each.expected) << each.event;
    }
}

// Both dismissed names move into the closed store with their own times; a name that differs only in case,
// and entries without both names, stay where they are.
TEST_F(ChatEvents, DmListMovesDismissedConversationsIntoTheClosedStore)
{
    // "Carol" stays because the list says "carol", and "dave" because his entry has no
    // channelName. "Alice" matches exactly but is stored as "alice".
    fixture.defaults().setValue(legacyKey(), QStringList { "Alice", "bob", "Carol", "dave" });
    chat(R"({"type":"dmList","conversations":[
        {"channelName":"dm-a","otherUser":"Alice","lastMessageAt":"2024-03-01T10:00:00Z"},
        {"channelName":"dm-b","otherUser":"bob","lastMessageAt":"2024-03-02T11:30:00.250Z"},
        {"channelName":"dm-c","otherUser":"carol"},
        {"otherUser":"dave"}]})");

    const QHash<QString, double> store = closed();
    EXPECT_EQ(store.size(), 2);
    EXPECT_DOUBLE_EQ(
        store.value("alice"), QDateTime::fromString("2024-03-01T10:00:00Z", Qt::ISODate).toSecsSinceEpoch());
    // The quarter second in bob's time may be kept, so the comparison allows a second either way.
    EXPECT_NEAR(
        store.value("bob"), QDateTime::fromString("2024-03-02T11:30:00Z", Qt::ISODate).toSecsSinceEpoch(), 1);
    QStringList left = fixture.defaults().value(legacyKey()).toStringList();
    left.sort();
    EXPECT_EQ(left, (QStringList { "Carol", "dave" }));
}

// One element that is not an object spoils the whole list, so erin's good entry beside the 5 is
// not moved either.
TEST_F(ChatEvents, DmListWithoutADateClosesAtTheCurrentTimeAndBadListsChangeNothing)
{
    fixture.defaults().setValue(legacyKey(), QStringList { "erin" });
    chat(R"({"type":"dmList","conversations":[{"channelName":"x","otherUser":"erin"}, 5]})");
    EXPECT_TRUE(closed().isEmpty()); // not an array of objects
    chat(R"({"type":"dmList","conversations":{"channelName":"x","otherUser":"erin"}})");
    EXPECT_TRUE(closed().isEmpty());

    // Taken before the event, so that the time used in place of the unreadable "soon" cannot be
    // earlier, apart from a second's rounding. A missing entry would read as 0 and fail.
    const double before = double(QDateTime::currentSecsSinceEpoch());
    chat(
        R"({"type":"dmList","conversations":[{"channelName":"x","otherUser":"erin","lastMessageAt":"soon"}]})");
    EXPECT_GE(closed().value("erin"), before - 1);
}

TEST_F(ChatEvents, DmViewReopensOnlyAClosedConversation)
{
    // Closed as "frank" and viewed as "Frank": reopening ignores case.
    ClosedDMStore::markDMClosed(
        fixture.defaults(), "frank", QDateTime::currentDateTimeUtc(), "bbs.example_2323");
    chat(R"({"type":"dmView","user":"Frank"})");
    EXPECT_TRUE(closed().isEmpty());

    int writes = 0;
    // Connected only after the reopening, so the counter sees just the events below, which must
    // not touch the settings.
    QObject::connect(&fixture.defaults(), &Defaults::changed, [&] { ++writes; });
    chat(R"({"type":"dmView","user":"nobody"})");
    chat(R"({"type":"dmView","user":5})");
    for (const char* quiet : { R"({"type":"notifyPrefs"})", R"({"type":"typing","user":"x"})",
             R"({"type":"searchResults"})", R"({"body":"no type is a message"})" })
        chat(quiet);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(fixture.session().unreadEmailCount(), 0);
}

// A chat notification reaches the notifier once per id, under the session's favourite.
TEST_F(ChatEvents, NotificationGoesToTheNotifier)
{
    const char* event = R"({"type":"notification","id":4,"from":"gus","room":"lobby","body":"hi"})";
    chat(event);
    // The same id again must not raise the unread count to 2; the id is remembered as the last one
    // seen.
    chat(event);
    const QUuid favorite = fixture.session().favorite()->id;
    EXPECT_EQ(fixture.notifier().unread().value(favorite), 1);
    EXPECT_EQ(fixture.notifier().lastSeenNotificationID(favorite), std::optional<qint64>(4));
}
