#include "EventLoopWait.h"
#include "connections/ssh/SSHClient.h"
#include "connections/ssh/SSHKeyStore.h"
#include "connections/ssh/SSHSessionWorker.h"
#include "connections/ssh/SSHWorkerThreads.h"

#include "platform/InMemorySecretStore.h"
#include "platform/Scheduler.h"

#include "TavrenANSI/Log.h"

#include "SSHServer.h"
#include "SSHToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::StringLiterals;

namespace {

// A session that never reads and never ends by itself, but ends once its connection is gone: a command
// without a terminal outlives its connection's process (`sleep 600` was left behind under load), so it
// writes a dot a second and dies of the broken pipe.
const QString idleSessionCommand = u"ForceCommand exec sh -c 'while sleep 1; do printf . || exit; done'"_s;

// A turn never runs past the time asked for: settle(1) between sends stays short, or a test that fills the
// line sends slower than the line drains.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    return tavren::testing_wait::waitUntil(condition, std::chrono::milliseconds(timeoutMs));
}

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// A client with every callback recorded.
struct Probe {
    SSHClient client;
    QByteArray received;
    int failures = 0;
    int losses = 0;
    QList<bool> connectedChanges;

    Probe()
    {
        client.onDataReceived = [this](const QByteArray& bytes) { received += bytes; };
        client.onConnectionFailed = [this] { ++failures; };
        client.onConnectionLost = [this] { ++losses; };
        QObject::connect(
            &client, &SSHClient::isConnectedChanged, [this](bool value) { connectedChanges << value; });
    }
    QString text() const { return QString::fromUtf8(received); }
    bool sees(const QString& needle, int timeoutMs = 15000)
    {
        return waitUntil([&] { return text().contains(needle); }, timeoutMs);
    }
};

class SSHClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        SecretStore::replaceForTesting(&store, &legacy);
        ASSERT_TRUE(SSHKeyStore::generateLoginKey());
        server.authorize(*SSHKeyStore::loginPublicKeyLine());
    }
    void TearDown() override
    {
        server.stop();
        SecretStore::replaceForTesting(nullptr, nullptr);
    }
    void connect(Probe& probe, const QString& password = {})
    {
        probe.client.connect(u"127.0.0.1"_s, server.port(), u"root"_s, password);
    }
    QString hostKeyFingerprint() { return SSHKeyStore::fingerprint(server.hostPublicKey()); }

    InMemorySecretStore store;
    InMemorySecretStore legacy;
    SSHServer server;
};

// The notice bytes as the client writes them.
QString notice(const QString& text, int color)
{
    return QString::fromUtf8(SSHClient::noticeBytes(text, color));
}

const QString refusedKeyNoPassword
    = u"The server refused your SSH key. Add it to the server's ~/.ssh/authorized_keys "
      u"(Settings \u203a SSH \u203a SSH Key), or save a password in the favorite."_s;
const QString refusedKeyNoPasswords = u"The server refused your SSH key and doesn't accept passwords."_s;
const QString refusedPassword = u"The server refused the username or password."_s;
const QString keysOnly
    = u"This server only accepts SSH keys. Generate or import a key in Settings \u203a SSH, then add "
      u"it to the server's ~/.ssh/authorized_keys."_s;
const QString nothingToOffer
    = u"Nothing to log in with: generate or import an SSH key in Settings \u203a SSH, or save "
      u"a password in the favorite."_s;
const QString noSupportedMethod = u"The server offered no login method Tavren Terminal supports."_s;
const QString closedDuringLogin = u"The server closed the connection during login."_s;

} // namespace

TEST(SSHClientNotices, NoticeIsOneColouredLine)
{
    EXPECT_EQ(SSHClient::noticeBytes(u"Trusted h\u2019s key."_s, 90),
        QByteArray("\r\n\x1b[90mTrusted h\xe2\x80\x99s key.\x1b[0m\r\n"));
}

