/*
 * Tests how ChatNotifier turns chat events, settings, session states and pushes into
 * notifications, unread counts and a badge label. Input goes in through the notifier's methods or
 * by changing the settings, and results are read from the fakes, the settings and PushStore. Most
 * tests use the fixture's notifier, already started. The start-up tests build a second one whose
 * background job is held back, then run that job on a worker thread and process the main thread's
 * events, in that order, to see what each stage changes.
 */
#include "NotificationTestSupport.h"

#include "favorites/Favorite.h"
#include "notifications/PushStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>

#include <thread>

namespace tavren {
namespace {

// Upper case without braces, as the settings keys, thread identifiers and user info spell a board.
// QUuid::toString() would give lower case in braces, so textA is kept as a text of its own.
const QUuid boardA = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid boardB = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
const QString textA = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Holds the fakes and the one notifier that most tests share. The notifier is declared after the
// fakes and flags its services refer to, so it is destroyed before them.
class ChatNotifierTest : public testing::Test, protected NotificationFixture {
protected:
    ChatNotifierTest() { restartNotifier(); }

    // A notifier over the fixture's fakes whose keyring job runs in place, started as at launch.
    void restartNotifier()
    {
        ChatNotifier::Services services;
        services.defaults = &defaults();
        services.center = &center_;
        services.badge = &badge_;
        // Asked through the fixture each time, so a test that flips active_ changes the answer for
        // the running notifier.
        services.isApplicationActive = [this] { return active_; };
        services.activateApplication = [this] { ++activations_; };
        services.forgetBoard = [this](const QUuid& id) { forgotten_.append(id); };
        // Destroyed before the next one is built, so that two notifiers do not react to the same
        // settings and fakes at once.
        notifier_.reset();
        notifier_ = std::make_unique<ChatNotifier>(std::move(services));
        notifier_->start();
    }

    // A live session of `board` showing a room or a partner.
    std::unique_ptr<QObject> openSession(const QUuid& board, std::optional<QString> room,
        std::optional<QString> partner = std::nullopt, bool connected = true)
    {
        // A plain QObject is enough to stand for a session: its lifetime is the session's, and a
        // test ends the session by resetting the pointer.
        auto session = std::make_unique<QObject>();
        // The arguments are captured by value because the notifier calls this long after
        // openSession() has returned. The reported state is therefore fixed for the session's
        // life.
        notifier_->registerSession(session.get(), [=] {
            return ChatSessionState { board, connected, partner, room };
        });
        return session;
    }

    static QJsonObject roomMessage(qint64 id, const QString& room = "lobby", const QString& from = "alice")
    {
        // The body holds markup characters so that a test can see them arrive unescaped.
        return { { "id", id }, { "from", from }, { "room", room }, { "body", "hi <b>&" } };
    }
    static QJsonObject directMessage(qint64 id, const QString& from)
    {
        return { { "id", id }, { "from", from }, { "dm", true }, { "body", "psst" } };
    }

    // Services whose background runner keeps the job in `pending` until the test runs it.
    ChatNotifier::Services servicesHoldingTheJob(std::function<void()>& pending)
    {
        ChatNotifier::Services services;
        services.defaults = &defaults();
        services.badge = &badge_;
        // `pending` is captured by reference, so it has to outlive the notifier; the tests declare
        // it first. It holds one job, and a later one would replace it.
        services.runInBackground = [&pending](std::function<void()> job) { pending = std::move(job); };
        return services;
    }

