// The registration session over the real Telnet client against the scripted registration board: the
// negotiation, the marker, the requests as the board reads them, its answers, the goodbye, TLS, and the
// ways a connection ends.

#include "RegisterBoardPeerFixture.h"

#include "../credentials/PrivateConfigHome.h"
#include "TestCertificates.h"

#include "connections/CommunityGuidelines.h"
#include "platform/InMemorySecretStore.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The standard settings, which the application's agreement lives in, are this program's own.
const PrivateConfigHome configHome;

// The members are destroyed in reverse order, the session first and then the board, and both go
// before the base's clocks and trust store, which the session's client points to. Keep that order
// when adding members.
class RegisterBoardPeer : public RegisterPeerFixture {
protected:
    // The board has to run first, because the session is built with its port. `connect()` only
    // begins the attempt, so a test waits for `isConnected()` before it looks at the policy or
    // sends a request.
    void start(QStringList arguments = {}, bool tls = false)
    {
        ASSERT_TRUE(board->start(arguments));
        session = makeSession(board->port(), tls);
        session->connect();
    }

    // Held by pointer so that a test can put a fresh process in its place. The scenario arguments
    // are given at start, so the scenario table needs one board per row.
    std::unique_ptr<RegisterBoardProcess> board = std::make_unique<RegisterBoardProcess>();
    std::unique_ptr<RegisterSession> session;
};

// `guidelinesAccepted` is false unless a test sets it, so the client answers WONT and no variables
// follow. The policy is still expected, which shows that it does not depend on the agreement.
TEST_F(RegisterBoardPeer, BeforeAgreeingTheClientRefusesNewEnvironAndGetsThePolicyWithTheMarker)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
    EXPECT_TRUE(board->hasRecord("ttype", "TAVREN-REGISTER"));
    EXPECT_TRUE(board->hasRecord("newEnviron", "WONT"));
    EXPECT_FALSE(board->hasRecord("environ"));
    ASSERT_TRUE(session->policy());
    const RegistrationPolicy& policy = *session->policy();
    EXPECT_TRUE(policy.allowNewUsers);
    EXPECT_EQ(policy.bbsName, u"Night Owl"_s);
    EXPECT_EQ(policy.minLength, 10);
    EXPECT_TRUE(policy.requireLetterAndNumber);
    EXPECT_EQ(policy.languages,
        (QList<RegistrationPolicy::Language> { { u"en"_s, u"English"_s }, { u"de"_s, u"Deutsch"_s } }));
    EXPECT_EQ(session->connectionError(), std::nullopt);
}

TEST_F(RegisterBoardPeer, AfterAgreeingTheBoardHearsTheGuidelinesAndNoLogin)
{
    // Set before `start()`, because the client asks the fixture's lookup while it negotiates and
    // the answer decides between WONT and WILL.
    guidelinesAccepted = true;
    start();
    ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
    EXPECT_TRUE(board->hasRecord("newEnviron", "WILL"));
    QJsonObject environ;
    // Keeps the last record that holds variables, and stays an empty object if there is none, in
    // which case the "1" below fails to match.
    for (const QJsonObject& record : board->records())
        if (record.contains("environ"))
            environ = record.value("environ").toObject();
    EXPECT_EQ(environ.value("TAVREN_GUIDELINES"), "1");
    EXPECT_TRUE(environ.value("TAVREN_CLIENT").toString().contains(u" PC Linux "_s));
    EXPECT_FALSE(environ.contains("USER"));
}

// Here the fixture's lookup is left out, so the client's answer comes from the application's own
// stored agreement. One board process serves both connections, so its records show the two answers
// in order.
TEST_F(RegisterBoardPeer, TheApplicationsAgreementIsToldToTheBoardOnceTheUserAgreed)
{
    InMemorySecretStore preferred;
    InMemorySecretStore legacy;
    // The stores are locals of this test, so the replacement is undone below before they go out of
    // scope. Removing the key as well makes the first round start without an agreement.
    SecretStore::replaceForTesting(&preferred, &legacy);
    Defaults::standard().remove(QString::fromLatin1(CommunityGuidelines::acceptedKey));
    ASSERT_TRUE(board->start());
    // The order matters: `accept()` stays in force once called, so the round without an agreement
    // has to come first.
    for (bool agreed : { false, true }) {
        SCOPED_TRACE(agreed);
        if (agreed)
            CommunityGuidelines::accept();
        session = makeSession(board->port(), false, false);
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
        session->disconnect();
        session.reset();
    }
    SecretStore::replaceForTesting(nullptr, nullptr);
    QStringList answers;
    for (const QJsonObject& record : board->records())
        if (record.contains("newEnviron"))
            answers << record.value("newEnviron").toString();
    EXPECT_EQ(answers, QStringList({ "WONT", "WILL" }));
    // The object is compared whole, so a further variable such as a user name would fail the test.
    EXPECT_TRUE(board->hasRecord("environ",
        QJsonObject {
            { "TAVREN_GUIDELINES", "1" }, { "TAVREN_CLIENT", TelnetClient::clientDescription() } }));
}

