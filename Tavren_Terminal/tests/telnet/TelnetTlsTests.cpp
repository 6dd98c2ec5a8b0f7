#include "TelnetClientFixture.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"

#include "OpenSslServer.h"

#include <QSslSocket>
#include <QTemporaryDir>

using namespace tavren;
using namespace tavren::telnet;
using namespace tavren::test;

namespace {

// A TLS board with its own pin store: nothing the system trusts, nothing shared with other tests.
class TelnetTlsTest : public TelnetClientTest {
protected:
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        TelnetClientTest::SetUp();
        board.close();
        first = FakeBoard::makeCertificate(dir.path(), "localhost", "first");
        second = FakeBoard::makeCertificate(dir.path(), "localhost", "second");
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(board.listenTls(first->certificate, first->key));
        trust.setTrustAnchors(QList<QSslCertificate> {});
        client.setCertificateTrust(&trust);
        client.autoLoginUsername = "bob";
        client.autoLoginPassword = "secret";
        board.respondsLikeTavrenBoard = true;
        board.greeting = bytes({ IAC, DO, NEW_ENVIRON });
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath("group.conf") };
    CertificateTrust trust { defaults };
    std::optional<FakeBoard::Certificate> first;
    std::optional<FakeBoard::Certificate> second;
};

} // namespace

TEST_F(TelnetTlsTest, FirstUsePinsTheBoardAndTheLoginGoesOverTls)
{
    for (int round = 0; round < 2; ++round) {
        FakeBoardSession* session = connectClient(true);
        ASSERT_TRUE(session);
        EXPECT_TRUE(session->isEncrypted());
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return session->environVariables().has_value(); }));
        EXPECT_EQ(session->environVariables()->at(1).value, "secret");
        auto record = trust.board(board.host());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->pins.value(CertificateTrust::pinKey(board.host(), board.port())),
            CertificateTrust::fingerprint(first->certificate));
        EXPECT_FALSE(trust.refusal(board.host()));
    }
    EXPECT_EQ(failed, 0);
}

// Whatever the caller asks, a TLS board that changed its certificate never sees a byte of the login.
TEST_F(TelnetTlsTest, ChangedCertificateIsRefusedWithTheNoticeBeforeTheFailure)
{
    ASSERT_TRUE(connectClient(true));
    client.disconnect();
    board.setCertificate(second->certificate, second->key);

    for (bool checkCertificate : { true, false }) {
        events.clear();
        received.clear();
        failed = 0;
        detected = 0;
        const int sessionsBefore = int(board.sessions().size());
        client.connect(board.host(), board.port(), true, checkCertificate);
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return failed > 0; })) << checkCertificate;
        settle(std::chrono::milliseconds(100));

        std::optional<QString> refusal = trust.refusal(board.host());
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(
            refusal->startsWith(board.host() + " sent a different certificate from the one it used before."));
        EXPECT_EQ(show(received), show("\r\n\x1b[91m" + refusal->toUtf8() + "\x1b[0m\r\n"));
        // The failure says what kind it is, for owners that must not retry it.
        EXPECT_EQ(client.certificateRefusal(), refusal);
        EXPECT_EQ(events, (std::vector<std::string> { "data", "failed" }));
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(detected, 0); // the board's request was never read
        EXPECT_FALSE(client.isConnected());
        for (qsizetype i = sessionsBefore; i < board.sessions().size(); ++i) {
            if (FakeBoardSession* session = board.sessions()[i]) {
                EXPECT_TRUE(session->received().isEmpty());
            }
        }
    }
}

TEST_F(TelnetTlsTest, PlainConnectionFailureShowsOnlyItsOwnNotice)
{
    // A refusal recorded earlier is shown only for TLS connections; a plain one says why it failed.
    ASSERT_TRUE(connectClient(true));
    client.disconnect();
    board.setCertificate(second->certificate, second->key);
    client.connect(board.host(), board.port(), true, true);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return failed == 1; }));
    board.close();
    received.clear();
    client.connect(board.host(), board.port(), false, false);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return failed == 2; }));
    EXPECT_TRUE(received.contains("was refused: nothing is listening on that port."))
        << received.toStdString();
    EXPECT_FALSE(received.contains("ertificate")) << received.toStdString();
}

// A refusal belongs to its attempt: when nothing listens any more, the next TLS attempt fails with its own
// sentence, not the certificate sentence of the one before.
TEST_F(TelnetTlsTest, EachAttemptStartsWithNoRefusal)
{
    ASSERT_TRUE(connectClient(true));
    client.disconnect();
    board.setCertificate(second->certificate, second->key);
    client.connect(board.host(), board.port(), true, true);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return failed == 1; }));
    ASSERT_FALSE(received.isEmpty());
    board.close();
    received.clear();
    events.clear();
    client.connect(board.host(), board.port(), true, true);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return failed == 2; }));
    EXPECT_TRUE(received.contains("was refused: nothing is listening on that port.")) << show(received);
    EXPECT_FALSE(received.contains("ertificate")) << show(received);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "failed");
    EXPECT_FALSE(trust.refusal(board.host()));
    EXPECT_FALSE(client.certificateRefusal());
}

// `openssl s_server` limited to TLS 1.0 or 1.1 (with a security level that lets it run at all): the
// handshake fails and the user is told why, before the failure.
TEST_F(TelnetTlsTest, BoardOfAnOldTlsVersionGetsASentence)
{
    for (const char* version : { "-tls1", "-tls1_1" }) {
        OpenSslServer server;
        server.extraArguments = { QString::fromLatin1(version), QStringLiteral("-cipher"),
            QStringLiteral("DEFAULT:@SECLEVEL=0") };
        ASSERT_TRUE(server.start(CertificateFiles { first->certificatePath, first->keyPath }))
            << server.output().toStdString();
        received.clear();
        events.clear();
        failed = 0;
        client.connect(QStringLiteral("127.0.0.1"), server.port(), true, true);
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return failed == 1; })) << version;
        const QString sentence = TelnetClient::oldTlsText(QStringLiteral("127.0.0.1"));
        EXPECT_EQ(show(received), show("\r\n\x1b[91m" + sentence.toUtf8() + "\x1b[0m\r\n")) << version;
        EXPECT_EQ(events, (std::vector<std::string> { "data", "failed" })) << version;
        EXPECT_EQ(lost, 0);
    }
    // A board of a current version is not mistaken for one.
    EXPECT_FALSE(
        TelnetClient::isOldTlsFailure(QStringLiteral("Error during SSL handshake: wrong version number")));
}
