#include "terminal/TerminalReceivePath.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalSessionView.h"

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
