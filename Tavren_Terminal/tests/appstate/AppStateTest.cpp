/*
 * Checks how the application state opens, reuses, closes and looks up chat, mail, forums and
 * terminal sessions for a board. The fixture stores one favourite with a saved login and launches
 * a state over fakes. A test then calls the state and reads back what the fakes recorded: the
 * sessions the factory made and the marks and refreshes the monitor got. Whether a session counts
 * as live is set by hand on its fake, which is how a test picks the path to reuse or replacement.
 * Delayed work runs when a test advances the scheduler.
 */
#include "AppStateFakes.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Built with the program's static objects, so it is in place before any test runs and lasts until
// exit.
const test::PrivateConfigHome configHome;

using View = StatusMonitoring::View;
using ViewMark = test::FakeStatusMonitor::ViewMark;
using Login = KeychainHelper::Login;

class AppStateSessions : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        board_ = boardWithLogin("Board");
        // The board is stored before the launch, so the state under test starts with it.
        storeFavorites({ board_ });
        launch();
    }

    // The stored favourite. Its saved login is alice with the password pw, which the tests expect
    // back.
    Favorite board_;
};

TEST_F(AppStateSessions, TheLoginComesFromTheStoredFavouriteUnlessBothPartsAreGiven)
{
    AppState& state = *state_;
    // A second login on the same host and port, so a lookup that trusted the stale copy's user
    // name would come back with pw-bob instead of finding nothing.
    ASSERT_TRUE(KeychainHelper::saveCredential(board_.host, int(board_.port), true, "bob", "pw-bob"));
    Favorite stale = board_;
    stale.username = "bob"; // the caller's copy is out of date; the store holds "alice"

    EXPECT_EQ(state.credentials(stale, QString("x"), QString("y")), (Login { "x", "y" }));
    EXPECT_EQ(state.credentials(stale, QString("bob"), std::nullopt), (Login { "alice", "pw" }))
        << "half a login is ignored";
    EXPECT_EQ(state.credentials(stale, std::nullopt, QString("y")), (Login { "alice", "pw" }));

    Favorite unstored = test::tavrenBoard("Elsewhere", "elsewhere.example.com", "carol");
    EXPECT_EQ(state.credentials(unstored), std::nullopt);
    EXPECT_FALSE(state.hasSavedCredentials(unstored));
    // Nothing but the keyring changes between the two lookups, so this also shows that the earlier
    // miss is not remembered.
    ASSERT_TRUE(KeychainHelper::saveCredential("elsewhere.example.com", 2301, true, "carol", "pw-c"));
    EXPECT_EQ(state.credentials(unstored), (Login { "carol", "pw-c" }))
        << "a favourite not stored is used as given";

    // A port that would wrap around to the board's is never handed to the keyring.
    Favorite wrapped = unstored;
    wrapped.id = QUuid::createUuid();
    // This is 4294969597; cut to 32 bits it is 2301 again, the port carol's login was just saved
    // under, so a plain narrowing would find her password. The shift needs the 64-bit operand,
    // since 1 << 32 overflows an int.
    wrapped.port = 2301 + (qint64(1) << 32);
    EXPECT_EQ(state.credentials(wrapped), std::nullopt);
}

TEST_F(AppStateSessions, ChatSessionsAreNeverReusedAndNeedALogin)
{
    test::LogCapture log;
    AppState& state = *state_;
    const std::optional<QUuid> first = state.createChatSession(board_);
    const std::optional<QUuid> second = state.createChatSession(board_);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(state.chatSessions().size(), 2u);
    // The factory keeps its sessions in the order they were made, so index 0 is the first of the
    // two.
    test::FakeChatSession& made = *factory_.chats[0];
    EXPECT_EQ(made.login, (Login { "alice", "pw" }));
    EXPECT_EQ(made.calls.connects, 1);
    EXPECT_EQ(
        monitor_->opened, (std::vector<ViewMark> { { View::chat, board_.id }, { View::chat, board_.id } }));

    // Stands for the session reporting a read. It names only the room; the board's id in the
    // monitor's record has to be filled in on the way.
    made.onRead(QString("#lobby"), std::nullopt);
    ASSERT_EQ(monitor_->seen.size(), 1u);
    EXPECT_EQ(monitor_->seen[0].favoriteID, board_.id);
    EXPECT_EQ(monitor_->seen[0].room, QString("#lobby"));

    // Stored nowhere and without a saved login. The refusal must come before a session is added or
    // a view marked, so both counts stay at the two from above.
    Favorite noLogin = test::tavrenBoard("Anon", "anon.example.net", "nobody");
    noLogin.port = 2323;
    EXPECT_EQ(state.createChatSession(noLogin), std::nullopt);
    EXPECT_TRUE(log.text().contains(
        "[AppState] createChatSession: no credentials available for anon.example.net:2323"));
    EXPECT_EQ(state.chatSessions().size(), 2u);
    EXPECT_EQ(monitor_->opened.size(), 2u);
}

