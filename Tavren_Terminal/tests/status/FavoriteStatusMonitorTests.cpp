/*
 * Drives the status monitor against a fake board on a local port and checks what it keeps in
 * memory, stores, signals and passes on to its services. The fixture's favourite points at that
 * board: a refresh starts a check, the test scripts the answer or ends the session, and the
 * resulting record is compared. Probes of the fixture's monitor run on a manual clock, so a time
 * limit passes when a test advances it. That monitor is built on first use and reads its stored
 * data then, so a test must prepare such data before it first calls monitor().
 */
#include "StatusTestSupport.h"

#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "platform/Defaults.h"
#include "platform/InMemorySecretStore.h"
#include "platform/SecretStore.h"
#include "status/FavoriteStatusMonitor.h"

#include "FakeBoard.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using Monitor = FavoriteStatusMonitor;
using View = Monitor::View;
using test::RecordingServices;

// The favourites store wants somebody to tell about deleted boards; this one ignores the call, so
// deleting has no effect outside the store.
class NoPushForgetting final : public PushForgetting {
public:
    void forgetBoard(const Favorite&) override { }
};

// A record with something in every list that an unreachable board changes or keeps.
Monitor::Status busyRecord()
{
    // The counts fit together: the chat count of 5 is the lobby's 3 unread plus Carol's 2. Mail 10
    // is unread and mail 11 is read. Carol appears twice, with different dates, for the test that
    // closes a conversation. Changing a number here shifts the expected results of several tables
    // below.
    Monitor::Status s;
    s.mail = 2;
    s.chat = 5;
    s.clubOpen = true;
    s.clubPlaying = 4;
    s.games = { Monitor::Game { "chess", "Chess", "", "#1C1C1E", {}, { Monitor::Move { 1, 1, {} } }, 1, 3 } };
    s.onlineCount = 7;
    s.online = { Monitor::Person { "bob", "online" } };
    s.recentMail = { Monitor::MailItem { 10, {}, "bob", "Hi", {}, true },
        Monitor::MailItem { 11, {}, "cy", "Yo", {}, false } };
    s.chatRooms = { Monitor::Room { "lobby", {}, { "bob" }, {}, {}, {}, 3 },
        Monitor::Room { "games", {}, {}, {}, {}, {}, 0 } };
    s.dms = { Monitor::DM { "Carol", {}, 40.0, 2 }, Monitor::DM { "dave", {}, {}, 0 },
        Monitor::DM { "Carol", {}, 50.0, 0 } };
    return s;
}

// Joins a fake board, a favourites store on temporary settings files and a recorder in place of
// the real services. The monitor holds pointers to several of these members, so they must outlive
// it.
class StatusMonitorTest : public testing::Test {
public: // the table rows below drive the fixture
    void SetUp() override
    {
        // The board has to listen first, because the favourite is built from its host and port.
        ASSERT_TRUE(board.listen());
        favorite = test::tavrenBoard(board.host(), board.port());
        favorite.username.reset(); // deleting it then touches no keyring
        ASSERT_TRUE(store.add(favorite));
    }

    // Builds a monitor on the fixture's stores without keeping it, so a test can run a second one
    // on the same stored data. Logins come from the lambda, which counts the lookups and can be
    // switched to find none.
    std::unique_ptr<Monitor> makeMonitor()
    {
        Monitor::Setup setup;
        setup.defaults = &user;
        setup.favorites = &store;
        setup.services = recorder->services(recorder);
        setup.logins = [this](const Favorite& f) -> std::optional<KeychainHelper::Login> {
            ++lookups;
            if (!hasLogin)
                return std::nullopt;
            return KeychainHelper::Login { "ann", "pw-" + f.name };
        };
        // Puts each probe on the manual clock; a slow machine then cannot make a check time out by
        // itself.
        setup.prepareProbe = [this](StatusProbe& probe) { probe.setScheduler(clock); };
        return std::make_unique<Monitor>(std::move(setup));
    }

    // After monitor_.reset() the next call builds a new monitor, with no memory of earlier checks
    // except what was stored.
    Monitor& monitor()
    {
        if (!monitor_)
            monitor_ = makeMonitor();
        return *monitor_;
    }

    // Refreshes the favourite and waits until its check has ended.
    void check()
    {
        // If the refresh starts no check, nothing is in flight and the wait ends at once, so the
        // caller has to test the outcome itself.
        monitor().refresh({ favorite });
        EXPECT_TRUE(FakeBoard::waitUntil([&] { return !monitor().isInFlight(favorite.id); }));
    }

