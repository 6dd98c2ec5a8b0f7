#include "connections/ssh/LibsshLibrary.h"
#include "connections/ssh/SSHPrivateKey.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Whether a file whose name holds `name` is mapped into this process.
bool mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

// Each test is a process of its own (PER_TEST): what a process has mapped is what they check.

TEST(OnDemandLibraries, LibcryptoIsMappedWithTheFirstCallIntoIt)
{
    ASSERT_FALSE(mapped("libcrypto.so")) << "the test program brings libcrypto at start-up";
    EXPECT_FALSE(mapped("libssh.so"));

    const auto key = SSHPrivateKey::generateEd25519();
    ASSERT_TRUE(key);
    EXPECT_TRUE(mapped("libcrypto.so"));
    EXPECT_FALSE(mapped("libssh.so"));
    // The calls pass their arguments on: a key made through them reads back as itself.
    const auto again = SSHPrivateKey::fromRaw(SSHPrivateKey::Kind::ed25519, key->rawRepresentation());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->publicKeyBlob(), key->publicKeyBlob());
}

// libssh, opened by name on the first SSH connection, brings the real libcrypto with it: its calls bind
// there, never to the program's forwarders.
TEST(OnDemandLibraries, LibsshBringsLibcryptoWithIt)
{
    ASSERT_FALSE(mapped("libssh.so")) << "the test program brings libssh at start-up";
    ASSERT_FALSE(mapped("libcrypto.so"));

    const LibsshLibrary* ssh = LibsshLibrary::shared();
    ASSERT_NE(ssh, nullptr);
    EXPECT_TRUE(mapped("libssh.so"));
    EXPECT_TRUE(mapped("libcrypto.so"));
    ssh_session session = ssh->newSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(ssh->optionsSet(session, SSH_OPTIONS_HOST, "localhost"), SSH_OK);
    ssh->freeSession(session);
}

} // namespace
} // namespace tavren