// The board's own reading of the frames is compared, so this covers encoding, the members that are
// left out and the order of the requests in one go.
TEST_F(RegisterBoardPeer, RequestsGoOnTheWireAsTheBoardReadsThemAndLogoffClosesAFifthOfASecondLater)
{
    // `deleteAccount` takes no language argument, so its "de" below can only come from the default
    // locale. The registration passes "en" and must keep it. The default is put back once the
    // requests are answered.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    start();
    ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
    session->checkUsername(u"Sysop"_s);
    ASSERT_TRUE(waitUntil([&] { return !session->isChecking(); }));
    EXPECT_EQ(session->availability(),
        (RegisterSession::Availability { u"Sysop"_s, false, u"That name is taken."_s }));
    // The e-mail is an empty string and the location is absent. Neither appears in the expected
    // frame, so an empty e-mail is dropped just like a missing value.
    session->registerAccount(u"ann"_s, u"pässwörd"_s, u""_s, u"Ann Lee"_s, std::nullopt, u"en"_s);
    ASSERT_TRUE(waitUntil([&] { return !session->isRegistering(); }));
    EXPECT_EQ(session->registeredUsername(), u"ann"_s);
    session->deleteAccount(u"alice"_s, u"secret"_s);
    ASSERT_TRUE(waitUntil([&] { return !session->isDeleting(); }));
    // The board answers in capitals, and the session publishes the name from the answer, not the
    // one that was asked for.
    EXPECT_EQ(session->deletedUsername(), u"ALICE"_s);
    QLocale::setDefault(QLocale::c());

    session->disconnect();
    // The session counts as disconnected at once, while the Telnet connection under it stays open
    // until the delay has passed.
    EXPECT_FALSE(session->isConnected());
    ASSERT_TRUE(waitUntil([&] { return board->frameObjects().size() == 4; }));
    // The list is compared in order, but the order of members inside an object does not matter to
    // `QJsonObject`.
    const QList<QJsonObject> expected {
        { { "type", "check" }, { "username", "Sysop" } },
        { { "type", "register" }, { "username", "ann" }, { "password", u"pässwörd"_s }, { "language", "en" },
            { "realName", "Ann Lee" } },
        { { "type", "deleteAccount" }, { "username", "alice" }, { "password", "secret" },
            { "language", "de" } },
        { { "type", "logoff" } },
    };
    EXPECT_EQ(board->frameObjects(), expected);

    // The close waits for the session's clock: the goodbye is read before the connection ends.
    clock.advance(199ms);
    EXPECT_TRUE(session->telnetClient().isConnected());
    // 199 ms and 1 ms make the 200 ms delay, so the two checks around this line pin it to the
    // millisecond.
    clock.advance(1ms);
    EXPECT_FALSE(session->telnetClient().isConnected());
    ASSERT_TRUE(waitUntil([&] { return board->hasRecord("afterLogoff", true); }));
}

// The delayed close has to outlive the session object. It waits on the fixture's clock, so the
// board sees no close until the test advances that clock, even though the session is already gone.
TEST_F(RegisterBoardPeer, TheLogoffCloseHappensWhenTheSessionIsDroppedAtOnce)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
    session->disconnect();
    session.reset();
    ASSERT_TRUE(waitUntil([&] { return board->frameObjects().size() == 1; }));
    EXPECT_FALSE(board->hasRecord("closed"));
    clock.advance(RegisterSession::logoffCloseDelay);
    ASSERT_TRUE(waitUntil([&] { return board->hasRecord("afterLogoff", true); }));
}