// The offers and the failure notice for every shape of server list, key and password.
TEST(SSHClientNotices, OffersAndFailureTable)
{
    using D = ClientAuthDelegate;
    using Offer = D::Offer;
    const D::Methods all = D::passwordMethod | D::publicKeyMethod | D::hostBasedMethod;
    const D::Methods both = D::passwordMethod | D::publicKeyMethod;
    auto key = SSHPrivateKey::generateEd25519();
    struct Case {
        const char* name;
        bool withKey;
        QString password;
        QList<D::Methods> asked;
        QList<std::optional<Offer>> offers;
        QString notice;
    };
    const QList<Case> cases = {
        { "neither key nor password", false, {}, { all }, { std::nullopt }, nothingToOffer },
        { "publickey alone, nothing stored", false, {}, { D::publicKeyMethod }, { std::nullopt }, keysOnly },
        { "key, then password, then nothing", true, u"pw"_s, { all, both, both },
            { Offer::key, Offer::password, std::nullopt }, refusedPassword },
        { "key refused, publickey left, password saved", true, u"pw"_s, { all, D::publicKeyMethod },
            { Offer::key, std::nullopt }, refusedKeyNoPasswords },
        { "key refused, publickey left, no password", true, {}, { all, D::publicKeyMethod },
            { Offer::key, std::nullopt }, refusedKeyNoPassword },
        { "hostbased alone", true, u"pw"_s, { D::hostBasedMethod }, { std::nullopt }, noSupportedMethod },
        { "password alone, only a key", true, {}, { D::passwordMethod }, { std::nullopt },
            noSupportedMethod },
        { "password first when there is no key", false, u"pw"_s, { both, both },
            { Offer::password, std::nullopt }, refusedPassword },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D auth(u"user"_s, c.password, c.withKey ? key : std::nullopt);
        for (qsizetype i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(auth.nextOffer(c.asked[i]), c.offers[i]) << i;
        EXPECT_TRUE(auth.gaveUp);
        HostKeyCheckDelegate hostCheck(u"h"_s, 22);
        EXPECT_EQ(SSHClient::failureNotices(hostCheck, auth, false),
            (QList<SSHClient::Notice> { { c.notice, 33 } }));
        // Once the login succeeded, a later failure is not blamed on it.
        EXPECT_TRUE(SSHClient::failureNotices(hostCheck, auth, true).isEmpty());
    }
    D untouched(u"user"_s, {}, std::nullopt);
    EXPECT_TRUE(SSHClient::failureNotices(HostKeyCheckDelegate(u"h"_s, 22), untouched, false).isEmpty());

    EXPECT_EQ(D::methodList(D::hostBasedMethod | D::publicKeyMethod | D::passwordMethod),
        u"password,publickey,hostbased"_s);
    EXPECT_EQ(D::methodList(D::hostBasedMethod | D::passwordMethod), u"password,hostbased"_s);
    EXPECT_EQ(D::methodList(0), u"(none)"_s);
}

TEST_F(SSHClientTest, LogsInWithTheKeyAndTrustsTheHostOnFirstUse)
{
    ASSERT_TRUE(server.start());
    const QString trusted
        = notice(u"Trusted 127.0.0.1's ED25519 host key, "_s + hostKeyFingerprint() + u"."_s, 90);
    {
        Probe probe;
        connect(probe);
        ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); })) << probe.text().toStdString();
        EXPECT_TRUE(probe.received.startsWith(trusted.toUtf8())) << probe.text().toStdString();
        EXPECT_EQ(SSHKeyStore::read(SSHKeyStore::hostKeyService(u"127.0.0.1"_s, server.port())),
            server.hostPublicKey().toUtf8());
        probe.client.send("echo RESULT=$((6*7))\n");
        EXPECT_TRUE(probe.sees(u"RESULT=42"_s));
        probe.client.disconnect();
        EXPECT_TRUE(probe.client.sessionEndedCleanly());
    }
    EXPECT_TRUE(server.log().contains(u"Accepted publickey for root"_s));
    Probe again;
    connect(again);
    ASSERT_TRUE(waitUntil([&] { return again.client.isConnected(); }));
    settle(200);
    EXPECT_FALSE(again.text().contains(u"Trusted"_s));
}

