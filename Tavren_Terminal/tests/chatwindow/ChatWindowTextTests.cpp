// The chat window's frame decisions over session states, and what stands between the list's messages.
#include "chat/ChatListEntries.h"
#include "chat/ChatSession.h"
#include "chat/ChatWindowText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Expected texts are taken from the constants of the code under test, so rewording one of them
// does not break the tables. "Reconnecting…" and the titles are spelled out below and would have
// to be changed here as well.
const QString lost = QString::fromLatin1(ChatWindowText::lostText);
const QString neverStarted = QString::fromLatin1(ChatSession::chatNeverStartedText);
const QString loginFailed = QString::fromLatin1(ChatSession::loginFailedText);

// A healthy session in a room: connected, with no error, no reconnect and no pending open. Cases
// start from it and change only what they are about.
ChatWindowState connected(const QString& room)
{
    ChatWindowState state;
    state.isChatConnected = true;
    state.chatChannelName = room;
    return state;
}

// The first value that is set decides: the pending open, then the direct conversation, then the
// channel, and "Chat" when there is none.
TEST(ChatWindowText, TitlesFollowThePendingOpenThenTheConversation)
{
    struct Case {
        std::optional<QString> pendingOpen, viewingDMUser, channel;
        QString title;
    };
    // A pending open carries its own prefix, while the other two are bare names. "@bob" loses its
    // sign and becomes "DM: bob", "#games" is shown as it is, and the channel "lobby" gains a "#".
    const Case cases[] = {
        { u"@bob"_s, std::nullopt, u"lobby"_s, u"DM: bob"_s },
        { u"#games"_s, u"carol"_s, u"lobby"_s, u"#games"_s },
        { std::nullopt, u"carol"_s, u"lobby"_s, u"DM: carol"_s },
        { std::nullopt, std::nullopt, u"lobby"_s, u"#lobby"_s },
        { std::nullopt, std::nullopt, std::nullopt, u"Chat"_s },
    };
    for (const Case& c : cases) {
        ChatWindowState state;
        state.pendingOpen = c.pendingOpen;
        state.viewingDMUser = c.viewingDMUser;
        state.chatChannelName = c.channel;
        EXPECT_EQ(ChatWindowText::title(state), c.title);
    }
    EXPECT_EQ(ChatWindowText::joiningText(u"@bob"_s), u"Joining @bob…"_s);
}