TEST_F(AppStateSessions, TheClubChatReusesOnlyALiveSessionJoiningThatRoom)
{
    AppState& state = *state_;
    const QUuid first = *state.openClubChatSession(board_, "#club");
    // The fake notes its targets at the moment of connecting. The room is absent there but present
    // on the session afterwards, which fixes the order: connect first, then set the room.
    EXPECT_EQ(factory_.chats[0]->joinRoomOnConnect, QString("#club"));
    EXPECT_EQ(factory_.chats[0]->targetsAtConnect.first, std::nullopt) << "the room is set after connect";

    // Only the first session set to join the room counts: while it is down, a new one is made.
    const std::optional<QUuid> second = state.openClubChatSession(board_, "#club");
    EXPECT_NE(second, first);
    EXPECT_EQ(state.chatSessions().size(), 2u) << "the old one stays";
    // A live second session doesn't help: the search stops at the first one set to join #club,
    // which is still down, so a third is made.
    factory_.chats[1]->chatConnected = true;
    EXPECT_NE(state.openClubChatSession(board_, "#club"), second);

    // Reconnecting is enough to count as live, even with chatConnected still false. It is cleared
    // again below so that the next check rests on the connection alone.
    factory_.chats[0]->reconnecting = true;
    EXPECT_EQ(state.openClubChatSession(board_, "#club"), first);
    factory_.chats[0]->reconnecting = false;
    factory_.chats[0]->chatConnected = true;
    EXPECT_EQ(state.openClubChatSession(board_, "#club"), first);
    EXPECT_NE(state.openClubChatSession(board_, "#other"), first);
    // Three sessions for #club and one for #other; the two reuses added none.
    EXPECT_EQ(state.chatSessions().size(), 4u);
}

TEST_F(AppStateSessions, MailSessionsAreReusedWhileLiveOrInTheBackground)
{
    // The first three flags set the scene: the session already there and the kind of request. The
    // last two are what must come out.
    struct Case {
        const char* what;
        bool existingBackground;
        bool existingConnected;
        bool background;
        bool reused;
        bool backgroundAfter;
    };
    // In these rows a session is reused when it is connected or the request is a background one.
    // The result stays in the background only if both the old session and the request were; a
    // window on either side makes it a window session.
    const Case cases[] = {
        { "connected window session, background request", false, true, true, true, false },
        // Only a background request reuses a disconnected session.
        { "disconnected background session, window request", true, false, false, false, false },
        { "connected background session, window request", true, true, false, true, false },
        { "disconnected background session, background request", true, false, true, true, true },
        { "disconnected window session", false, false, false, false, false },
        // The window keeps its session (it reconnects it); replacing it would pull it from under the window.
        { "disconnected window session, background request", false, false, true, true, false },
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        // Each row gets a launch of its own, so that the session made next is the only one the
        // second request can find and index 0 is that session.
        AppState& state = launch();
        const QUuid existing
            = *state.createMailSession(board_, std::nullopt, std::nullopt, c.existingBackground);
        factory_.mails[0]->connected = c.existingConnected;
        // Making the first session may have left a mark of its own; only the second request's
        // marks are compared below.
        monitor_->opened.clear();

        const std::optional<QUuid> id
            = state.createMailSession(board_, std::nullopt, std::nullopt, c.background);
        ASSERT_TRUE(id) << c.what;
        EXPECT_EQ(*id == existing, c.reused) << c.what;
        // A board has one mail session whether the old one was kept or replaced.
        ASSERT_EQ(state.mailSessions().size(), 1u) << c.what;
        EXPECT_EQ(state.mailSession(*id)->isBackground, c.backgroundAfter) << c.what;
        // The mark follows the request and not the reuse: a window taking over a connected
        // background session is marked although no session is made.
        const std::vector<ViewMark> windowMark { { View::mail, board_.id } };
        EXPECT_EQ(monitor_->opened, c.background ? std::vector<ViewMark>() : windowMark) << c.what;
        EXPECT_EQ(log.text().contains(
                      "[AppState] createMailSession: session already exists for board.example.com:2301"),
            c.reused)
            << c.what;
        EXPECT_EQ(log.text().contains("[AppState] createMailSession: removing stale disconnected session for "
                                      "board.example.com:2301"),
            !c.reused)
            << c.what;
        EXPECT_EQ(factory_.mails[0]->calls.disconnects, 0) << "a stale session is not told anything";
    }
}

