// The windows over the real application state (its sessions and status monitor are the state's own fakes).
#include "AppStateFakes.h"
#include "ScriptedTransport.h"
#include "StandInWindows.h"

#include "app/ApplicationTermination.h"
#include "app/ForumsThreadOpener.h"
#include "app/SessionRestore.h"
#include "forums/ForumsSession.h"
#include "shell/ui/AppStateAdapter.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/LinkRouting.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/TerminalAppDelegate.h"
#include "shell/ui/WindowFrameAutosaver.h"
#include "shell/ui/WindowFrameNames.h"
#include "shell/ui/WindowManager.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Whatever reaches for the standard settings finds a folder of this test program's own.
struct PrivateConfigHome {
    // Members are built before this body runs, so dir already exists although it is declared
    // below. It belongs to a namespace-scope object, so the variable is set while the program
    // starts up and not in a fixture's SetUp().
    PrivateConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    QTemporaryDir dir;
} privateConfigHome;

// Ties the life of a TavrenClientApp to the fixture's state. A test stores its favourites, calls
// launch() to make state_, and then startApp(). The adapter inside app keeps working on that
// state, so app has to go before the state does.
class WindowsOverAppState : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // These marks are static and would outlast a fixture: a restore or termination that one
        // test ran would otherwise still count as done in the next.
        SessionRestore::resetForTesting();
        ApplicationTermination::resetForTesting();
    }
    void TearDown() override
    {
        app.reset();
        // Outside an event loop, objects given to deleteLater() stay alive until this event type
        // is sent explicitly. It is sent here so that they go while the state's fixture is still
        // up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppStateFixture::TearDown();
        ApplicationTermination::resetForTesting();
    }

    TavrenClientApp& startApp(const QStringList& arguments = {})
    {
        app = std::make_unique<TavrenClientApp>(*user_, std::make_unique<AppStateAdapter>(*state_));
        app->windows().setContentFactory(test::withStandInWindows(app->windows(), app->state()));
        app->start(arguments);
        return *app;
    }

    // The pointers are borrowed from the window manager, so a list taken before a window closes
    // must not be used afterwards.
    QList<AppWindow*> windowsOf(Scene scene) const
    {
        QList<AppWindow*> found;
        for (AppWindow* each : app->windows().windows()) {
            if (each->request().scene == scene)
                found.append(each);
        }
        return found;
    }

    std::unique_ptr<TavrenClientApp> app;
};

TEST_F(WindowsOverAppState, TheFavouritesWindowBringsBackTheSessionsOfTheLastQuitWithTheirWindows)
{
    const Favorite board = boardWithLogin("Pellary");
    storeFavorites({ board });
    {
        // The block keeps this reference to the first launch from being used after the second
        // launch below.
        AppState& state = launch();
        // The first launch takes its restore with a callback that opens nothing. The reset after
        // the block is what lets startApp() restore again within the same process.
        SessionRestore::run(state, [](auto, auto) {});
        state.createTerminalSession(board);
        state.createMailSession(board);
        // Termination comes while both sessions are still open; those are the ones the second
        // launch is expected to bring back.
        state.handleTermination();
    }
    SessionRestore::resetForTesting();
    launch();
    startApp();

    ASSERT_EQ(windowsOf(Scene::terminal).size(), 1);
    ASSERT_EQ(windowsOf(Scene::mail).size(), 1);
    // The frame name is built from the board's id and not from the session's, so a mail window
    // finds its stored frame again whichever session it shows.
    EXPECT_EQ(windowsOf(Scene::mail).front()->findChild<WindowFrameAutosaver*>()->name(),
        WindowFrameNames::mail(board.id));
    EXPECT_EQ(windowsOf(Scene::terminal).front()->findChild<WindowFrameAutosaver*>()->name(),
        WindowFrameNames::terminal(board.id, {}, false));
    EXPECT_EQ(windowsOf(Scene::favorites).size(), 1);
}

