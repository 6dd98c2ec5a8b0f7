#include "connections/CertificateTrust.h"
#include "connections/LocalShellClient.h"
#include "connections/TelnetClient.h"
#include "connections/TelnetParser.h"
#include "connections/ssh/SSHClient.h"
#include "platform/Defaults.h"
#include "terminal/TerminalSession.h"

#include "FakeBoard.h"
#include "TerminalTestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

class TerminalSessionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board_.listen()); }

    // A session of a favourite on the fake board, connected.
    std::unique_ptr<TerminalSession> connected(Favorite favorite)
    {
        auto session = std::make_unique<TerminalSession>(favorite, services());
        session->setDataHandler([this](const QByteArray& bytes) { received_ += bytes; });
        EXPECT_TRUE(connectToNewLine(*session, board_));
        return session;
    }
    Favorite onBoard(bool isTavren = false)
    {
        return board(board_.host(), board_.port(), ConnectionProtocol::telnet, isTavren);
    }
    TerminalSession::Services services()
    {
        TerminalSession::Services made;
        made.scheduler = &scheduler_;
        return made;
    }

    KeyringScope keyring_;
    FakeBoard board_;
    ManualScheduler scheduler_;
    QByteArray received_;
};

} // namespace

// The favourite's backspace setting maps only a lone backspace; the transfer sender never maps and doubles
// 255.
TEST_F(TerminalSessionTest, BackspaceMappingAndTheTransferSender)
{
    struct Case {
        bool sendDEL;
        QByteArray sent;
        QByteArray onWire;
    };
    const Case cases[] = {
        { true, "\x08", "\x7f" },
        { true, "A\x08", "A\x08" },
        { false, "\x08", "\x08" },
    };
    for (const Case& each : cases) {
        Favorite favorite = onBoard();
        favorite.sendDELForBackspace = each.sendDEL;
        auto session = connected(favorite);
        FakeBoardSession* peer = board_.lastSession();
        session->send(each.sent);
        session->send("|");
        ASSERT_TRUE(waitFor([&] { return peer->receivedData().endsWith('|'); }));
        EXPECT_EQ(peer->receivedData(), each.onWire + "|") << each.sent.toHex().toStdString();
    }

    Favorite favorite = onBoard();
    favorite.sendDELForBackspace = true;
    auto session = connected(favorite);
    FakeBoardSession* peer = board_.lastSession();
    session->sendBytes("\x08");
    session->sendBytes("\xff|");
    ASSERT_TRUE(waitFor([&] { return peer->received().endsWith('|'); }));
    EXPECT_TRUE(peer->received().endsWith("\x08\xff\xff|"));
    EXPECT_TRUE(waitFor([&] { return session->isWriteQueueDrained(); }));
}

// The saved login goes to the Telnet client for NEW-ENVIRON and is cleared when the session closes; an SSH
// session never puts it there, and reads its host's output as UTF-8 from the start.
TEST_F(TerminalSessionTest, LoginsGoOnlyToTheClientThatUsesThem)
{
    Favorite telnet = onBoard();
    telnet.username = u"alice"_s;
    ASSERT_TRUE(KeychainHelper::saveCredential(telnet.host, int(telnet.port), false, u"alice"_s, u"pw"_s));
    TerminalSession telnetSession(telnet, services());
    EXPECT_EQ(telnetSession.telnetClient().autoLoginUsername, u"alice"_s);
    EXPECT_EQ(telnetSession.telnetClient().autoLoginPassword, u"pw"_s);
    EXPECT_FALSE(telnetSession.decodesUTF8());
    telnetSession.disconnect();
    EXPECT_FALSE(telnetSession.telnetClient().autoLoginUsername);
    EXPECT_FALSE(telnetSession.telnetClient().autoLoginPassword);
    EXPECT_TRUE(telnetSession.manuallyDisconnected());

    Favorite ssh = board(board_.host(), board_.port(), ConnectionProtocol::ssh);
    ssh.username = u"alice"_s;
    TerminalSession sshSession(ssh, services());
    EXPECT_TRUE(sshSession.isTavrenServer());
    EXPECT_TRUE(sshSession.decodesUTF8());
    EXPECT_EQ(sshSession.activeTransport(), TerminalSession::Transport::ssh);
    EXPECT_FALSE(sshSession.telnetClient().autoLoginUsername);
    EXPECT_FALSE(sshSession.telnetClient().autoLoginPassword);
}

