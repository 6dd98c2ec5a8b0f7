// A game started from the games tab, end to end with the application's own pieces: the card's button, the
// favourites window's board actions, a terminal session in its window, its Telnet client and the fake
// board, which is told the launch as the terminal type.
#include "home/ui/GameCard.h"
#include "home/ui/GamesTab.h"
#include "home/ui/RoundedButton.h"

#include "app/ApplicationTermination.h"
#include "shell/FavoritesWindowModel.h"
#include "shell/ui/AppStateAdapter.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/WindowManager.h"
#include "status/FavoriteStatusMonitor.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSessionFactory.h"

#include "AppStateFakes.h"
#include "FakeBoard.h"
#include "FavoritesTestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace tavren::test;

// The Telnet option number of the terminal type. The board sends it in a DO, and the client
// answers with the name that carries the launch.
constexpr std::uint8_t ttype = 24;

// SetUp only starts the fake board. Each test first arranges the saved login it needs and then
// calls launchApp, which builds the application, the favourites model and the games tab on top of
// it.
class GameLaunchEndToEnd : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // The termination state is reached through static calls, not through an object of this
        // fixture, so it is reset before and after each test to keep one test from affecting the
        // next.
        ApplicationTermination::resetForTesting();
        // A Tavren board asks for the terminal type as soon as a client connects.
        peer_.respondsLikeTavrenBoard = true;
        // Set before listen(), so that even the first connection is asked for its terminal type.
        peer_.onSession = [](tavren::FakeBoardSession* session) { session->sendDo(ttype); };
        ASSERT_TRUE(peer_.listen());
    }

    void TearDown() override
    {
        // Users go before what they use: the tab holds the model's board actions, and the model's
        // hook opens windows through app_.
        tab_.reset();
        model_.reset();
        app_.reset();
        // No event loop runs at this point, so objects waiting in deleteLater() would linger. This
        // deletes them before the base fixture is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ApplicationTermination::resetForTesting();
        AppStateFixture::TearDown();
    }

    // The application over a real state whose terminal sessions are the application's own, and the
    // favourites window's actions opening their windows as the application does.
    void launchApp(const QList<Favorite>& favorites)
    {
        storeFavorites(favorites);
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        scheduler_ = std::make_unique<ManualScheduler>();
        TerminalSession::Services services;
        services.scheduler = scheduler_.get();
        // Declines each confirmation at once, so no test waits for an answer from a user.
        services.confirmer
            = [](const QString&, quint16, bool, QObject*, std::function<void(bool)> done) { done(false); };
        terminals_ = std::make_unique<TerminalSessionFactory>(services, factory_);
        // The state gets a fake monitor of its own. The statuses that the games tab shows come
        // from homeMonitor_ further down.
        state_
            = std::make_unique<AppState>(AppState::Services { user_.get(), { user_.get(), &suite_, &push_ },
                std::make_unique<FakeStatusMonitor>(), terminals_.get(), scheduler_.get() });
        app_ = std::make_unique<TavrenClientApp>(
            *user_, std::make_unique<AppStateAdapter>(*state_), dir_.filePath("client.log").toStdString());
        app_->start({});
        FavoritesWindowModel::Hooks hooks;
        // Appends the id and the window together, so opened_[i] and windows_[i] belong to the same
        // launch.
        hooks.openTerminal = [this](const QUuid& id) {
            opened_.append(id);
            windows_.append(app_->windows().open({ Scene::terminal, id }));
        };
        model_ = std::make_unique<FavoritesWindowModel>(*state_, hooks);
        QObject::connect(model_.get(), &FavoritesWindowModel::sheetRequested,
            [this](FavoritesWindowModel::Sheet sheet) { sheets_.append(sheet); });

        FavoriteStatusMonitor::Setup setup;
        setup.defaults = user_.get();
        homeMonitor_ = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
        QHash<QUuid, boardstatus::Status> records;
        // Gives each board one game with a move in #12 and an open club that it does not list.
        // That makes two cards per board: Kestrune, then the added club.
        for (const Favorite& favorite : favorites) {
            boardstatus::Game kestrune {
                .id = u"kestrune"_s, .name = u"Kestrune"_s, .yourMove = { boardstatus::Move { .game = 12 } }
            };
            records.insert(favorite.id, boardstatus::Status { .clubOpen = true, .games = { kestrune } });
        }
        homeMonitor_->setStatuses(records);
        // Built after the statuses are set, since the tests read the cards right after launchApp
        // without letting events run in between.
        tab_ = std::make_unique<GamesTab>(homeMonitor_.get(), favorites, model_->boardActions());
        tab_->resize(900, 700);
        tab_->show();
    }

    // Needs the fake board to be listening already, because its host and port go into the
    // favorite. The username alone does not log in; the password has to come from the saved
    // credential.
    Favorite board(const QString& name) const
    {
        Favorite favorite = telnetBoard(name, peer_.host(), peer_.port());
        favorite.isTavren = true;
        favorite.username = u"alice"_s;
        return favorite;
    }

    // `before` is the number of sessions the board already had: 0 for the first launch, 1 for the
    // second. Waits up to 15 seconds for one more and returns null on a timeout, so callers must
    // check the result.
    tavren::FakeBoardSession* nextPeerSession(qsizetype before) const
    {
        if (!FakeBoard::waitUntil([&] { return peer_.sessions().size() > before; }, std::chrono::seconds(15)))
            return nullptr;
        return peer_.lastSession();
    }

    FakeBoard peer_;
    std::unique_ptr<TerminalSessionFactory> terminals_;
    std::unique_ptr<TavrenClientApp> app_;
    std::unique_ptr<FavoritesWindowModel> model_;
    std::unique_ptr<FavoriteStatusMonitor> homeMonitor_;
    std::unique_ptr<GamesTab> tab_;
    QList<QUuid> opened_;
    // A QPointer turns null when its window is destroyed, so checking an element proves that the
    // window was opened and still exists.
    QList<QPointer<AppWindow>> windows_;
    QList<FavoritesWindowModel::Sheet> sheets_;
};

