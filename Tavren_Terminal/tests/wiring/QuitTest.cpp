// The quit path over the application's own terminal sessions: a board's session is closed as by the user (no
// reconnect, the board sees the hang-up, the automatic login is forgotten) and still restored next time.

#include "terminal/BoardCommandDispatcher.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSessionFactory.h"
#include "terminal/ui/TerminalSessionView.h"
#include "terminal/ui/TerminalWindow.h"

#include "AppStateFakes.h"
#include "FakeBoard.h"
#include <QTest>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

class QuitTest : public AppStateFixture {
protected:
    AppState& launchWithTerminals()
    {
        state_.reset();
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        auto monitor = std::make_unique<FakeStatusMonitor>();
        monitor_ = monitor.get();
        scheduler_ = std::make_unique<ManualScheduler>();
        TerminalSession::Services services;
        services.scheduler = scheduler_.get();
        // The board is taken as a Tavren board without asking it.
        services.confirmer
            = [](const QString&, quint16, bool, QObject*, std::function<void(bool)> done) { done(true); };
        terminals_ = std::make_unique<TerminalSessionFactory>(services, factory_);
        state_ = std::make_unique<AppState>(AppState::Services { user_.get(),
            { user_.get(), &suite_, &push_ }, std::move(monitor), terminals_.get(), scheduler_.get() });
        return *state_;
    }

    std::unique_ptr<TerminalSessionFactory> terminals_;
};

TEST_F(QuitTest, ABoardSessionIsClosedAsByTheUserAndStaysForTheRestore)
{
    FakeBoard peer;
    ASSERT_TRUE(peer.listen());
    Favorite board = telnetBoard(QStringLiteral("Board"), peer.host(), peer.port());
    board.isTavren = true;
    board.username = QStringLiteral("alice");
    ASSERT_TRUE(KeychainHelper::saveCredential(board.host, int(board.port), false, "alice", "pw"));
    storeFavorites({ board });
    AppState& state = launchWithTerminals();
    state.takeRestoreLists();

    const QUuid id = state.createTerminalSession(board);
    auto* session = qobject_cast<TerminalSession*>(state.terminalSession(id));
    ASSERT_TRUE(session);
    session->connectSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->isConnected() && peer.lastSession(); }, 15000));
    ASSERT_EQ(session->telnetClient().autoLoginUsername, QStringLiteral("alice"));

    state.handleTermination();
    EXPECT_TRUE(session->manuallyDisconnected());
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_FALSE(session->telnetClient().autoLoginUsername.has_value());
    EXPECT_FALSE(session->telnetClient().autoLoginPassword.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.lastSession() || !peer.lastSession()->isOpen(); }, 15000));

    // However long the process takes to end, the board is not dialled again.
    scheduler_->advance(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.sessions().size(), 1);

    EXPECT_EQ(state.terminalSession(id), session) << "the session stays in its table";
    EXPECT_EQ(user_->value(AppState::restoredSessionsKey).toStringList(),
        QStringList { Favorite::idText(board.id) });
}

// A board's "clubchat" command opens the favourite's chat session for that room and its window; a second
// command for the same room while that session is up opens the same one.
TEST_F(QuitTest, TheBoardsClubChatCommandOpensTheRoomsChatWindow)
{
    Favorite board = boardWithLogin(QStringLiteral("Club"));
    storeFavorites({ board });
    AppState& state = launchWithTerminals();
    const QUuid id = state.createTerminalSession(board);
    auto* session = qobject_cast<TerminalSession*>(state.terminalSession(id));
    ASSERT_TRUE(session);
    TerminalWindow window(*session, &state, user_.get(), scheduler_.get());
    QList<QUuid> opened;
    window.onOpenChatWindow = [&](const ChatWindowID& chat) { opened.append(chat.sessionID); };

    window.sessionView().boardCommands().handleBoardCommand("clubchat", R"({"room":"lobby"})");
    ASSERT_EQ(opened.size(), 1);
    const AppChatSession* chat = state.chatSession(opened.front());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->favorite().id, board.id);
    EXPECT_EQ(chat->joinRoomOnConnect, QStringLiteral("lobby"));

    window.sessionView().boardCommands().handleBoardCommand("clubchat", R"({"other":1})");
    EXPECT_EQ(opened.size(), 1) << "no room, nothing opened";
}

} // namespace
