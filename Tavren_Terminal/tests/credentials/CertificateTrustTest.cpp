/*
 * Checks how CertificateTrust decides whether a board's TLS certificate is accepted, what it
 * records about the host, and how that record survives other writers, damaged data and old
 * settings. Certificates are generated once for the whole suite, while each test gets an empty
 * settings file and a new trust object over it. Some tests take chains from a running openssl
 * server through a real handshake; others load them from files and call the judgement directly.
 * The last test sends the same decisions through Qt's HTTPS replies. Tests mostly check both the
 * verdict and the stored record, since a refusal must leave the record as it was.
 */
#include "PrivateConfigHome.h"

#include "OpenSslServer.h"
#include "TestCertificates.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "platform/SharedSuite.h"

#include "TavrenANSI/Log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace tavren {
namespace {

// A namespace-scope object, so it is built before any test body runs and therefore before the
// tests read or write Defaults::standard().
const PrivateConfigHome configHome;

using Board = CertificateTrust::Board;
using BoardMap = CertificateTrust::BoardMap;
using Chain = QList<QSslCertificate>;

const QString differs
    = " sent a different certificate from the one it used before. Tavren Terminal refused it. "
      "If the board was reinstalled, forget the old certificate in Settings › Board Certificates.";
const QString wasPublic
    = " used to have a trusted certificate and now sent one that isn't. Tavren Terminal "
      "refused it. If the sysop changed certificates, forget the old one in Settings › Board "
      "Certificates.";
const QString requiresTrusted
    = " sent a self-signed certificate, and this board is set to require a trusted one.";
const QString notTrusted = " sent a certificate that isn't trusted.";
const QString noCertificate = " sent no certificate.";

// The chain a board presents, taken the way the Telnet client takes it: handshake without Qt's own checks,
// then the peer chain on `encrypted()`.
std::optional<Chain> presentedChain(quint16 port)
{
    // Blocks the calling thread for up to ten seconds and needs no running event loop. The result
    // is nullopt when the handshake fails, which is different from an empty chain, so callers
    // check it before using it.
    QSslSocket socket;
    // With peer verification on, Qt would fail the handshake for a self-signed certificate, and
    // the chain would never reach the code under test.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(10'000))
        return std::nullopt;
    Chain chain = socket.peerCertificateChain();
    socket.abort();
    return chain;
}

// Holds what the tests share. The generated certificates are static and only read by the tests;
// the directory, suite and trust object belong to one test, so no pin stored in a suite file
// carries over to the next.
class CredentialsCertificateTrust : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        certificates_ = new TestCertificates;
        // The self-signed and the public leaf carry both loopback names, so a refusal of theirs on
        // loopback can't come from a name mismatch. The "elsewhere" leaf is signed by the same
        // authority but carries a different name, which leaves the name as its only fault.
        const QStringList loopback { "localhost", "127.0.0.1" };
        auto ca = certificates_->authority();
        auto board = certificates_->selfSignedLeaf("board", loopback);
        auto reinstalled = certificates_->selfSignedLeaf("reinstalled", loopback);
        auto publicLeaf = certificates_->signedLeaf("public", loopback);
        auto elsewhere = certificates_->signedLeaf("elsewhere", { "other.example" });
        // A failed assertion returns from this function at once and leaves files_ null. SetUp
        // checks for that, so the tests fail with a message instead of dereferencing a null
        // pointer.
        ASSERT_TRUE(ca && board && reinstalled && publicLeaf && elsewhere) << "openssl req failed";
        // Aggregate initialization goes by position, so this order must match the members of
        // Files. All five have the same type, and the compiler would not notice a swap.
        files_ = new Files { *ca, *board, *reinstalled, *publicLeaf, *elsewhere };
    }

    static void TearDownTestSuite()
    {
        delete files_;
        delete certificates_;
    }

    void SetUp() override
    {
        ASSERT_NE(files_, nullptr);
        ASSERT_TRUE(dir_.isValid());
        suite_ = std::make_unique<SharedSuite>(dir_.filePath("group.com.tavren.terminal.conf"));
        trust_ = makeTrust();
    }

    std::unique_ptr<CertificateTrust> makeTrust()
    {
        auto trust = std::make_unique<CertificateTrust>(*suite_);
        // Makes the test authority count as a public one for this object. Without it the signed
        // leaves would be judged like any untrusted certificate.
        trust->setTrustAnchors(Chain { files_->ca.load() });
        return trust;
    }

    void storeBoards(const BoardMap& boards)
    {
        // Writes to the suite directly, behind the back of trust_, which already exists by then.
        // Tests that use this therefore also rely on trust_ picking up the stored value at its
        // next judgement.
        suite_->setValue(CertificateTrust::storageKey, CertificateTrust::encodeBoards(boards));
    }

    struct Files {
        CertificateFiles ca, board, reinstalled, publicLeaf, elsewhere;
    };
    static inline TestCertificates* certificates_ = nullptr;
    static inline Files* files_ = nullptr;

    // The order matters: members are destroyed in reverse, so the trust object goes before the
    // suite it was built over, and the suite before the directory that holds its file.
    QTemporaryDir dir_;
    std::unique_ptr<SharedSuite> suite_;
    std::unique_ptr<CertificateTrust> trust_;
};

