#include "connections/TelnetClient.h"
#include "terminal/TerminalReceivePath.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalSessionView.h"

#include "FakeBoard.h"
#include "TerminalTestSupport.h"

#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

// Shown, the window connects its session and draws what the shell writes; what it sends reaches the shell;
// closed, it hangs the shell up.
TEST(TerminalSessionView, ConnectsShowsAndHangsUp)
{
    TerminalSession session(shell({ "-c", "echo from-the-shell; read line; echo \"got $line\"; read again" }),
        TerminalSession::Services {});
    auto view = std::make_unique<TerminalSessionView>(session, nullptr, nullptr);
    view->resize(900, 500);
    view->show();
    ASSERT_TRUE(waitFor([&] { return session.isConnected(); }));
    EXPECT_EQ(view->screen().profile(), TerminalProfile::modern);
    ASSERT_TRUE(
        waitFor([&] { return screenText(view->screen()).find("from-the-shell") != std::string::npos; }));
    session.send("typed\r");
    ASSERT_TRUE(waitFor([&] { return screenText(view->screen()).find("got typed") != std::string::npos; }))
        << screenText(view->screen());

    view.reset();
    ASSERT_TRUE(waitFor([&] { return session.localShellHasExited(); }));
    EXPECT_EQ(session.localShellExitSignal(), std::optional<int>(SIGHUP));
}

// A board that asks for the screen to be fitted gets an 80-column grid at the fitted font, centred; when the
// mode ends the terminal fills the window again.
TEST(TerminalSessionView, FitScreenCentresTheGrid)
{
    KeyringScope keyring;
    TerminalSession session(board(QStringLiteral("bbs.example"), 23), TerminalSession::Services {});
    TerminalSessionView view(session, nullptr, nullptr);
    view.resize(1200, 800);
    view.receivePath().routeClientData("\x1b[?8801h");
    ASSERT_TRUE(view.screen().modes().fitScreen);
    const QRect fitted = view.terminalView()->geometry();
    EXPECT_LT(fitted.width(), 1200);
    EXPECT_LE(fitted.height(), 800);
    EXPECT_NEAR(fitted.center().x(), 600, 1);
    EXPECT_NEAR(fitted.center().y(), 400, 1);
    view.receivePath().routeClientData("\x1b[?8801l");
    EXPECT_EQ(view.terminalView()->geometry(), view.rect());
}

// After a reconnect the window takes the new connection's bytes on a screen whose input modes start afresh;
// a board that ends the session cleanly brings up the session-ended bar.
TEST(TerminalSessionView, ReconnectStartsAFreshConnectionAndACleanEndIsShown)
{
    KeyringScope keyring;
    FakeBoard peer;
    ASSERT_TRUE(peer.listen());
    ManualScheduler scheduler;
    TerminalSession::Services services;
    services.scheduler = &scheduler;
    TerminalSession session(board(peer.host(), peer.port(), ConnectionProtocol::telnet, true), services);
    TerminalSessionView view(session, nullptr, nullptr);
    int ended = 0;
    QObject::connect(&view, &TerminalSessionView::sessionEnded, [&] { ++ended; });
    view.show();
    ASSERT_TRUE(waitFor([&] { return session.isConnected() && peer.lastSession(); }));
    peer.lastSession()->send("\x1b[?1h" + QByteArray("line\r\n").repeated(40) + "first");
    ASSERT_TRUE(waitFor([&] { return screenText(view.screen()).find("first") != std::string::npos; }));
    EXPECT_TRUE(view.screen().modes().applicationCursorKeys);
    // The user reads back while the board is gone.
    view.screen().setScrollOffset(14);

    peer.lastSession()->reset();
    ASSERT_TRUE(waitFor([&] { return session.isReconnecting(); }));
    EXPECT_EQ(ended, 0);
    scheduler.advance(std::chrono::seconds(2));
    ASSERT_TRUE(
        waitFor([&] { return session.isConnected() && peer.sessions().size() == 2 && peer.lastSession(); }));
    EXPECT_FALSE(view.screen().modes().applicationCursorKeys);
    EXPECT_EQ(view.screen().scrollOffset(), 0) << "the reconnected board's output is in view";
    peer.lastSession()->send(" second");
    ASSERT_TRUE(waitFor([&] { return screenText(view.screen()).find("first second") != std::string::npos; }))
        << screenText(view.screen());
    scheduler.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(session.isReconnecting());

    session.telnetClient().sessionEndedCleanly = true;
    peer.lastSession()->close();
    ASSERT_TRUE(waitFor([&] { return !session.isConnected(); }));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(view.showSessionEnded());
    EXPECT_FALSE(session.isReconnecting());
}

// The application's own sentence about a board that cannot be reached reads as written on a board read
// through code page 437: its quotation marks never pass through the board's decoder.
TEST(TerminalSessionView, AFailureNoticeOverTelnetIsNotReadAsTheBoardsCodePage)
{
    KeyringScope keyring;
    TerminalSession session(board(QStringLiteral("no-such-board.invalid"), 23), TerminalSession::Services {});
    TerminalSessionView view(session, nullptr, nullptr);
    view.show();
    ASSERT_TRUE(waitFor([&] {
        return screenText(view.screen()).find("could not be found") != std::string::npos;
    })) << screenText(view.screen());
    EXPECT_EQ(view.screen().profile(), TerminalProfile::bbsClassic);
    EXPECT_NE(
        screenText(view.screen()).find("The host \u201Cno-such-board.invalid\u201D could not be found."),
        std::string::npos)
        << screenText(view.screen());
    // The board's own bytes still take its code page.
    view.receivePath().routeClientData("\xB0");
    EXPECT_NE(screenText(view.screen()).find("\u2591"), std::string::npos);
}