// Four answers are derived from one state, each by its own function, so a case may expect a banner
// even on a screen that is not the conversation. The fresh state is one: it is on the connecting
// screen and its banner still reads "Reconnecting…".
TEST(ChatWindowText, ScreensBannersAndTryAgainOverSessionStates)
{
    struct Case {
        const char* what;
        ChatWindowState state;
        ChatScreen screen;
        QString failure; // on the failed screen
        bool tryAgain;
        std::optional<QString> banner; // over the conversation
    };
    // Takes the state by value and returns the changed copy, so fresh and inRoom stay as they are
    // for the cases that follow.
    auto with = [](ChatWindowState state, auto change) {
        change(state);
        return state;
    };
    const ChatWindowState fresh;
    const ChatWindowState inRoom = connected(u"lobby"_s);
    // An error comes before everything else, even a known room. Without one, a room keeps the
    // conversation on screen when the connection drops or the session gives up, whereas a direct
    // conversation alone does not count as a room. The banner follows isChatConnected rather than
    // isReconnecting: the "Boom." case is reconnecting but still connected, and has none. Trying
    // again is offered exactly where hasGivenUp is set, so a refused login does not offer it.
    const Case cases[] = {
        { "connecting", fresh, ChatScreen::connecting, {}, false, u"Reconnecting…"_s },
        { "reconnecting before any room",
            with(fresh, [](auto& s) { s.isReconnecting = true, s.reconnectAttempt = 2; }),
            ChatScreen::reconnecting, {}, false, u"Reconnecting…"_s },
        { "only a DM was on view",
            with(fresh, [](auto& s) { s.isReconnecting = true, s.viewingDMUser = u"bob"_s; }),
            ChatScreen::reconnecting, {}, false, u"Reconnecting…"_s },
        { "joining", with(inRoom, [](auto& s) { s.pendingOpen = u"@bob"_s; }), ChatScreen::joining, {}, false,
            std::nullopt },
        { "in a room", inRoom, ChatScreen::conversation, {}, false, std::nullopt },
        { "room known, connection down", with(inRoom, [](auto& s) { s.isChatConnected = false; }),
            ChatScreen::conversation, {}, false, u"Reconnecting…"_s },
        { "error wins over a room and a reconnect",
            with(inRoom, [&](auto& s) { s.isReconnecting = true, s.connectionError = u"Boom."_s; }),
            ChatScreen::failed, u"Boom."_s, false, std::nullopt },
        { "refused login", with(fresh, [&](auto& s) { s.connectionError = loginFailed; }), ChatScreen::failed,
            loginFailed, false, u"Reconnecting…"_s },
        { "three tries", with(fresh, [&](auto& s) { s.connectionError = neverStarted, s.hasGivenUp = true; }),
            ChatScreen::failed, neverStarted, true, lost },
        { "gave up, no room", with(fresh, [](auto& s) { s.hasGivenUp = true; }), ChatScreen::failed, lost,
            true, lost },
        { "gave up, room known",
            with(inRoom, [](auto& s) { s.isChatConnected = false, s.hasGivenUp = true; }),
            ChatScreen::conversation, {}, true, lost },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatWindowText::screen(c.state), c.screen) << c.what;
        // The failure text is asked for only on the failed screen; in the other cases the empty
        // column is a filler, not an expectation.
        if (c.screen == ChatScreen::failed) {
            EXPECT_EQ(ChatWindowText::failureText(c.state), c.failure) << c.what;
        }
        EXPECT_EQ(ChatWindowText::offersTryAgain(c.state), c.tryAgain) << c.what;
        EXPECT_EQ(ChatWindowText::bannerText(c.state), c.banner) << c.what;
    }
    EXPECT_EQ(ChatWindowText::attemptText(2, 5), u"Attempt 2 of 5"_s);
}

TEST(ChatWindowText, TheBadgeSumsUnreadDMsAndCountsInItsTooltip)
{
    // Two default conversations with 2 and 1 unread, so the sum of 3 differs from the number of
    // conversations.
    QList<ClientDMConversation> conversations(2);
    conversations[0].unreadCount = 2;
    conversations[1].unreadCount = 1;
    EXPECT_EQ(ChatWindowText::unreadDMCount(conversations), 3);
    EXPECT_EQ(ChatWindowText::unreadBadgeTooltip(3), u"You have 3 unread DMs"_s);
    EXPECT_EQ(ChatWindowText::unreadBadgeTooltip(1), u"You have 1 unread DM"_s);
    EXPECT_EQ(ChatWindowText::typingText(u"bob"_s), u"bob is typing..."_s);
}

class ChatListEntriesTest : public testing::Test {
protected:
    // Pins the local zone before any test of the suite builds a timestamp, so day breaks do not
    // depend on the machine. Berlin is one hour ahead of UTC in December. The setting is never
    // undone and holds for the rest of the process.
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }

    // The time is written without an offset, so it is read as local time in the zone set above.
    // Leaving out the number gives a line without a database id, which the unread logic has to
    // cope with.
    ClientChatMessage message(const QString& user, const char* localTime, const QString& type = u"message"_s,
        std::optional<qint64> number = std::nullopt)
    {
        ClientChatMessage m;
        m.id = QUuid::createUuid();
        m.username = user;
        m.type = type;
        m.channel = u"lobby"_s;
        m.timestamp = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
        m.dbMessageId = number;
        return m;
    }
};