// The key reaches libssh in memory as an OpenSSH key file; every kind the store holds must log in.
TEST_F(SSHClientTest, LogsInWithEveryKeyKind)
{
    ASSERT_TRUE(server.start());
    for (auto kind : { SSHPrivateKey::Kind::ed25519, SSHPrivateKey::Kind::p256, SSHPrivateKey::Kind::p384,
             SSHPrivateKey::Kind::p521 }) {
        SCOPED_TRACE(int(kind));
        QByteArray raw(SSHPrivateKey::rawSize(kind), '\x5c');
        raw[0] = 1;
        ASSERT_TRUE(SSHKeyStore::saveImportedKey({ *SSHPrivateKey::fromRaw(kind, raw), u"kind"_s }));
        server.authorize(*SSHKeyStore::loginPublicKeyLine());
        Probe probe;
        connect(probe);
        ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); })) << probe.text().toStdString();
        probe.client.disconnect();
    }
}

// Output written the moment the session starts is delivered from its first byte, after the trust
// notice; a command that ends by itself ends the session cleanly.
TEST_F(SSHClientTest, EarlyOutputArrivesWhole)
{
    ASSERT_TRUE(server.start({ u"ForceCommand printf 'FIRST-BYTES'"_s }));
    Probe probe;
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return !probe.connectedChanges.isEmpty() && !probe.client.isConnected(); }))
        << probe.text().toStdString();
    const QString trusted
        = notice(u"Trusted 127.0.0.1's ED25519 host key, "_s + hostKeyFingerprint() + u"."_s, 90);
    EXPECT_EQ(probe.text(), trusted + u"FIRST-BYTES"_s);
    EXPECT_TRUE(probe.client.sessionEndedCleanly());
    EXPECT_EQ(probe.losses, 0);
}

TEST_F(SSHClientTest, OffersTheKeyFirstThenThePassword)
{
    QTemporaryDir logDir;
    Log::setLogFilePath(logDir.filePath(u"client.log"_s).toStdString());
    Log::setDebugLogging(true);
    server.authorize(
        u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea other"_s);
    ASSERT_TRUE(server.start());
    Probe probe;
    connect(probe, QString::fromLatin1(SSHServer::rootPassword));
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); })) << probe.text().toStdString();
    Log::setDebugLogging(false);

    const QString sshdLog = server.log();
    qsizetype failedKey = sshdLog.indexOf(u"Failed publickey for root"_s);
    qsizetype acceptedPassword = sshdLog.indexOf(u"Accepted password for root"_s);
    EXPECT_GE(failedKey, 0) << sshdLog.toStdString();
    EXPECT_GT(acceptedPassword, failedKey);

    const QString ours = QString::fromUtf8(readFileBytes(logDir.filePath(u"client.log"_s)));
    qsizetype advertised = ours.indexOf(u"[SSHClient] Server advertised auth methods: password,publickey"_s);
    qsizetype keyOffer = ours.indexOf(u"[SSHClient] Offering SSH key for user 'root'"_s);
    qsizetype passwordOffer = ours.indexOf(u"[SSHClient] Offering password auth for user 'root'"_s);
    EXPECT_GE(advertised, 0) << ours.toStdString();
    EXPECT_GT(keyOffer, advertised);
    EXPECT_GT(passwordOffer, keyOffer);
    EXPECT_FALSE(ours.contains(QString::fromLatin1(SSHServer::rootPassword)));
    Log::setLogFilePath(std::nullopt);
}