    // Reads the settings and not the monitor, which shows whether a change was really written.
    // Missing or damaged text gives an empty object.
    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(user.stringValue(Monitor::storageKey).toUtf8()).object();
    }

    // The condition cannot come true, so this waits out its 20 ms. That gives an unwanted
    // connection time to show up before a test asserts that there was none.
    static void settle()
    {
        FakeBoard::waitUntil([] { return false; }, 20ms);
    }

    QTemporaryDir dir;
    Defaults user { dir.filePath("user.conf") };
    Defaults suite { dir.filePath("suite.conf") };
    NoPushForgetting push;
    // Takes pointers to the three members above, which is why they are declared before it.
    FavoritesStore store { FavoritesStore::standardStorageKey, { &user, &suite, &push } };
    FakeBoard board;
    Favorite favorite;
    ManualScheduler clock;
    std::shared_ptr<RecordingServices> recorder = std::make_shared<RecordingServices>();
    bool hasLogin = true;
    int lookups = 0;
    // Declared last and therefore destroyed first, while the store, the settings, the clock and
    // the board still exist.
    std::unique_ptr<Monitor> monitor_;
};

TEST_F(StatusMonitorTest, RefreshesOfABoardBeingCheckedWaitForItAndOnlyAReadAsksForOneMore)
{
    // The board says nothing, so each check runs until the test ends it.
    monitor().refresh({ favorite });
    // The check must have reached the board before the further refreshes are sent; otherwise they
    // would not meet a running one.
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return board.lastSession(); }));
    for (int i = 0; i < 3; ++i)
        monitor().refresh({ favorite });
    settle();
    EXPECT_EQ(board.connectionCount(), 1);
    EXPECT_EQ(lookups, 1) << "no login is looked up for a board that is being checked";
    board.lastSession()->close();
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return !monitor().isInFlight(favorite.id); }));
    // Had the three refreshes been queued, a second connection would appear during this pause.
    settle();
    EXPECT_EQ(board.connectionCount(), 1) << "one refresh, one probe";

    // A room read while a check runs changes what the board will say: one more check follows.
    monitor().refresh({ favorite });
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return board.connectionCount() == 2; }));
    // No record exists here, so there is nothing to lower, but the marks still ask for a new
    // check. Two marks during one check lead to a single extra one: the count goes from 2 to 3 and
    // stays there.
    monitor().markChatSeen(QString("lobby"), std::nullopt, favorite);
    monitor().markChatSeen(QString("games"), std::nullopt, favorite);
    board.lastSession()->close();
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return board.connectionCount() == 3; }));
    EXPECT_TRUE(monitor().isInFlight(favorite.id));
    // The board is silent again, and this time the session is left open, so the probe's own limit
    // has to end the check.
    clock.advance(StatusProbe::timeLimit); // the third check runs out of time
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return !monitor().isInFlight(favorite.id); }));
    settle();
    EXPECT_EQ(board.connectionCount(), 3);
}

