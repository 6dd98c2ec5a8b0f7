/*
 * Sends HTTPS requests to OpenSSL servers on this machine and checks when a certificate is pinned,
 * accepted or refused. fetch() makes one request under a BoardTrustDelegate; the verdict shows as
 * the reply's network error, while pins and refusal texts stay in the CertificateTrust that the
 * fixture holds. A delegate is built for one board host, and several delegates may share that
 * store, so a pin made through one counts for the others. The last test asks the host rule
 * directly and needs no server.
 */
#include "TransferTestSupport.h"

#include "OpenSslServer.h"

#include "transfers/BoardTrustDelegate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace tavren::test {
namespace {

// Outcome of one request, copied out because the reply is deleted before fetch() returns. A
// refused certificate appears as OperationCanceledError.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// One GET of the s_server status page at the named host, judged by the delegate.
Fetched fetch(const BoardTrustDelegate& delegate, const QString& host, quint16 port)
{
    // A new manager for each call keeps no open connection from an earlier fetch, so every fetch
    // makes its own TLS handshake and has its certificate judged again.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://%1:%2/").arg(host).arg(port)));
    // The request has to be prepared before get() takes it; later changes would not reach the
    // reply.
    BoardTrustDelegate::prepare(request);
    QNetworkReply* reply = manager.get(request);
    // Attached before waitFor() lets events run, so the delegate is in place when the handshake's
    // signals arrive.
    delegate.watch(reply);
    Fetched result;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { result.body += reply->readAll(); });
    // s_server -www keeps the connection open after its page, so the page's end counts as the end.
    waitFor([&] { return reply->isFinished() || result.body.contains("</HTML>"); });
    result.error = reply->error();
    // Deleting the reply also ends the readyRead connection, whose lambda refers to the local
    // result.
    delete reply;
    return result;
}

// Each test gets its own trust store, so no pin or refusal carries over from one test to the next.
class TransfersBoardTrust : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may use testTls()
    // without a null check.
    void SetUp() override { ASSERT_NE(testTls(), nullptr) << "openssl req failed"; }
    TrustFixture fixture_;
    CertificateTrust& trust() { return *fixture_.trust; }
};

