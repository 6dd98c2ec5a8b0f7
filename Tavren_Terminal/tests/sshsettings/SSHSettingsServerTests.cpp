// Runs under tests/peers/with-keyring.sh, against OpenSSH's sshd on 127.0.0.1 (tests/peers/sshd).
#include "connections/ssh/SSHClient.h"
#include "connections/ssh/SSHKeyStore.h"
#include "settings/ui/SSHSettingsSection.h"

#include "SSHServer.h"
#include "SSHToolFingerprint.h"
#include "SSHToolRunner.h"

#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::StringLiterals;

namespace {

// Connects as root and waits, without a clock, for the login or its failure; then ends the session.
struct Login {
    bool connected = false;
    QByteArray received;

    // The client's callbacks quit a local event loop, so the constructor returns once the login
    // has succeeded or failed. They capture the loop and this object by reference, which is why
    // the session is ended here and not left open for the caller.
    explicit Login(quint16 port)
    {
        SSHClient client;
        QEventLoop loop;
        client.onDataReceived = [this](const QByteArray& bytes) { received += bytes; };
        client.onConnectionFailed = [&loop] { loop.quit(); };
        client.onConnectionLost = [&loop] { loop.quit(); };
        QObject::connect(&client, &SSHClient::isConnectedChanged, &loop, [&loop](bool up) {
            if (up)
                loop.quit();
        });
        client.connect(u"127.0.0.1"_s, port, u"root"_s, {});
        loop.exec();
        // Read before disconnect(), so that it tells how the login ended and not the state after
        // the session was closed.
        connected = client.isConnected();
        client.disconnect();
    }
    bool trustedOnFirstUse() const { return received.contains("Trusted 127.0.0.1's"); }
};

} // namespace

TEST(SSHSettingsWithServer, TheGeneratedKeyLogsInAndTheHostIsForgottenThenTrustedAgain)
{
    SSHServer server;
    ASSERT_TRUE(server.start());
    {
        // This section is gone before the login starts. The one built afterwards has to find the
        // new host in what the login stored.
        SSHSettingsSection section;
        section.generateKey();
        ASSERT_TRUE(section.publicKey());
        // The server must know the key before the first login, which offers no other credential
        // from this test.
        server.authorize(*section.publicKey());
        EXPECT_TRUE(section.hosts().isEmpty());
    }
    const Login first(server.port());
    ASSERT_TRUE(first.connected) << first.received.toStdString();
    EXPECT_TRUE(first.trustedOnFirstUse());
    EXPECT_TRUE(server.log().contains(u"Accepted publickey for root"_s));

    SSHSettingsSection section;
    const QString hostPort = u"127.0.0.1:"_s + QString::number(server.port());
    ASSERT_EQ(section.hosts().size(), 1);
    EXPECT_EQ(section.hosts()[0].hostPort, hostPort);
    EXPECT_EQ(section.hosts()[0].fingerprint, toolFingerprint(server.hostPublicKey()));

    // The host is already known by now, so this session's text must lack the notice.
    EXPECT_FALSE(Login(server.port()).trustedOnFirstUse());
    section.findChild<QPushButton*>(u"forget:"_s + hostPort)->click();
    EXPECT_TRUE(section.hosts().isEmpty());
    const Login afterForget(server.port());
    EXPECT_TRUE(afterForget.connected);
    EXPECT_TRUE(afterForget.trustedOnFirstUse());
}