TEST_F(StatusMonitorTest, ARecordGoesWhenItsBoardOrLoginChanges)
{
    board.statusReply = R"({"ok":true,"mail":2})";
    struct Case {
        const char* what;
        std::function<void(Favorite&)> change;
        bool kept;
    };
    const Case cases[] = {
        { "the name only", [](Favorite& f) { f.name = "Renamed"; }, true },
        { "the host", [](Favorite& f) { f.host = "elsewhere.example"; }, false },
        { "the port", [](Favorite& f) { f.port += 1; }, false },
        { "the login name", [](Favorite& f) { f.username = QString("bea"); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have changed the stored favourite, so host, port and login name are
        // set back, and check() then fetches a record for the original board.
        Favorite current = *store.favorite(favorite.id);
        current.host = favorite.host;
        current.port = favorite.port;
        current.username.reset();
        ASSERT_TRUE(store.update(current));
        check();
        ASSERT_TRUE(monitor().status(favorite.id));
        // The record carries a key made from the board and the login it was fetched with, here
        // "ann" from the fixture's lookup. That ties it to its owner.
        EXPECT_EQ(monitor().status(favorite.id)->fetchedFor, Monitor::ownerKey(current, "ann"));
        c.change(current);
        ASSERT_TRUE(store.update(current));
        // No refresh comes between the update and this line: the change in the store alone must
        // drop the record. A new display name does not alter the owner, so that record stays.
        EXPECT_EQ(monitor().status(favorite.id).has_value(), c.kept);
    }

    // A board whose login is gone (its account deleted) loses its record at the next refresh.
    Favorite current = *store.favorite(favorite.id);
    current.host = favorite.host;
    current.port = favorite.port;
    current.username.reset();
    ASSERT_TRUE(store.update(current));
    check();
    ASSERT_TRUE(monitor().status(favorite.id));
    hasLogin = false;
    // The record must be gone as soon as refresh() returns, so there is no wait here.
    monitor().refresh({ current });
    EXPECT_FALSE(monitor().status(favorite.id));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(StatusMonitorTest, OnlyTavrenTelnetBoardsWithALoginAreChecked)
{
    struct Case {
        const char* name;
        std::function<void(Favorite&, bool&)> change;
    };
    const Case cases[] = {
        { "ssh marked as a Tavren board",
            [](Favorite& f, bool&) { f.connectionProtocol = ConnectionProtocol::ssh; } },
        { "local shell", [](Favorite& f, bool&) { f.connectionProtocol = ConnectionProtocol::localShell; } },
        { "not a Tavren board", [](Favorite& f, bool&) { f.isTavren = false; } },
        { "no saved login", [](Favorite&, bool& login) { login = false; } },
    };
    for (const Case& c : cases) {
        Favorite other = favorite;
        // The last row clears this through the reference it is given, so it is set again for every
        // row.
        hasLogin = true;
        c.change(other, hasLogin);
        monitor().refresh({ other });
        settle();
        EXPECT_FALSE(monitor().isInFlight(other.id)) << c.name;
        // The count runs over all rows, so 0 means that none of the boards so far was contacted.
        EXPECT_EQ(board.connectionCount(), 0) << c.name;
        EXPECT_FALSE(monitor().status(other)) << c.name;
    }
}

TEST_F(StatusMonitorTest, AReplyReplacesTheRecordAndAnUnreachableBoardKeepsItMarkedOffline)
{
    board.statusReply
        = R"({"ok":true,"mail":2,"club":{"open":true,"playing":4},"online":{"count":7,"people":[{"name":"bob"}]},
        "games":[{"id":"chess","playing":3,"yourMove":[{"game":1}]}],"chatRooms":[{"room":"lobby","people":["bob"],"unread":1}],
        "dms":[{"with":"carol","unread":1}],"recentMail":[{"id":10,"unread":true}],"board":{"name":"Hall"},"avatars":{"bob":"owl"}})";
    int changes = 0;
    // Connected before the first check, so that both answers are counted.
    QObject::connect(&monitor(), &Monitor::statusesChanged, [&] { ++changes; });
    check();
    const std::optional<Monitor::Status> first = monitor().status(favorite);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mail, 2);
    EXPECT_EQ(stored().keys(), QStringList { Favorite::idText(favorite.id) });
    ASSERT_EQ(recorder->mailCounts.size(), 1u);
    EXPECT_EQ(recorder->mailCounts[0], std::make_pair(favorite.id, qint64(2)));

    check(); // the same answer is stored again
    // An answer equal to the stored one is signalled too: one change for each of the two checks.
    EXPECT_EQ(changes, 2);

    board.close(); // nobody listens any more
    check();
    // What depends on people being there now is cleared: the online list and its count, the
    // players in the club and in the game, and the people in the room. Mail, unread counts, moves
    // and the club's open state stay as last reported.
    Monitor::Status expected = *first;
    expected.offline = true;
    expected.onlineCount = 0;
    expected.online.clear();
    expected.clubPlaying = 0;
    expected.games[0].playing = 0;
    expected.chatRooms[0].people.clear();
    EXPECT_EQ(monitor().status(favorite), expected);
    // The offline mark must reach the stored form as well, or a restart would bring back the old
    // presence.
    EXPECT_EQ(Monitor::decode(user.stringValue(Monitor::storageKey).toUtf8()).value(favorite.id), expected);
}

