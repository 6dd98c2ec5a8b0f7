// The application state with the application's own terminal sessions: a favourite opened from it becomes a
// TerminalSession, the favourite is marked as a Tavren board only when the confirming probe says so, and
// closing the session ends its connection.

#include "connections/TelnetParser.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSessionFactory.h"

#include "AppStateFakes.h"
#include "FakeBoard.h"
#include <QTest>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// Runs the application state over a real session factory and a loopback board, with only the
// confirming probe scripted. The board's telnet request makes the session call the confirmer,
// whose answer must reach both the session and the stored favourite. Each launch replaces the
// state and the services it borrows, while the probe count carries on.
class AppStateTerminalTest : public AppStateFixture {
protected:
    AppState& launchWithTerminals(std::function<bool()> probeSays)
    {
        // The old state holds raw pointers to the settings, factory and scheduler replaced below,
        // so it has to go first.
        state_.reset();
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        auto monitor = std::make_unique<FakeStatusMonitor>();
        // Ownership moves into the new state; this plain pointer is valid only as long as that
        // state lives.
        monitor_ = monitor.get();
        scheduler_ = std::make_unique<ManualScheduler>();
        TerminalSession::Services services;
        services.confirmer
            = [this, probeSays](const QString&, quint16, bool, QObject*, std::function<void(bool)> done) {
                  // Counted and answered within one call, so a test that sees the count rise can
                  // check the result at once.
                  ++probes_;
                  done(probeSays());
              };
        terminals_ = std::make_unique<TerminalSessionFactory>(services, factory_);
        state_ = std::make_unique<AppState>(AppState::Services { user_.get(),
            { user_.get(), &suite_, &push_ }, std::move(monitor), terminals_.get(), scheduler_.get() });
        return *state_;
    }

    std::unique_ptr<TerminalSessionFactory> terminals_;
    int probes_ = 0;
};

} // namespace

TEST_F(AppStateTerminalTest, TheFavouriteIsMarkedOnlyWhenTheProbeConfirms)
{
    FakeBoard peer;
    ASSERT_TRUE(peer.listen());
    // Both passes send the same request, so only the probe's answer can make their results differ.
    peer.onSession = [](tavren::FakeBoardSession* session) { session->sendDo(telnet::NEW_ENVIRON); };
    for (bool confirms : { false, true }) {
        Favorite favorite = telnetBoard(QStringLiteral("Board"), peer.host(), peer.port());
        storeFavorites({ favorite });
        AppState& state = launchWithTerminals([confirms] { return confirms; });
        const QUuid id = state.createTerminalSession(favorite);
        auto* session = qobject_cast<TerminalSession*>(state.terminalSession(id));
        ASSERT_TRUE(session);
        session->connectSession();
        // The count is not reset by a relaunch: after one probe in the first pass, the second
        // waits for 2, not 1.
        const int probesBefore = probes_;
        ASSERT_TRUE(QTest::qWaitFor([&] { return probes_ > probesBefore; }, 15000));
        EXPECT_EQ(session->isTavrenServer(), confirms);
        EXPECT_EQ(state.favoritesStore().favorite(favorite.id)->isTavren, confirms);

        state.closeTerminalSession(id);
        EXPECT_EQ(state.terminalSession(id), nullptr);
        // The session is gone from the state at once, but the peer learns of the closed connection
        // only through the event loop.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return peer.lastSession() && !peer.lastSession()->isOpen(); }, 15000));
    }
}
