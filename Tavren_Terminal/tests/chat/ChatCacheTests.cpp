/*
 * Drives a chat session with board events and a test clock to check how conversations open, are
 * cached and are hidden. Lines that arrive while a room opens are held back, then merged into the
 * visible list after a quiet spell, at a hundred lines, or when an event needs them. Leaving a
 * room puts its numbered lines in a cache, which is shown on return and merged with the board's
 * new burst. The last tests cover closed private conversations, whose records live in the settings
 * under a key for each board.
 */
#include "ChatSessionFixture.h"

#include "chat/ClosedDMStore.h"
#include "chat/ConversationCache.h"

using namespace tavren;
using namespace tavren::test;

namespace {

// An omitted or empty body becomes "message N", so sending a number twice repeats the same line,
// as an overlapping burst does.
QJsonObject cachedMessage(qint64 number, const QString& body = {})
{
    return { { "type", "message" }, { "user", "bob" },
        { "body", body.isEmpty() ? "message " + QString::number(number) : body }, { "messageId", number } };
}

class ChatCacheTest : public ChatSessionTest {
protected:
    ChatCacheTest() { enterPacketMode(); }
    void room(const QString& name) { event({ { "type", "channel" }, { "name", name } }); }
    // A line without a board number shows as -1, so it keeps its place and can't pass unnoticed in
    // a comparison.
    QList<qint64> numbers() const
    {
        QList<qint64> out;
        for (qsizetype i = 0; i < session->chatMessages().size(); ++i)
            out.append(session->chatMessages().at(i).dbMessageId.value_or(-1));
        return out;
    }
    // Both ends are included, and no time passes between the lines: burst(1, 3) sends 1, 2 and 3
    // within one quiet spell.
    void burst(qint64 from, qint64 to)
    {
        for (qint64 n = from; n <= to; ++n)
            event(cachedMessage(n));
    }
};

} // namespace

TEST_F(ChatCacheTest, TheOpeningBurstLandsInOneMergeAfterQuietOrAtAHundred)
{
    room("lobby");
    EXPECT_TRUE(session->isOpening());
    advance(999ms);
    EXPECT_TRUE(session->isOpening());
    advance(1ms);
    EXPECT_FALSE(session->isOpening()); // nothing came: the empty buffer is flushed after 1 s

    room("games");
    advance(100ms);
    burst(1, 3);
    EXPECT_EQ(session->chatMessages().size(), 0);
    advance(149ms);
    event(cachedMessage(4)); // moves the flush again
    advance(149ms);
    EXPECT_EQ(session->chatMessages().size(), 0);
    advance(1ms);
    EXPECT_EQ(numbers(), QList<qint64>({ 1, 2, 3, 4 }));

    room("big");
    int changes = 0;
    QObject::connect(&session->chatMessages(), &ChatMessageList::changed, [&] { ++changes; });
    // The clock doesn't move here, so reaching the hundredth line is what merges the burst.
    burst(1, 100);
    EXPECT_EQ(session->chatMessages().size(), 100);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(session->isOpening());
}