TEST_F(StatusMonitorTest, ABoardWithoutTheExchangeIsLeftAloneUnlessItHasARecord)
{
    // An ordinary login prompt, with no sign of the status exchange.
    board.greeting = "Welcome\r\nlogin: ";
    check();
    EXPECT_TRUE(monitor().isUnsupported(favorite.id));
    EXPECT_FALSE(monitor().status(favorite));
    // The board is remembered as unsupported, so this refresh opens no connection and the count
    // stays at 1.
    monitor().refresh({ favorite });
    settle();
    EXPECT_EQ(board.connectionCount(), 1);

    // A board with a record keeps it through an unsupported or a failed answer, and stays eligible.
    Favorite known = favorite;
    // The unsupported mark belongs to the old id. A new id for the same address starts without it,
    // and the record set next is what should keep it eligible.
    known.id = QUuid::createUuid();
    monitor().setStatuses({ { known.id, busyRecord() } });
    // check() refreshes the fixture's favourite, so the new one takes its place.
    favorite = known;
    check();
    board.greeting.clear();
    board.statusReply = R"({"ok":false})";
    check();
    EXPECT_FALSE(monitor().isUnsupported(known.id));
    EXPECT_EQ(monitor().status(known), busyRecord());
    // One connection from the first part and two from this one: the unsupported answer did not
    // prevent the next check.
    EXPECT_EQ(board.connectionCount(), 3);
}

TEST_F(StatusMonitorTest, OpenViewsHideTheirCountsWithoutChangingTheRecord)
{
    Monitor::Status record = busyRecord();
    record.messages = 6;
    monitor().setStatuses({ { favorite.id, record } });
    monitor().setViewOpen(View::mail, favorite.id);
    // status() returns a copy with the counts of open views set to 0, while statuses() returns the
    // record as stored. The unread marks on single mails and rooms are left alone in both.
    std::optional<Monitor::Status> shown = monitor().status(favorite);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->mail, 0);
    EXPECT_EQ(shown->chat, 5);
    EXPECT_EQ(shown->messages, 6);
    EXPECT_TRUE(shown->recentMail[0].unread);
    EXPECT_EQ(monitor().statuses().value(favorite.id), record);

    monitor().setViewOpen(View::chat, favorite.id);
    monitor().setViewOpen(View::messages, favorite.id);
    shown = monitor().status(favorite);
    EXPECT_EQ(std::tuple(shown->mail, shown->chat, shown->messages), std::tuple(0, 0, 0));
    EXPECT_EQ(shown->chatRooms[0].unread, 3);

    monitor().removeOpenView(View::mail, favorite.id);
    monitor().removeOpenView(View::chat, favorite.id);
    monitor().removeOpenView(View::messages, favorite.id);
    // With the views closed the counts come back without a new check, because they were hidden and
    // not erased.
    EXPECT_EQ(monitor().status(favorite), record);
}

TEST_F(StatusMonitorTest, ReadingARoomOrAConversationLowersTheChatCountAndChecksAgain)
{
    struct Case {
        const char* name;
        std::optional<QString> room;
        std::optional<QString> dm;
        qint64 chat; // afterwards
        bool changed; // the record was stored again
    };
    // Names match without regard to case or to a leading hash sign. The unread number of the match
    // is taken off the chat count of 5: the lobby's 3 leave 2, Carol's 2 leave 3. A known
    // conversation takes precedence over the room, even with nothing unread, so "DAVE" leaves 5;
    // the unknown "eve" lets the lobby count and leaves 2.
    const Case cases[] = {
        { "room by its hash name", QStringLiteral("#Lobby"), std::nullopt, 2, true },
        { "room without unread", QStringLiteral("games"), std::nullopt, 5, false },
        { "unknown room", QStringLiteral("#attic"), std::nullopt, 5, false },
        { "conversation in other case", std::nullopt, QStringLiteral("carol"), 3, true },
        { "conversation without unread hides the room", QStringLiteral("lobby"), QStringLiteral("DAVE"), 5,
            false },
        { "unknown conversation falls back to the room", QStringLiteral("lobby"), QStringLiteral("eve"), 2,
            true },
    };
    for (const Case& c : cases) {
        // A fresh monitor has no check in flight from the row before, so the check expected below
        // starts straight away.
        monitor_.reset();
        monitor().setStatuses({ { favorite.id, busyRecord() } });
        int changes = 0;
        // Connected after setStatuses(), whose own signal must not be counted.
        QObject::connect(&monitor(), &Monitor::statusesChanged, [&] { ++changes; });
        // The board counts connections across all rows, so each row looks for one more than
        // before.
        const int connectionsBefore = board.connectionCount();
        monitor().markChatSeen(c.room, c.dm, favorite);
        EXPECT_EQ(monitor().statuses().value(favorite.id).chat, c.chat) << c.name;
        EXPECT_EQ(changes, c.changed ? 1 : 0) << c.name;
        EXPECT_EQ(
            Monitor::decode(user.stringValue(Monitor::storageKey).toUtf8()).value(favorite.id).chat, c.chat)
            << c.name;
        // The check follows even when nothing was lowered, as the board may know more than the
        // stored record.
        EXPECT_TRUE(FakeBoard::waitUntil([&] { return board.connectionCount() == connectionsBefore + 1; }))
            << c.name << ": a check follows";
    }

    // The same through the application state's interface, which knows only the id.
    monitor_.reset();
    Monitor::Status lowChat = busyRecord();
    // Less than the lobby's 3 unread, so a plain subtraction would give -2.
    lowChat.chat = 1;
    monitor().setStatuses({ { favorite.id, lowChat } });
    monitor().markChatSeen(favorite.id, QStringLiteral("lobby"), std::nullopt);
    EXPECT_EQ(monitor().statuses().value(favorite.id).chat, 0) << "never below 0";
    EXPECT_EQ(monitor().statuses().value(favorite.id).chatRooms[0].unread, 0);
}

