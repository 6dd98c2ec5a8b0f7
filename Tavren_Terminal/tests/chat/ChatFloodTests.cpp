// What a hostile board can make the session hold and do: every list it grows stays bounded, and every
// update costs a logarithmic number of steps, shown by counting them at two sizes.

#include "ChatSessionFixture.h"

#include "chat/ChatDecodedEvent.h"
#include "chat/LongBodyStore.h"

#include "AllocationCounter.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cmath>

using namespace tavren;
using namespace tavren::test;

namespace {

// Each test of this fixture starts in packet mode with the room lobby on view. A test that calls
// makeSession() gives this session up and has to enter packet mode again, and then no room is on
// view unless the test opens one.
class ChatFloodTest : public ChatSessionTest {
protected:
    ChatFloodTest()
    {
        enterPacketMode();
        event({ { "type", "channel" }, { "name", "lobby" } });
        advance(1s);
    }
    // All frames in one delivery, as a board's burst arrives.
    void events(const QList<QJsonObject>& objects)
    {
        QByteArray bytes;
        for (const QJsonObject& object : objects)
            bytes += ScriptedTransport::jsonFrame(object);
        transport->deliver(bytes);
    }
};

QJsonObject line(qint64 number, bool history = false)
{
    return { { "type", "message" }, { "user", "bob" }, { "body", "line " + QString::number(number) },
        { "messageId", number }, { "history", history } };
}

} // namespace