TEST_F(RegisterBoardPeer, AnswersOfEveryScenarioAsTheSessionPublishesThem)
{
    using Availability = RegisterSession::Availability;
    // One row holds what the session publishes after a check, a registration and a deletion, sent
    // in that order over one connection.
    struct Case {
        const char* scenario;
        Availability availability;
        // When this is set, the test expects no availability at all and compares the error
        // instead.
        std::optional<QString> errorAfterCheck;
        std::optional<QString> registered;
        std::optional<QString> deleted;
        std::optional<QString> errorAfterDelete;
    };
    const QString tooOld = QString::fromLatin1(RegisterSession::deletionUnsupportedText);
    // Missing or mistyped members read as an empty name and false. A registration without a name
    // publishes nothing, while a deletion without one publishes an empty name, so it still counts
    // as done.
    const Case cases[] = {
        { "sparse", { u""_s, false, std::nullopt }, std::nullopt, std::nullopt, u""_s, std::nullopt },
        { "wrongtypes", { u""_s, false, std::nullopt }, std::nullopt, std::nullopt, u""_s, std::nullopt },
        { "errors", { u"bob"_s, true, std::nullopt }, u"The board says no to check."_s, std::nullopt,
            std::nullopt, u"The board says no to deleteAccount."_s },
        { "bare-errors", { u"bob"_s, true, std::nullopt }, u"Unknown server error"_s, std::nullopt,
            std::nullopt, u"Unknown server error"_s },
        { "old", { u"bob"_s, true, std::nullopt }, std::nullopt, u"bob"_s, std::nullopt, tooOld },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        board = std::make_unique<RegisterBoardProcess>();
        start({ "--scenario", c.scenario });
        ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
        // A check answered by an error leaves the earlier answer; the first check has none, so ask a free
        // name first where the board answers checks.
        session->checkUsername(u"bob"_s);
        ASSERT_TRUE(waitUntil([&] { return !session->isChecking(); }));
        if (c.errorAfterCheck) {
            EXPECT_EQ(session->availability(), std::nullopt);
            EXPECT_EQ(session->lastError(), c.errorAfterCheck);
        } else {
            EXPECT_EQ(session->availability(), c.availability);
        }
        session->registerAccount(u"bob"_s, u"pw"_s, std::nullopt, std::nullopt, std::nullopt, u"en"_s);
        ASSERT_TRUE(waitUntil([&] { return !session->isRegistering(); }));
        EXPECT_EQ(session->registeredUsername(), c.registered);
        session->deleteAccount(u"alice"_s, u"secret"_s);
        ASSERT_TRUE(waitUntil([&] { return !session->isDeleting(); }));
        EXPECT_EQ(session->deletedUsername(), c.deleted);
        // A deletion clears the earlier error when it is sent, so the text here belongs to the
        // deletion and not to the failed check before it.
        EXPECT_EQ(session->lastError(), c.errorAfterDelete);
        session->disconnect();
        session.reset();
    }
}

TEST_F(RegisterBoardPeer, OverTlsTheBoardsCertificateIsPinned)
{
    TestCertificates certificates;
    std::optional<CertificateFiles> leaf = certificates.selfSignedLeaf("board", { "127.0.0.1" });
    ASSERT_TRUE(leaf);
    start({ "--cert", leaf->certificate, "--key", leaf->key }, true);
    ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
    EXPECT_TRUE(session->policy());
    std::optional<CertificateTrust::Board> record = trust.board("127.0.0.1");
    ASSERT_TRUE(record);
    // Pins are kept by host and port together, so the key needs the port this board process was
    // given.
    EXPECT_EQ(record->pins.value(CertificateTrust::pinKey("127.0.0.1", board->port())),
        CertificateTrust::fingerprint(leaf->load()));
    session->checkUsername(u"bob"_s);
    ASSERT_TRUE(waitUntil([&] { return session->availability().has_value(); }));
    EXPECT_TRUE(session->availability()->available);
}

TEST_F(RegisterBoardPeer, ABoardThatNeverSendsTheMarkerIsGivenUpAsALostConnection)
{
    start({ "--scenario", "nomarker" });
    // `session->isConnected()` would stay false here, as it needs the marker. The open Telnet
    // connection and the board's terminal type record show instead that the negotiation has begun.
    ASSERT_TRUE(
        waitUntil([&] { return session->telnetClient().isConnected() && board->hasRecord("ttype"); }));
    // The wait runs on the client's own clock, so it ends at once without real time passing.
    clientClock.advance(TelnetClient::markerGiveUpDelay);
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(session->connectionError(), u"Connection lost."_s);
}

// The board hangs up right after its answer. Since an account was registered, the loss is the
// expected end and must not be published as an error.
TEST_F(RegisterBoardPeer, ABoardThatClosesAfterCreatingTheAccountEndsWithoutAnError)
{
    start({ "--scenario", "close-after" });
    ASSERT_TRUE(waitUntil([&] { return session->isConnected(); }));
    session->registerAccount(u"bob"_s, u"pw"_s, std::nullopt, std::nullopt, std::nullopt, u"en"_s);
    ASSERT_TRUE(waitUntil([&] { return !session->isConnected(); }));
    EXPECT_EQ(session->registeredUsername(), u"bob"_s);
    EXPECT_EQ(session->connectionError(), std::nullopt);
}

TEST_F(RegisterBoardPeer, ARefusedPortCouldNotConnect)
{
    // The port was free a moment ago and its listener is closed again, so the connection is
    // refused. The fixture's board is not started in this test.
    session = makeSession(unusedPort());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->connectionError().has_value(); }));
    EXPECT_EQ(session->connectionError(), u"Could not connect to the BBS."_s);
    EXPECT_FALSE(session->isConnected());
}

} // namespace