TEST_F(StatusMonitorTest, MarkingOrDeletingAMailMovesTheMailCountWithinBounds)
{
    using State = Monitor::MailState;
    struct Case {
        const char* name;
        qint64 mailBefore;
        qint64 id;
        State state;
        qint64 mailAfter;
        qsizetype mailsLeft;
    };
    // Deleting or reading mail 10, the unread one, takes 1 off the count, which stops at 0;
    // marking mail 11 unread adds 1. A change that leaves the unread state as it was leaves the
    // count too. Deleting also shortens the list from two mails to one.
    const Case cases[] = {
        { "delete a read mail", 2, 11, State::deleted, 2, 1 },
        { "delete an unread mail", 2, 10, State::deleted, 1, 1 },
        { "delete an unread mail at 0", 0, 10, State::deleted, 0, 1 },
        { "read an unread mail", 2, 10, State::read, 1, 2 },
        { "mark a read mail unread", 2, 11, State::unread, 3, 2 },
        { "read a read mail", 2, 11, State::read, 2, 2 },
    };
    for (const Case& c : cases) {
        Monitor::Status record = busyRecord();
        record.mail = c.mailBefore;
        monitor().setStatuses({ { favorite.id, record } });
        // setStatuses() may have reported a count of its own, so the recorder is emptied right
        // before the call under test.
        recorder->mailCounts.clear();
        monitor().setMailState(c.id, favorite.id, c.state);
        const Monitor::Status after = monitor().statuses().value(favorite.id);
        EXPECT_EQ(after.mail, c.mailAfter) << c.name;
        EXPECT_EQ(after.recentMail.size(), c.mailsLeft) << c.name;
        // The count is reported once for each known mail, even if it did not change.
        ASSERT_EQ(recorder->mailCounts.size(), 1u) << c.name;
        EXPECT_EQ(recorder->mailCounts[0].second, c.mailAfter) << c.name;
    }
    recorder->mailCounts.clear();
    // An unknown mail and an unknown favourite are both ignored, without a report.
    monitor().setMailState(99, favorite.id, State::deleted);
    monitor().setMailState(10, QUuid::createUuid(), State::deleted);
    EXPECT_TRUE(recorder->mailCounts.empty());
}

TEST_F(StatusMonitorTest, ClosingAConversationRecordsItAndRemovesEveryEntryOfThatExactName)
{
    monitor().setStatuses({ { favorite.id, busyRecord() } });
    // Unlike marking as read, closing compares names exactly, so "carol" finds nothing, records
    // nothing and leaves the record as it was.
    monitor().closeDM("carol", favorite);
    EXPECT_TRUE(recorder->closed.empty()) << "names differing in case are not the same conversation";
    EXPECT_EQ(monitor().statuses().value(favorite.id), busyRecord());

    monitor().closeDM("Carol", favorite.id);
    ASSERT_EQ(recorder->closed.size(), 1u);
    EXPECT_EQ(recorder->closed[0].user, "Carol");
    // Both entries for Carol go, but one closing is recorded, with the date of the first entry
    // (40) and not the later 50.
    EXPECT_EQ(recorder->closed[0].at, boardstatus::toDateTime(40.0));
    EXPECT_EQ(recorder->closed[0].boardKey, "127.0.0.1_" + QString::number(board.port()));
    const Monitor::Status after = monitor().statuses().value(favorite.id);
    ASSERT_EQ(after.dms.size(), 1);
    EXPECT_EQ(after.dms[0].with, "dave");
    // Closing does not lower the chat count, although 2 of the 5 were Carol's.
    EXPECT_EQ(after.chat, 5);
}

