// The background mail sessions behind the inbox's row actions, over an application state with fake
// sessions and a manual scheduler: which session an action gets, and when the idle close ends it.
#include "home/HomeMailSessions.h"

#include "AppStateFakes.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using test::AppStateFixture;

class HomeMailSessionsTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        owl = boardWithLogin(QStringLiteral("Owl"));
        storeFavorites({ owl });
        AppState& state = launch();
        sessions = std::make_unique<HomeMailSessions>(
            state,
            [this](const QUuid& id) {
                ended.append(id);
                state_->closeMailSession(id);
            },
            scheduler_.get());
    }
    void TearDown() override
    {
        sessions.reset();
        AppStateFixture::TearDown();
    }

    // A row action: asks for a session the way the row actions do.
    QUuid act()
    {
        sessions->backgroundSession(owl);
        return factory_.mails.back()->id();
    }

    Favorite owl;
    std::unique_ptr<HomeMailSessions> sessions;
    QList<QUuid> ended;
};

TEST_F(HomeMailSessionsTest, ABackgroundSessionEndsAMinuteAfterTheLastAction)
{
    const QUuid id = act();
    ASSERT_EQ(factory_.mails.size(), 1u);
    EXPECT_TRUE(factory_.mails[0]->isBackground);
    EXPECT_EQ(factory_.mails[0]->calls.connects, 1);
    EXPECT_EQ(sessions->lastAction().value(owl.id), scheduler_->now());

    scheduler_->advance(30s);
    act(); // the same background session, its close moved
    EXPECT_EQ(factory_.mails.size(), 1u);
    scheduler_->advance(30s); // the first action's minute
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_NE(state_->mailSession(id), nullptr);
    scheduler_->advance(29s);
    EXPECT_TRUE(ended.isEmpty());
    scheduler_->advance(1s);
    EXPECT_EQ(ended, QList<QUuid> { id });
    EXPECT_EQ(state_->mailSession(id), nullptr);
    EXPECT_FALSE(sessions->lastAction().contains(owl.id));
}

TEST_F(HomeMailSessionsTest, ASessionTheUserOpenedInTheMailWindowIsSpared)
{
    const QUuid id = act();
    scheduler_->advance(10s);
    factory_.mails[0]->connected = true;
    // The board's mail window takes the connected background session over.
    EXPECT_EQ(state_->createMailSession(owl), id);
    EXPECT_FALSE(factory_.mails[0]->isBackground);
    scheduler_->advance(60s);
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_NE(state_->mailSession(id), nullptr);
    EXPECT_TRUE(sessions->lastAction().contains(owl.id));
}

TEST_F(HomeMailSessionsTest, ABoardWithoutALoginGetsNoSessionAndNothingIsRecorded)
{
    Favorite stranger = test::tavrenBoard(
        QStringLiteral("Stranger"), QStringLiteral("stranger.example"), QStringLiteral("nobody"));
    const std::size_t waiting = scheduler_->pendingCount();
    EXPECT_EQ(sessions->backgroundSession(stranger), nullptr);
    EXPECT_TRUE(factory_.mails.empty());
    EXPECT_TRUE(sessions->lastAction().isEmpty());
    EXPECT_EQ(scheduler_->pendingCount(), waiting);
}

TEST_F(HomeMailSessionsTest, SessionsStillWaitingEndWithTheWindowButNotAtQuit)
{
    const QUuid id = act();
    sessions.reset();
    EXPECT_EQ(state_->mailSession(id), nullptr);
    EXPECT_EQ(factory_.mails.size(), 1u);

    // At quit the process ends the sessions; the window leaves them alone.
    sessions = std::make_unique<HomeMailSessions>(
        *state_, [](const QUuid&) {}, scheduler_.get());
    const QUuid second = act();
    state_->handleTermination();
    sessions.reset();
    EXPECT_NE(state_->mailSession(second), nullptr);
}

TEST_F(HomeMailSessionsTest, TheTargetOfAnEntryWithoutAnOpenSessionIsMadeFromTheEntry)
{
    const home::RecentMail entry { owl,
        boardstatus::MailItem {
            .id = 4, .from = QStringLiteral("bob"), .subject = QString(), .unread = true } };
    const MailTarget target = sessions->mailTarget(entry);
    EXPECT_EQ(target.email.id, 4);
    EXPECT_EQ(target.email.subject, QStringLiteral("(no subject)"));
    EXPECT_EQ(target.email.date, scheduler_->now());
    EXPECT_EQ(target.folder, QStringLiteral("inbox"));
    EXPECT_EQ(target.board, owl.id);
    EXPECT_TRUE(target.me.isEmpty());
    EXPECT_EQ(target.id(), Favorite::idText(owl.id) + QStringLiteral("-4"));

    // `existing` never starts a session; `open` does, and moves the idle close.
    EXPECT_EQ(target.existingSession(), nullptr);
    EXPECT_TRUE(factory_.mails.empty());
    target.openSession();
    ASSERT_EQ(factory_.mails.size(), 1u);
    EXPECT_TRUE(sessions->lastAction().contains(owl.id));
    sessions.reset();
    EXPECT_EQ(target.openSession(), nullptr);
}

} // namespace
} // namespace tavren
