// ShareClient against the share-mode board (tests/peers/fakeboard/share_board.py), plain and over TLS, and
// ShareUpload against the HTTPS upload server (share_upload_server.py).
#include "SharePeers.h"
#include "TestCertificates.h"

#include "share/ShareClient.h"
#include "share/ShareUpload.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>

namespace tavren {
namespace {

using test::ShareBoardProcess;
using test::UploadServerProcess;
using test::waitUntil;
using FailureKind = ShareFailure::Kind;

// Appending keeps each step an array within the script, even when there is just one, as with
// "hold" alone.
QJsonArray steps(std::initializer_list<QJsonArray> list)
{
    QJsonArray out;
    for (const QJsonArray& step : list)
        out.append(step);
    return out;
}

// Gives one script step that sends raw bytes: { 255, 251, 1 } becomes ["bytes", [255, 251, 1]].
QJsonArray bytesStep(std::initializer_list<int> values)
{
    QJsonArray numbers;
    for (int value : values)
        numbers.append(value);
    return { "bytes", numbers };
}

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

class SharePeerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates_.isValid());
        // The order matters: the trust store works on the suite it is given here, so the suite has
        // to exist first.
        suite_ = std::make_unique<Defaults>(dir_.filePath("suite.conf"));
        trust_ = std::make_unique<CertificateTrust>(*suite_);
        trust_->setTrustAnchors(QList<QSslCertificate>()); // the system's anchors play no part
    }

    // The port is a quint16 as the process reports it. A port outside that range can't go through
    // here, so such a test builds its board itself.
    ShareBoard boardAt(quint16 port, bool tls = false) const
    {
        return ShareBoard { QUuid::createUuid(), "Dune", "127.0.0.1", port, tls, "alice" };
    }

    // Runs one exchange to its end; `deadline` holds the deadline's work for the test to fire.
    std::optional<ShareOutcome> exchange(const ShareBoard& board, const QJsonObject& request,
        const std::function<void(ShareClient&)>& meanwhile = {})
    {
        ShareClient client(board);
        client.setCertificateTrust(trust_.get());
        // The deadline runs on the manual clock, so it fires when a test advances that clock and
        // not because a machine is slow.
        client.setScheduler(&clock_);
        std::optional<ShareOutcome> outcome;
        // Counted apart from the outcome, because a second call would merely overwrite the outcome
        // and go unseen.
        int calls = 0;
        client.run("pw", request, [&](const ShareOutcome& result) {
            outcome = result;
            ++calls;
        });
        EXPECT_FALSE(outcome) << "never from inside run";
        // Runs while the exchange is open. Tests use it to wait for a certain stage and then fire
        // the deadline at exactly that point.
        if (meanwhile)
            meanwhile(client);
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(clock_.pendingCount(), 0u) << "the deadline ends with the exchange";
        clock_.advance(ShareClient::deadline); // a late deadline would find the exchange over
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        return outcome;
    }

    std::optional<CertificateFiles> selfSigned(const QString& stem)
    {
        return certificates_.selfSignedLeaf(stem, { "127.0.0.1" });
    }

    // The order of the members matters when they are destroyed: the trust store goes before the
    // suite it uses, and the suite before the folder with its file.
    QTemporaryDir dir_;
    TestCertificates certificates_;
    std::unique_ptr<Defaults> suite_;
    std::unique_ptr<CertificateTrust> trust_;
    ManualScheduler clock_;
};

// Every negotiation a board may open with, and a handshake in pieces.
QJsonArray chattyHandshake(const QJsonObject& reply)
{
    // The pauses let the pieces arrive separately. One command is cut after its 255 and finished
    // by 251, 3, and the ready marker is cut in the middle, so the client has to keep its state
    // from one read to the next. The request for option 24's value comes twice, before and after
    // the client has answered it.
    return steps({ bytesStep({ 255, 251, 1 }), { "pause", 0.05 },
        bytesStep({ 255, 251, 1, 255, 253, 24, 255, 253, 31 }), bytesStep({ 255, 250, 24, 1, 255, 240 }),
        { "await-ttype" }, bytesStep({ 255, 250, 24, 1, 255, 240 }), bytesStep({ 255 }), { "pause", 0.05 },
        bytesStep({ 251, 3 }), { "text", "Welcome to Dune!\r\nTAVREN-SHARE-RE" }, { "pause", 0.05 },
        { "text", "ADY\r\n" }, { "await-request" }, { "reply", reply }, { "hold" } });
}