TEST_F(GameLaunchEndToEnd, ACardButtonOpensATerminalWindowThatAnnouncesTheGameOrTheClub)
{
    const Favorite owl = board(u"Night Owl"_s);
    // The key must match the favorite's host, port, TLS setting and username. This saved login is
    // what separates this test from the next one.
    ASSERT_TRUE(KeychainHelper::saveCredential(owl.host, int(owl.port), owl.usesTLS, u"alice"_s, u"pw"_s));
    launchApp({ owl });
    ASSERT_EQ(tab_->cards().size(), 2);
    GameCard* game = tab_->cards()[0];
    GameCard* club = tab_->cards()[1];
    ASSERT_EQ(game->buttons()[0]->text(), u"Play game #12"_s);
    ASSERT_EQ(club->buttons()[0]->text(), u"Take a seat"_s);

    game->buttons()[0]->click();
    ASSERT_EQ(opened_.size(), 1);
    ASSERT_TRUE(windows_[0]);
    EXPECT_EQ(windows_[0]->windowTitle(), u"Kestrune — Night Owl"_s);
    auto* session = qobject_cast<TerminalSession*>(state_->terminalSession(opened_[0]));
    ASSERT_NE(session, nullptr);
    // The client holds the bare launch text; the prefix TAVREN-GAME/ appears only in the terminal
    // type that the board receives.
    EXPECT_EQ(session->telnetClient().gameLaunch, u"KESTRUNE/12"_s);
    EXPECT_FALSE(session->telnetClient().isClubOnly);
    tavren::FakeBoardSession* gamePeer = nextPeerSession(0);
    ASSERT_NE(gamePeer, nullptr);
    // A session exists as soon as the client connects, but its terminal type arrives only after
    // the board's request is answered, so this needs a wait of its own.
    ASSERT_TRUE(
        FakeBoard::waitUntil([&] { return !gamePeer->terminalTypes().isEmpty(); }, std::chrono::seconds(15)));
    EXPECT_EQ(gamePeer->terminalTypes().first(), "TAVREN-GAME/KESTRUNE/12");

    club->buttons()[0]->click();
    ASSERT_EQ(opened_.size(), 2);
    ASSERT_TRUE(windows_[1]);
    EXPECT_EQ(windows_[1]->windowTitle(), u"The Pellary Club — Night Owl"_s);
    // The game's session still counts in the board's list, so the club's session is the one beyond
    // the first.
    tavren::FakeBoardSession* clubPeer = nextPeerSession(1);
    ASSERT_NE(clubPeer, nullptr);
    ASSERT_TRUE(
        FakeBoard::waitUntil([&] { return !clubPeer->terminalTypes().isEmpty(); }, std::chrono::seconds(15)));
    EXPECT_EQ(clubPeer->terminalTypes().first(), "TAVREN-CLUB");
    EXPECT_TRUE(sheets_.isEmpty());
}

TEST_F(GameLaunchEndToEnd, WithoutASavedLoginTheLoginSheetComesInstead)
{
    const Favorite owl = board(u"Night Owl"_s);
    launchApp({ owl });
    ASSERT_FALSE(tab_->cards().isEmpty());
    tab_->cards()[0]->buttons()[0]->click();
    EXPECT_TRUE(opened_.isEmpty());
    // The click must ask for the login exactly once and open no window. The sheet also has to
    // remember which board it is for, as the next check shows.
    EXPECT_EQ(sheets_, QList<FavoritesWindowModel::Sheet> { FavoritesWindowModel::Sheet::terminalLogin });
    EXPECT_EQ(model_->sheetFavorite(FavoritesWindowModel::Sheet::terminalLogin)->id, owl.id);
    // Lets a wrongly started connection get under way before the count is compared with 0.
    QApplication::processEvents();
    EXPECT_EQ(peer_.connectionCount(), 0);
}

} // namespace
} // namespace tavren