// Each server set-up, against what the client holds, ends in the matching sentence.
TEST_F(SSHClientTest, FailureNoticesFromRealServers)
{
    struct Case {
        const char* name;
        QStringList config;
        bool keyAuthorized;
        bool keyStored;
        QString password;
        QString notice;
    };
    const QList<Case> cases = {
        { "passwords off, key refused, password saved", { u"PasswordAuthentication no"_s }, false, true,
            u"pw"_s, refusedKeyNoPasswords },
        { "passwords off, key refused, no password", { u"PasswordAuthentication no"_s }, false, true, {},
            refusedKeyNoPassword },
        { "keys off, wrong password", { u"PubkeyAuthentication no"_s }, true, true, u"wrong"_s,
            refusedPassword },
        { "keys only, nothing stored", { u"AuthenticationMethods publickey"_s }, true, false, {}, keysOnly },
        { "nothing stored", {}, true, false, {}, nothingToOffer },
        { "host-based only", { u"AuthenticationMethods hostbased"_s, u"HostbasedAuthentication yes"_s }, true,
            true, u"pw"_s, noSupportedMethod },
        // sshd hangs up instead of answering the offer that reaches MaxAuthTries.  Before the password went
        // out that is not a refused password; after it, it is.  Either is noticed at once, well within the
        // wait below (libssh alone would sit out its 20 s time-out).
        { "key refused, then the server hangs up", { u"MaxAuthTries 1"_s }, false, true, u"pw"_s,
            closedDuringLogin },
        { "key and wrong password refused, then the server hangs up", { u"MaxAuthTries 2"_s }, false, true,
            u"wrong"_s, refusedPassword },
        // The login succeeded and the pty request failed: no sentence blames the login.
        { "pty refused after the login", { u"PermitTTY no"_s }, true, true, u"pw"_s, {} },
    };
    const QString authorized = *SSHKeyStore::loginPublicKeyLine();
    const QByteArray loginItem = *SSHKeyStore::read(SSHKeyStore::loginService);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.clear();
        if (c.keyStored)
            store.add({ SSHKeyStore::loginService, SSHKeyStore::loginAccount, loginItem, {}, {} });
        server.authorize(c.keyAuthorized ? authorized : QString());
        ASSERT_TRUE(server.start(c.config));
        Probe probe;
        connect(probe, c.password);
        ASSERT_TRUE(waitUntil([&] { return probe.failures > 0; })) << probe.text().toStdString();
        settle(100);
        EXPECT_EQ(probe.failures, 1);
        EXPECT_FALSE(probe.client.isConnected());
        EXPECT_FALSE(probe.client.sessionEndedCleanly());
        // Each server is new to the client, but the trust notice only ever follows a login.
        EXPECT_EQ(probe.text(), c.notice.isEmpty() ? QString() : notice(c.notice, 33));
        EXPECT_EQ(server.log().contains(u"Accepted publickey for root"_s), c.notice.isEmpty());
    }
}

// The size the remote shell sees: the size at connect in the pty request, then every change.
TEST_F(SSHClientTest, RemoteShellSeesTheTerminalTypeAndSize)
{
    ASSERT_TRUE(server.start());
    Probe probe;
    probe.client.resize(100, 40);
    connect(probe);
    probe.client.resize(90, 33); // before the session exists: follows the connected step
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); }));
    // The quotes keep the typed command, which the pty echoes, from matching the output.
    probe.client.send("stty size | sed 's/^/SI''ZE=/'; echo TE''RM=$TERM\n");
    EXPECT_TRUE(probe.sees(u"SIZE=33 90"_s)) << probe.text().toStdString();
    EXPECT_TRUE(probe.sees(u"TERM=xterm-256color"_s));

    probe.received.clear();
    probe.client.resize(132, 50);
    probe.client.send("stty size | sed 's/^/SI''ZE=/'\n");
    EXPECT_TRUE(probe.sees(u"SIZE=50 132"_s)) << probe.text().toStdString();
    EXPECT_EQ(probe.client.terminalWidth(), 132);
    EXPECT_EQ(probe.client.terminalHeight(), 50);
}

TEST_F(SSHClientTest, PtyRequestCarriesTheSizeAtConnect)
{
    ASSERT_TRUE(server.start());
    Probe probe;
    probe.client.resize(100, 40);
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); }));
    probe.client.send("stty size | sed 's/^/SI''ZE=/'\n");
    EXPECT_TRUE(probe.sees(u"SIZE=40 100"_s)) << probe.text().toStdString();
}

TEST_F(SSHClientTest, ChangedHostKeyIsRefusedAndKept)
{
    ASSERT_TRUE(server.start());
    const QString oldKey = server.hostPublicKey();
    SSHKeyStore::trustHostKey(oldKey, u"127.0.0.1"_s, server.port());
    server.regenerateHostKey();
    ASSERT_TRUE(server.start());
    for (int attempt = 0; attempt < 2; ++attempt) {
        Probe probe;
        connect(probe);
        ASSERT_TRUE(waitUntil([&] { return probe.failures > 0; }));
        const QString newKey = server.hostPublicKey();
        EXPECT_EQ(probe.text(),
            notice(u"WARNING: 127.0.0.1's host key has changed."_s, 91)
                + notice(u"It is now ED25519 "_s + SSHKeyStore::fingerprint(newKey)
                        + u". Someone could be intercepting this connection, or the server was reinstalled. "
                          u"If you expected the change, forget the old key in Settings \u203a SSH \u203a "
                          u"Trusted Hosts and connect again."_s,
                    33));
        EXPECT_EQ(
            SSHKeyStore::read(SSHKeyStore::hostKeyService(u"127.0.0.1"_s, server.port())), oldKey.toUtf8());
        EXPECT_FALSE(server.log().contains(u"Accepted"_s));
    }
    // Forgetting the old key lets the new one be trusted.
    SSHKeyStore::forgetHostKey(u"127.0.0.1:%1"_s.arg(server.port()));
    Probe probe;
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); }));
    EXPECT_TRUE(probe.text().contains(u"Trusted 127.0.0.1's ED25519 host key"_s));
}