    FakeCenter center_;
    FakeBadge badge_;
    bool active_ = true;
    int activations_ = 0;
    // Boards passed to the forgetBoard service, in call order.
    QList<QUuid> forgotten_;
    std::unique_ptr<ChatNotifier> notifier_;
    // The name ends in " BBS" so that the shortening of titles can be tested.
    const ChatBoard a { boardA, "Retro BBS" };
    const ChatBoard b { boardB, "Other" };
};

// The bar is the larger of two stored ids, the one in the settings and the one in PushStore. An
// accepted id is counted as unread and written back as the new bar.
TEST_F(ChatNotifierTest, AnEventIsNewOnlyAgainstTheLargerSeenId)
{
    // No seen id: any positive id is new, 0 is not.
    notifier_->handleNotificationEvent(roomMessage(0), a);
    EXPECT_TRUE(center_.added.isEmpty());
    notifier_->handleNotificationEvent(roomMessage(5), a);
    ASSERT_EQ(center_.shown.size(), 1);
    EXPECT_EQ(notifier_->unread().value(boardA), 1);
    EXPECT_EQ(notifier_->lastSeenNotificationID(boardA), 5);
    EXPECT_EQ(PushStore::lastSeen(boardA), 5);

    // The settings say 10, the push service saw 12: 11 is old, 13 is new.
    notifier_->setLastSeenNotificationID(10, boardA);
    PushStore::markSeen(12, boardA);
    // 11 is above the 10 in the settings but not above max(10, 12), so it is refused.
    notifier_->handleNotificationEvent(roomMessage(11), a);
    EXPECT_EQ(center_.added.size(), 1);
    notifier_->handleNotificationEvent(roomMessage(13), a);
    EXPECT_EQ(center_.added.size(), 2);
    EXPECT_EQ(defaults().integerValue("chatNotifySeen_" + textA), 13);

    // Without a board or a numeric id nothing happens.
    notifier_->handleNotificationEvent(roomMessage(20), std::nullopt);
    // The id 21 would be new, but it is a string and not a number.
    notifier_->handleNotificationEvent({ { "id", "21" }, { "from", "x" } }, a);
    EXPECT_EQ(center_.added.size(), 2);
    // Messages 5 and 13 were counted; 0, 11, 20 and the text "21" were not.
    EXPECT_EQ(notifier_->unread().value(boardA), 2);
}

TEST_F(ChatNotifierTest, RequestCarriesTitleThreadUserInfoAndIdentifier)
{
    // notifyChatMessage() is called directly, so the request is tested apart from the seen-id
    // check of handleNotificationEvent().
    notifier_->notifyChatMessage(roomMessage(7), a);
    notifier_->notifyChatMessage(directMessage(8, "Bob"), a);
    ASSERT_EQ(center_.shown.size(), 2);
    const NotificationRequest& room = center_.shown[0];
    EXPECT_EQ(room.title, QStringLiteral("alice in #lobby"));
    EXPECT_EQ(room.body, QStringLiteral("hi <b>&"));
    EXPECT_EQ(room.threadIdentifier, textA + "/#lobby");
    EXPECT_EQ(room.identifier, "chat-" + textA + "-7");
    EXPECT_EQ(room.userInfo, (QVariantMap { { "favorite", textA }, { "room", "lobby" } }));
    const NotificationRequest& dm = center_.shown[1];
    EXPECT_EQ(dm.title, QStringLiteral("Bob"));
    EXPECT_EQ(dm.threadIdentifier, textA + "/@Bob");
    EXPECT_EQ(dm.userInfo, (QVariantMap { { "favorite", textA }, { "dm", "Bob" } }));

    // Sessions of two boards: the board's name joins the title, less a final " BBS".
    auto one = openSession(boardA, "other-room");
    auto two = openSession(boardB, "x");
    notifier_->notifyChatMessage(roomMessage(9), a);
    EXPECT_EQ(center_.shown.last().title, QStringLiteral("alice in #lobby · Retro"));
    // With one board left in session the name is no longer needed to tell boards apart, and the
    // title drops it.
    two.reset();
    notifier_->notifyChatMessage(roomMessage(10), a);
    EXPECT_EQ(center_.shown.last().title, QStringLiteral("alice in #lobby"));
}

TEST_F(ChatNotifierTest, ConversationsOnScreenAreNotNotifiedButCounted)
{
    // The session reports both a room and a partner. The partner decides: the DM is what is on
    // screen, and the room behind it is not.
    auto session = openSession(boardA, "lobby", QString("bob"));
    // The DM partner on screen differs only in case: no notification, the count still rises.
    notifier_->handleNotificationEvent(directMessage(3, "Bob"), a);
    EXPECT_TRUE(center_.added.isEmpty());
    EXPECT_EQ(notifier_->unread().value(boardA), 1);
    // A room message while a DM is shown, even in the session's channel: notified.
    notifier_->handleNotificationEvent(roomMessage(4, "lobby"), a);
    EXPECT_EQ(center_.shown.size(), 1);

    // A second session of the same board with no partner, so its room is on screen. "Lobby"
    // against "lobby" shows that rooms too are compared without regard to case.
    auto roomSession = openSession(boardA, "Lobby");
    notifier_->notifyChatMessage(roomMessage(5, "lobby"), a);
    EXPECT_EQ(center_.shown.size(), 1) << "the room is on screen";
    active_ = false;
    notifier_->notifyChatMessage(roomMessage(6, "lobby"), a);
    EXPECT_EQ(center_.shown.size(), 2) << "not on screen while the application is in the background";
    active_ = true;
    // Ended so that the disconnected session is the one left that reports the lobby without a
    // partner.
    roomSession.reset();
    auto disconnected = openSession(boardA, "lobby", std::nullopt, false);
    notifier_->notifyChatMessage(roomMessage(7, "lobby"), a);
    EXPECT_EQ(center_.shown.size(), 3) << "a session that is not connected shows nothing";
}

TEST_F(ChatNotifierTest, SwitchesMutingAndSoundsDecideWhatIsPosted)
{
    // Each of the three switches is put back before the next is tried, so every message is held
    // back by a single cause. The one check after the third covers them all.
    defaults().setValue("chatNotificationsEnabled", false);
    notifier_->notifyChatMessage(roomMessage(1), a);
    defaults().setValue("chatNotificationsEnabled", true);
    defaults().setValue("notificationsEnabled", false);
    notifier_->notifyChatMessage(roomMessage(2), a);
    defaults().setValue("notificationsEnabled", true);
    notifier_->setBoardMuted(boardA, true);
    notifier_->notifyChatMessage(roomMessage(3), a);
    EXPECT_TRUE(center_.added.isEmpty());
    notifier_->setBoardMuted(boardA, false);

    // An empty name falls back to "wing-flap", "default" asks for the system's sound, and "none"
    // leaves the notification silent. With sounds switched off the name no longer matters.
    const struct {
        bool soundOn;
        QString name;
        std::optional<NotificationSound> sound;
    } cases[] = {
        { true, "wing-flap", NotificationSound { false, "wing-flap" } },
        { true, "", NotificationSound { false, "wing-flap" } },
        { true, "default", NotificationSound { true, QString() } },
        { true, "none", std::nullopt },
        { false, "wing-flap", std::nullopt },
    };
    for (const auto& each : cases) {
        defaults().setValue("notificationSound", each.soundOn);
        defaults().setValue("notificationSoundName", each.name);
        // Message 4 is posted again for each case, which works because notifyChatMessage() does
        // not refuse a repeated id.
        notifier_->notifyChatMessage(roomMessage(4), a);
        EXPECT_EQ(center_.added.last().sound, each.sound) << each.soundOn << " " << each.name.toStdString();
    }
}

TEST_F(ChatNotifierTest, BadgeSumsUnmutedBoardsUnderTheSwitches)
{
    notifier_->setUnread(3, boardA);
    notifier_->setMailCount(2, boardB);
    // 3 unread chat messages on board A plus 2 mails on board B.
    EXPECT_EQ(badge_.labels.last(), QStringLiteral("5"));
    notifier_->setBoardMuted(boardA, true);
    EXPECT_EQ(badge_.labels.last(), QStringLiteral("2"));
    EXPECT_EQ(forgotten_, QList<QUuid> { boardA }) << "muting forgets the board's push registration";

    // Counting the labels shows whether the badge was set again, which the last label alone could
    // not.
    const int before = badge_.labels.size();
    notifier_->setMailCount(2, boardB);
    EXPECT_EQ(badge_.labels.size(), before) << "the same count updates nothing";

    // Board A is still muted, so the 2 mails of board B are all there is to show. The two
    // notification switches govern the chat count and leave mail alone, hence "2"; the other two
    // leave no label.
    const struct {
        const char* key;
        std::optional<QString> label;
    } switches[] = {
        { "appBadgeEnabled", std::nullopt },
        { "mailBadgeEnabled", std::nullopt }, // the chat count is muted, so nothing is left
        { "chatNotificationsEnabled", QStringLiteral("2") },
        { "notificationsEnabled", QStringLiteral("2") },
    };
    for (const auto& each : switches) {
        defaults().setValue(each.key, false);
        notifier_->updateDockBadge();
        EXPECT_EQ(badge_.labels.last(), each.label) << each.key;
        // Back on before the next turn, so that one switch is off at a time.
        defaults().setValue(each.key, true);
    }
    notifier_->setMailCount(0, boardB);
    EXPECT_EQ(badge_.labels.last(), std::nullopt) << "no label at 0";
}

TEST_F(ChatNotifierTest, SettingsChangesRedrawTheBadgeAndTellThePushService)
{
    notifier_->setUnread(2, boardA);
    notifier_->updateDockBadge();
    // From here on nothing calls updateDockBadge(): the change of a setting must redraw the badge
    // by itself.
    defaults().setValue("appBadgeEnabled", false);
    EXPECT_EQ(badge_.labels.last(), std::nullopt);
    defaults().setValue("appBadgeEnabled", true);
    EXPECT_EQ(badge_.labels.last(), QStringLiteral("2"));
    // Written straight to the settings, not through setBoardMuted(). Board A's 2 was the whole
    // sum, so the label goes.
    defaults().setValue("mutedBoardIDs", textA);
    EXPECT_EQ(badge_.labels.last(), std::nullopt);

    defaults().setValue("notificationSoundName", "default");
    EXPECT_EQ(PushStore::read("sound"), QByteArray("default"));
    // The chosen name is still "default", but the switch wins and the push service is told "none".
    defaults().setValue("notificationSound", false);
    EXPECT_EQ(PushStore::read("sound"), QByteArray("none"));
}

TEST_F(ChatNotifierTest, MutedBoardListIsSortedUpperCaseAndKeepsForeignPieces)
{
    // Empty pieces are dropped, but spaces are not trimmed: "b " keeps its space.
    EXPECT_EQ(ChatNotifier::mutedBoardIDs(QString(",a,,b ,")), (QSet<QString> { "a", "b " }));
    EXPECT_TRUE(ChatNotifier::mutedBoardIDs(std::nullopt).isEmpty());

    // In lower case the text does not match board A, so it serves as a foreign piece that later
    // changes must keep.
    defaults().setValue("mutedBoardIDs", textA.toLower());
    EXPECT_FALSE(notifier_->isBoardMuted(boardA)) << "the list holds upper-case texts";
    notifier_->setBoardMuted(boardB, true);
    notifier_->setBoardMuted(boardA, true);
    // Sorted by character code: "0F" comes before "0f" because capitals precede small letters, and
    // "7C" comes last.
    EXPECT_EQ(defaults().stringValue("mutedBoardIDs"),
        textA + "," + textA.toLower() + ",7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    // Unmuting removes the board's own text and leaves the rest of the list in place.
    notifier_->setBoardMuted(boardB, false);
    EXPECT_EQ(defaults().stringValue("mutedBoardIDs"), textA + "," + textA.toLower());
    EXPECT_TRUE(notifier_->isBoardMuted(boardA));
    EXPECT_FALSE(notifier_->isBoardMuted(boardB));
}

TEST_F(ChatNotifierTest, StartSharesTheSoundNameAndReadsUnreadCounts)
{
    // Stored before the restart, because the new notifier reads the counts as it starts.
    PushStore::setUnread(4, boardB);
    defaults().setValue("notificationSound", false);
    restartNotifier();
    EXPECT_EQ(PushStore::read("sound"), QByteArray("none"));
    EXPECT_EQ(notifier_->unread().value(boardB), 4);
    EXPECT_EQ(badge_.labels.last(), QStringLiteral("4"));
    EXPECT_EQ(center_.delegate(), notifier_.get());
}

// The application starts without waiting on the keyring: the job runs on another thread, and what it read
// joins the counts of this session on the main thread.
TEST_F(ChatNotifierTest, StartLeavesTheKeyringToABackgroundJob)
{
    PushStore::setUnread(4, boardB);
    PushStore::setUnread(7, boardA);
    defaults().setValue("notificationSound", false);
    // The fixture's own notifier has shared the change already.
    PushStore::remove(QStringLiteral("sound"));
    std::function<void()> pending;
    ChatNotifier notifier(servicesHoldingTheJob(pending));
    notifier.start();

    ASSERT_TRUE(pending);
    EXPECT_EQ(PushStore::read("sound"), std::nullopt) << "nothing written before the job runs";
    EXPECT_TRUE(notifier.unread().isEmpty());
    // A count the status exchange reports meanwhile is newer than the stored one.
    notifier.setUnread(1, boardA);

    std::thread worker(pending);
    // After the join the job has finished, yet its counts are still waiting for the main thread.
    worker.join();
    EXPECT_EQ(notifier.unread().value(boardB), 0) << "adopted on the main thread, not on the worker";
    // Delivers what the worker queued. Board B takes the stored 4, while board A keeps its newer 1
    // over the stored 7, so the badge shows 4 + 1 = 5.
    QCoreApplication::processEvents();
    EXPECT_EQ(PushStore::read("sound"), QByteArray("none"));
    EXPECT_EQ(notifier.unread().value(boardB), 4);
    EXPECT_EQ(notifier.unread().value(boardA), 1);
    EXPECT_EQ(badge_.labels.last(), QStringLiteral("5"));
}

// Without a board of our own server among the favourites the keyring is left alone at start; the first
// unread count a board reports reads the store then, once, and that count stays the freshest.
TEST_F(ChatNotifierTest, WithoutOurBoardsTheStoreIsReadWhenFirstNeeded)
{
    Favorite classic;
    classic.isTavren = false;
    Favorite ours;
    ours.isTavren = true;
    EXPECT_EQ(ChatNotifier::storeReadingFor({}), ChatNotifier::StoreReading::whenFirstNeeded);
    EXPECT_EQ(ChatNotifier::storeReadingFor({ classic }), ChatNotifier::StoreReading::whenFirstNeeded);
    EXPECT_EQ(ChatNotifier::storeReadingFor({ classic, ours }), ChatNotifier::StoreReading::atStart);

    PushStore::setUnread(4, boardB);
    PushStore::setUnread(7, boardA);
    std::function<void()> pending;
    int jobs = 0;
    ChatNotifier::Services services = servicesHoldingTheJob(pending);
    // Replaces the runner from servicesHoldingTheJob() with one that also counts the jobs.
    services.runInBackground = [&](std::function<void()> job) {
        ++jobs;
        pending = std::move(job);
    };
    ChatNotifier notifier(std::move(services));
    notifier.start(ChatNotifier::StoreReading::whenFirstNeeded);
    EXPECT_EQ(jobs, 0);

    notifier.setUnread(1, boardA);
    // Comes while the first job is still held and must not start a second one.
    notifier.setUnread(2, boardA);
    ASSERT_EQ(jobs, 1);
    std::thread worker(pending);
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.unread().value(boardB), 4);
    // 2 is the latest report; neither the stored 7 nor the earlier 1 may come back.
    EXPECT_EQ(notifier.unread().value(boardA), 2);
}

TEST_F(ChatNotifierTest, ASoundChosenBeforeTheStartJobRunsIsNotOverwritten)
{
    // With sounds off at start, the name the held job would share is "none".
    defaults().setValue("notificationSound", false);
    std::function<void()> pending;
    ChatNotifier notifier(servicesHoldingTheJob(pending));
    notifier.start();
    ASSERT_TRUE(pending);

    // The change is shared at once, ahead of the held job. The job then has to notice that its
    // name is out of date and leave the store alone.
    defaults().setValue("notificationSound", true);
    const std::optional<QByteArray> chosen = PushStore::read("sound");
    ASSERT_NE(chosen, QByteArray("none"));
    std::thread worker(pending);
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(PushStore::read("sound"), chosen) << "start-up's older name came after the user's choice";
}

// The presentation of pushes the push service decrypted, and of our own notifications.
TEST_F(ChatNotifierTest, PushesArePresentedOnceAndNotWhenOnScreen)
{
    // The answer may come after willPresent() returns, so it is awaited. If none comes, the
    // expectation has already failed and `hidden` is just a value to return.
    const auto present = [this](const QVariantMap& info) {
        std::optional<Presentation> answer;
        notifier_->willPresent(
            { "push", "t", "b", "", std::nullopt, info }, [&](Presentation p) { answer = p; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(Presentation::hidden);
    };
    const QString seenKey = "chatNotifySeen_" + textA;

    // Our own notifications are always shown, also for the conversation on screen.
    auto session = openSession(boardA, "lobby", QString("bob"));
    // There is no pushID, which marks the notification as our own: it was already judged when it
    // was posted.
    EXPECT_EQ(present({ { "favorite", textA }, { "dm", "bob" } }), Presentation::bannerListAndSound);
    // A push whose board is not a UUID: shown.
    EXPECT_EQ(present({ { "favorite", "nope" }, { "pushID", 5 } }), Presentation::bannerListAndSound);

    // No seen id and id 0: hidden.  A new id in the background: shown and stored.
    EXPECT_EQ(present({ { "favorite", textA }, { "pushID", 0 } }), Presentation::hidden);
    active_ = false;
    EXPECT_EQ(present({ { "favorite", textA }, { "pushID", 5 }, { "room", "x" } }),
        Presentation::bannerListAndSound);
    EXPECT_EQ(defaults().integerValue(seenKey), 5);
    // Not newer than the stored id: hidden, the stored id stays.
    EXPECT_EQ(present({ { "favorite", textA }, { "pushID", 5 } }), Presentation::hidden);
    EXPECT_EQ(defaults().integerValue(seenKey), 5);
    // The DM open in a connected session of the active application: hidden, but its id is stored.
    active_ = true;
    // "BOB" matches the partner bob despite the case. The id is stored although nothing is shown,
    // so the same message is not presented later.
    EXPECT_EQ(present({ { "favorite", textA }, { "pushID", 6 }, { "dm", "BOB" } }), Presentation::hidden);
    EXPECT_EQ(defaults().integerValue(seenKey), 6);
    // The application is active, but the open conversation is with bob, so carol's message is
    // shown.
    EXPECT_EQ(present({ { "favorite", textA }, { "pushID", 7 }, { "dm", "carol" } }),
        Presentation::bannerListAndSound);
}

TEST_F(ChatNotifierTest, ClickLeavesTheTapForTheHomeWindow)
{
    QList<QVariantMap> posted;
    QObject::connect(notifier_.get(), &ChatNotifier::openChatFromNotification,
        [&](const QVariantMap& tap) { posted.append(tap); });
    int completions = 0;

    // Without a favorite there is no board to open: no tap, no activation, yet the completion must
    // still be called.
    notifier_->didReceive({ { "room", "lobby" } }, [&] { ++completions; });
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(activations_, 0);
    EXPECT_FALSE(notifier_->pendingTap());

    // The tap keeps the board and the room. The pushID is left out, and so is the dm, which is a
    // number here and not a name.
    notifier_->didReceive(
        { { "favorite", textA }, { "room", "lobby" }, { "pushID", 3 }, { "dm", 4 } }, [&] { ++completions; });
    ASSERT_TRUE(waitUntil([&] { return completions == 2; }));
    const QVariantMap expected { { "favorite", textA }, { "room", "lobby" } };
    EXPECT_EQ(posted, QList<QVariantMap> { expected });
    EXPECT_EQ(activations_, 1);
    // The tap stays pending even though the signal was delivered, until someone takes it; taking
    // it clears it.
    EXPECT_EQ(notifier_->takePendingTap(), expected);
    EXPECT_FALSE(notifier_->pendingTap());
}

TEST_F(ChatNotifierTest, SessionsAreHeldWeaklyAndRegisteredOnce)
{
    auto session = openSession(boardA, "lobby");
    notifier_->registerSession(session.get(), [] {
        return ChatSessionState { boardB, true, std::nullopt, "x" };
    });
    EXPECT_EQ(center_.authorizations, 2);
    // The second registration replaced the first: the session now shows board B's room.
    notifier_->notifyChatMessage(roomMessage(1, "lobby"), a);
    EXPECT_EQ(center_.shown.size(), 1);
    session.reset();
    // Room x of board B is what the session last showed. Had its state still been read, this
    // message would have been held back.
    notifier_->notifyChatMessage(roomMessage(2, "x"), b);
    EXPECT_EQ(center_.shown.size(), 2) << "an ended session is never read";
}

} // namespace
} // namespace tavren