TEST_F(TransfersBoardTrust, TheBoardsOwnHostIsPinnedOnFirstUseAndAReinstalledCertificateIsRefused)
{
    OpenSslServer server;
    ASSERT_TRUE(server.start(testTls()->board)) << server.output().toStdString();
    // Board host and requested host are the same here, which is what permits pinning an unknown
    // certificate.
    const BoardTrustDelegate delegate(QStringLiteral("127.0.0.1"), &trust());

    const Fetched first = fetch(delegate, QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(first.error, QNetworkReply::NoError);
    EXPECT_TRUE(first.body.contains("s_server"));
    const auto board = trust().board(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(board);
    // Pins are kept by host and port together, and the value is the fingerprint of the certificate
    // the server presented.
    EXPECT_EQ(board->pins.value(CertificateTrust::pinKey(QStringLiteral("127.0.0.1"), server.port())),
        CertificateTrust::fingerprint(testTls()->board.load()));

    // The port is noted before the server stops, so that the second one can take it over. On
    // another port the pin key would differ and the stored pin would not be the one compared.
    const quint16 port = server.port();
    server.stop();
    ASSERT_TRUE(server.start(testTls()->reinstalled, {}, port)) << server.output().toStdString();
    const Fetched changed = fetch(delegate, QStringLiteral("127.0.0.1"), port);
    EXPECT_EQ(changed.error, QNetworkReply::OperationCanceledError);
    // The refusal comes before any of the page reaches the caller.
    EXPECT_TRUE(changed.body.isEmpty());
    EXPECT_EQ(trust().refusal(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1") + pinDiffersText);
}

// A board may name other servers; those get no first use, so a board cannot pin somebody else's certificate.
TEST_F(TransfersBoardTrust, AnotherHostThatABoardNamesNeedsAPinOrATrustedChain)
{
    OpenSslServer server;
    ASSERT_TRUE(server.start(testTls()->board)) << server.output().toStdString();
    const BoardTrustDelegate elsewhere(QStringLiteral("bbs.example"), &trust());

    const Fetched refused = fetch(elsewhere, QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(refused.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(trust().refusal(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1") + notTrustedText);
    // A refused certificate must not leave a board entry behind, or the next attempt could find
    // something to rely on.
    EXPECT_EQ(trust().board(QStringLiteral("127.0.0.1")), std::nullopt);

    // Pinned while it was the board's own host, it is accepted from then on.
    const BoardTrustDelegate own(QStringLiteral("127.0.0.1"), &trust());
    // Both delegates use the same store, so the pin made by this fetch is what lets the other
    // delegate through on the next line.
    ASSERT_EQ(fetch(own, QStringLiteral("127.0.0.1"), server.port()).error, QNetworkReply::NoError);
    EXPECT_EQ(fetch(elsewhere, QStringLiteral("127.0.0.1"), server.port()).error, QNetworkReply::NoError);

    // Without a board host nothing is pinned at all.
    TrustFixture fresh;
    // The shared store holds a pin for this server by now, so only an empty one can show that a
    // missing board host pins nothing.
    const BoardTrustDelegate none(QString(), fresh.trust.get());
    EXPECT_EQ(
        fetch(none, QStringLiteral("127.0.0.1"), server.port()).error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(fresh.trust->board(QStringLiteral("127.0.0.1")), std::nullopt);
}

TEST_F(TransfersBoardTrust, ATrustedChainIsAcceptedForAnyHostAndClearsAnEarlierRefusal)
{
    OpenSslServer selfSigned;
    ASSERT_TRUE(selfSigned.start(testTls()->board)) << selfSigned.output().toStdString();
    const BoardTrustDelegate elsewhere(QStringLiteral("bbs.example"), &trust());
    // Both servers are asked for as localhost. Refusals are looked up by host without a port, so
    // success on the second server's port clears what the first one left.
    ASSERT_EQ(fetch(elsewhere, QStringLiteral("localhost"), selfSigned.port()).error,
        QNetworkReply::OperationCanceledError);
    ASSERT_TRUE(trust().refusal(QStringLiteral("localhost")));

    OpenSslServer trusted;
    ASSERT_TRUE(trusted.start(testTls()->signedLeaf)) << trusted.output().toStdString();
    const Fetched accepted = fetch(elsewhere, QStringLiteral("localhost"), trusted.port());
    EXPECT_EQ(accepted.error, QNetworkReply::NoError);
    EXPECT_TRUE(accepted.body.contains("s_server"));
    EXPECT_EQ(trust().refusal(QStringLiteral("localhost")), std::nullopt);
}

TEST(TransfersBoardTrustHosts, FirstUseIsOnlyForTheBoardsOwnHost)
{
    struct Case {
        const char* board;
        const char* asked;
        bool allowed;
    };
    const Case cases[] = {
        { "bbs.example", "bbs.example", true },
        { "BBS.Example", "bbs.example.", true },
        { "bbs.example", "cdn.example", false },
        { "bbs.example", "bbs.example.evil", false },
        { "::1", "[::1]", true },
        { "127.0.0.1", "::ffff:127.0.0.1", true },
        { "fe80::1", "FE80:0:0::1", true },
        { "127.0.0.1", "127.0.0.2", false },
        { "", "127.0.0.1", false },
        { "bbs.example", "", false },
    };
    for (const Case& c : cases) {
        // The rule looks at the two names only, so no trust store is passed.
        const BoardTrustDelegate delegate(QString::fromLatin1(c.board), nullptr);
        EXPECT_EQ(delegate.allowsFirstUse(QString::fromLatin1(c.asked)), c.allowed)
            << c.board << " / " << c.asked;
    }
}

} // namespace
} // namespace tavren::test
