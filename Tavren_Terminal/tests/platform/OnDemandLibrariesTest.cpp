#include "connections/ssh/SSHPrivateKey.h"

#include <QFile>

#include <libssh/libssh.h>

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

TEST(OnDemandLibraries, LibsshBringsLibcryptoWithTheFirstCallIntoIt)
{
    ASSERT_FALSE(mapped("libssh.so")) << "the test program brings libssh at start-up";
    ASSERT_FALSE(mapped("libcrypto.so"));

    ssh_session session = ssh_new();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(mapped("libssh.so"));
    EXPECT_TRUE(mapped("libcrypto.so"));
    EXPECT_EQ(ssh_options_set(session, SSH_OPTIONS_HOST, "localhost"), SSH_OK);
    ssh_free(session);
}

} // namespace
} // namespace tavren