// The application's own windows show its own sessions; a session it has no view for (here the state's
// fake) opens no window, and with nothing else on screen the favourites window comes instead.
TEST_F(WindowsOverAppState, ASessionWithoutAViewOpensNoWindowAndTheFavouritesWindowComesInstead)
{
    const Favorite board = boardWithLogin("Pellary");
    storeFavorites({ board });
    launch();
    // Built by hand and not through startApp(): the application keeps its own content factory, and
    // without start() no window is on screen before the first open().
    app = std::make_unique<TavrenClientApp>(*user_, std::make_unique<AppStateAdapter>(*state_));
    const QUuid chat = *state_->createChatSession(board);
    // A null result only says that the requested window did not open; the favourites window may
    // still have appeared as a side effect, as the next checks show.
    EXPECT_EQ(app->windows().open({ Scene::chat, chat }), nullptr);
    EXPECT_TRUE(windowsOf(Scene::chat).isEmpty());
    ASSERT_EQ(app->windows().windows().size(), 1);
    EXPECT_EQ(app->windows().windows().front()->request().scene, Scene::favorites);

    // With a window on screen nothing else comes forward.
    const QUuid terminal = state_->createTerminalSession(board);
    EXPECT_EQ(app->windows().open({ Scene::terminal, terminal }), nullptr);
    EXPECT_EQ(app->windows().windows().size(), 1);
}

TEST_F(WindowsOverAppState, SessionFactsNameTheBoardAndTheClubOrGameKind)
{
    const Favorite board = boardWithLogin("Pellary");
    storeFavorites({ board });
    AppState& state = launch();
    AppStateAdapter adapter(state);
    ASSERT_EQ(adapter.favorites().size(), 1);
    EXPECT_EQ(adapter.favorites()[0].name, "Pellary");

    const QUuid plain = state.createTerminalSession(board);
    const QUuid club = state.createTerminalSession(board);
    // The flag is set after the session was created and before the adapter is asked, so the facts
    // have to reflect the telnet client's state at that later point.
    state.terminalSession(club)->telnetClient().isClubOnly = true;
    const QUuid game = state.createTerminalSession(board);
    state.terminalSession(game)->telnetClient().gameLaunch = "chess/1";
    const QUuid shell = adapter.createLocalTerminalSession();
    const QUuid chat = *state.createChatSession(board);

    EXPECT_FALSE(adapter.session(Scene::terminal, plain)->isClubOrGame);
    EXPECT_TRUE(adapter.session(Scene::terminal, club)->isClubOrGame);
    EXPECT_TRUE(adapter.session(Scene::terminal, game)->isClubOrGame);
    EXPECT_EQ(adapter.session(Scene::terminal, plain)->favoriteID, board.id);
    // The session is found but has no board, so only its favoriteID is empty. An unknown id,
    // checked below, gives no facts at all.
    EXPECT_EQ(adapter.session(Scene::terminal, shell)->favoriteID, std::nullopt);
    EXPECT_EQ(adapter.session(Scene::chat, chat)->favoriteID, board.id);
    // Lookups go by scene as well as id: a live chat id asked for under mail finds nothing.
    EXPECT_EQ(adapter.session(Scene::mail, chat), std::nullopt);
    EXPECT_EQ(adapter.session(Scene::terminal, QUuid::createUuid()), std::nullopt);

    adapter.closeSession(Scene::chat, chat);
    EXPECT_EQ(state.chatSession(chat), nullptr);
}

TEST_F(WindowsOverAppState, ALinkOpensTheBoardsForumsWindowOnlyWithAStoredLogin)
{
    const Favorite board = boardWithLogin("Pellary");
    const Favorite noLogin = test::tavrenBoard("Other", "other.example.com", "nobody");
    storeFavorites({ board, noLogin });
    launch();
    // The upper-case host must still match the stored favourite. The second link also names a
    // known board, but one without a stored login, so two links give one window and one session.
    startApp({ "tavren://" + board.host.toUpper() + "/forum/General/thread/42",
        "tavren://other.example.com/forum/General/thread/42" });

    ASSERT_EQ(windowsOf(Scene::forums).size(), 1);
    const QUuid session = *windowsOf(Scene::forums).front()->request().sessionID;
    ASSERT_NE(state_->forumsSession(session), nullptr);
    EXPECT_EQ(state_->forumsSession(session)->favorite().id, board.id);
    EXPECT_EQ(state_->forumsSessions().size(), 1u);

    // The user closes it: the session goes.  During termination a window takes no session with it.
    windowsOf(Scene::forums).front()->close();
    EXPECT_EQ(state_->forumsSession(session), nullptr);
    // A link arriving while the application runs takes the same route as one on the command line,
    // and needs a new session since closing the window ended the first.
    app->delegate().openURLs({ QUrl("tavren://" + board.host + "/forum/General/thread/43") });
    ASSERT_EQ(windowsOf(Scene::forums).size(), 1);
    const QUuid second = *windowsOf(Scene::forums).front()->request().sessionID;
    // Must come before the close: the same close() that ended the first session now has to leave
    // this one in place.
    app->delegate().applicationShouldTerminate();
    windowsOf(Scene::forums).front()->close();
    EXPECT_NE(state_->forumsSession(second), nullptr);
}

