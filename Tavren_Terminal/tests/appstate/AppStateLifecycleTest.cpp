/*
 * Follows the application state from launch to quit: seeding a first favourite, checking boards at
 * intervals, learning a board's type from its terminal, and saving the open sessions at the end.
 * Most tests write settings, call launch(), then drive the fakes by moving the manual clock or
 * calling a session's callback, and read back the store or the settings. A second launch() on the
 * same files plays a restart. Sessions are addressed by creation order, so factory_.terminals[0]
 * is the first terminal made since the last launch.
 */
#include "AppStateFakes.h"

#include "app/ApplicationTermination.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace tavren {
namespace {

// At namespace scope, so that it is in place before any test of this program starts.
const test::PrivateConfigHome lifecycleConfigHome;

using namespace std::chrono_literals;

class AppStateLifecycle : public test::AppStateFixture {
protected:
    void configureMakerBoard(const QString& host)
    {
        // Written through a short-lived settings object of its own; tests call it before launch(),
        // as the host is looked at when a state starts.
        Defaults(dir_.filePath("user.conf")).setValue(AppState::makerBoardHostKey, host);
    }
};

TEST_F(AppStateLifecycle, TheMakersBoardIsSeededOnceWhenAHostIsConfigured)
{
    configureMakerBoard("board.pellary.test");
    // One second of slack keeps the later comparison true even if the creation time is cut to
    // whole seconds: made at 5.7 s and kept as 5.0 s, it is still after 4.7 s.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QList<Favorite>& seeded = launch().favoritesStore().favorites();
    ASSERT_EQ(seeded.size(), 1);
    const Favorite& board = seeded[0];
    EXPECT_EQ(board.name, "Pellary BBS");
    EXPECT_EQ(board.host, "board.pellary.test");
    EXPECT_EQ(board.port, 2301);
    EXPECT_TRUE(board.usesTLS);
    EXPECT_TRUE(board.isTavren);
    EXPECT_EQ(board.connectionProtocol, ConnectionProtocol::telnetTLS);
    EXPECT_FALSE(board.sendDELForBackspace);
    EXPECT_EQ(board.keepAliveInterval, 0);
    EXPECT_FALSE(board.username || board.shellPath || board.shellArguments || board.workingDirectory);
    EXPECT_GE(board.createdAt, before);
    // This flag, not the presence of the board, is what remembers the seeding, so deleting the
    // board below does not bring it back.
    EXPECT_TRUE(user_->boolValue(AppState::favoritesSeededKey));

    // Deleted, it does not come back.
    state_->favoritesStore().remove(board);
    EXPECT_TRUE(launch().favoritesStore().favorites().isEmpty());
}

TEST_F(AppStateLifecycle, SeedingIsDoneOnceTheBoardIsAmongTheFavoritesAndComparesHostsExactly)
{
    struct Case {
        const char* what;
        QString configured;
        QString existingHost;
        int expectedCount;
        bool seeded; // whether a host configured later is passed over
    };
    // The first row leaves seeding open, so one favourite becomes two once a host appears. In the
    // second the board is already there: nothing is added, yet seeding counts as done. In the
    // third "Board.Pellary.test" is not equal to "board.pellary.test", so a second entry is added.
    const Case cases[] = {
        { "no host configured", "", "other.example.com", 1, false },
        { "same host", "board.pellary.test", "board.pellary.test", 1, true },
        { "host differing in case", "board.pellary.test", "Board.Pellary.test", 2, true },
        { "another host", "board.pellary.test", "other.example.com", 2, true },
    };
    for (const Case& c : cases) {
        // Each case starts from an empty file; otherwise the seeding flag and the favourites of
        // the case before would decide the result.
        QFile::remove(dir_.filePath("user.conf"));
        const Favorite existing = test::telnetBoard("Mine", c.existingHost);
        Defaults user(dir_.filePath("user.conf"));
        user.setValue(FavoritesStore::standardStorageKey,
            QJsonDocument(QJsonArray { existing.toJson() }).toJson(QJsonDocument::Compact));
        configureMakerBoard(c.configured);

        const QList<Favorite> favorites = launch().favoritesStore().favorites();
        ASSERT_EQ(favorites.size(), c.expectedCount) << c.what;
        EXPECT_EQ(favorites[0], existing) << c.what << ": the seeded board goes last";
        EXPECT_EQ(user_->boolValue(AppState::favoritesSeededKey), c.seeded) << c.what;

        // A new host for the second launch. Only the case that left the flag unset may take it: 1
        // + 1 = 2 favourites there, and an unchanged count in the others.
        configureMakerBoard("late.pellary.test");
        const QList<Favorite> later = launch().favoritesStore().favorites();
        ASSERT_EQ(later.size(), c.expectedCount + (c.seeded ? 0 : 1)) << c.what;
        if (!c.seeded) {
            EXPECT_EQ(later.last().host, "late.pellary.test")
                << c.what << ": a host configured later still seeds";
        }
        EXPECT_TRUE(user_->boolValue(AppState::favoritesSeededKey)) << c.what;
    }
}

TEST_F(AppStateLifecycle, EveryBoardIsCheckedAtOnceAndThenEveryMinute)
{
    const Favorite board = boardWithLogin("Board");
    storeFavorites({ board });
    AppState& state = launch();
    EXPECT_TRUE(monitor_->refreshes.empty()) << "the first check waits for the event loop";
    // Moving the clock by nothing still runs work that is already due, which is how the first
    // check happens.
    scheduler_->advance(0ms);
    ASSERT_EQ(monitor_->refreshes.size(), 1u);
    EXPECT_EQ(monitor_->refreshes[0], QList<Favorite> { board });
    EXPECT_EQ(monitor_->lastLookup(board), (KeychainHelper::Login { "alice", "pw" }));

    const Favorite added = test::telnetBoard("Added", "added.example.com");
    ASSERT_TRUE(state.favoritesStore().add(added));
    // Adding a favourite starts no check by itself. With an interval of 60 000 ms there is still
    // one pass at 59 999 ms, and the second comes with the next millisecond.
    scheduler_->advance(AppState::statusCheckInterval - 1ms);
    EXPECT_EQ(monitor_->refreshes.size(), 1u);
    scheduler_->advance(1ms);
    ASSERT_EQ(monitor_->refreshes.size(), 2u);
    EXPECT_EQ(monitor_->refreshes[1], (QList<Favorite> { board, added }))
        << "each pass reads the favourites afresh";
    // Three further intervals give three further passes, 2 + 3 = 5, so a long jump of the clock
    // skips none.
    scheduler_->advance(AppState::statusCheckInterval * 3);
    EXPECT_EQ(monitor_->refreshes.size(), 5u);
}

TEST(AppTimerScheduler, RepeatedWorkRunsOnceTheEventLoopRunsThenOnATimer)
{
    int runs = 0;
    auto context = std::make_unique<QObject>();
    // Uses the real scheduler, unlike the tests on the manual clock. The context object bounds the
    // life of the work, and its timer is found below as a child of that object.
    Scheduler::system().scheduleRepeatedly(AppState::statusCheckInterval, context.get(), [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    // The 60 seconds are an upper limit for a slow machine; the wait ends as soon as the first run
    // has happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 60'000));
    const QList<QTimer*> timers = context->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->intervalAsDuration(), std::chrono::milliseconds(60'000));
    EXPECT_TRUE(timers[0]->isActive());
    EXPECT_FALSE(timers[0]->isSingleShot());

    // Gone with its context: nothing runs afterwards.
    Scheduler::system().schedule(0ms, context.get(), [&] { ++runs; });
    // The context is destroyed while the extra call is still pending. The count staying at 1 shows
    // that this call was dropped along with the repeating timer.
    context.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(AppStateLifecycle, FavouriteAndStatusChangesAreForwarded)
{
    AppState& state = launch();
    QSignalSpy changes(&state, &AppState::changed);
    ASSERT_TRUE(state.favoritesStore().add(test::telnetBoard("A", "a")));
    emit monitor_->statusChanged();
    // One signal comes from the store and one from the monitor, each passed on once.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(AppStateLifecycle, AConfirmedBoardIsMarkedWithoutUndoingEditsMadeMeanwhile)
{
    Favorite plain = boardWithLogin("Plain");
    plain.isTavren = false;
    Favorite gone = boardWithLogin("Gone");
    gone.isTavren = false;
    const Favorite marked = boardWithLogin("Marked");
    storeFavorites({ plain, gone, marked });
    AppState& state = launch();
    int sessionsOwnCalls = 0;
    // Has to follow launch(), which replaces the factory, and precede the creation of the
    // sessions, which copy the action when they are made.
    factory_.sessionsOwnConfirmation = [&] { ++sessionsOwnCalls; };

    state.createTerminalSession(plain);
    state.createTerminalSession(gone);
    state.createTerminalSession(marked);
    test::FakeTerminalSession& session = *factory_.terminals[0];
    ASSERT_TRUE(session.onTavrenConfirmed);

    // The user renames the board while its terminal is open.
    Favorite renamed = *state.favoritesStore().favorite(plain.id);
    // The session was created from the older copy in `plain`. Writing that copy back on
    // confirmation would undo this new name, which is why the comparison below covers the whole
    // favourite.
    renamed.name = "Renamed";
    ASSERT_TRUE(state.favoritesStore().update(renamed));

    session.onTavrenConfirmed();
    Favorite expected = renamed;
    expected.isTavren = true;
    // The address is stored with the answer, so that the answer can be told apart from one about a
    // different host, port or TLS setting.
    expected.serverTypeCheckedFor = Favorite::serverTypeAddress(plain.host, plain.port, plain.usesTLS);
    EXPECT_EQ(state.favoritesStore().favorite(plain.id), expected);
    EXPECT_EQ(sessionsOwnCalls, 1) << "the session's own action still runs";

    // Deleted meanwhile: the confirmation brings nothing back.
    state.favoritesStore().remove(*state.favoritesStore().favorite(gone.id));
    factory_.terminals[1]->onTavrenConfirmed();
    EXPECT_FALSE(state.favoritesStore().favorite(gone.id));

    // An already marked board keeps the session's own action only.
    factory_.terminals[2]->onTavrenConfirmed();
    // One call from each of the three sessions so far: the deleted and the already marked board do
    // not suppress the session's own action.
    EXPECT_EQ(sessionsOwnCalls, 3);
    // The spy starts only now, so the write made by the first confirmation is not counted and the
    // repeated one must cause none.
    QSignalSpy writes(user_.get(), &Defaults::changed);
    session.onTavrenConfirmed(); // confirmed again at a reconnect
    EXPECT_EQ(writes.count(), 0);
}

// A board that answered as an ordinary one keeps that answer for its address, so its next Connect sends no
// second connection; an answer about an address the user has changed since is dropped.
TEST_F(AppStateLifecycle, AnOrdinaryBoardsAnswerIsKeptForItsAddress)
{
    Favorite plain = boardWithLogin("Plain");
    plain.isTavren = false;
    Favorite moved = boardWithLogin("Moved");
    moved.isTavren = false;
    storeFavorites({ plain, moved });
    AppState& state = launch();
    state.createTerminalSession(plain);
    state.createTerminalSession(moved);
    ASSERT_TRUE(factory_.terminals[0]->onNotTavren);

    Favorite elsewhere = *state.favoritesStore().favorite(moved.id);
    // The second terminal was opened on the old port, so its answer says nothing about port 2323.
    // The favourite must stay equal to `elsewhere`, without a recorded answer.
    elsewhere.port = 2323;
    ASSERT_TRUE(state.favoritesStore().update(elsewhere));

    factory_.terminals[0]->onNotTavren();
    factory_.terminals[1]->onNotTavren();
    const std::optional<Favorite> kept = state.favoritesStore().favorite(plain.id);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isServerTypeKnown());
    // "Known" and "is Tavren" are separate facts: a known answer may be no.
    EXPECT_FALSE(kept->isTavren);
    EXPECT_EQ(state.favoritesStore().favorite(moved.id), elsewhere);

    // Reloaded at the next launch.
    AppState& again = launch();
    EXPECT_TRUE(again.favoritesStore().favorite(plain.id)->isServerTypeKnown());
}

TEST_F(AppStateLifecycle, MarkingAMarkedFavouriteWritesNothing)
{
    const Favorite marked = boardWithLogin("Marked");
    Favorite plain = boardWithLogin("Plain");
    plain.isTavren = false;
    storeFavorites({ marked, plain });
    AppState& state = launch();
    // Created after launch(), because launch() replaces user_, and so sees only the writes caused
    // by marking.
    QSignalSpy writes(user_.get(), &Defaults::changed);
    state.markFavoriteAsTavren(marked);
    EXPECT_EQ(writes.count(), 0);
    state.markFavoriteAsTavren(plain);
    EXPECT_TRUE(state.favoritesStore().favorite(plain.id)->isTavren);
}

TEST_F(AppStateLifecycle, AtQuitLocalShellsAreHungUpAndNetworkTerminalsClosed)
{
    const Favorite board = boardWithLogin("Board");
    storeFavorites({ board });
    AppState& state = launch();
    // Marks the restore as done. Without this call the quit would write no session lists, and the
    // checks at the end would find nothing.
    state.takeRestoreLists();

    state.createTerminalSession(board);
    const QUuid shellID = state.createLocalTerminalSession();
    const QUuid idleID = state.createLocalTerminalSession();
    test::FakeTerminalSession& network = *factory_.terminals[0];
    test::FakeTerminalSession& shell = *factory_.terminals[1];
    test::FakeTerminalSession& idle = *factory_.terminals[2];
    ASSERT_TRUE(state.createChatSession(board));

    std::optional<int> hangUpSignal;
    bool exited = false;
    // Both callbacks are set before connect(), so neither early output nor an early exit can be
    // missed.
    shell.shell->onProcessExit = [&](int, std::optional<int> signal) {
        hangUpSignal = signal;
        exited = true;
    };
    QByteArray output;
    shell.shell->onDataReceived = [&](const QByteArray& data) { output += data; };
    // A shell that waits: only the hang-up ends it.
    shell.shell->connect("/bin/sh", { "-c", "echo ready; exec sleep 600" }, QDir::tempPath(), 80, 24);
    // The printed word proves that the program is running before it is hung up. `exec` then
    // replaces the shell with sleep, leaving a single process whose ending signal is reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.contains("ready"); }, 60'000));
    ASSERT_TRUE(shell.shell->isConnected());
    shell.playSomething();
    // The player must exist here, or the shutdown count below could not rise.
    ASSERT_NE(shell.apc.audio(), nullptr);
    idle.playSomething();

    state.handleTermination();
    EXPECT_TRUE(state.terminatingFlag());
    EXPECT_EQ(shell.soundShutdowns, 1);
    EXPECT_EQ(idle.soundShutdowns, 1) << "the sound stops even where there is no process to signal";
    EXPECT_EQ(network.calls.disconnects, 1);
    // Only terminals are closed at this point; the chat session is left connected.
    EXPECT_EQ(factory_.chats[0]->calls.disconnects, 0);
    EXPECT_EQ(state.terminalSessions().size(), 3u) << "the sessions stay in their tables";
    EXPECT_TRUE(state.terminalSession(shellID) && state.terminalSession(idleID));

    // The exit is reported through the event loop after handleTermination() has returned, so it
    // has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exited; }, 60'000));
    EXPECT_EQ(hangUpSignal, SIGHUP);

    // Saved once more at quit, with the network terminal and the chat but not the shells.
    EXPECT_EQ(user_->value(AppState::restoredSessionsKey).toStringList(),
        QStringList { Favorite::idText(board.id) });
    EXPECT_EQ(user_->value(AppState::restoredChatSessionsKey).toStringList(),
        QStringList { Favorite::idText(board.id) });
}

TEST_F(AppStateLifecycle, ClosingSessionsAfterTheQuitKeepsWhatTheQuitSaved)
{
    const Favorite board = boardWithLogin("Board");
    storeFavorites({ board });
    AppState& state = launch();
    state.takeRestoreLists();
    const QUuid terminal = state.createTerminalSession(board);
    const std::optional<QUuid> chat = state.createChatSession(board);
    ASSERT_TRUE(chat);
    const QStringList expected { Favorite::idText(board.id) };

    // The lists are saved here, while both sessions are open. The closings that follow would leave
    // empty lists if they were saved too, and runQueued() gives any such save its chance to run.
    state.handleTermination();
    // What the windows' tear-down does after the quit.
    state.closeTerminalSession(terminal);
    state.closeChatSession(*chat);
    runQueued();

    EXPECT_EQ(user_->value(AppState::restoredSessionsKey).toStringList(), expected);
    EXPECT_EQ(user_->value(AppState::restoredChatSessionsKey).toStringList(), expected);
}

TEST_F(AppStateLifecycle, WhileTerminatingNoSaveIsQueued)
{
    AppState& state = launch();
    state.takeRestoreLists();
    ApplicationTermination::request();
    state.createLocalTerminalSession();
    // The flag is cleared before the queue runs, so it cannot hold back a save at delivery. Zero
    // writes therefore means that none was queued. It is also shared by the whole process and must
    // not stay set for later tests.
    ApplicationTermination::resetForTesting();
    QSignalSpy writes(user_.get(), &Defaults::changed);
    runQueued();
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(AppStateLifecycle, AQuitBeforeTheRestoreRanWritesNoLists)
{
    AppState& state = launch();
    // takeRestoreLists() is deliberately not called before this, unlike in the other quit tests.
    state.createLocalTerminalSession();
    state.handleTermination();
    runQueued();
    // The key must be absent, not just empty: an empty list would replace what an earlier run had
    // stored and lose the sessions still waiting to be restored.
    EXPECT_FALSE(user_->contains(AppState::restoredSessionsKey));
}

} // namespace
} // namespace tavren