TEST_F(SSHClientTest, HostKeyItemThatIsNotUTF8CountsAsAbsent)
{
    ASSERT_TRUE(server.start());
    const QString service = SSHKeyStore::hostKeyService(u"127.0.0.1"_s, server.port());
    store.add({ service, service.mid(21), "\xff\xfe\xfd", service, {} });
    Probe probe;
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); }));
    EXPECT_TRUE(probe.text().contains(u"Trusted 127.0.0.1's ED25519 host key"_s));
    EXPECT_EQ(SSHKeyStore::read(service), server.hostPublicKey().toUtf8());
}

// "exit" ends the session in order; a server whose connection process dies has lost the connection.
TEST_F(SSHClientTest, CleanEndAndLostConnectionAreTold)
{
    ASSERT_TRUE(server.start());
    {
        Probe probe;
        connect(probe);
        ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); }));
        probe.client.send("echo BY''E; exit\n");
        ASSERT_TRUE(waitUntil([&] { return !probe.client.isConnected(); })) << probe.text().toStdString();
        EXPECT_TRUE(probe.text().contains(u"BYE"_s));
        EXPECT_TRUE(probe.client.sessionEndedCleanly());
        settle(100);
        EXPECT_EQ(probe.losses, 0);
        EXPECT_EQ(probe.failures, 0);
        EXPECT_EQ(probe.connectedChanges, (QList<bool> { true, false }));
    }
    {
        Probe probe;
        connect(probe);
        ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); }));
        probe.client.send("echo UP''NOW\n");
        ASSERT_TRUE(probe.sees(u"UPNOW"_s));
        ASSERT_FALSE(server.connectionProcesses().isEmpty());
        server.killConnections();
        ASSERT_TRUE(waitUntil([&] { return probe.losses > 0; }));
        EXPECT_FALSE(probe.client.isConnected());
        EXPECT_FALSE(probe.client.sessionEndedCleanly());
        settle(100);
        EXPECT_EQ(probe.losses, 1);
        EXPECT_EQ(probe.failures, 0);
    }
}

// disconnect() while the attempt is still under way: nothing of that attempt reaches the owner, and
// the same client connects again afterwards.
TEST_F(SSHClientTest, DisconnectDropsEverythingOfTheAttempt)
{
    QTcpServer silent; // accepts and never says a word: the attempt waits in the key exchange
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });

    Probe probe;
    probe.client.connect(u"127.0.0.1"_s, silent.serverPort(), u"root"_s, u"pw"_s);
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }));
    probe.client.disconnect();
    EXPECT_TRUE(probe.client.sessionEndedCleanly());
    EXPECT_FALSE(probe.client.isConnected());
    settle(300);
    EXPECT_EQ(probe.failures, 0);
    EXPECT_TRUE(probe.received.isEmpty());

    ASSERT_TRUE(server.start());
    connect(probe);
    probe.client.disconnect(); // at once: the worker may be anywhere in the attempt
    settle(1500);
    EXPECT_FALSE(probe.client.isConnected());
    EXPECT_EQ(probe.failures, 0);
    EXPECT_TRUE(probe.received.isEmpty());
    EXPECT_TRUE(probe.connectedChanges.isEmpty());

    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); }));
    probe.client.disconnect();
    EXPECT_FALSE(probe.client.isConnected());
    settle(300);
    EXPECT_EQ(probe.losses, 0);
    EXPECT_EQ(probe.connectedChanges, (QList<bool> { true, false }));
}

