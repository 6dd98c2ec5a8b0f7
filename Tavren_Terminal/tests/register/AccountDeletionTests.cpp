// One account deletion from start to outcome on the test's clock: against the scripted registration board
// for the board's answers, and against the in-process fake board where the test decides when the marker
// comes and whether the board ever answers.

#include "RegisterBoardPeerFixture.h"

#include "FakeBoard.h"

#include "TavrenANSI/Log.h"
#include "connections/KeychainHelper.h"
#include "platform/InMemorySecretStore.h"
#include "register/AccountDeletion.h"

#include <QFile>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the finished signal brought. `at` is read from the test's clock inside the handler, so time
// limits can be compared exactly.
struct Outcome {
    QString message;
    bool deleted = false;
    std::chrono::milliseconds at { 0 };
};

class AccountDeletionTest : public RegisterPeerFixture {
protected:
    void SetUp() override
    {
        // The stores in memory go in before start() saves a login, which keeps the tests out of
        // the real keyring.
        SecretStore::replaceForTesting(&preferred, &legacy);
        KeychainHelper::resetForTesting();
    }
    void TearDown() override
    {
        // Objects waiting for deleteLater() are destroyed while the stores in memory are still in
        // place; the stores are members of the fixture and must be taken out before it goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SecretStore::replaceForTesting(nullptr, nullptr);
    }

    AccountDeletion* start(quint16 port, const QString& password = u"secret"_s)
    {
        // The stored login names the same host, port and user as the connection, so it is the one
        // a successful deletion has to forget.
        AccountDeletion::Request request { { u"Night Owl"_s, u"127.0.0.1"_s, port, false }, u"alice"_s,
            password, AccountDeletion::StoredLogin { u"127.0.0.1"_s, port, false, u"alice"_s } };
        // Saved before the deletion begins. Without it loginStored() would be false from the
        // start, and the tests that expect a forgotten login would prove nothing.
        EXPECT_TRUE(KeychainHelper::saveCredential(u"127.0.0.1"_s, port, false, u"alice"_s, password));
        storedPort = port;
        AccountDeletion* deletion = AccountDeletion::start(std::move(request), clock, makeSession(port));
        // Neither connection has a context object, so both last as long as the deletion itself.
        // They are made after start() returns and record only what is emitted from then on.
        QObject::connect(deletion, &AccountDeletion::deleted, [this] { ++deletedCalls; });
        QObject::connect(deletion, &AccountDeletion::finished, [this](const QString& message, bool deleted) {
            outcome = Outcome { message, deleted, clock.elapsed() };
        });
        return deletion;
    }

    // Steps the clock a poll at a time until the outcome is in, letting the peer's bytes arrive in between.
    void runToOutcome()
    {
        // The bound ends the loop when no outcome comes: 200 rounds of 10 ms are about two seconds
        // of real time, while the test's clock moves 200 poll intervals.
        for (int poll = 0; !outcome && poll < 200; ++poll) {
            QCoreApplication::processEvents();
            clock.advance(AccountDeletion::pollInterval);
            // The condition is never true, so this is a plain pause of 10 ms for the sockets.
            waitUntil([] { return false; }, 10ms);
        }
    }

    bool loginStored() const
    {
        // Looks under the port that start() noted, so it means something only after start().
        return KeychainHelper::loadCredential(u"127.0.0.1"_s, storedPort, false).has_value();
    }

    InMemorySecretStore preferred;
    InMemorySecretStore legacy;
    quint16 storedPort = 0;
    int deletedCalls = 0;
    std::optional<Outcome> outcome;
};