// The emoji take four bytes each in UTF-8 and two units in a QString, so the comparison with the
// parsed reply also tests the conversion.
const char* const targetsReply
    = R"({"ok":true,"rooms":[{"room":"🎮 games","topic":"Play 😀"},{"room":"lobby"}],"dms":["bob"],"people":["bob","carol"]})";

TEST_F(SharePeerFixture, TargetsOverPlainTelnet)
{
    ShareBoardProcess board;
    ASSERT_TRUE(board.start(chattyHandshake(json(targetsReply))));
    const std::optional<ShareOutcome> outcome
        = exchange(boardAt(board.port()), json(R"({"action":"targets"})"));
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->succeeded()) << outcome->failure->description().toStdString();
    EXPECT_EQ(outcome->reply, json(targetsReply));
    // The client closes when it is finished, so waiting for that makes the record of its answers
    // complete before it is compared.
    ASSERT_TRUE(waitUntil([&] { return board.clientClosed(); }));
    // The zero is added as a QChar because a zero inside the literal would end the string there.
    const QString ttype = QString("SB 24 ") + QChar(0) + "TAVREN-SHARE";
    // One answer for each offer or request: 255, 251, n is turned down with DONT n and 255, 253,
    // 31 with WONT 31, while 255, 253, 24 is accepted with WILL 24. The option's value appears
    // once although it was asked for twice.
    EXPECT_EQ(board.telnet(), (QStringList { "DONT 1", "DONT 1", "WILL 24", "WONT 31", ttype, "DONT 3" }));
    const QList<QJsonValue> requests = board.values("request");
    ASSERT_EQ(requests.size(), 1);
    // The caller passed the action alone. The client adds the user name from the board and the
    // password given to run.
    EXPECT_EQ(requests[0].toObject(), json(R"({"action":"targets","username":"alice","password":"pw"})"));
}

TEST_F(SharePeerFixture, TargetsOverTlsPinTheBoardOnFirstUse)
{
    const std::optional<CertificateFiles> files = selfSigned("board");
    ASSERT_TRUE(files);
    ShareBoardProcess board;
    ASSERT_TRUE(board.start(
        chattyHandshake(json(targetsReply)), { "--cert", files->certificate, "--key", files->key }));
    const std::optional<ShareOutcome> outcome
        = exchange(boardAt(board.port(), true), json(R"({"action":"targets"})"));
    ASSERT_TRUE(outcome && outcome->succeeded());
    EXPECT_EQ(outcome->reply.value("rooms").toArray().at(0).toObject().value("room").toString(),
        QString("🎮 games"));
    // There are no trust anchors and no earlier pin, so the self-signed certificate is accepted as
    // the first one seen and kept for this host and port.
    const std::optional<CertificateTrust::Board> pinned = trust_->board("127.0.0.1");
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->pins.value(CertificateTrust::pinKey("127.0.0.1", board.port())),
        CertificateTrust::fingerprint(files->load()));
}

