// libssh opened by name on the first SSH connection: a system without it, or a library of that name that
// lacks one of the calls, fails the connection with a sentence in the terminal, never a call through a null
// pointer; and a program that makes no connection never maps it.  Each test runs in a process of its own,
// since what a process has mapped is what they check.

#include "EventLoopWait.h"
#include "connections/ssh/LibsshLibrary.h"
#include "connections/ssh/SSHClient.h"

#include "TavrenANSI/Log.h"
#include "platform/InMemorySecretStore.h"

#include "SSHServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::StringLiterals;

// Whether a file whose name holds `name` is mapped into this process.
bool mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

bool waitUntil(const std::function<bool()>& condition)
{
    return testing_wait::waitUntil(condition, std::chrono::milliseconds(20000));
}

TEST(LibsshLibrary, AMissingLibraryOrCallGivesNothing)
{
    const struct {
        const char* name;
        int majorVersion;
    } missing[] = { { "tavren-absent-ssh", 4 }, { "/nonexistent/libssh", 4 }, { "ssh", 99 }, { "c", 6 },
        { "crypto", 3 } };
    for (const auto& library : missing)
        EXPECT_FALSE(LibsshLibrary::open(QString::fromLatin1(library.name), library.majorVersion))
            << library.name;
}

// The build's own soname: libssh-4 comes with the headers the build needs.  A key goes in and its public
// half comes out, so that a pointer bound to the wrong name would show.
TEST(LibsshLibrary, TheInstalledOneIsOpenedOnceWithItsCalls)
{
    const LibsshLibrary* ssh = LibsshLibrary::shared();
    ASSERT_NE(ssh, nullptr);
    EXPECT_EQ(LibsshLibrary::shared(), ssh);

    // A throw-away key made for this test.
    static constexpr char privateKey[]
        = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
          "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
          "QyNTUxOQAAACDMWkFHGMH0TsHT1zjXjyMEuEnXKhBgFBSwm1YeMVfSSAAAAIgasw9zGrMP\n"
          "cwAAAAtzc2gtZWQyNTUxOQAAACDMWkFHGMH0TsHT1zjXjyMEuEnXKhBgFBSwm1YeMVfSSA\n"
          "AAAEBTGYwb+3gmeqZk05X8YmyW0+4zxrZ+ATDAzPpKisdYU8xaQUcYwfROwdPXONePIwS4\n"
          "SdcqEGAUFLCbVh4xV9JIAAAAAAECAwQF\n"
          "-----END OPENSSH PRIVATE KEY-----\n";
    ssh_key key = nullptr;
    ASSERT_EQ(ssh->importPrivateKeyBase64(privateKey, nullptr, nullptr, nullptr, &key), SSH_OK);
    char* base64 = nullptr;
    ASSERT_EQ(ssh->exportPublicKeyBase64(key, &base64), SSH_OK);
    EXPECT_STREQ(base64, "AAAAC3NzaC1lZDI1NTE5AAAAIMxaQUcYwfROwdPXONePIwS4SdcqEGAUFLCbVh4xV9JI");
    ssh->stringFreeChar(base64);
    ssh->keyFree(key);

    ssh_session session = ssh->newSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(ssh->optionsSet(session, SSH_OPTIONS_HOST, "tavren.invalid"), SSH_OK);
    EXPECT_EQ(ssh->isConnected(session), 0);
    EXPECT_EQ(ssh->getFd(session), SSH_INVALID_SOCKET);
    EXPECT_EQ(ssh->connect(session), SSH_ERROR);
    EXPECT_STRNE(ssh->getError(session), "");
    ssh->freeSession(session);
}

// The program itself does not link libssh (nor does this test's): the first connection maps it, on a real
// server, and a client that has made none has not.
TEST(LibsshLoading, TheLibraryIsMappedByTheFirstConnectionOnly)
{
    ASSERT_FALSE(mapped("libssh.so")) << "the test program itself brings libssh";
    InMemorySecretStore store;
    InMemorySecretStore legacy;
    SecretStore::replaceForTesting(&store, &legacy);
    SSHServer server;
    ASSERT_TRUE(server.start());
    {
        SSHClient client;
        client.resize(100, 30);
        EXPECT_FALSE(mapped("libssh.so"));

        client.connect(
            u"127.0.0.1"_s, server.port(), u"root"_s, QString::fromLatin1(SSHServer::rootPassword));
        EXPECT_TRUE(waitUntil([&] { return client.isConnected(); }));
        EXPECT_TRUE(mapped("libssh.so"));
        client.disconnect();
    }
    server.stop();
    SecretStore::replaceForTesting(nullptr, nullptr);
}

// Without the library every connection fails at once with one sentence in the terminal, as the other
// failures show theirs, and one line in the debug log.
TEST(LibsshMissing, EveryConnectionFailsWithASentenceAndOneLogLine)
{
    QTemporaryDir logDir;
    Log::resetForTesting();
    Log::setLogFilePath(logDir.filePath("client.log").toStdString());
    Log::setDebugLogging(true);
    QByteArray received;
    int failures = 0;
    {
        SSHClient client;
        client.setLibrary([]() -> const LibsshLibrary* { return nullptr; });
        client.onDataReceived = [&](const QByteArray& bytes) { received += bytes; };
        client.onConnectionFailed = [&] { ++failures; };
        for (int attempt = 1; attempt <= 2; ++attempt) {
            client.connect(u"127.0.0.1"_s, 9, u"root"_s, u"secret"_s);
            EXPECT_TRUE(waitUntil([&] { return failures == attempt; }));
            EXPECT_FALSE(client.isConnected());
        }
    }
    Log::setDebugLogging(false);
    Log::resetForTesting();
    Log::setLogFilePath(std::nullopt);

    const QString sentence
        = u"The SSH library (libssh.so.4) could not be loaded, so SSH connections are unavailable."_s;
    EXPECT_EQ(received, SSHClient::noticeBytes(sentence, 91) + SSHClient::noticeBytes(sentence, 91));
    QFile log(logDir.filePath("client.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("[SSHClient] Connection failed: " + sentence.toUtf8()), 2);
    EXPECT_FALSE(mapped("libssh.so"));
}

} // namespace
} // namespace tavren
