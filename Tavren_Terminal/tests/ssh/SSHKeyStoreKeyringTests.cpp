// Runs under tests/peers/with-keyring.sh: a private session bus and an unlocked gnome-keyring.
#include "connections/ssh/SSHKeyStore.h"

#include "SSHToolRunner.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::StringLiterals;

namespace {

// The keyring as another program of the session sees it.
QByteArray lookup(const QString& service, const QString& account)
{
    // Only standard output comes back and the exit status is dropped, so a failed lookup shows up
    // in the caller's comparison.
    return runTool(u"secret-tool"_s, { u"lookup"_s, u"service"_s, service, u"account"_s, account }).out;
}

QStringList itemPaths(const QString& service)
{
    // MultilineOption lets ^ and $ match at each line, so a line such as [/a/b/7] yields /a/b/7
    // while attribute lines are skipped.
    static const QRegularExpression path(u"^\\[(/[^\\]]*)\\]$"_s, QRegularExpression::MultilineOption);
    ToolResult listed = runTool(u"secret-tool"_s, { u"search"_s, u"--all"_s, u"service"_s, service });
    QStringList paths;
    // Both output streams are searched, so a path is found whichever one the tool prints it on.
    for (auto match = path.globalMatch(QString::fromUtf8(listed.out + listed.err)); match.hasNext();)
        paths << match.next().captured(1);
    return paths;
}

} // namespace

TEST(SSHKeyStoreKeyring, LoginKeyIsOneItemReplacedInPlace)
{
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    // The item path is kept for comparison after the second save: an equal path means the keyring
    // item was overwritten, not added beside the old one.
    const QStringList first = itemPaths(SSHKeyStore::loginService);
    ASSERT_EQ(first.size(), 1);
    auto stored
        = SSHKeyStore::StoredKey::fromJson(lookup(SSHKeyStore::loginService, SSHKeyStore::loginAccount));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, u"ed25519"_s);
    EXPECT_EQ(stored->comment, u"tavren-terminal"_s);

    // A P-384 private key is 48 raw bytes, and repeated 0x11 stays below the group order, so
    // fromRaw has a valid scalar.
    auto key = SSHPrivateKey::fromRaw(SSHPrivateKey::Kind::p384, QByteArray(48, '\x11'));
    ASSERT_TRUE(SSHKeyStore::saveImportedKey({ *key, u"imported"_s }));
    EXPECT_EQ(itemPaths(SSHKeyStore::loginService), first);
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), key->publicKeyText() + u" imported"_s);
}

TEST(SSHKeyStoreKeyring, HostKeysAreListedAndForgotten)
{
    const QString line
        = u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea"_s;
    SSHKeyStore::trustHostKey(line, u"BBS.Example"_s, 2222);
    SSHKeyStore::trustHostKey(line, u"::1"_s, 22);
    EXPECT_EQ(lookup(u"tavren-ssh-hostkey://bbs.example:2222"_s, u"bbs.example:2222"_s), line.toUtf8());
    // The list is sorted by entry, not by insertion: ':' sorts before 'b', so ::1:22 comes first
    // although it was trusted second.
    EXPECT_EQ(SSHKeyStore::trustedHosts(),
        (QList<SSHKeyStore::TrustedHost> { { u"::1:22"_s, SSHKeyStore::fingerprint(line) },
            { u"bbs.example:2222"_s, SSHKeyStore::fingerprint(line) } }));
    SSHKeyStore::forgetHostKey(u"::1:22"_s);
    EXPECT_EQ(SSHKeyStore::trustedHosts().size(), 1);
    EXPECT_TRUE(itemPaths(u"tavren-ssh-hostkey://::1:22"_s).isEmpty());
}