TEST_F(AccountDeletionTest, AConfirmedDeletionNamesTheTypedAccountForgetsTheLoginAndSaysGoodbye)
{
    const QString password = u"Zq9-never-logged"_s;
    RegisterBoardProcess board;
    ASSERT_TRUE(board.start({ "--password", password }));
    Log::setLogFilePath(dir.filePath(u"client.log"_s).toStdString());
    Log::setDebugLogging(true);
    AccountDeletion* deletion = start(board.port(), password);
    RegisterSession& session = deletion->session();
    ASSERT_TRUE(waitUntil([&] { return session.isConnected(); }));
    // Packet mode alone gives no answer yet; the clock has to reach a poll before the board's
    // reply is waited for.
    clock.advance(AccountDeletion::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return session.deletedUsername().has_value(); }));
    // The board spells the name in capitals, while the message below keeps "alice" as it was
    // typed.
    EXPECT_EQ(*session.deletedUsername(), u"ALICE"_s);
    // The answer has arrived in the session but is acted on only at the next poll, so there is no
    // outcome until the clock moves once more.
    EXPECT_FALSE(outcome);
    clock.advance(AccountDeletion::pollInterval);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message, u"The account alice on Night Owl has been deleted."_s);
    EXPECT_TRUE(outcome->deleted);
    EXPECT_EQ(deletedCalls, 1);
    EXPECT_FALSE(loginStored());
    // The board got two frames in all, and the goodbye is the last of them.
    ASSERT_TRUE(waitUntil([&] { return board.frameObjects().size() == 2; }));
    EXPECT_EQ(board.frameObjects().last(), (QJsonObject { { "type", "logoff" } }));
    // The connection stays open for this delay after the goodbye. It runs on the test's clock, so
    // without this step the board would not see the close that follows.
    clock.advance(RegisterSession::logoffCloseDelay);
    ASSERT_TRUE(waitUntil([&] { return board.hasRecord("afterLogoff", true); }));

    Log::setDebugLogging(false);
    Log::setLogFilePath(std::nullopt);
    QFile log(dir.filePath(u"client.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(lines.contains("[DeleteAccount] The account alice on Night Owl has been deleted."));
    // The password is a string that appears nowhere else, so a single hit anywhere in the log
    // would mean it was written there.
    EXPECT_FALSE(lines.contains(password.toUtf8()));
}

TEST_F(AccountDeletionTest, TheBoardsRefusalsAreShownAndKeepTheLogin)
{
    // The scenario selects the scripted board's behaviour; the message is the exact text the user
    // should see for it.
    struct Case {
        const char* scenario;
        QString password;
        QString message;
    };
    // In the first case the wrong password is also the one saved by start(). The check that the
    // login is kept therefore asks whether the entry is still there, not whether its password is
    // right.
    const Case cases[] = {
        { "board", u"wrong"_s, u"Wrong password."_s },
        { "old", u"secret"_s, QString::fromLatin1(RegisterSession::deletionUnsupportedText) },
        { "bare-errors", u"secret"_s, u"Unknown server error"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // runToOutcome() stops at once when an outcome is present, so one left from the case
        // before would be compared in place of the new one. The count of deletions needs no reset,
        // as it must stay 0 throughout.
        outcome.reset();
        RegisterBoardProcess board;
        ASSERT_TRUE(board.start({ "--scenario", c.scenario }));
        start(board.port(), c.password);
        runToOutcome();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->message, c.message);
        EXPECT_FALSE(outcome->deleted);
        EXPECT_EQ(deletedCalls, 0);
        EXPECT_TRUE(loginStored());
    }
}

TEST_F(AccountDeletionTest, NoPacketModeWithinFifteenSecondsCouldNotReachTheBoard)
{
    RegisterBoardProcess board;
    ASSERT_TRUE(board.start({ "--scenario", "nomarker" }));
    AccountDeletion* deletion = start(board.port());
    RegisterSession& session = deletion->session();
    // Waits until the connection stands and the board has noted the terminal type, so that the
    // limit runs out on a live connection without packet mode and not on one still being made.
    ASSERT_TRUE(waitUntil([&] { return session.telnetClient().isConnected() && board.hasRecord("ttype"); }));
    // Tests both sides of the limit: at 14.999 s nothing has happened, and one millisecond later,
    // at 15 s, the outcome is in.
    clock.advance(AccountDeletion::connectLimit - 1ms);
    EXPECT_FALSE(outcome);
    clock.advance(1ms);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message, u"Couldn't reach the board. Try again later."_s);
    EXPECT_EQ(outcome->at, 15s);
    // The session is closed at once: without packet mode there is nobody to say goodbye to.
    EXPECT_FALSE(session.telnetClient().isConnected());
    ASSERT_TRUE(waitUntil([&] { return board.hasRecord("closed", "client"); }));
}

TEST_F(AccountDeletionTest, ARefusedConnectionShowsTheSessionsSentence)
{
    start(unusedPort());
    runToOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message, u"Could not connect to the BBS."_s);
    // The refusal ends the deletion by itself, before the 15 second limit could, which is why the
    // sentence differs from the one for a board that cannot be reached in time.
    EXPECT_LT(outcome->at, 15s);
}

// Runs the same deletions against a board inside the test process. It answers a request only when
// the test calls sendJson(), so silence is its normal state.
class SilentBoardDeletion : public AccountDeletionTest {
protected:
    void SetUp() override
    {
        AccountDeletionTest::SetUp();
        ASSERT_TRUE(board.listen());
    }