// Both messages start as copies of the same one, with a gap of 0 seconds, so a case that expects
// no group fails to group only because of what it changes.
TEST_F(ChatListEntriesTest, GroupsNeedTheSameKindExactNameChannelAGapUnder300SecondsAndNoPreviewBefore)
{
    const ClientChatMessage first = message(u"Alice"_s, "2026-12-16T10:00:00");
    struct Case {
        const char* what;
        std::function<void(ClientChatMessage& previous, ClientChatMessage& next)> change;
        bool grouped;
    };
    // The limit is exclusive: 299 seconds still group, 300 do not. Sharing a kind is necessary but
    // not sufficient, as two emotes or two joins stay apart. A link preview counts against the
    // group when it is on the earlier message.
    const Case cases[] = {
        { "same", [](auto&, auto&) {}, true },
        { "299 s", [](auto&, auto& n) { n.timestamp = n.timestamp.addSecs(299); }, true },
        { "300 s", [](auto&, auto& n) { n.timestamp = n.timestamp.addSecs(300); }, false },
        { "Alice then alice", [](auto&, auto& n) { n.username = u"alice"_s; }, false },
        { "other channel", [](auto&, auto& n) { n.channel = u"games"_s; }, false },
        { "attachments", [](auto& p, auto& n) { p.type = n.type = u"attachment"_s; }, true },
        { "dms", [](auto& p, auto& n) { p.type = n.type = u"dm"_s; }, true },
        { "emotes never", [](auto& p, auto& n) { p.type = n.type = u"emote"_s; }, false },
        { "after a join", [](auto& p, auto&) { p.type = u"join"_s; }, false },
        { "a join", [](auto& p, auto& n) { p.type = n.type = u"join"_s; }, false },
        { "message after attachment", [](auto& p, auto&) { p.type = u"attachment"_s; }, false },
        { "after a preview", [](auto& p, auto&) { p.linkPreviews.append(ClientLinkPreview {}); }, false },
    };
    for (const Case& c : cases) {
        ClientChatMessage previous = first;
        ClientChatMessage next = first;
        c.change(previous, next);
        // The rule is checked on its own and again through entryAt, where index 1 is the later
        // message of the pair. With the last argument true, the classic layout, even the pairs
        // that qualify stay ungrouped.
        EXPECT_EQ(ChatListEntries::continuesGroup(next, previous), c.grouped) << c.what;
        const QList<ClientChatMessage> pair { previous, next };
        EXPECT_EQ(ChatListEntries::entryAt(pair, 1, std::nullopt, false).grouped, c.grouped) << c.what;
        EXPECT_FALSE(ChatListEntries::entryAt(pair, 1, std::nullopt, true).grouped) << "classic never groups";
    }
}