TEST_F(WindowsOverAppState, TheWindowOfASessionTheStateReplacedGoesAway)
{
    const Favorite board = boardWithLogin("Pellary");
    storeFavorites({ board });
    launch();
    startApp();
    const QUuid stale = *state_->createMailSession(board);
    app->windows().open({ Scene::mail, stale });
    // Not connected: the next request drops it and makes a fresh one.
    const QUuid fresh = *state_->createMailSession(board);
    app->windows().open({ Scene::mail, fresh });
    // Two passes are needed: the first delivers ordinary posted events, and the second carries out
    // pending deletions, which the first leaves alone outside an event loop. Without them the
    // stale window could still be counted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windowsOf(Scene::mail).size(), 1);
    EXPECT_EQ(windowsOf(Scene::mail).front()->request().sessionID, fresh);
    // The stale window's going must not take the replacement session of the same board with it.
    EXPECT_NE(state_->mailSession(fresh), nullptr);
}

// The state's fakes, but a real forums session on a connection that never opens.
struct RealForumsSessions final : SessionFactory {
    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& favorite) override
    {
        return fakes.makeTerminalSession(favorite);
    }
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override
    {
        return fakes.makeLocalTerminalSession();
    }
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& favorite, const QString& username, const QString& password) override
    {
        return fakes.makeChatSession(favorite, username, password);
    }
    std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& favorite, const QString& username, const QString& password) override
    {
        return fakes.makeMailSession(favorite, username, password);
    }
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& favorite, const QString& username, const QString& password) override
    {
        ForumsSession::Services services;
        services.transport = std::make_unique<test::ScriptedTransport>();
        return std::make_unique<ForumsSession>(favorite, username, password, std::move(services));
    }
    // Held by value, so the sessions handed out above come from one fake factory that lives as
    // long as this object.
    test::FakeSessionFactory fakes;
};

// A link aims the forums session at its thread before it has connected.
TEST_F(WindowsOverAppState, ForumsSessionsAreAimedAtTheLinkedThread)
{
    const Favorite board = boardWithLogin("Pellary");
    storeFavorites({ board });
    // Declared before the state, which receives only a pointer to it, so that it is destroyed
    // after the state.
    RealForumsSessions sessions;
    test::ManualScheduler scheduler;
    user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
    // The state is built here and not by launch() so that it gets the factory with the real forums
    // session. The system scheduler steps in when the fixture has none.
    AppState state(AppState::Services { user_.get(), { user_.get(), &suite_, &push_ },
        std::make_unique<test::FakeStatusMonitor>(), &sessions,
        scheduler_ ? scheduler_.get() : &Scheduler::system() });
    AppStateAdapter adapter(state);
    // Routing does both steps: it has the adapter create the session, then hands it the forum and
    // thread. For this link those are "F" and "T", the pair expected below.
    const LinkRoute route = routeIncomingLink(QUrl("tavren://" + board.host + "/forum/F/thread/T"), adapter);
    ASSERT_TRUE(route.forumsSession);
    // The state hands out the general session type, and aiming is a separate interface, so a
    // session that lacks it would show up here as null.
    auto* target = dynamic_cast<ForumsThreadOpener*>(state.forumsSession(*route.forumsSession));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->threadToOpen(), std::make_pair(QString("F"), QString("T")));
}

} // namespace
} // namespace tavren