TEST_F(AppStateSessions, ForumsSessionsAreReusedOnlyWhileLive)
{
    test::LogCapture log;
    AppState& state = *state_;
    const QUuid first = *state.createForumsSession(board_);
    EXPECT_EQ(monitor_->opened, (std::vector<ViewMark> { { View::messages, board_.id } }));
    factory_.forums[0]->connecting = true;
    EXPECT_EQ(state.createForumsSession(board_), first) << "a second click while it logs in";
    EXPECT_EQ(factory_.forums[0]->calls.connects, 1) << "the login is not started again";
    // Cleared before connected is set, so that each of the two flags is shown to be enough alone.
    factory_.forums[0]->connecting = false;
    factory_.forums[0]->connected = true;
    EXPECT_EQ(state.createForumsSession(board_), first);
    EXPECT_EQ(monitor_->opened.size(), 1u) << "the monitor is not told again";

    // Now neither flag holds, so the old session is dropped and a new one takes its place, which
    // leaves the count at one.
    factory_.forums[0]->connected = false;
    const std::optional<QUuid> fresh = state.createForumsSession(board_);
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, first);
    EXPECT_EQ(state.forumsSessions().size(), 1u);
    EXPECT_TRUE(
        log.text().contains("[AppState] createForumsSession: removing stale disconnected session for"));
}

TEST_F(AppStateSessions, ClosingAWindowSessionReleasesItsViewMarkLater)
{
    AppState& state = *state_;
    const QUuid chat = *state.createChatSession(board_);
    const QUuid mail = *state.createMailSession(board_);
    const QUuid forums = *state.createForumsSession(board_);
    // A QPointer turns null when its object is destroyed, so the release can be checked at the end
    // without touching freed memory.
    QPointer<test::FakeChatSession> chatSession = factory_.chats[0];

    state.closeChatSession(chat);
    state.closeMailSession(mail);
    state.closeForumsSession(forums);
    EXPECT_EQ(chatSession->calls.disconnects, 1);
    EXPECT_EQ(factory_.mails[0]->calls.disconnects, 1);
    EXPECT_TRUE(
        state.chatSessions().isEmpty() && state.mailSessions().isEmpty() && state.forumsSessions().isEmpty());

    // One millisecond short of the delay nothing is released; the next one releases all three, in
    // the order they were closed.
    scheduler_->advance(AppState::viewClosedDelay - std::chrono::milliseconds(1));
    EXPECT_TRUE(monitor_->closed.empty());
    // Counted here because earlier steps may have refreshed too; each of the three closes must add
    // exactly one.
    const std::size_t refreshesBefore = monitor_->refreshes.size();
    scheduler_->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(monitor_->closed,
        (std::vector<ViewMark> {
            { View::chat, board_.id }, { View::mail, board_.id }, { View::messages, board_.id } }));
    ASSERT_EQ(monitor_->refreshes.size(), refreshesBefore + 3);
    EXPECT_EQ(monitor_->refreshes.back(), QList<Favorite> { board_ }) << "only that board";

    // No event loop runs in this test, so a deletion put off with deleteLater would stay pending
    // unless its event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chatSession.isNull()) << "a closed session is released";
}

TEST_F(AppStateSessions, ClosingABackgroundMailSessionRefreshesTheBoardAtOnce)
{
    AppState& state = *state_;
    const QUuid mail = *state.createMailSession(board_, std::nullopt, std::nullopt, true);
    const std::size_t refreshesBefore = monitor_->refreshes.size();
    state.closeMailSession(mail);
    // The scheduler has not moved since the close, so the refresh came from the close itself and
    // not from the delayed release.
    ASSERT_EQ(monitor_->refreshes.size(), refreshesBefore + 1);
    EXPECT_EQ(monitor_->refreshes.back(), QList<Favorite> { board_ });
    ASSERT_TRUE(monitor_->lastLookup);
    // The refresh carries a login lookup for the monitor to call, and it must give the board's
    // stored login.
    EXPECT_EQ(monitor_->lastLookup(board_), (Login { "alice", "pw" }));
    scheduler_->advance(std::chrono::seconds(1));
    // A background session never marked a view as open, so there is none to release later either.
    EXPECT_TRUE(monitor_->closed.empty());
}

TEST_F(AppStateSessions, TerminalSessionsAreForPlainTerminalUseAndCloseByDisconnecting)
{
    AppState& state = *state_;
    const QUuid id = state.createTerminalSession(board_);
    test::FakeTerminalSession& session = *factory_.terminals[0];
    EXPECT_EQ(state.terminalSession(id), &session);
    EXPECT_FALSE(session.telnet.isClubOnly);
    EXPECT_FALSE(session.telnet.gameLaunch);
    const QUuid shell = state.createLocalTerminalSession();
    // A local shell belongs to no board, so code that walks the terminal sessions must expect an
    // absent favourite.
    EXPECT_FALSE(state.terminalSession(shell)->favorite());
    EXPECT_EQ(state.terminalSessions().size(), 2u);

    state.closeTerminalSession(id);
    EXPECT_EQ(session.calls.disconnects, 1);
    EXPECT_EQ(state.terminalSession(id), nullptr);
    state.closeTerminalSession(QUuid::createUuid()); // unknown: changes nothing
    EXPECT_EQ(state.terminalSessions().size(), 1u);
}

} // namespace
} // namespace tavren