// A port that no connection can use is refused with a line in the window and never narrowed onto another.
TEST_F(TerminalSessionTest, PortOutOfRangeIsRefusedWithANotice)
{
    const qint64 narrowsToTheBoard = qint64(board_.port()) + 65536;
    for (qint64 port : { narrowsToTheBoard, qint64(0), qint64(-23) }) {
        TerminalSession session(board(board_.host(), port), services());
        QByteArray shown;
        session.setDataHandler([&](const QByteArray& bytes) { shown += bytes; });
        session.connectSession();
        EXPECT_TRUE(waitFor([&] { return shown.contains("The port must be between 1 and 65535."); })) << port;
        EXPECT_FALSE(session.isConnected());
        EXPECT_EQ(session.port(), 0);
    }
    EXPECT_EQ(board_.connectionCount(), 0);
}

// A board that asks for NEW-ENVIRON is only a candidate: decoding switches, and the application hears of it,
// only when the confirming probe says yes; the probe is asked once per session.
TEST_F(TerminalSessionTest, NewEnvironAloneNeverMakesATavrenBoard)
{
    for (bool answer : { false, true }) {
        struct Asked {
            QString host;
            quint16 port;
            std::function<void(bool)> done;
        };
        std::vector<Asked> asked;
        TerminalSession::Services made = services();
        made.confirmer
            = [&](const QString& host, quint16 port, bool, QObject*, std::function<void(bool)> done) {
                  asked.push_back({ host, port, std::move(done) });
              };
        auto session = std::make_unique<TerminalSession>(onBoard(), made);
        int confirmations = 0;
        int denials = 0;
        session->onTavrenConfirmed = [&] { ++confirmations; };
        session->onNotTavren = [&] { ++denials; };
        QByteArray shown;
        session->setDataHandler([&](const QByteArray& bytes) { shown += bytes; });
        ASSERT_TRUE(connectToNewLine(*session, board_));
        board_.lastSession()->sendDo(telnet::NEW_ENVIRON);
        ASSERT_TRUE(waitFor([&] { return !asked.empty(); }));
        EXPECT_EQ(asked[0].host, board_.host());
        EXPECT_EQ(asked[0].port, board_.port());
        EXPECT_FALSE(session->isTavrenServer());
        EXPECT_FALSE(session->decodesUTF8());

        asked[0].done(answer);
        EXPECT_EQ(session->isTavrenServer(), answer);
        EXPECT_EQ(confirmations, answer ? 1 : 0);
        EXPECT_EQ(denials, answer ? 0 : 1);
        board_.lastSession()->sendDo(telnet::NEW_ENVIRON);
        // The text sent after the second request is shown only once the request before it was read.
        board_.lastSession()->sendText("|");
        ASSERT_TRUE(waitFor([&] { return shown.endsWith('|'); }));
        EXPECT_EQ(asked.size(), 1u);
    }
}

// A favourite that holds the answer for its address is not probed when its board asks for NEW-ENVIRON: an
// ordinary board is not sent a status-only connection on every Connect.
TEST_F(TerminalSessionTest, ABoardWhoseAnswerIsKnownIsNotProbedAgain)
{
    int asked = 0;
    TerminalSession::Services made = services();
    made.confirmer = [&](const QString&, quint16, bool, QObject*, std::function<void(bool)>) { ++asked; };
    Favorite known = onBoard();
    known.serverTypeCheckedFor = Favorite::serverTypeAddress(known.host, known.port, known.usesTLS);
    TerminalSession session(known, made);
    session.connectSession();
    ASSERT_TRUE(waitFor([&] { return session.isConnected() && board_.lastSession(); }));
    board_.lastSession()->sendDo(telnet::NEW_ENVIRON);
    using Kind = FakeBoardSession::TelnetEvent::Kind;
    ASSERT_TRUE(waitFor([&] {
        FakeBoardSession* line = board_.lastSession();
        return line->hasEvent(Kind::Will, telnet::NEW_ENVIRON)
            || line->hasEvent(Kind::Wont, telnet::NEW_ENVIRON);
    }));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(session.isTavrenServer());
}

// The keep-alive sends one NUL per interval, however often it is started, and ends when the connection is
// gone.
TEST_F(TerminalSessionTest, KeepAliveSendsOneNulPerInterval)
{
    Favorite favorite = onBoard();
    favorite.keepAliveInterval = 30;
    auto session = connected(favorite);
    FakeBoardSession* peer = board_.lastSession();
    session->startKeepAlive();
    session->startKeepAlive();
    scheduler_.advance(29s);
    session->send("|");
    scheduler_.advance(1s);
    session->send("|");
    scheduler_.advance(30s);
    session->send("|");
    ASSERT_TRUE(waitFor([&] { return peer->receivedData().count('|') == 3; }));
    EXPECT_EQ(peer->receivedData(), QByteArray("|") + '\0' + "|" + '\0' + "|");

    peer->close();
    ASSERT_TRUE(waitFor([&] { return !session->isConnected(); }));
    EXPECT_TRUE(session->isKeepAliveRunning());
    scheduler_.advance(30s);
    EXPECT_FALSE(session->isKeepAliveRunning());

    for (const Favorite& without : { onBoard(), Favorite(shell({ "-c", "true" })) }) {
        TerminalSession idle(without, services());
        idle.startKeepAlive();
        EXPECT_FALSE(idle.isKeepAliveRunning());
    }
}