TEST_F(StatusMonitorTest, LoadingKeepsEveryGoodRecordAndDropsTheRest)
{
    Favorite second = favorite;
    second.id = QUuid::createUuid();
    // The second board is a real favourite, so its entry can be dropped for its content alone: it
    // has a mail count but lacks the other required fields.
    ASSERT_TRUE(store.add(second));
    const QString firstKey = Favorite::idText(favorite.id);
    // One of these six entries survives. The first two spell the same UUID, and the full record
    // under the usual spelling must win over the empty one.
    QJsonObject storedForm {
        { firstKey, busyRecord().toJson() },
        { firstKey.toLower(), Monitor::Status {}.toJson() }, // the same UUID spelt in lower case
        { Favorite::idText(second.id), QJsonObject { { "mail", 1 } } }, // not a record
        { "not-a-uuid", Monitor::Status {}.toJson() },
        { "{" + Favorite::idText(QUuid::createUuid()) + "}", Monitor::Status {}.toJson() },
        { Favorite::idText(QUuid::createUuid()), Monitor::Status {}.toJson() }, // a favourite deleted earlier
    };
    // Written before monitor() is called for the first time, since loading happens when the
    // monitor is built.
    user.setValue(Monitor::storageKey, QString::fromUtf8(QJsonDocument(storedForm).toJson()));

    EXPECT_EQ(monitor().statuses().size(), 1);
    EXPECT_EQ(monitor().statuses().value(favorite.id), busyRecord());
    EXPECT_EQ(stored().keys(), QStringList { firstKey }) << "the stored form is rewritten at once";

    // Damaged data is an empty start, not a crash.
    user.setValue(Monitor::storageKey, QStringLiteral("{not json"));
    // monitor() would return the one already built, which does not load again.
    auto damaged = makeMonitor();
    EXPECT_TRUE(damaged->statuses().isEmpty());
    // Loading leaves unreadable text in place; it is replaced when the monitor next saves.
    EXPECT_EQ(user.stringValue(Monitor::storageKey), "{not json");
    damaged->persist();
    EXPECT_EQ(user.stringValue(Monitor::storageKey), "{}");
}

TEST_F(StatusMonitorTest, ADeletedFavouriteTakesItsRecordAlong)
{
    Favorite second = favorite;
    second.id = QUuid::createUuid();
    ASSERT_TRUE(store.add(second));
    monitor().setStatuses({ { favorite.id, busyRecord() }, { second.id, Monitor::Status {} } });
    // The monitor hears of the removal from the store, so its memory and the stored form must both
    // be up to date without a refresh.
    store.remove(favorite);
    EXPECT_EQ(monitor().statuses().keys(), QList<QUuid> { second.id });
    EXPECT_EQ(stored().keys(), QStringList { Favorite::idText(second.id) });
}

TEST_F(StatusMonitorTest, WithoutALookupTheStoredFavouriteAndItsKeyringLoginAreUsed)
{
    InMemorySecretStore preferred, legacy;
    // Swapped in before the credential is saved, so that it lands in memory and not in the user's
    // keyring.
    SecretStore::replaceForTesting(&preferred, &legacy);
    KeychainHelper::resetForTesting();
    ASSERT_TRUE(KeychainHelper::saveCredential(favorite.host, int(favorite.port), false, "ann", "s3cret"));
    Favorite current = favorite;
    current.username = QStringLiteral("ann");
    ASSERT_TRUE(store.update(current));
    board.statusReply = R"({"ok":true})";

    // Neither logins nor prepareProbe is set: the monitor has to find the login itself, and its
    // probe does not run on the fixture's clock.
    Monitor::Setup setup;
    setup.defaults = &user;
    setup.favorites = &store;
    setup.services = recorder->services(recorder);
    Monitor monitor(std::move(setup));
    // Has the right id but an outdated login name. The request must carry "ann", which shows that
    // the monitor looks up the stored favourite instead of relying on the copy it is handed.
    Favorite stale = favorite;
    stale.username = QStringLiteral("somebody else");
    monitor.refresh({ stale });
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return monitor.status(favorite).has_value(); }));
    const QJsonObject request
        = QJsonDocument::fromJson(board.lastSession()->statusRequest().value_or("")).object();
    EXPECT_EQ(request.value("username"), "ann");
    EXPECT_EQ(request.value("password"), "s3cret");
    // Takes the two local stores out of use before they are destroyed at the end of the test.
    SecretStore::replaceForTesting(nullptr, nullptr);
}

} // namespace
} // namespace tavren