namespace {

// The TCP connections of this process to 127.0.0.1:`port`, read from /proc: a socket counts while any
// descriptor of ours holds it, whatever its state (ESTABLISHED, or CLOSE-WAIT after the server left).
int socketsHeldTo(quint16 port)
{
    QSet<QString> ours;
    const QDir fds(u"/proc/self/fd"_s);
    for (const QString& name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(name));
        if (target.contains(u"socket:["_s))
            ours.insert(target.section(u'[', 1).chopped(1));
    }
    QFile table(u"/proc/net/tcp"_s);
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QString remote = u"0100007F:%1"_s.arg(port, 4, 16, QChar(u'0')).toUpper();
    int held = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(u' ');
        if (fields.size() > 9 && fields[2] == remote && ours.contains(fields[9]))
            ++held;
    }
    return held;
}

} // namespace

// However a session ends, the worker closes every descriptor of the socket it opened, so the server
// sees the end at once; a board that is not told keeps the user logged in and refuses the next login.
TEST_F(SSHClientTest, EverySessionEndClosesTheSocket)
{
    ASSERT_TRUE(server.start());
    struct Case {
        const char* name;
        std::function<void(SSHServer&, Probe&)> connectAndEnd;
    };
    const QList<Case> cases = {
        { "disconnect",
            [](SSHServer& s, Probe& p) {
                p.client.connect(u"127.0.0.1"_s, s.port(), u"root"_s, {});
                ASSERT_TRUE(waitUntil([&] { return p.client.isConnected(); })) << p.text().toStdString();
                p.client.disconnect();
            } },
        { "the shell exits",
            [](SSHServer& s, Probe& p) {
                p.client.connect(u"127.0.0.1"_s, s.port(), u"root"_s, {});
                ASSERT_TRUE(waitUntil([&] { return p.client.isConnected(); })) << p.text().toStdString();
                p.client.send("exit\n");
                ASSERT_TRUE(waitUntil([&] { return !p.client.isConnected(); }));
            } },
        { "the login is refused",
            [](SSHServer& s, Probe& p) {
                p.client.connect(u"127.0.0.1"_s, s.port(), u"nobody-here"_s, u"wrong"_s);
                ASSERT_TRUE(waitUntil([&] { return p.failures > 0; })) << p.text().toStdString();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Probe probe;
            c.connectAndEnd(server, probe);
            // The client forgets its worker at once; the worker's thread ends by itself.
            ASSERT_TRUE(waitUntil([] { return SSHWorkerThreads::running() == 0; }));
            EXPECT_EQ(socketsHeldTo(server.port()), 0);
        }
        EXPECT_TRUE(waitUntil([&] { return server.connectionProcesses().isEmpty(); }));
    }
}

TEST_F(SSHClientTest, RefusedConnectionFailsWithASentence)
{
    QTcpServer probePort;
    ASSERT_TRUE(probePort.listen(QHostAddress::LocalHost, 0));
    quint16 closed = probePort.serverPort();
    probePort.close();
    Probe probe;
    probe.client.connect(u"127.0.0.1"_s, closed, u"root"_s, u"pw"_s);
    ASSERT_TRUE(waitUntil([&] { return probe.failures > 0; }));
    // No login began, so nothing about one; what happened to the connection is said.
    EXPECT_TRUE(probe.received.contains("The connection to 127.0.0.1:" + QByteArray::number(closed)
        + " was refused: nothing is listening on that port."))
        << probe.received.toStdString();
    EXPECT_FALSE(probe.received.contains("login"));
    EXPECT_FALSE(probe.client.sessionEndedCleanly());
}

TEST_F(SSHClientTest, ClientReleasedDuringAnAttemptHearsNothing)
{
    ASSERT_TRUE(server.start());
    int calls = 0;
    {
        auto* client = new SSHClient;
        client->onDataReceived = [&](const QByteArray&) { ++calls; };
        client->onConnectionFailed = [&] { ++calls; };
        client->connect(u"127.0.0.1"_s, server.port(), u"root"_s, {});
        delete client;
    }
    settle(1500);
    EXPECT_EQ(calls, 0);
}

TEST(SSHClientIdle, DisconnectOnAnIdleClientOnlyMarksTheEndClean)
{
    SSHClient client;
    client.resize(81, 25);
    client.disconnect();
    client.disconnect();
    EXPECT_TRUE(client.sessionEndedCleanly());
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.host(), QString());
    EXPECT_EQ(client.port(), 22);
    EXPECT_EQ(client.terminalWidth(), 81);
    client.send("ignored");
}

