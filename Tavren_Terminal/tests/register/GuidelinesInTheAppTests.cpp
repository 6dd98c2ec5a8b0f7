// The application's first launch: the favourites window is covered by the guidelines sheet until "Agree",
// and a launch after the agreement (here, or in the keyring only) shows the window alone.

#include "AppStateFakes.h"

#include "app/SessionRestore.h"
#include "register/ui/CommunityGuidelinesGate.h"
#include "shell/ui/AppStateAdapter.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/TavrenClientApp.h"
#include "shell/ui/WindowManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tavren {
namespace {

// Runs the event loop in turns of 5 ms until the condition holds, for at most 20 seconds. The
// timer ends each turn even when no other event arrives, and a condition that already holds
// returns without any turn.
bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > 20000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class GuidelinesInTheApp : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        SessionRestore::resetForTesting();
    }
    void TearDown() override
    {
        // The application was given the fixture's settings and state, so it and its deferred
        // deletions must be gone before the base class takes those down.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppStateFixture::TearDown();
    }

    AppWindow* start()
    {
        // A test may start twice. Assigning the new application alone would build it while the old
        // one was still alive, so the old one is ended first.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        storeFavorites({});
        launch();
        app = std::make_unique<TavrenClientApp>(
            *user_, std::make_unique<AppStateAdapter>(*state_), dir_.filePath("client.log").toStdString());
        app->start({});
        QCoreApplication::processEvents();
        return app->windows().favoritesWindow();
    }

    static CommunityGuidelinesGate* gateOver(AppWindow* window)
    {
        // findChild() also finds a hidden sheet, hence the check for visibility; null means that
        // nothing covers the window at present.
        CommunityGuidelinesGate* gate = window->findChild<CommunityGuidelinesGate*>();
        return gate && gate->isVisible() ? gate : nullptr;
    }

    std::unique_ptr<TavrenClientApp> app;
};

TEST_F(GuidelinesInTheApp, AFirstLaunchIsCoveredUntilAgreeAndTheNextIsNot)
{
    AppWindow* window = start();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gateOver(window) != nullptr; }));
    CommunityGuidelinesGate* gate = gateOver(window);
    EXPECT_EQ(gate->parentWidget(), window);
    EXPECT_EQ(gate->windowModality(), Qt::WindowModal);
    // Escape closes an ordinary dialog; here it must not be a way around the agreement.
    QTest::keyClick(gate, Qt::Key_Escape);
    EXPECT_TRUE(gate->isVisible());

    QTest::mouseClick(&gate->agreeButton(), Qt::LeftButton);
    // No events are run between the click and these checks, so the agreement is stored within the
    // click itself.
    EXPECT_FALSE(gate->isVisible());
    EXPECT_TRUE(user_->boolValue("communityGuidelinesAccepted"));
    ASSERT_EQ(preferred_.items().size(), 1);
    EXPECT_EQ(preferred_.items()[0].service, "tavren-community-guidelines");

    window = start();
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    // Stricter than gateOver(): with the flag in the settings no sheet may exist at all, not even
    // a hidden one.
    EXPECT_EQ(window->findChild<CommunityGuidelinesGate*>(), nullptr);
}

TEST_F(GuidelinesInTheApp, AnAgreementInTheKeyringOnlyIsTakenAndNothingCoversTheWindow)
{
    preferred_.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt });
    AppWindow* window = start();
    ASSERT_NE(window, nullptr);
    // The window does not wait for the keyring's answer; the sheet goes when it comes, here before it was
    // ever shown.
    EXPECT_TRUE(waitUntil([&] {
        // Two good ends are accepted: the sheet is already gone, or it still exists but has taken
        // the agreement over from the keyring.
        auto* gate = window->findChild<CommunityGuidelinesGate*>();
        return !gate || gate->hasAgreed();
    }));
    // A few more turns give a sheet that was still due to be shown the chance to appear, so the
    // next check does not pass too early.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(gateOver(window), nullptr);
    EXPECT_TRUE(user_->boolValue("communityGuidelinesAccepted"));
    EXPECT_TRUE(preferred_.items().size() == 1) << "the agreement was not written again";
}

} // namespace
} // namespace tavren
