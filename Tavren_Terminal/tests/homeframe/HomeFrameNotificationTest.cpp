// Runs under with-dunst.sh: a chat notification posted by the notifier on a real notification server
// (dunst on a private Xvfb and session bus) and clicked with `dunstctl action` reaches the home window,
// which asks for that conversation's chat and shows it.
#include "HomeFrameFixture.h"

#include "home/ui/ChatTab.h"
#include "notifications/FreedesktopNotifications.h"
#include "notifications/LauncherEntryBadge.h"
#include "platform/ui/AppEvents.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Returns what was printed, or nothing if the tool could not start. After ten seconds it is killed
// and then waited for briefly, so that no running process is left when the object is destroyed.
QByteArray runDunstctl(const QStringList& arguments)
{
    QProcess process;
    process.start(u"dunstctl"_s, arguments);
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(1'000);
    }
    return process.readAllStandardOutput();
}

// Checks about every 10 ms and runs an event loop in between, since D-Bus replies and signals
// reach the objects in this thread only through one. The limit is tested between checks, so a slow
// condition can stretch the wait past 20 s.
bool waitForCondition(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > 20'000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Replaces the base fixture's bare notifier with one that posts to the real notification server.
class HomeFrameNotificationTest : public test::HomeFrameFixture {
protected:
    void SetUp() override
    {
        // The skip returns from here before anything is set up, and the test body is then not run.
        if (qEnvironmentVariable("DISPLAY").isEmpty() || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "run through with-dunst.sh";
        HomeFrameFixture::SetUp();
        ChatNotifier::registerDefaults(notifierDefaults_);
        ChatNotifier::Services services;
        services.defaults = &notifierDefaults_;
        services.center = &center_;
        services.badge = &badge_;
        // The notifier is told throughout that the user is not looking at the application.
        services.isApplicationActive = [] { return false; };
        services.activateApplication = [this] { ++activations_; };
        notifier_ = std::make_unique<ChatNotifier>(std::move(services));
        notifier_->start();
        // As the application does: the click is announced to every window.
        QObject::connect(notifier_.get(), &ChatNotifier::openChatFromNotification, notifier_.get(),
            [] { AppEvents::shared().post(QLatin1String(AppEvents::openChatFromNotification)); });
        QObject::connect(
            &center_, &FreedesktopNotifications::posted, [this](const QString&, uint) { ++posted_; });
    }
    void TearDown() override
    {
        // Clears the server, so that leftovers do not add to the displayed count of a later test.
        runDunstctl({ u"close-all"_s });
        HomeFrameFixture::TearDown();
    }

    FreedesktopNotifications center_;
    LauncherEntryBadge badge_;
    int activations_ = 0;
    int posted_ = 0;
};

TEST_F(HomeFrameNotificationTest, AClickedChatNotificationOpensItsConversation)
{
    const Favorite owl = boardWithLogin(u"Owl"_s);
    storeFavorites({ owl });
    launchHome();
    // The session is created up front and handed out by chatAnswer, so the id the frame ends up
    // showing can be compared with a known one.
    const QUuid session = *state_->createChatSession(owl);
    recorder.chatAnswer = [&](const Favorite&) { return std::optional(session); };
    HomeFrame::Services services;
    // A plain label takes the place of the chat view, so only the embedding is tested.
    services.chatView = [](const QUuid&, std::function<void()>, QWidget* parent) -> QWidget* {
        return new QLabel(u"chat view"_s, parent);
    };
    HomeFrame& frame = makeFrame(std::move(services));
    frame.show();
    // Proves that showing the frame asks for no chat, so a later request must come from the click.
    EXPECT_TRUE(recorder.chats.isEmpty());

    notifier_->notifyChatMessage(
        { { "id", 8 }, { "from", "ann" }, { "room", "lobby" }, { "body", "anyone around?" } },
        ChatBoard::of(owl));
    ASSERT_TRUE(waitForCondition([&] {
        // Waits for both the posted signal and the server's own count. The signal is checked
        // first, so dunstctl is not started until something has been posted.
        return posted_ == 1 && runDunstctl({ u"count"_s, u"displayed"_s }).trimmed().toInt() == 1;
    }));
    // Position 0 is the newest notification, here the only one. Its action comes back over the
    // bus, which is why the next step waits.
    runDunstctl({ u"action"_s, u"0"_s });
    ASSERT_TRUE(waitForCondition([&] { return !recorder.chats.isEmpty(); }));

    // The room from the message data arrives unchanged, with no direct conversation set.
    EXPECT_EQ(
        recorder.chats, (QList<test::HomeRecorder::ChatRequest> { { u"Owl"_s, u"lobby"_s, std::nullopt } }));
    EXPECT_EQ(activations_, 1);
    EXPECT_FALSE(notifier_->pendingTap());
    EXPECT_EQ(frame.router().chat(), session);
    EXPECT_EQ(frame.selection(), HomeTab::chat);
    // An assertion that stops the test, because the next line dereferences the tab.
    ASSERT_TRUE(frame.chatTab());
    EXPECT_TRUE(frame.chatTab()->showsEmbedded());
}

} // namespace
} // namespace tavren