// A local shell publishes how it ended: its exit status, the signal that ended it, or -1 when it never ran.
TEST_F(TerminalSessionTest, LocalShellPublishesHowItEnded)
{
    {
        TerminalSession session(shell({ "-c", "echo hi; exit 3" }), services());
        QByteArray shown;
        session.setDataHandler([&](const QByteArray& bytes) { shown += bytes; });
        session.connectSession();
        ASSERT_TRUE(waitFor([&] { return session.localShellHasExited(); }));
        EXPECT_TRUE(shown.contains("hi"));
        EXPECT_EQ(session.localShellExitStatus(), 3);
        EXPECT_EQ(session.localShellExitSignal(), std::nullopt);
        EXPECT_TRUE(session.decodesUTF8());
    }
    {
        TerminalSession session(shell({ "-c", "echo up; read line" }), services());
        QByteArray shown;
        session.setDataHandler([&](const QByteArray& bytes) { shown += bytes; });
        session.connectSession();
        ASSERT_TRUE(waitFor([&] { return shown.contains("up"); }));
        session.disconnect();
        ASSERT_TRUE(waitFor([&] { return session.localShellHasExited(); }));
        EXPECT_EQ(session.localShellExitSignal(), std::optional<int>(SIGHUP));
        EXPECT_FALSE(session.manuallyDisconnected());
        // Already ended: nothing more to hang up, nothing changes.
        const int status = session.localShellExitStatus();
        session.disconnect();
        EXPECT_EQ(session.localShellExitStatus(), status);

        // Restart from the window's banner: a new shell runs.
        shown.clear();
        session.connectSession();
        EXPECT_FALSE(session.localShellHasExited());
        ASSERT_TRUE(waitFor([&] { return shown.contains("up"); }));
        session.disconnect();
        ASSERT_TRUE(waitFor([&] { return session.localShellHasExited(); }));
    }
}

// "New Local Shell": the account's login shell with "-l" in the home folder; never a login, a reconnect or a
// keep-alive.  The home is a fresh folder, so that the account's own profile (which may start slow tools)
// is not part of the test.
TEST_F(TerminalSessionTest, NewLocalShellRunsTheLoginShellAtHome)
{
    QTemporaryDir privateHome;
    ASSERT_TRUE(privateHome.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(privateHome.path()));
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
    TerminalSession session(services());
    EXPECT_FALSE(session.favorite());
    EXPECT_EQ(session.activeTransport(), TerminalSession::Transport::localShell);
    QByteArray shown;
    session.setDataHandler([&](const QByteArray& bytes) { shown += bytes; });
    session.connectSession();
    ASSERT_TRUE(waitFor([&] { return session.isConnected(); }));
    session.send("echo \"[$PWD]\"\n");
    const QByteArray home = "[" + QDir::homePath().toUtf8() + "]";
    ASSERT_TRUE(waitFor([&] { return shown.contains(home + "\r\n"); })) << shown.toStdString();
    session.handleConnectionLost();
    EXPECT_FALSE(session.isReconnecting());
    session.disconnect();
    // An interactive bash can miss the hang-up signal when it comes as the shell starts to read its next
    // line; the hang-up of its terminal after the grace ends it then.
    scheduler_.advance(LocalShellClient::hangUpGrace);
    ASSERT_TRUE(waitFor([&] { return session.localShellHasExited(); }));
}

// A second ZMODEM start replaces the first, whose later end changes nothing; the user's cancel leaves the
// cancel sequence on the wire and turns binary mode off even without a transfer.
TEST_F(TerminalSessionTest, ZmodemTransfersReplaceAndCancel)
{
    auto session = connected(onBoard());
    FakeBoardSession* peer = board_.lastSession();
    const QByteArray start = "**\x18"
                             "B00000000000000\r\x8a\x11";
    session->startZmodemTransfer(ZmodemTriggerDetector::Kind::download, start);
    QPointer<ZmodemTransferSession> first = session->zmodemTransfer();
    ASSERT_TRUE(first);
    session->startZmodemTransfer(ZmodemTriggerDetector::Kind::upload,
        "**\x18"
        "B0100000000aa51\r\x8a\x11");
    QPointer<ZmodemTransferSession> second = session->zmodemTransfer();
    ASSERT_TRUE(second && second != first);
    EXPECT_TRUE(session->zmodemNeedsFile());
    first->cancel();
    ASSERT_TRUE(waitFor([&] { return !first; }));
    EXPECT_EQ(session->zmodemTransfer(), second);

    session->cancelZmodemTransfer();
    EXPECT_EQ(session->zmodemTransfer(), nullptr);
    EXPECT_FALSE(session->zmodemNeedsFile());
    ASSERT_TRUE(waitFor([&] { return !second; }));

    session->telnetClient().isBinaryMode = true;
    peer = board_.lastSession();
    const qsizetype before = peer->received().size();
    session->cancelZmodemTransfer();
    EXPECT_FALSE(session->telnetClient().isBinaryMode);
    ASSERT_TRUE(waitFor([&] { return peer->received().size() >= before + 16; }));
    EXPECT_TRUE(peer->received().endsWith(TerminalSession::zmodemCancelBytes()));
}