TEST_F(CredentialsCertificateTrust, FirstUsePinsABoardAndANewCertificateOnTheSamePortIsRefused)
{
    QTemporaryDir logDir;
    Log::setLogFilePath((logDir.path() + "/client.log").toStdString());
    Log::setDebugLogging(true);

    OpenSslServer server;
    ASSERT_TRUE(server.start(files_->board)) << server.output().toStdString();
    const quint16 port = server.port();
    const std::optional<Chain> first = presentedChain(port);
    // The emptiness check guards first->first() below, which has no defined result on an empty
    // list.
    ASSERT_TRUE(first && !first->isEmpty());
    EXPECT_TRUE(trust_->verify("127.0.0.1", port, *first));

    // The pin is what openssl itself prints for the certificate, in lower case.
    const QString pin = CertificateTrust::fingerprint(first->first());
    // openssl prints a fingerprint as pairs of hex digits joined by colons, so 95 characters are
    // 32 pairs and 31 colons: 64 + 31.
    EXPECT_EQ(pin.size(), 95);
    EXPECT_EQ(pin, TestCertificates::opensslFingerprint(files_->board.certificate).value_or("?").toLower());
    const QString key = QStringLiteral("127.0.0.1:") + QString::number(port);
    EXPECT_EQ(trust_->board("127.0.0.1"), (Board { { { key, pin } }, false, false }));

    const std::optional<Chain> again = presentedChain(port);
    ASSERT_TRUE(again);
    EXPECT_TRUE(trust_->verify("127.0.0.1", port, *again));

    server.stop();
    // The replacement has to listen on the same port, because pins are kept per host and port. On
    // another port the new certificate would count as a first sight there and be pinned instead of
    // refused.
    ASSERT_TRUE(server.start(files_->reinstalled, {}, port)) << server.output().toStdString();
    const std::optional<Chain> replaced = presentedChain(port);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(trust_->verify("127.0.0.1", port, *replaced));
    EXPECT_EQ(trust_->refusal("127.0.0.1"), "127.0.0.1" + differs);
    EXPECT_EQ(trust_->board("127.0.0.1"), (Board { { { key, pin } }, false, false }));

    // Forgetting the board lets the new certificate be pinned in turn.
    trust_->forget("127.0.0.1");
    EXPECT_EQ(trust_->refusal("127.0.0.1"), std::nullopt);
    EXPECT_TRUE(trust_->verify("127.0.0.1", port, *replaced));

    Log::setDebugLogging(false);
    Log::resetForTesting();
    Log::setLogFilePath(std::nullopt);
    QFile log(logDir.path() + "/client.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains(("[CertificateTrust] Refused 127.0.0.1: 127.0.0.1" + differs).toUtf8()));
    EXPECT_TRUE(logged.contains("[CertificateTrust] verify 127.0.0.1 start"));
}

TEST_F(CredentialsCertificateTrust, AChainFromAnInjectedAuthorityIsPubliclyTrustedAndANameMismatchIsNot)
{
    OpenSslServer server;
    ASSERT_TRUE(server.start(files_->publicLeaf)) << server.output().toStdString();
    const std::optional<Chain> chain = presentedChain(server.port());
    ASSERT_TRUE(chain);
    for (const char* host : { "localhost", "127.0.0.1" })
        EXPECT_TRUE(trust_->isSystemTrusted(host, *chain)) << host;
    EXPECT_FALSE(trust_->isSystemTrusted("bbs.example.com", *chain));
    // The mixed-case host is stored as "localhost". A publicly trusted chain is recorded by the
    // flag alone, without a pin, so the board may renew its certificate as long as the new one is
    // trusted too.
    EXPECT_TRUE(trust_->verify("LocalHost", server.port(), *chain));
    EXPECT_EQ(trust_->board("localhost"), (Board { {}, true, false }));

    server.stop();
    ASSERT_TRUE(server.start(files_->elsewhere)) << server.output().toStdString();
    const std::optional<Chain> misnamed = presentedChain(server.port());
    ASSERT_TRUE(misnamed);
    EXPECT_TRUE(trust_->isSystemTrusted("other.example", *misnamed));
    EXPECT_FALSE(trust_->isSystemTrusted("127.0.0.1", *misnamed));
    // Without first use, an untrusted chain from an unknown host is refused and leaves no record
    // behind, as the next check confirms.
    EXPECT_EQ(trust_->evaluate("127.0.0.1", server.port(), *misnamed, false), "127.0.0.1" + notTrusted);
    EXPECT_EQ(trust_->board("127.0.0.1"), std::nullopt);

    // The test authority is in no system bundle.
    CertificateTrust systemOnly(*suite_);
    EXPECT_FALSE(systemOnly.isSystemTrusted("localhost", *chain));
}

// Every row of the record's life, judged on certificates from files against records stored beforehand.
TEST_F(CredentialsCertificateTrust, EvaluationFollowsTheRecordOfTheHost)
{
    const Chain trusted { files_->publicLeaf.load() };
    const Chain pinned { files_->board.load() };
    const Chain other { files_->reinstalled.load() };
    const QString fp = CertificateTrust::fingerprint(pinned.first());
    const QString fpOther = CertificateTrust::fingerprint(other.first());
    // The port matches the 992 passed to evaluate below, so k is the key that the judgement looks
    // up, while "localhost:23" is a pin for the same host that it must not compare against.
    const QString k = "localhost:992";
    const QString elsewhere = "localhost:23";

    // An empty "before" or "after" means the host has no record, which differs from a record
    // without pins. An empty "refusal" means the chain is accepted.
    struct Case {
        const char* name;
        std::optional<Board> before;
        Chain chain;
        bool allowFirstUse;
        std::optional<QString> refusal; // the text after the host
        std::optional<Board> after;
    };
    // Board lists pins, publiclyTrusted, requireTrusted. A trusted chain replaces the whole
    // record: in "pinned, trusted" both pins and the requirement go, leaving { {}, true, false }.
    // First use matters only for a host without a record: with a pin on port 23 alone, a
    // certificate on 992 is accepted and added even though allowFirstUse is false. A required
    // trusted certificate outweighs a matching pin, so that row is refused although fp is already
    // stored.
    const Case cases[] = {
        { "none, trusted, first use", std::nullopt, trusted, true, std::nullopt, Board { {}, true, false } },
        { "none, trusted, no first use", std::nullopt, trusted, false, std::nullopt, std::nullopt },
        { "none, self-signed, first use", std::nullopt, pinned, true, std::nullopt,
            Board { { { k, fp } }, false, false } },
        { "none, self-signed, no first use", std::nullopt, pinned, false, notTrusted, std::nullopt },
        { "pinned, trusted", Board { { { k, fp }, { elsewhere, fp } }, false, true }, trusted, false,
            std::nullopt, Board { {}, true, false } },
        { "pinned and requiring trust, self-signed", Board { { { k, fp } }, false, true }, pinned, true,
            requiresTrusted, Board { { { k, fp } }, false, true } },
        { "pinned, same certificate", Board { { { k, fp } }, false, false }, pinned, false, std::nullopt,
            Board { { { k, fp } }, false, false } },
        { "pinned, other certificate", Board { { { k, fp } }, false, false }, other, true, differs,
            Board { { { k, fp } }, false, false } },
        { "pinned on another port, no first use", Board { { { elsewhere, fpOther } }, false, false }, pinned,
            false, std::nullopt, Board { { { elsewhere, fpOther }, { k, fp } }, false, false } },
        { "record without pins, no first use", Board { {}, false, false }, pinned, false, std::nullopt,
            Board { { { k, fp } }, false, false } },
        { "publicly trusted, trusted", Board { {}, true, false }, trusted, true, std::nullopt,
            Board { {}, true, false } },
        { "publicly trusted, self-signed", Board { {}, true, false }, pinned, true, wasPublic,
            Board { {}, true, false } },
        { "pinned, no certificate", Board { { { k, fp } }, false, false }, Chain {}, true, noCertificate,
            Board { { { k, fp } }, false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardMap before;
        if (c.before)
            before.insert("localhost", *c.before);
        // Stored even when the map is empty, which wipes the record left by the previous row.
        storeBoards(before);

        const std::optional<QString> refusal = trust_->evaluate("LOCALHOST", 992, c.chain, c.allowFirstUse);

        EXPECT_EQ(refusal, c.refusal ? std::optional<QString>("localhost" + *c.refusal) : std::nullopt);
        // The remembered refusal must equal the one just returned, so an accepting row also proves
        // that the text from an earlier refusing row was cleared.
        EXPECT_EQ(trust_->refusal("localhost"), refusal);
        EXPECT_EQ(trust_->board("localhost"), c.after);
    }
}

// The application and the share program each hold their own object over the one suite file.
TEST_F(CredentialsCertificateTrust, TwoWritersKeepEachOthersChanges)
{
    SharedSuite otherSuite(suite_->filePath());
    CertificateTrust other(otherSuite);
    other.setTrustAnchors(Chain { files_->ca.load() });
    const Chain board { files_->board.load() };
    const Chain reinstalled { files_->reinstalled.load() };

    // evaluate returns the reason for refusal, so EXPECT_FALSE on its result means that the
    // certificate was accepted.
    EXPECT_FALSE(trust_->evaluate("a.example", 23, board, true));
    EXPECT_FALSE(other.evaluate("b.example", 23, board, true));
    // Comes after the other object's write on purpose: saving a stale copy here would lose
    // b.example. It also gives a.example its second pin, for port 992 beside 23, which the count
    // below expects.
    EXPECT_FALSE(trust_->evaluate("a.example", 992, board, true));
    other.setRequireTrusted(true, "c.example");
    // A pin the other writer made after this one loaded still counts here.
    EXPECT_FALSE(other.evaluate("d.example", 23, board, true));
    EXPECT_EQ(trust_->evaluate("d.example", 23, reinstalled, true), "d.example" + differs);

    CertificateTrust fresh(*suite_);
    const QList<std::pair<QString, Board>> all = fresh.allBoards();
    QStringList hosts;
    for (const auto& [host, record] : all)
        hosts << host;
    // The hosts come back sorted by name whichever object wrote them, and the indexes below depend
    // on it: all[0] is a.example and all[2] is c.example.
    EXPECT_EQ(hosts, (QStringList { "a.example", "b.example", "c.example", "d.example" }));
    EXPECT_EQ(all[0].second.pins.size(), 2);
    EXPECT_TRUE(all[2].second.requireTrusted);
}

// A writer that cannot get the suite's lock still judges: a changed certificate is refused, not waved
// through.
TEST_F(CredentialsCertificateTrust, ALockedSuiteStillRefusesAndKeepsNothing)
{
    const Chain board { files_->board.load() };
    EXPECT_FALSE(trust_->evaluate("bbs.example.com", 23, board, true));
    // Takes the lock file that the suite's writers use, so the name must match the suite's own.
    // The first pin is stored before this, since nothing can be saved while the lock is held.
    QLockFile held(suite_->filePath() + ".writer-lock");
    ASSERT_TRUE(held.tryLock(0));
    suite_->setLockTimeout(50);

    EXPECT_EQ(trust_->evaluate("bbs.example.com", 23, Chain { files_->reinstalled.load() }, true),
        "bbs.example.com" + differs);
    EXPECT_FALSE(trust_->evaluate("bbs.example.com", 23, board, true));
    // Accepted as a first use although the pin can't be saved. The board is therefore still
    // unknown after the unlock, and the same call then stores it.
    EXPECT_FALSE(trust_->evaluate("new.example.com", 23, board, true));
    held.unlock();
    EXPECT_EQ(trust_->board("new.example.com"), std::nullopt);
    EXPECT_FALSE(trust_->evaluate("new.example.com", 23, board, true));
    EXPECT_NE(trust_->board("new.example.com"), std::nullopt);
}

TEST_F(CredentialsCertificateTrust, TheStoredFormIsTheJsonMapAndAnUndecodableOneStartsEmpty)
{
    EXPECT_FALSE(trust_->evaluate("BBS.Example", 992, Chain { files_->board.load() }, true));
    const QJsonObject stored = QJsonDocument::fromJson(suite_->dataValue("boardCertificates")).object();
    ASSERT_EQ(stored.keys(), QStringList { "bbs.example" });
    const QJsonObject record = stored.value("bbs.example").toObject();
    EXPECT_EQ(record.keys(), (QStringList { "pins", "publiclyTrusted", "requireTrusted" }));
    EXPECT_EQ(record.value("pins").toObject().keys(), QStringList { "bbs.example:992" });
    EXPECT_EQ(record.value("publiclyTrusted"), QJsonValue(false));

    // Each entry breaks the expected shape, such as a missing requireTrusted, a number where a pin
    // should be text, or a list in place of the pins map. Decoding is all or nothing: one
    // malformed record yields nullopt for the whole map.
    const QByteArray undecodable[] = {
        "",
        "[]",
        R"({"h":{"pins":{},"publiclyTrusted":false}})",
        R"({"h":{"pins":{"h:1":5},"publiclyTrusted":false,"requireTrusted":false}})",
        R"({"h":{"pins":[],"publiclyTrusted":"no","requireTrusted":false}})",
    };
    for (const QByteArray& json : undecodable)
        EXPECT_EQ(CertificateTrust::decodeBoards(json), std::nullopt) << json.toStdString();

    suite_->setValue("boardCertificates", undecodable[2]);
    EXPECT_TRUE(trust_->allBoards().isEmpty());
    // Setting the flag, even to false, creates a record for an unknown host. The save replaces the
    // undecodable value, so "h" is gone and only new.example remains.
    trust_->setRequireTrusted(false, "new.example");
    EXPECT_EQ(CertificateTrust::decodeBoards(suite_->dataValue("boardCertificates")),
        (BoardMap { { "new.example", Board {} } }));
}

TEST_F(CredentialsCertificateTrust, HostsDifferingInCaseShareOneRecordAndAcceptanceClearsTheRefusal)
{
    const Chain board { files_->board.load() };
    const Chain reinstalled { files_->reinstalled.load() };
    EXPECT_FALSE(trust_->evaluate("BBS.Example.com", 23, board, true));
    EXPECT_EQ(trust_->evaluate("bbs.example.COM", 23, reinstalled, true), "bbs.example.com" + differs);
    EXPECT_EQ(trust_->refusal("BBS.EXAMPLE.COM"), "bbs.example.com" + differs);
    // The pinned certificate is accepted without first use because the host already has a record,
    // and that acceptance removes the remembered refusal.
    EXPECT_FALSE(trust_->evaluate("bbs.example.com", 23, board, false));
    EXPECT_EQ(trust_->refusal("bbs.example.com"), std::nullopt);
    EXPECT_EQ(trust_->allBoards().size(), 1);
}

TEST_F(CredentialsCertificateTrust, ChangesAreAnnouncedAfterTheSaveAndNotInsideIt)
{
    int announced = 0;
    QObject::connect(trust_.get(), &CertificateTrust::didChange, [&] { ++announced; });
    EXPECT_FALSE(trust_->evaluate("bbs.example.com", 23, Chain { files_->board.load() }, true));
    // The signal is still pending here and arrives only when the event loop runs, so a receiver
    // never runs inside the evaluate call that caused the change.
    EXPECT_EQ(announced, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
    // A judgement that changes nothing saves nothing and announces nothing.
    EXPECT_FALSE(trust_->evaluate("bbs.example.com", 23, Chain { files_->board.load() }, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
}

TEST_F(CredentialsCertificateTrust, LoadingCopiesRecordsFromTheUserSettingsOnceAndDropsTheOldKey)
{
    const QByteArray old = CertificateTrust::encodeBoards({ { "old.example", Board { {}, true, false } } });
    Defaults::standard().setValue("boardCertificates", old);
    Defaults::standard().setValue("com.tavren.client.trustedCerts", QByteArray("legacy"));
    QTemporaryDir dir;
    SharedSuite emptySuite(dir.filePath("suite.conf"));
    CertificateTrust migrated(emptySuite);
    EXPECT_EQ(migrated.board("old.example"), (Board { {}, true, false }));
    // The source value stays in the user settings after the copy; only the older trustedCerts key
    // is removed. That lets the second half show that a suite with its own records ignores a value
    // that is still there.
    EXPECT_EQ(Defaults::standard().dataValue("boardCertificates"), old);
    EXPECT_FALSE(Defaults::standard().contains("com.tavren.client.trustedCerts"));

    // A suite that holds records of its own keeps them.
    storeBoards({ { "mine.example", Board {} } });
    CertificateTrust kept(*suite_);
    EXPECT_EQ(kept.board("old.example"), std::nullopt);
    EXPECT_EQ(kept.board("mine.example"), Board {});
    // The user settings are shared by the whole process. If this stayed, the trust object of a
    // later test, starting from an empty suite, would copy old.example into it.
    Defaults::standard().remove("boardCertificates");
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

struct HttpsResult {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// One GET through Qt's network access, judged by `handle` as board logos and transfers are.
HttpsResult fetch(CertificateTrust& trust, quint16 port, bool allowFirstUse)
{
    // A new manager for each call means no open connection is reused, so every fetch makes its own
    // handshake and is judged on the certificate the server has now.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port)));
    // Has to come before get(), which works on its own copy of the request.
    CertificateTrust::prepare(request);
    QNetworkReply* reply = manager.get(request);
    // Attached before the loop runs. Network events are delivered from that loop, so the judgement
    // is in place before the handshake can finish.
    trust.handle(reply, allowFirstUse);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait if the reply never finishes. An unfinished reply still reports NoError, so a
    // timeout shows up as NoError with a body that is empty or cut short.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpsResult result { reply->error(), reply->readAll() };
    delete reply;
    return result;
}

} // namespace

TEST_F(CredentialsCertificateTrust, HttpsRepliesAreJudgedBeforeTheirBodyIsRead)
{
    OpenSslServer server;
    ASSERT_TRUE(server.start(files_->board)) << server.output().toStdString();
    const quint16 port = server.port();

    // The mail reader's pages allow no first use: an unknown self-signed host is refused and nothing is kept.
    HttpsResult refused = fetch(*trust_, port, false);
    // This is the error Qt reports for an aborted reply, so it shows that the judgement stopped
    // the request, not a network failure.
    EXPECT_EQ(refused.error, QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(refused.body.isEmpty());
    EXPECT_EQ(trust_->refusal("127.0.0.1"), "127.0.0.1" + notTrusted);
    EXPECT_EQ(trust_->board("127.0.0.1"), std::nullopt);

    // A transfer pins on first use and reads the page.
    HttpsResult pinned = fetch(*trust_, port, true);
    EXPECT_EQ(pinned.error, QNetworkReply::NoError);
    // openssl's test server names its s_server command in the status page it returns, which proves
    // that a real body came through after the pin was made.
    EXPECT_TRUE(pinned.body.contains("s_server")) << pinned.body.left(200).toStdString();
    ASSERT_TRUE(trust_->board("127.0.0.1"));

    // A reinstalled board on the same port is refused before any body byte arrives.
    server.stop();
    ASSERT_TRUE(server.start(files_->reinstalled, {}, port)) << server.output().toStdString();
    HttpsResult changed = fetch(*trust_, port, true);
    EXPECT_EQ(changed.error, QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(changed.body.isEmpty());
    EXPECT_EQ(trust_->refusal("127.0.0.1"), "127.0.0.1" + differs);
}

} // namespace tavren