    // Packet mode begins at `markerAt` after the start; the request then reaches the board.
    AccountDeletion* startAndSendTheMarkerAt(std::chrono::milliseconds markerAt)
    {
        AccountDeletion* deletion = start(board.port());
        // The board's session must exist before it is used below, and the client must be connected
        // before the clock moves, or the wait would count against a connection not yet made.
        EXPECT_TRUE(waitUntil(
            [&] { return board.lastSession() && deletion->session().telnetClient().isConnected(); }));
        clock.advance(markerAt);
        board.lastSession()->sendMagic();
        EXPECT_TRUE(waitUntil([&] { return deletion->session().isConnected(); }));
        // The request goes out at a poll. On return the clock therefore stands at `markerAt` plus
        // one poll interval, which the tests have to count in.
        clock.advance(AccountDeletion::pollInterval);
        EXPECT_TRUE(waitUntil([&] { return !board.lastSession()->frames().isEmpty(); }));
        return deletion;
    }

    FakeBoard board;
};

TEST_F(SilentBoardDeletion, PacketModeAtTenSecondsAndThenSilenceShowsTheAnswerTextThirtySecondsFromTheStart)
{
    startAndSendTheMarkerAt(10s);
    EXPECT_EQ(clock.elapsed(), 10s + AccountDeletion::pollInterval);
    // Moves from just after 10 s to 29.999 s whatever the poll interval is. The limit counts from
    // the start: had it counted from the marker at 10 s, the outcome would come at 40 s.
    clock.advance(AccountDeletion::answerLimit - clock.elapsed() - 1ms);
    EXPECT_FALSE(outcome);
    // The step may reach past 30 s, yet the outcome is stamped with exactly 30 s below, as the
    // clock shows each due time while it runs what is due.
    clock.advance(AccountDeletion::pollInterval);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message, u"The board didn't answer. Try again later."_s);
    EXPECT_EQ(outcome->at, 30s);
    EXPECT_TRUE(loginStored());
}

TEST_F(SilentBoardDeletion, AConnectionThatDropsAfterTheRequestIsNoAnswer)
{
    startAndSendTheMarkerAt(1s);
    board.lastSession()->close();
    // Once the request has been sent, a lost connection gives the same sentence as silence and not
    // the one for a board that was never reached.
    clock.advance(AccountDeletion::answerLimit);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message, u"The board didn't answer. Try again later."_s);
}

TEST_F(SilentBoardDeletion, TheDeletionOutlivesItsViewAndStillForgetsTheLogin)
{
    auto view = std::make_unique<QObject>();
    int viewSaw = 0;
    AccountDeletion* deletion = startAndSendTheMarkerAt(1s);
    // The view is the context of this connection, so destroying it removes the handler. The
    // fixture's own handler has no context and still counts the deletion.
    QObject::connect(deletion, &AccountDeletion::deleted, view.get(), [&] { ++viewSaw; });
    view.reset();
    // The frame carries no user name, yet deletedUsername() has a value afterwards; its presence
    // is what marks the deletion as confirmed.
    board.lastSession()->sendJson(R"({"type":"accountDeleted"})");
    ASSERT_TRUE(waitUntil([&] { return deletion->session().deletedUsername().has_value(); }));
    clock.advance(AccountDeletion::pollInterval);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->deleted);
    EXPECT_EQ(viewSaw, 0);
    EXPECT_EQ(deletedCalls, 1);
    EXPECT_FALSE(loginStored());
}

TEST(AccountDeletionTexts, TheAlertsSentencesAndWhenTheButtonWorks)
{
    EXPECT_EQ(AccountDeletion::confirmationTitle(), u"Delete your account?"_s);
    // The name holds a "%1" to show that it is not taken for a placeholder. Filling the text with
    // one arg() after another would put the board's name inside it, giving "alNight Owlce".
    EXPECT_EQ(AccountDeletion::confirmationMessage(u"al%1ce"_s, u"Night Owl"_s),
        u"This permanently deletes the account al%1ce on Night Owl: its mail, settings and personal details. "
        "Posts in forums and chat rooms stay. It can't be undone."_s);
    EXPECT_EQ(AccountDeletion::resultTitle(), u"Delete Account"_s);
    EXPECT_EQ(AccountDeletion::deletedMessage(u"alice"_s, u"Night Owl"_s),
        u"The account alice on Night Owl has been deleted."_s);
    EXPECT_TRUE(AccountDeletion::canStart(false, u"alice"_s, u"pw"_s));
    EXPECT_FALSE(AccountDeletion::canStart(true, u"alice"_s, u"pw"_s));
    EXPECT_FALSE(AccountDeletion::canStart(false, u""_s, u"pw"_s));
    EXPECT_FALSE(AccountDeletion::canStart(false, u"alice"_s, u""_s));
}

} // namespace