TEST_F(ChatCacheTest, ReturningShowsTheCacheAtOnceAndTheBurstMergesKeepingIdentities)
{
    room("lobby");
    burst(1, 10);
    advance(150ms);
    session->chatMessages(); // settled
    event({ { "type", "reactionUpdated" }, { "messageId", 8 },
        { "reactions", QJsonArray { QJsonObject { { "name", "heart" }, { "count", 1 } } } } });
    const QUuid idOf8 = session->chatMessages().at(7).id;
    const QUuid idOf10 = session->chatMessages().at(9).id;

    room("games");
    const int opens = session->chatOpenTrigger();
    room("lobby");
    EXPECT_EQ(session->chatOpenTrigger(), opens + 1);
    EXPECT_EQ(session->chatMessages().size(), 10); // before any event
    // The board's burst overlaps from 6 on, with an edit of 8.
    for (qint64 n = 6; n <= 10; ++n)
        event(cachedMessage(n, n == 8 ? "edited 8" : QString()));
    const int opensBeforeFlush = session->chatOpenTrigger();
    advance(150ms);
    EXPECT_EQ(numbers(), QList<qint64>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ(session->chatMessages().at(7).id, idOf8);
    EXPECT_EQ(session->chatMessages().at(7).body, "edited 8");
    // The edited line came without reactions, so this one was carried over from the cached copy.
    EXPECT_EQ(session->chatMessages().at(7).reactions.size(), 1);
    EXPECT_EQ(session->chatMessages().at(9).id, idOf10);
    EXPECT_EQ(session->chatOpenTrigger(), opensBeforeFlush); // the same last message

    // A burst entirely above the cache replaces it.
    room("games");
    room("lobby");
    burst(20, 22);
    advance(150ms);
    EXPECT_EQ(numbers(), QList<qint64>({ 20, 21, 22 }));
    EXPECT_GT(session->chatOpenTrigger(), opensBeforeFlush);
}

TEST_F(ChatCacheTest, AnEventOfTheFlushSetMergesTheBurstFirst)
{
    room("lobby");
    burst(1, 3);
    advance(50ms);
    event({ { "type", "reactionUpdated" }, { "messageId", 2 },
        { "reactions", QJsonArray { QJsonObject { { "name", "heart" }, { "count", 1 } } } } });
    EXPECT_FALSE(session->isOpening());
    ASSERT_EQ(session->chatMessages().size(), 3);
    EXPECT_EQ(session->chatMessages().at(1).reactions.size(), 1);
}

TEST_F(ChatCacheTest, TheCacheKeepsTheLastTwoHundredNumberedLinesOfAtMostSixtyFourRooms)
{
    room("lobby");
    // Ends the opening with an empty buffer, so the 350 lines after it arrive as live lines.
    advance(1s);
    burst(1, 350);
    event({ { "type", "message" }, { "body", "local notice" } });
    room("unnumbered");
    advance(1s);
    event({ { "type", "message" }, { "body", "only a notice" } });
    room("other");
    const QList<ClientChatMessage>* lobby = session->conversationCache().find("#lobby");
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->size(), 200);
    // 350 - 200 + 1 = 151. The unnumbered notice takes no place among the 200; if it did, the
    // first would be 152.
    EXPECT_EQ(lobby->first().dbMessageId, 151);
    EXPECT_FALSE(session->conversationCache().contains("#unnumbered"));

    ConversationCache cache;
    ClientChatMessage one;
    one.dbMessageId = 1;
    for (int i = 0; i < 64; ++i)
        cache.store("#r" + QString::number(i), { one });
    // Reading #r0 makes it the most recently used. The six stores that follow then push out #r1 to
    // #r6, the oldest left, and #r7 stays.
    cache.recall("#r0");
    for (int i = 64; i < 70; ++i)
        cache.store("#r" + QString::number(i), { one });
    EXPECT_EQ(cache.size(), ConversationCache::maxEntries);
    EXPECT_TRUE(cache.contains("#r0")); // read recently
    EXPECT_FALSE(cache.contains("#r6"));
    EXPECT_TRUE(cache.contains("#r7"));
}

TEST_F(ChatCacheTest, ALineThatArrivesWhileOpeningWaitsForTheMerge)
{
    room("lobby");
    advance(100ms);
    event(cachedMessage(1));
    EXPECT_EQ(session->chatMessages().size(), 0);
    event({ { "type", "message" }, { "body", "notice" } });
    advance(150ms);
    ASSERT_EQ(session->chatMessages().size(), 2);
    EXPECT_EQ(session->chatMessages().at(1).body, "notice");
}

// MARK: closed conversations