// A changed certificate names itself instead of "Couldn't reach the board.".
TEST_F(SharePeerFixture, RefusedCertificateShowsTheRefusal)
{
    const std::optional<CertificateFiles> files = selfSigned("board");
    const std::optional<CertificateFiles> other = selfSigned("other");
    ASSERT_TRUE(files && other);
    ShareBoardProcess board;
    ASSERT_TRUE(board.start(
        chattyHandshake(json(targetsReply)), { "--cert", files->certificate, "--key", files->key }));
    // Pins belong to a host and port, so this has to wait until the board has started and its port
    // is known. A false result means that the certificate was accepted.
    ASSERT_FALSE(trust_->evaluate("127.0.0.1", board.port(), { other->load() }, true)); // pins the other one
    const std::optional<ShareOutcome> outcome
        = exchange(boardAt(board.port(), true), json(R"({"action":"targets"})"));
    ASSERT_TRUE(outcome && outcome->failure);
    EXPECT_EQ(outcome->failure->kind, FailureKind::certificate);
    EXPECT_TRUE(outcome->failure->description().contains("sent a different certificate"))
        << outcome->failure->description().toStdString();
    EXPECT_TRUE(board.values("request").isEmpty()) << "nothing was sent to a refused board";
}

// The script is a function, so it is built inside its own test and not while the table is being
// registered.
struct PeerCase {
    const char* name;
    std::function<QJsonArray()> script;
    ShareFailure failure;
};