// Over TLS: the board's certificate is pinned on first use and the login goes over the encrypted line; the
// confirming probe judges the board by the same pins and, on the board's status marker, makes it a Tavren
// board.  A board that turns up with another certificate later is refused.
TEST_F(TerminalSessionTest, TelnetOverTlsPinsTheBoardAndConfirmsItWithTheSamePins)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    Defaults pins(dir.filePath("group.conf"));
    CertificateTrust trust(pins);
    trust.setTrustAnchors(QList<QSslCertificate> {});
    const auto first = FakeBoard::makeCertificate(dir.path(), u"127.0.0.1"_s, u"first"_s);
    const auto second = FakeBoard::makeCertificate(dir.path(), u"127.0.0.1"_s, u"second"_s);
    ASSERT_TRUE(first && second);
    FakeBoard tls;
    ASSERT_TRUE(tls.listenTls(first->certificate, first->key));
    tls.respondsLikeTavrenBoard = true;
    tls.onSession = [](FakeBoardSession* session) {
        session->sendDo(telnet::TTYPE);
        session->sendDo(telnet::NEW_ENVIRON);
        QObject::connect(session, &FakeBoardSession::telnetEventReceived, session, [session] {
            if (session->terminalTypes().contains("TAVREN-STATUS") && !session->property("ready").toBool()) {
                session->setProperty("ready", true);
                session->send("TAVREN-STATUS-READY\r\n");
            }
        });
    };

    Favorite favorite = board(tls.host(), tls.port(), ConnectionProtocol::telnetTLS);
    favorite.username = u"bob"_s;
    ASSERT_TRUE(
        KeychainHelper::saveCredential(favorite.host, int(favorite.port), true, u"bob"_s, u"secret"_s));
    TerminalSession::Services made = services();
    made.certificateTrust = &trust;
    TerminalSession session(favorite, made);
    int confirmations = 0;
    session.onTavrenConfirmed = [&] { ++confirmations; };
    session.connectSession();
    ASSERT_TRUE(waitFor([&] { return session.isConnected() && tls.lastSession(); }));
    FakeBoardSession* line = tls.sessions().first();
    EXPECT_TRUE(line->isEncrypted());
    ASSERT_TRUE(waitFor([&] { return line->environVariables().has_value(); }));
    EXPECT_EQ(line->environVariables()->at(1).value, "secret");
    ASSERT_TRUE(waitFor([&] { return session.isTavrenServer(); }));
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(tls.connectionCount(), 2); // the session and its probe
    EXPECT_EQ(trust.board(tls.host())->pins.value(CertificateTrust::pinKey(tls.host(), tls.port())),
        CertificateTrust::fingerprint(first->certificate));

    session.disconnect();
    tls.setCertificate(second->certificate, second->key);
    session.connectSession();
    ASSERT_TRUE(waitFor([&] { return tls.connectionCount() == 3; }));
    // The client hangs up as soon as it has seen the new certificate.
    ASSERT_TRUE(waitFor([&] {
        return tls.failedHandshakes() == 1 || (tls.sessions().size() == 3 && !tls.lastSession()->isOpen());
    }));
    EXPECT_FALSE(session.isConnected());
}

// A board that is not there says so in the terminal, in a sentence, over Telnet and over SSH alike, instead
// of an empty window that only says "Disconnected".
TEST_F(TerminalSessionTest, ARefusedConnectionIsToldInASentence)
{
    // Held, not freed: a port let go here could be taken by another test's server before the connection.
    const RefusingPort refusing;
    ASSERT_TRUE(refusing.isBound());
    const quint16 closed = refusing.port();
    const QByteArray sentence = "The connection to 127.0.0.1:" + QByteArray::number(closed)
        + " was refused: nothing is listening on that port.";
    for (ConnectionProtocol protocol : { ConnectionProtocol::telnet, ConnectionProtocol::ssh }) {
        TerminalSession session(board(QStringLiteral("127.0.0.1"), closed, protocol), services());
        QByteArray shown;
        session.setDataHandler([&](const QByteArray& bytes) { shown += bytes; });
        session.connectSession();
        EXPECT_TRUE(waitFor([&] { return shown.contains(sentence); })) << shown.toStdString();
        EXPECT_FALSE(session.isConnected());
    }
}