namespace {

// A ForceCommand that runs a shell script of the test's, in a folder sshd's namespace also sees.
struct ScriptCommand {
    QTemporaryDir dir;
    QString line;
    explicit ScriptCommand(const QByteArray& script)
    {
        QFile file(dir.filePath(u"board.sh"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write(script);
        line = u"ForceCommand /bin/sh "_s + file.fileName();
    }
};

} // namespace

// A board that sends a screen in a burst and then waits for a key: every burst must arrive whole while
// the board is quiet.  Output held in libssh's buffer after a read of the error stream would only come
// out with the next key press, which here never comes before the whole burst is seen.
TEST_F(SSHClientTest, BurstsArriveWholeWhileTheServerPauses)
{
    ScriptCommand board("i=0\n"
                        "while [ $i -lt 30 ]; do\n"
                        "  i=$((i+1))\n"
                        "  j=0; while [ $j -lt 40 ]; do printf '%0300d\\n' $j; j=$((j+1)); done\n"
                        "  echo err$i >&2\n"
                        "  printf 'MARK-%d.' $i\n"
                        "  read key\n"
                        "done\n");
    ASSERT_TRUE(server.start({ board.line }));
    Probe probe;
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); })) << probe.text().toStdString();
    for (int i = 1; i <= 30; ++i) {
        // Generous: with every core busy a burst can take seconds; held output would never come.
        ASSERT_TRUE(probe.sees(u"MARK-%1."_s.arg(i), 30000)) << "burst " << i;
        probe.client.send("\n");
    }
}

// Output is handed to the owner a bounded chunk per turn of the event loop, so a flood leaves room for
// timers and painting.
TEST_F(SSHClientTest, FloodIsHandedOnAChunkPerTurn)
{
    ASSERT_TRUE(server.start({ u"ForceCommand head -c 6000000 /dev/zero | tr '\\0' y; echo; echo DONE"_s }));
    Probe probe;
    qsizetype sinceTick = 0;
    qsizetype mostBetweenTicks = 0;
    probe.client.onDataReceived = [&](const QByteArray& bytes) {
        probe.received += bytes;
        sinceTick += bytes.size();
        mostBetweenTicks = std::max(mostBetweenTicks, sinceTick);
    };
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { sinceTick = 0; });
    tick.start();
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.received.contains("DONE"); }, 60000));
    EXPECT_GE(probe.received.count('y'), 6000000);
    EXPECT_LE(mostBetweenTicks, SSHClient::maxDeliverySize);
}

namespace {

// A board's own SSH server, made with libssh's server side: it lets anyone in, starts the "shell" by
// writing a farewell and logs the user off with SSH_MSG_DISCONNECT "by application", without EOF or
// exit status, as board software does.
class LogOffServer {
public:
    LogOffServer()
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) == 0
            && ::listen(listenFd_, 1) == 0
            && ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LogOffServer()
    {
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }

    quint16 port = 0;
    std::atomic<bool> saidGoodbye { false };

private:
    void serve()
    {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ssh_bind bind = ssh_bind_new();
        ssh_key hostKey = nullptr;
        ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &hostKey);
        ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, hostKey); // the bind owns it now
        ssh_session session = ssh_new();
        // libssh closes its descriptor at once after the goodbye; with unread bytes from the client
        // that close would be a reset, which throws away the goodbye on the client's side.  Our own
        // descriptor ends the connection in order instead.
        const int held = ::dup(fd);
        if (ssh_bind_accept_fd(bind, session, fd) == SSH_OK && ssh_handle_key_exchange(session) == SSH_OK)
            converse(session);
        ::shutdown(held, SHUT_WR);
        char sink[4096];
        while (::read(held, sink, sizeof sink) > 0) { }
        ::close(held);
        ssh_free(session);
        ssh_bind_free(bind);
    }

    void converse(ssh_session session)
    {
        ssh_channel channel = nullptr;
        while (ssh_message message = ssh_message_get(session)) {
            const int type = ssh_message_type(message);
            const int subtype = ssh_message_subtype(message);
            bool shell = false;
            if (type == SSH_REQUEST_AUTH) {
                ssh_message_auth_reply_success(message, 0);
            } else if (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION) {
                channel = ssh_message_channel_request_open_reply_accept(message);
            } else if (type == SSH_REQUEST_CHANNEL) {
                ssh_message_channel_request_reply_success(message);
                shell = subtype == SSH_CHANNEL_REQUEST_SHELL;
            } else {
                ssh_message_reply_default(message);
            }
            ssh_message_free(message);
            if (shell && channel) {
                const char farewell[] = "Thank you for calling.\r\n";
                ssh_channel_write(channel, farewell, sizeof farewell - 1);
                // libssh queues its goodbye only while it believes the socket writable; a poll tells it so.
                ssh_channel_poll_timeout(channel, 100, 0);
                ssh_disconnect(session);
                saidGoodbye = true;
                return;
            }
        }
    }

    int listenFd_ = -1;
    std::thread thread_;
};

} // namespace