TEST_F(ChatFloodTest, NoEventLeavesMoreThanTheMessageLimit)
{
    const qsizetype limit = ChatSession::messageLimit;
    struct Case {
        const char* name;
        std::function<QList<QJsonObject>()> frames;
        QString firstBody; // of the list afterwards
    };
    const auto searchOf = [](int results) {
        QJsonArray items;
        for (int i = 0; i < results; ++i)
            items.append(QJsonObject { { "user", "bob" }, { "body", "hit " + QString::number(i) } });
        return QJsonObject { { "type", "searchResults" }, { "query", "x" }, { "results", items } };
    };
    const Case cases[] = {
        { "a search with more results than the limit", [&] { return QList<QJsonObject> { searchOf(7000) }; },
            "Search: \"x\" (7000 results)" },
        { "a search after a full list",
            [&] {
                QList<QJsonObject> frames;
                for (int n = 1; n <= limit; ++n)
                    frames.append(line(n));
                frames.append(searchOf(10));
                return frames;
            },
            "line 12" }, // the header and ten results pushed out eleven
        { "history longer than the limit",
            [&] {
                QList<QJsonObject> frames { line(100000) };
                frames.append({ { "type", "historyBegin" }, { "hasMore", true } });
                for (int n = 1; n <= limit + 2000; ++n)
                    frames.append(line(n, true));
                frames.append({ { "type", "historyEnd" } });
                return frames;
            },
            "line 1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        enterPacketMode();
        events(c.frames());
        EXPECT_EQ(session->chatMessages().size(), limit);
        EXPECT_EQ(session->chatMessages().first().body, c.firstBody);
    }
}

// A frame too big to read on the main thread (a hostile board's body of megabytes) is read and cut on a
// worker: the main thread sees only the shown head, once, and every event behind the frame waits for it.
TEST_F(ChatFloodTest, AHugeFrameIsReadOffTheMainThreadWhichOnlySeesTheShownHead)
{
    const QString whole(2 * ChatDecodedEvent::offThreadThreshold, u'w');
    const QJsonObject after { { "type", "message" }, { "body", "after" }, { "messageId", 2 } };
    struct Case {
        const char* name;
        QList<QJsonObject> frames;
    };
    const Case cases[] = {
        { "a message", { { { "type", "message" }, { "body", whole }, { "messageId", 1 } }, after } },
        { "an edit",
            { { { "type", "message" }, { "body", "short" }, { "messageId", 1 } },
                { { "type", "messageEdited" }, { "messageId", 1 }, { "newBody", whole },
                    { "channel", QString(ChatDecodedEvent::offThreadThreshold, u'c') } },
                after } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        enterPacketMode();
        // The edit case has three frames, and its short first message is applied at once; the
        // message case starts with the big frame and so has nothing to show yet.
        const qsizetype before = c.frames.size() == 3 ? 1 : 0;
        events(c.frames);
        // Nothing of the big frame or behind it has been applied yet.
        ASSERT_EQ(session->chatMessages().size(), before);
        // Waiting for the pool alone changes nothing in the list: the worker's result reaches the
        // session when the main thread runs its events below. Without this wait, processEvents()
        // could return before the result was there.
        QThreadPool::globalInstance()->waitForDone();
        std::size_t allocated = 0;
        {
            // The counter lives just around processEvents(), so building the frames and the
            // worker's reading are left out. The bound below is a quarter byte per character,
            // while a QString copy of the text takes two bytes per character, eight times as much.
            testing_support::AllocationCounter counter;
            QCoreApplication::processEvents();
            allocated = counter.bytes();
        }
        ASSERT_EQ(session->chatMessages().size(), 2);
        const ClientChatMessage& shown = session->chatMessages().at(0);
        EXPECT_EQ(shown.body, QString(shownBodyLimit, u'w') + shortenedMark.toString());
        EXPECT_EQ(wholeBodyText(shown), whole);
        EXPECT_EQ(session->chatMessages().at(1).body, "after");
        // Applying it cost about what a shown body costs, far less than one copy of the whole text.
        EXPECT_LT(allocated, std::size_t(whole.size()) / 4);
    }
}

TEST_F(ChatFloodTest, ALongBodyIsShownShortenedAndKeptWholeForCopying)
{
    // The pair takes two QChars, at the indexes shownBodyLimit - 1 and shownBodyLimit. A cut at
    // exactly shownBodyLimit would fall between them, so the shown text has to end one QChar
    // earlier.
    const QString whole = QString(shownBodyLimit - 1, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") // a pair
        + QString(100000, u'b');
    struct Case {
        const char* name;
        QList<QJsonObject> frames;
    };
    // A long body comes in here by three ways: a new line, an edit, and a repeated number that
    // updates its line. Each has to shorten the text and also keep the whole one, or copying would
    // give the wrong text.
    const Case cases[] = {
        { "a message", { { { "type", "message" }, { "body", whole }, { "messageId", 1 } } } },
        { "an edit",
            { { { "type", "message" }, { "body", "short" }, { "messageId", 1 } },
                { { "type", "messageEdited" }, { "messageId", 1 }, { "newBody", whole } } } },
        { "a known number again",
            { { { "type", "message" }, { "body", "short" }, { "messageId", 1 } },
                { { "type", "message" }, { "body", whole }, { "messageId", 1 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        enterPacketMode();
        events(c.frames);
        ASSERT_EQ(session->chatMessages().size(), 1);
        const ClientChatMessage& shown = session->chatMessages().at(0);
        EXPECT_TRUE(shown.body.endsWith(shortenedMark));
        // The cut never leaves half of the pair behind.
        EXPECT_EQ(shown.body, QString(shownBodyLimit - 1, u'a') + shortenedMark.toString());
        EXPECT_EQ(wholeBodyText(shown), whole);
    }
    ClientChatMessage plain;
    plain.body = "plain";
    EXPECT_EQ(wholeBodyText(plain), "plain");
}

TEST(ChatLongBodies, TheStoreKeepsTheNewestTextsWithinItsBudget)
{
    // Room for 100 characters, counted in bytes. Two texts of 40 fit as 80; the third would make
    // 120, so the oldest is dropped and 80 remain. The store owns the texts, and the weak pointers
    // here only watch them.
    LongBodyStore store(100 * sizeof(QChar));
    std::weak_ptr<const QString> first = store.keep(QString(40, u'a'));
    std::weak_ptr<const QString> second = store.keep(QString(40, u'b'));
    EXPECT_FALSE(first.expired());
    std::weak_ptr<const QString> third = store.keep(QString(40, u'c'));
    EXPECT_TRUE(first.expired()); // the oldest made room
    EXPECT_FALSE(second.expired());
    EXPECT_FALSE(third.expired());
    EXPECT_LE(store.bytes(), qsizetype(100 * sizeof(QChar)));
    EXPECT_TRUE(store.keep(QString(101, u'd')).expired()); // alone over the budget: not kept
    EXPECT_FALSE(third.expired());
}

TEST_F(ChatFloodTest, PreviewsAndReactionsPerMessageAreCapped)
{
    event(line(1));
    QList<QJsonObject> frames;
    // The addresses are all different, so it is the cap and not the test for duplicates that stops
    // the list. The earliest previews are kept and later ones dropped, as the first address shows.
    for (int i = 0; i < 50; ++i)
        frames.append({ { "type", "linkPreview" }, { "messageId", 1 },
            { "url", "https://example.com/" + QString::number(i) } });
    QJsonArray reactions;
    for (int i = 0; i < 500; ++i)
        reactions.append(QJsonObject { { "name", "r" + QString::number(i) }, { "count", 1 } });
    frames.append({ { "type", "reactionUpdated" }, { "messageId", 1 }, { "reactions", reactions } });
    events(frames);
    const ClientChatMessage& shown = session->chatMessages().at(0);
    EXPECT_EQ(shown.linkPreviews.size(), maxPreviewsPerMessage);
    EXPECT_EQ(shown.linkPreviews.first().url, "https://example.com/0");
    EXPECT_EQ(shown.reactions.size(), maxReactionsPerMessage);
}

// Steps per event at two sizes: a logarithmic cost grows by a few steps when the list grows eightfold, a
// linear one by eight times.
TEST_F(ChatFloodTest, GrowingListsCostLogarithmicStepsPerEvent)
{
    struct Case {
        const char* name;
        std::function<QJsonObject(int)> eventFor; // the ith event of the flood
        std::function<qsizetype()> listSize;
    };
    // 7919 and 100003 share no factor, so the names are all different, and they come out of order
    // (user0, user7919, user15838 and so on), which makes joins insert in the middle of the sorted
    // list. Leaves of unknown people grow no list of people, so that case gives a fixed size of 1
    // to pass the last check.
    const Case cases[] = {
        { "joins",
            [](int i) {
                return QJsonObject { { "type", "join" },
                    { "user", "user" + QString::number((i * 7919) % 100003) } };
            },
            [&] { return session->chatUsers().size(); } },
        { "direct messages for conversations not on view",
            [](int i) {
                return QJsonObject { { "type", "dm" }, { "user", "u" + QString::number(i) }, { "body", "hi" },
                    { "channelName", "dm-" + QString::number(i) } };
            },
            [&] { return session->dmConversations().size(); } },
        { "leaves of people not there",
            [](int i) {
                return QJsonObject { { "type", "leave" }, { "user", "gone" + QString::number(i) } };
            },
            [&] { return qsizetype(1); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double perEvent[2] = {};
        const int sizes[2] = { 1000, 8000 };
        for (int s = 0; s < 2; ++s) {
            makeSession();
            enterPacketMode();
            QList<QJsonObject> grow;
            for (int i = 0; i < sizes[s]; ++i)
                grow.append(c.eventFor(i));
            events(grow);
            // Then the same events again on the full list: presence checks and moves to the front.
            const quint64 before = session->listSteps();
            events(grow);
            perEvent[s] = double(session->listSteps() - before) / sizes[s];
            // The log2 of 1000 is about 10 and of 8000 about 13, so the bounds are near 44 and 56
            // steps per event. A scan of the whole list would need thousands at the larger size.
            EXPECT_LE(perEvent[s], 4 * std::log2(sizes[s]) + 4) << sizes[s];
        }
        EXPECT_LT(perEvent[1], perEvent[0] * 2 + 4);
        EXPECT_GT(c.listSize(), 0);
    }
}

TEST_F(ChatFloodTest, JoinsKeepThePeopleSortedAndLeavesRemoveExactNames)
{
    // Order ignores case while identity doesn't: Bob joins beside bob, amy beside Amy, and the
    // second zed adds no one. The leave then takes bob and leaves Bob in place.
    event({ { "type", "userList" },
        { "users",
            QJsonArray { QJsonObject { { "name", "zed" } }, QJsonObject { { "name", "Amy" } },
                QJsonObject { { "name", "bob" } } } } });
    for (const char* name : { "carl", "Bob", "amy", "zed" })
        event({ { "type", "join" }, { "user", name } });
    event({ { "type", "leave" }, { "user", "bob" } });
    QStringList names;
    for (const ChatUserPresence& person : session->chatUsers())
        names.append(person.name);
    EXPECT_EQ(names, QStringList({ "Amy", "amy", "Bob", "carl", "zed" }));
}

TEST_F(ChatFloodTest, RoomActivityFindsItsRoomByName)
{
    QJsonArray rooms;
    for (int i = 0; i < 3000; ++i)
        rooms.append(QJsonObject { { "name", "room" + QString::number(i) } });
    event({ { "type", "channelList" }, { "channels", rooms } });
    const quint64 before = session->listSteps();
    QList<QJsonObject> frames;
    for (int i = 0; i < 3000; ++i)
        frames.append({ { "type", "roomActivity" }, { "channel", "room2999" } });
    events(frames);
    // One step for each event, though the room is the last of 3000: a search from the front would
    // count about nine million. The room isn't the one on view, so each event also adds one
    // unread.
    EXPECT_EQ(session->listSteps() - before, 3000u);
    EXPECT_EQ(session->chatChannels().last().unread, 3000);
}