TEST_F(ChatCacheTest, ClosedConversationsStayHiddenUntilANewerMessage)
{
    const QString key = "bbs.example_2323";
    // An undefined time leaves "lastMessageAt" out of the object altogether.
    auto conversation = [](const QString& user, const QJsonValue& at) {
        QJsonObject item { { "channelName", "dm-" + user.toLower() }, { "otherUser", user } };
        if (!at.isUndefined())
            item["lastMessageAt"] = at;
        return item;
    };
    // Sends a whole conversation list and returns the users still visible after closed ones are
    // filtered out.
    auto listed = [&](const QJsonArray& items) {
        event({ { "type", "dmList" }, { "conversations", items } });
        QStringList users;
        for (const ClientDMConversation& c : session->dmConversations())
            users.append(c.otherUser);
        return users;
    };
    EXPECT_EQ(
        listed({ conversation("Bob", "2026-01-01T10:00:00Z"), conversation("carol", QJsonValue::Undefined) }),
        QStringList({ "Bob", "carol" }));
    EXPECT_EQ(session->dmConversations()[1].unreadCount, 0);
    EXPECT_FALSE(session->dmConversations()[1].lastMessageAt);
    session->closeDM("dm-bob");
    session->closeDM("dm-carol");
    EXPECT_TRUE(session->dmConversations().isEmpty());
    // Carol's conversation has no last message time, so the closing is recorded at the clock's
    // present time, in seconds.
    EXPECT_DOUBLE_EQ(ClosedDMStore::closedDMs(defaults, key).value("carol"),
        double(clock.now().toMSecsSinceEpoch()) / 1000);

    struct Case {
        const char* bobAt;
        bool shown;
    };
    // Bob was closed with a last message at 10:00:00. A message must be more than one second newer
    // to bring him back, so 10:00:01 stays hidden and 10:00:01.500 shows.
    const Case cases[] = {
        { "2026-01-01T10:00:00Z", false },
        { "2026-01-01T10:00:01Z", false }, // exactly 1 s later is still closed
        { "2026-01-01T10:00:01.500Z", true },
        { "2026-01-01T10:00:02Z", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bobAt);
        // "BOB" must match the record kept under "bob", whatever the case.
        EXPECT_EQ(listed({ conversation("BOB", c.bobAt) }).size(), c.shown ? 1 : 0);
    }
    EXPECT_TRUE(ClosedDMStore::closedDMs(defaults, key).contains("bob")); // until opened
    EXPECT_TRUE(listed({ conversation("carol", QJsonValue::Undefined) }).isEmpty());
    EXPECT_TRUE(
        listed({ conversation("carol", json::internetDateTimeText(clock.now().addSecs(2))) }).size() == 1);

    // Other boards, and the same host on another port, are apart.
    EXPECT_FALSE(ChatSession::isDMClosed("bob", std::nullopt, "bbs.example_23", &defaults));
    EXPECT_TRUE(ClosedDMStore::isDMClosed(defaults, "Bob", std::nullopt, key));
    // Opening the conversation is what deletes the record; being listed again did not.
    event({ { "type", "dmView" }, { "user", "Bob" } });
    EXPECT_FALSE(ClosedDMStore::closedDMs(defaults, key).contains("bob"));
}

TEST_F(ChatCacheTest, TheLegacyListMovesIntoTheStoreWithOneWritePerList)
{
    const QString key = "bbs.example_2323";
    // The old list holds channel names and the store holds users, so an entry can move only once a
    // conversation list pairs the two. Here dm-1 and dm-2 move, and dm-9, which isn't listed,
    // stays behind.
    defaults.setValue(ClosedDMStore::legacyKey(key), QStringList({ "dm-1", "dm-2", "dm-9" }));
    int writes = 0;
    // Connected after the old list is written, so that write isn't counted. Both settings keys end
    // with the board's key.
    QObject::connect(&defaults, &Defaults::changed, [&](const QString& changed) {
        if (changed.endsWith(key))
            ++writes;
    });
    event({ { "type", "dmList" },
        { "conversations",
            QJsonArray { QJsonObject { { "channelName", "dm-1" }, { "otherUser", "ann" },
                             { "lastMessageAt", "2026-01-01T00:00:00Z" } },
                QJsonObject { { "channelName", "dm-2" }, { "otherUser", "ben" } },
                QJsonObject { { "channelName", "dm-3" }, { "otherUser", "cat" } } } } });
    EXPECT_EQ(session->dmConversations().size(), 1);
    // A list of several entries would read as an empty string here, so this also shows that one
    // entry is left.
    EXPECT_EQ(defaults.value(ClosedDMStore::legacyKey(key)).toString(), "dm-9");
    EXPECT_EQ(ClosedDMStore::closedDMs(defaults, key).size(), 2);
    EXPECT_EQ(writes, 2); // the store once, the legacy list once

    defaults.setValue(ClosedDMStore::storeKey(key), QVariantMap { { "ann", "yesterday" } });
    EXPECT_TRUE(ClosedDMStore::closedDMs(defaults, key).isEmpty()); // unreadable reads as empty
}