// A log-off by the server is an orderly end: the farewell is shown and nothing is reported as lost.
TEST_F(SSHClientTest, DisconnectByApplicationIsACleanEnd)
{
    LogOffServer board;
    ASSERT_NE(board.port, 0);
    Probe probe;
    probe.client.connect(u"127.0.0.1"_s, board.port, u"guest"_s, {});
    ASSERT_TRUE(probe.sees(u"Thank you for calling."_s)) << probe.text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !probe.connectedChanges.isEmpty() && !probe.client.isConnected(); }));
    // The board's thread notes its goodbye once libssh has sent it, which the client may see first.
    EXPECT_TRUE(waitUntil([&] { return board.saidGoodbye.load(); }));
    EXPECT_TRUE(probe.client.sessionEndedCleanly());
    settle(100);
    EXPECT_EQ(probe.losses, 0);
    EXPECT_EQ(probe.failures, 0);
}

// A server whose shell never reads (its window shuts): what we send piles up only until the worker's
// bound, the stall ends the connection as lost, and the worker stuck in its write lets go.
TEST_F(SSHClientTest, ServerThatTakesNothingEndsAsALoss)
{
    ASSERT_TRUE(server.start({ idleSessionCommand }));
    ManualScheduler scheduler;
    Probe probe;
    probe.client.setScheduler(scheduler);
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); })) << probe.text().toStdString();
    const QByteArray block(64 * 1024, 'k');
    const qint64 bound = SSHSessionWorker::maximumQueuedOutput;
    // The server's window and the socket buffers take their fill first: with the kernel's autotuning a
    // loopback receive buffer alone may grow to tens of MiB (net.ipv4.tcp_rmem), so the cap is well past it.
    for (qint64 sent = 0; sent <= 8 * bound && scheduler.pendingCount() == 0; sent += block.size()) {
        probe.client.send(block);
        settle(1);
    }
    ASSERT_EQ(scheduler.pendingCount(), 1u) << "queued " << probe.client.queuedOutputBytes();
    // Still nothing taken when the check runs (a little more sent, so the count stays past the bound).
    for (int i = 0; i < 16; ++i)
        probe.client.send(block);
    settle(50);
    EXPECT_EQ(scheduler.pendingCount(), 1u); // one check at a time
    EXPECT_GT(probe.client.queuedOutputBytes(), bound);
    scheduler.advance(SSHClient::outputStallLimit - std::chrono::milliseconds(1));
    EXPECT_EQ(probe.losses, 0);
    EXPECT_TRUE(probe.client.isConnected());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(probe.losses, 1);
    EXPECT_FALSE(probe.client.isConnected());
    EXPECT_FALSE(probe.client.sessionEndedCleanly());
}

// At the application's end a worker may still be inside libssh; the end stops every live worker and
// waits for its thread, so that the process's exit never tears OpenSSL down under it.
TEST_F(SSHClientTest, TheApplicationsEndStopsLiveWorkersAndWaitsForThem)
{
    ASSERT_TRUE(server.start({ idleSessionCommand }));
    Probe probe;
    connect(probe);
    ASSERT_TRUE(waitUntil([&] { return probe.client.isConnected(); })) << probe.text().toStdString();
    EXPECT_GE(SSHWorkerThreads::running(), 1);
    // The client is still there, as a session can be when the application object goes.
    EXPECT_TRUE(SSHWorkerThreads::stopAllAndWait(std::chrono::seconds(15)));
    EXPECT_EQ(SSHWorkerThreads::running(), 0);
}