TEST_F(ChatListEntriesTest, DayBreaksFollowTheLocalCalendarAndOneMarkerGoesToTheFirstUnread)
{
    const QDateTime opened = QDateTime::fromString(u"2026-12-17T09:00:00"_s, Qt::ISODate);
    // 23:02 and 00:10 local are the same UTC day but two local days.
    QList<ClientChatMessage> messages {
        message(u"bob"_s, "2026-12-16T23:00:00", u"message"_s, 10),
        message(u"bob"_s, "2026-12-16T23:02:00", u"message"_s, 11),
        message(u"ALICE"_s, "2026-12-17T00:10:00", u"message"_s, 12),
        message(u"bob"_s, "2026-12-17T00:11:00", u"message"_s, 13),
        message(u"bob"_s, "2026-12-17T00:12:00", u"message"_s, 14),
        message(u"bob"_s, "2026-12-17T09:30:00", u"message"_s, 15), // after the opening
    };
    using E = ChatMessageEntry;
    // The divider is an index into messages, not into the list of entries. The four flags of an
    // entry are, in order: a day separator above, that separator showing the new marker, an unread
    // divider above, and grouped with the line before.
    struct Case {
        const char* what;
        std::optional<qint64> lastRead;
        std::optional<qsizetype> divider;
        QList<E> entries;
    };
    const Case cases[] = {
        { "nothing read yet", std::nullopt, std::nullopt,
            { E { true, false, false, false }, E { false, false, false, true },
                E { true, false, false, false }, E { false, false, false, false },
                E { false, false, false, true }, E { false, false, false, false } } },
        { "first unread is mine: skipped for the next", 11, 3,
            { E { true, false, false, false }, E { false, false, false, true },
                E { true, false, false, false }, E { false, false, true, false },
                E { false, false, false, true }, E { false, false, false, false } } },
        { "first unread starts a day", 10, 1,
            { E { true, false, false, false }, E { false, false, true, false },
                E { true, false, false, false }, E { false, false, false, false },
                E { false, false, false, true }, E { false, false, false, false } } },
        { "first unread is the day's first", 9, 0,
            { E { true, true, false, false }, E { false, false, false, true },
                E { true, false, false, false }, E { false, false, false, false },
                E { false, false, false, true }, E { false, false, false, false } } },
        { "only lines after the opening are newer", 14, std::nullopt, {} },
    };
    for (const Case& c : cases) {
        const auto divider = ChatListEntries::unreadDividerIndex(messages, c.lastRead, opened, u"alice"_s);
        EXPECT_EQ(divider, c.divider) << c.what;
        // An empty list means that only the divider index is checked, not that no entries are
        // expected.
        if (c.entries.isEmpty())
            continue;
        QList<E> got;
        int markers = 0;
        // The divider just computed is fed straight in, so both steps are tested together. The
        // list holds more than messages, such as the bottom marker, and those entries have to be
        // skipped to line up with the expected ones.
        for (const ChatListEntry& entry : ChatListEntries::entries(messages, divider, false, false)) {
            if (entry.kind != ChatListEntry::Kind::message)
                continue;
            got << entry.above;
            // Each flag counts as 0 or 1, so a line carrying both kinds of marker adds 2 and fails
            // the limit below.
            markers += entry.above.separatorShowsNew + entry.above.unreadDivider;
        }
        EXPECT_EQ(got, c.entries) << c.what;
        EXPECT_LE(markers, 1) << c.what;
    }
}

TEST_F(ChatListEntriesTest, UnnumberedLinesCountAsZeroAndTheListIsFramedByPagingRowAndMarker)
{
    const QDateTime opened = QDateTime::fromString(u"2026-12-17T09:00:00"_s, Qt::ISODate);
    const QList<ClientChatMessage> messages { message(u"bob"_s, "2026-12-16T10:00:00") };
    // The line has no number and counts as 0. That is not newer than a last read of 0, so there is
    // no divider, but it is newer than -1, which puts the divider at index 0.
    EXPECT_EQ(ChatListEntries::unreadDividerIndex(messages, 0, opened, u"alice"_s), std::nullopt);
    EXPECT_EQ(ChatListEntries::unreadDividerIndex(messages, -1, opened, u"alice"_s), 0);

    const QList<ClientChatMessage> none;
    using K = ChatListEntry::Kind;
    auto kinds = [](const QList<ChatListEntry>& list) {
        QList<K> out;
        for (const auto& entry : list)
            out << entry.kind;
        return out;
    };
    // Even an empty conversation has its bottom marker, so the list of entries is not empty here.
    EXPECT_EQ(
        kinds(ChatListEntries::entries(none, std::nullopt, false, false)), QList<K> { K::bottomMarker });
    // The last argument adds the paging row, which comes first even when there is no message. The
    // parentheses are needed because the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(kinds(ChatListEntries::entries(none, std::nullopt, false, true)),
        (QList<K> { K::pagingRow, K::bottomMarker }));
    EXPECT_EQ(kinds(ChatListEntries::entries(messages, std::nullopt, true, true)),
        (QList<K> { K::pagingRow, K::message, K::bottomMarker }));
}

} // namespace
} // namespace tavren