void PrintTo(const PeerCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class SharePeerFailures : public SharePeerFixture, public testing::WithParamInterface<PeerCase> { };

TEST_P(SharePeerFailures, EndWithTheRightSentence)
{
    ShareBoardProcess board;
    ASSERT_TRUE(board.start(GetParam().script()));
    const std::optional<ShareOutcome> outcome
        = exchange(boardAt(board.port()), json(R"({"action":"post","body":"hi","files":[],"room":"lobby"})"));
    ASSERT_TRUE(outcome && outcome->failure);
    // Compares the whole failure and not just its kind, so a refusal with the wrong text fails as
    // well.
    EXPECT_EQ(*outcome->failure, GetParam().failure);
}

// Takes the client past the marker and up to its sent request, then plays the given steps. What
// goes wrong after that concerns the reply and no longer the question whether the board knows
// share mode.
QJsonArray readyThen(std::initializer_list<QJsonArray> rest)
{
    QJsonArray script
        = steps({ bytesStep({ 255, 253, 24 }), { "text", "TAVREN-SHARE-READY\r\n" }, { "await-request" } });
    for (const QJsonArray& step : rest)
        script.append(step);
    return script;
}

// The stage decides the kind. Without the marker the board counts as unsupported, and with the
// marker but no usable reply as unreachable. A reply with "ok" false is a refusal, with the
// board's reason if it gives one and a standard sentence if not.
INSTANTIATE_TEST_SUITE_P(Table, SharePeerFailures,
    testing::Values(PeerCase { "LoginFailed",
                        [] {
                            return readyThen({ { "reply", json(R"({"ok":false,"error":"login failed"})") } });
                        },
                        ShareFailure::of(FailureKind::refused, "login failed") },
        PeerCase { "RefusedWithoutReason",
            [] {
                return readyThen({ { "reply", json(R"({"ok":false})") }, { "hold" } });
            },
            ShareFailure::of(FailureKind::refused, ShareFailure::refusedShareText()) },
        PeerCase { "ReplyWithoutLineEndThenClose",
            [] {
                // The JSON is complete, but the line is not. The closing of the connection must
                // not be taken for the missing line end.
                return readyThen({ { "text", "TAVREN-SHARE {\"ok\":true}" }, { "pause", 0.1 }, { "close" } });
            },
            ShareFailure::of(FailureKind::unreachable) },
        PeerCase { "OldBoardShowsLogin",
            [] {
                // The connection stays open and the manual clock stands still, so the client has
                // to recognise the login prompt itself; no close and no deadline would end the
                // exchange.
                return steps({ { "text", "Welcome to Dune\r\nlogin: " }, { "hold" } });
            },
            ShareFailure::of(FailureKind::unsupported) },
        // 2 MiB of banner before the prompt: read through, never kept.
        PeerCase { "LongBannerThenLogin",
            [] {
                // The sentence has 40 characters, so 25 of them make 1,000 bytes, and 2,100 pieces
                // make 2,100,000 bytes ahead of the prompt.
                return steps(
                    { { "flood", QString("Welcome to Dune, where the spice flows! ").repeated(25), 2100 },
                        { "text", "login: " }, { "hold" } });
            },
            ShareFailure::of(FailureKind::unsupported) },
        PeerCase { "ReplyBeyondTheBound",
            [] {
                // Sends 1,024 bytes 9 * 1,024 times, which is 9 MiB in a line that never ends. The
                // board then holds the connection, so it is the client that must give up.
                return readyThen({ { "text", "TAVREN-SHARE {\"x\":\"" },
                    { "flood", QString(1024, 'x'), 9 * 1024 }, { "hold" } });
            },
            ShareFailure::of(FailureKind::unreachable) },
        PeerCase { "ClosesBeforeTheMarker",
            [] {
                // The board could be reached and did speak, so a close at this point means no
                // share mode and not a failed connection.
                return steps({ { "text", "Welcome\r\n" }, { "close" } });
            },
            ShareFailure::of(FailureKind::unsupported) }),
    [](const testing::TestParamInfo<PeerCase>& testCase) { return std::string(testCase.param.name); });

// Nothing inside a subnegotiation that has not ended is a command; what follows its end is answered.
TEST_F(SharePeerFixture, SubnegotiationHeldOpenAcrossSegments)
{
    ShareBoardProcess board;
    // The middle piece 255, 253, 31 looks like a command but lies inside the open subnegotiation,
    // which ends with the 255, 240 of the third piece. The 255, 253, 1 right behind that end is a
    // real command.
    ASSERT_TRUE(
        board.start(steps({ bytesStep({ 255, 250, 24, 1 }), { "pause", 0.05 }, bytesStep({ 255, 253, 31 }),
            { "pause", 0.05 }, bytesStep({ 255, 240, 255, 253, 1 }), { "text", "TAVREN-SHARE-READY\r\n" },
            { "await-request" }, { "reply", json(R"({"ok":true})") }, { "hold" } })));
    const std::optional<ShareOutcome> outcome
        = exchange(boardAt(board.port()), json(R"({"action":"targets"})"));
    ASSERT_TRUE(outcome && outcome->succeeded());
    ASSERT_TRUE(waitUntil([&] { return board.clientClosed(); }));
    // There is no WONT 31, so the bytes inside were not taken for a command. They did not spoil
    // the answer to the subnegotiation either.
    EXPECT_EQ(board.telnet(), (QStringList { QString("SB 24 ") + QChar(0) + "TAVREN-SHARE", "WONT 1" }));
}

TEST_F(SharePeerFixture, SilentBoardRunsIntoTheDeadline)
{
    ShareBoardProcess silent;
    ASSERT_TRUE(silent.start(steps({ { "hold" } })));
    std::optional<ShareOutcome> outcome
        = exchange(boardAt(silent.port()), json(R"({"action":"targets"})"), [&](ShareClient& client) {
              // Waits until the connection stands, so that the deadline meets a board that was
              // reached but has said nothing.
              ASSERT_TRUE(waitUntil([&] { return client.becameReady() && silent.connections() == 1; }));
              clock_.advance(ShareClient::deadline);
          });
    ASSERT_TRUE(outcome && outcome->failure);
    EXPECT_EQ(outcome->failure->kind, FailureKind::unsupported);

    ShareBoardProcess mute;
    ASSERT_TRUE(mute.start(readyThen({ { "hold" } })));
    outcome = exchange(boardAt(mute.port()), json(R"({"action":"targets"})"), [&](ShareClient&) {
        // The deadline may fire only after the request has arrived. Any earlier, the client might
        // not have seen the marker, and the failure would be of the other kind.
        ASSERT_TRUE(waitUntil([&] { return !mute.values("request").isEmpty(); }));
        clock_.advance(ShareClient::deadline);
    });
    ASSERT_TRUE(outcome && outcome->failure);
    EXPECT_EQ(outcome->failure->kind, FailureKind::unreachable);
}

// A stored 70000 is not clamped to 65535: the password goes nowhere.
TEST_F(SharePeerFixture, PortsOutsideTheRangeAreUnreachable)
{
    // One port below the range, one at its lower edge and one above it. As a quint16, 70000 would
    // wrap to 70000 - 65536 = 4464, a port where someone else might be listening.
    for (qint64 port : { qint64(0), qint64(70000), qint64(-1) }) {
        const std::optional<ShareOutcome> outcome
            = exchange(ShareBoard { QUuid::createUuid(), "Dune", "127.0.0.1", port, false, "alice" },
                json(R"({"action":"targets"})"));
        ASSERT_TRUE(outcome && outcome->failure);
        EXPECT_EQ(outcome->failure->kind, FailureKind::unreachable) << port;
    }
}

TEST_F(SharePeerFixture, NobodyListeningIsUnreachable)
{
    quint16 port = 0;
    {
        // The system picks a free port, and the server gives it up at the end of the block. The
        // number is then a valid port with nobody behind it.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        port = server.serverPort();
    }
    const std::optional<ShareOutcome> outcome = exchange(boardAt(port), json(R"({"action":"targets"})"));
    ASSERT_TRUE(outcome && outcome->failure);
    EXPECT_EQ(outcome->failure->description(), "Couldn't reach the board.");
}

// --- Uploads ---------------------------------------------------------------------------------------------

class ShareUploadFixture : public SharePeerFixture {
protected:
    QString makeFile(const QString& name, const QByteArray& contents)
    {
        QFile file(QDir(dir_.path()).filePath(name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // The file is closed as the function returns, so its contents are on disk before an upload
        // reads them.
        return file.fileName();
    }

    std::optional<ShareFailure> upload(const QString& file, const QString& path, qint64 port)
    {
        // The board supplies the host. Its own port 2323 differs from the port argument, where the
        // upload has to go.
        ShareUpload upload(
            file, path, ShareBoard { QUuid::createUuid(), "Dune", "127.0.0.1", 2323, true, "alice" }, port);
        upload.setCertificateTrust(trust_.get());
        // Needed beside the failure, because success is an empty failure and would look the same
        // as an upload that has not ended.
        bool done = false;
        std::optional<ShareFailure> failure;
        upload.start([&](const std::optional<ShareFailure>& result) {
            failure = result;
            done = true;
        });
        EXPECT_FALSE(done);
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return failure;
    }
};

TEST_F(ShareUploadFixture, PostsTheFileWithItsTypeAndName)
{
    const std::optional<CertificateFiles> files = selfSigned("uploads");
    ASSERT_TRUE(files);
    UploadServerProcess server;
    ASSERT_TRUE(server.start(files->certificate, files->key));
    // Eight bytes repeated 40,000 times give 320,000 bytes. They include line breaks and a byte
    // that is not valid UTF-8, so any handling as text would change the hash.
    const QByteArray contents = QByteArray("\x89PNG\r\n\x1a\n").repeated(40000);
    const QString path = makeFile("holiday photo.png", contents);
    EXPECT_EQ(upload(path, "/upload/a1?b", server.port()), std::nullopt);
    const QList<QJsonObject> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value("method"), "POST");
    // The question mark belongs to the path the board gave, so it is sent as %3F and does not
    // start a query.
    EXPECT_EQ(requests[0].value("path"), "/upload/a1%3Fb");
    EXPECT_EQ(requests[0].value("contentType"), "image/png");
    EXPECT_EQ(requests[0].value("filename"), "holiday photo.png");
    EXPECT_EQ(requests[0].value("length").toInteger(), contents.size());
    EXPECT_EQ(requests[0].value("sha256").toString(),
        QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(
        trust_->board("127.0.0.1")->pins.contains(CertificateTrust::pinKey("127.0.0.1", server.port())));
}

TEST_F(ShareUploadFixture, OnlyStatus200Succeeds)
{
    const std::optional<CertificateFiles> files = selfSigned("uploads");
    ASSERT_TRUE(files);
    UploadServerProcess server;
    // The server answers the first upload with 201 and the second with 404. Even 201, a success in
    // HTTP, counts as a refusal here.
    ASSERT_TRUE(server.start(files->certificate, files->key, { "--statuses", "201,404" }));
    const QString path = makeFile("notes", "text");
    EXPECT_EQ(upload(path, "/u", server.port()),
        ShareFailure::of(FailureKind::refused, "The board didn't take notes."));
    EXPECT_EQ(upload(path, "/u", server.port())->description(), "The board didn't take notes.");
    ASSERT_EQ(server.requests().size(), 2);
    // The contents are plain text but the name has no ending, and the type sent is the general
    // one.
    EXPECT_EQ(server.requests()[0].value("contentType"), "application/octet-stream");
}

// Control characters of a Linux file name never reach the header as they are.
TEST_F(ShareUploadFixture, FileNameCannotInjectAHeader)
{
    const std::optional<CertificateFiles> files = selfSigned("uploads");
    ASSERT_TRUE(files);
    UploadServerProcess server;
    ASSERT_TRUE(server.start(files->certificate, files->key));
    const QString path = makeFile("evil\r\nX-Injected: 1\x7f.txt", "x");
    EXPECT_EQ(upload(path, "/u", server.port()), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    // Each control character becomes one underscore: two for the carriage return and line feed,
    // one for the 0x7f. The rest of the name stays readable.
    EXPECT_EQ(server.requests()[0].value("filename"), "evil__X-Injected: 1_.txt");
    EXPECT_EQ(ShareUpload::wireName("evil\r\nX-Injected: 1\x7f.txt"), "evil__X-Injected: 1_.txt");
}

TEST_F(ShareUploadFixture, PathThatMakesNoUrlSendsNothing)
{
    const std::optional<CertificateFiles> files = selfSigned("uploads");
    ASSERT_TRUE(files);
    UploadServerProcess server;
    ASSERT_TRUE(server.start(files->certificate, files->key));
    const QString path = makeFile("a.txt", "x");
    // After a host and port a path has to begin with a slash, so "upload/a" gives no valid URL.
    // The next upload has a good path but a port above 65535.
    EXPECT_EQ(upload(path, "upload/a", server.port()), ShareFailure::of(FailureKind::unreachable));
    EXPECT_EQ(upload(path, "/u", 70000), ShareFailure::of(FailureKind::unreachable));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ShareUploadFixture, SwappedCertificateShowsTheRefusal)
{
    const std::optional<CertificateFiles> first = selfSigned("uploads");
    const std::optional<CertificateFiles> second = selfSigned("swapped");
    ASSERT_TRUE(first && second);
    UploadServerProcess server;
    // The server gets a second certificate and shows it after the first upload, on the same port,
    // so the pin from that upload no longer fits.
    ASSERT_TRUE(server.start(
        first->certificate, first->key, { "--cert2", second->certificate, "--key2", second->key }));
    const QString path = makeFile("a.txt", "x");
    EXPECT_EQ(upload(path, "/u", server.port()), std::nullopt);
    const std::optional<ShareFailure> failure = upload(path, "/u", server.port());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::certificate);
    EXPECT_TRUE(failure->description().startsWith("127.0.0.1 sent a different certificate"))
        << failure->description().toStdString();
    // Just the first upload was received. The refusal comes before any of the file is sent.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ShareUploadFixture, CertificateOfTheInjectedAuthorityIsTrusted)
{
    const std::optional<CertificateFiles> authority = certificates_.authority();
    const std::optional<CertificateFiles> leaf = certificates_.signedLeaf("signed", { "127.0.0.1" });
    ASSERT_TRUE(authority && leaf);
    // Replaces the empty list from SetUp with the test authority, so the leaf is accepted through
    // its issuer.
    trust_->setTrustAnchors(QList { authority->load() });
    UploadServerProcess server;
    ASSERT_TRUE(server.start(leaf->certificate, leaf->key));
    EXPECT_EQ(upload(makeFile("a.txt", "x"), "/u", server.port()), std::nullopt);
    // The host's entry also records that the certificate came from a trusted authority and was not
    // merely accepted at first sight.
    EXPECT_TRUE(trust_->board("127.0.0.1")->publiclyTrusted);
}

} // namespace
} // namespace tavren
