/*
 * Checks how login keys and trusted host keys are written, found, replaced and removed across a
 * preferred and a legacy secret store, and how public key lines become fingerprints and labels.
 * The fixture swaps two in-memory stores in for the real ones, so a test can plant items directly,
 * call SSHKeyStore, and then inspect what each store holds. Switching on failures in one store or
 * both drives the fallback paths. The text tests at the end need no store, and the last of them
 * compares fingerprints with those of the ssh-keygen program.
 */
#include "connections/ssh/SSHKeyStore.h"
#include "connections/ssh/SSHWire.h"

#include "platform/InMemorySecretStore.h"

#include "SSHToolRunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::StringLiterals;
using Kind = SSHPrivateKey::Kind;

namespace {

class SSHKeyStoreTest : public testing::Test {
protected:
    // The replacement holds pointers to this fixture's members, so TearDown must reset it before
    // they are destroyed. GoogleTest builds a new fixture for each test, so both stores start
    // empty.
    void SetUp() override { SecretStore::replaceForTesting(&preferred, &legacy); }
    void TearDown() override { SecretStore::replaceForTesting(nullptr, nullptr); }

    static SecretItem item(const QString& service, const QString& account, const QByteArray& data)
    {
        return { service, account, data, service, std::nullopt };
    }
    static SSHKeyImport::Imported imported(Kind kind, char fill, const QString& comment)
    {
        QByteArray raw(SSHPrivateKey::rawSize(kind), fill);
        // A P-521 scalar takes 66 bytes, or 528 bits, so only the lowest bit of the first byte may
        // be set. A fill such as 0x21 there would exceed the group order; 1 keeps the value in
        // range.
        if (kind == Kind::p521)
            raw[0] = 1;
        // The result of fromRaw is dereferenced unchecked, so callers must pass a fill that makes
        // a valid key of that kind.
        return { *SSHPrivateKey::fromRaw(kind, raw), comment };
    }

    InMemorySecretStore preferred;
    InMemorySecretStore legacy;
};

// RFC 8032, test 1.
const QByteArray rfc8032Seed
    = QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const QByteArray rfc8032Public
    = QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");

} // namespace

TEST_F(SSHKeyStoreTest, ImportedKeysAreStoredAsJsonAndLoadBack)
{
    for (Kind kind : { Kind::ed25519, Kind::p256, Kind::p384, Kind::p521 }) {
        SCOPED_TRACE(int(kind));
        auto key = imported(kind, '\x21', u"me@home"_s);
        ASSERT_TRUE(SSHKeyStore::saveImportedKey(key));

        // The store is not cleared between kinds, so from the second pass on a count of one also
        // shows that the previous key was replaced.
        ASSERT_EQ(preferred.items().size(), 1);
        const SecretItem stored = preferred.items().front();
        EXPECT_EQ(stored.service, u"tavren-ssh-key://login"_s);
        EXPECT_EQ(stored.account, u"login"_s);
        EXPECT_EQ(stored.label, u"tavren-ssh-key://login"_s);
        QJsonObject json = QJsonDocument::fromJson(stored.secret).object();
        // QJsonObject returns its keys in sorted order, so this comparison does not depend on the
        // order in which they were written.
        EXPECT_EQ(json.keys(), (QStringList { u"comment"_s, u"raw"_s, u"type"_s }));
        EXPECT_EQ(json.value(u"type"_s).toString(), QString::fromLatin1(SSHPrivateKey::typeWord(kind)));
        EXPECT_EQ(
            QByteArray::fromBase64(json.value(u"raw"_s).toString().toLatin1()), key.key.rawRepresentation());

        auto loaded = SSHKeyStore::loadLoginKey();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->kind(), kind);
        EXPECT_EQ(loaded->publicKeyText(), key.key.publicKeyText());
        EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), key.key.publicKeyText() + u" me@home"_s);
    }
    ASSERT_TRUE(SSHKeyStore::saveImportedKey(imported(Kind::p256, '\x33', {})));
    EXPECT_EQ(
        SSHKeyStore::loginPublicKeyLine(), SSHKeyStore::loadLoginKey()->publicKeyText()); // no trailing space
}

TEST_F(SSHKeyStoreTest, GeneratedKeyIsAFreshEd25519Key)
{
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    auto first = SSHKeyStore::loginPublicKeyLine();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith(u"ssh-ed25519 "_s));
    EXPECT_TRUE(first->endsWith(u" tavren-terminal"_s));
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    // The type and comment are fixed, so a difference between the two lines can come only from new
    // key material.
    EXPECT_NE(SSHKeyStore::loginPublicKeyLine(), first);
    EXPECT_EQ(preferred.items().size(), 1);
}

TEST_F(SSHKeyStoreTest, LegacySeedAndUndecodableItems)
{
    // This item is the bare 32-byte seed without any JSON around it. It must load as an ed25519
    // key and receive the default comment.
    preferred.add(item(u"tavren-ssh-key://login"_s, u"login"_s, rfc8032Seed));
    auto stored = SSHKeyStore::loadStoredKey();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (SSHKeyStore::StoredKey { u"ed25519"_s, rfc8032Seed, u"tavren-terminal"_s }));
    // The expected blob is built by hand from the published public key: two strings, each behind a
    // four-byte length, so 4 + 11 + 4 + 32 = 51 bytes before base64.
    QByteArray expectedBlob;
    SSHWire::appendString(expectedBlob, "ssh-ed25519");
    SSHWire::appendString(expectedBlob, rfc8032Public);
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(),
        u"ssh-ed25519 "_s + QString::fromLatin1(expectedBlob.toBase64()) + u" tavren-terminal"_s);

    // The entries cover text that is not JSON, a missing comment, an unsupported type, raw data of
    // the wrong size, invalid base64, and a bare seed one byte short of 32.
    const QList<QByteArray> undecodable = {
        "not json at all",
        R"({"type":"ed25519","raw":"AAAA"})",
        R"({"type":"rsa","raw":"AAAA","comment":""})",
        R"({"type":"p256","raw":"c2hvcnQ=","comment":""})",
        R"({"type":"ed25519","raw":"not base64!","comment":""})",
        QByteArray(31, 'x'),
    };
    for (const QByteArray& data : undecodable) {
        preferred.clear();
        preferred.add(item(u"tavren-ssh-key://login"_s, u"login"_s, data));
        EXPECT_FALSE(SSHKeyStore::loadLoginKey()) << data.toStdString();
        EXPECT_FALSE(SSHKeyStore::loginPublicKeyLine());
        // hasLoginKey reports that an item exists, not that it can be decoded, so it stays true
        // while both loading calls fail.
        EXPECT_TRUE(SSHKeyStore::hasLoginKey());
    }
    preferred.clear();
    EXPECT_FALSE(SSHKeyStore::hasLoginKey());
}

// The write puts the new item in place before anything is removed: a keyring that refuses the write
// leaves the user's only login key as it was.
TEST_F(SSHKeyStoreTest, FailedWriteKeepsTheOldKey)
{
    auto old = imported(Kind::ed25519, '\x01', u"old"_s);
    ASSERT_TRUE(SSHKeyStore::saveImportedKey(old));
    // With both stores refusing writes there is nowhere to fall back to, so import and generation
    // must both report failure.
    preferred.failWrites(SecretStatus::Unavailable);
    legacy.failWrites(SecretStatus::Failed);
    EXPECT_FALSE(SSHKeyStore::saveImportedKey(imported(Kind::p256, '\x02', u"new"_s)));
    EXPECT_FALSE(SSHKeyStore::generateLoginKey());
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), old.key.publicKeyText() + u" old"_s);

    // A preferred store that refuses writes: the key goes to the legacy store, and the stale preferred
    // copy, which reads would still find first, is removed.
    legacy.failWrites(std::nullopt);
    // Only the legacy store accepts writes again. The preferred one still refuses them but allows
    // removal, which is what lets its old copy go.
    auto fresh = imported(Kind::p384, '\x03', u"new"_s);
    EXPECT_TRUE(SSHKeyStore::saveImportedKey(fresh));
    EXPECT_TRUE(preferred.items().isEmpty());
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), fresh.key.publicKeyText() + u" new"_s);

    // A preferred store that answers nothing at all: reads come from the legacy store, so a write
    // there is a write.
    preferred.failWrites(std::nullopt);
    preferred.failAll(SecretStatus::Unavailable);
    // The legacy store still holds the P-384 key from the step above, so reading the old key back
    // proves that this write replaced it.
    EXPECT_TRUE(SSHKeyStore::saveImportedKey(old));
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), old.key.publicKeyText() + u" old"_s);
}

TEST_F(SSHKeyStoreTest, WriteReplacesInPlaceAndRemovesOtherCopies)
{
    const QString service = SSHKeyStore::hostKeyService(u"Board.Example"_s, 22);
    // The planted item has the right service but another account. Cleanup therefore has to match
    // on service alone, or this item would survive beside the new one.
    preferred.add(item(service, u"stale-account"_s, "stale"));
    legacy.add(item(service, u"board.example:22"_s, "legacy copy"));
    legacy.add(item(u"unrelated"_s, u"x"_s, "kept"));
    SSHKeyStore::trustHostKey(u"ssh-ed25519 AAAA"_s, u"BOARD.example"_s, 22);

    ASSERT_EQ(preferred.items().size(), 1);
    EXPECT_EQ(preferred.items().front().account, u"board.example:22"_s);
    EXPECT_EQ(preferred.items().front().secret, "ssh-ed25519 AAAA");
    ASSERT_EQ(legacy.items().size(), 1);
    EXPECT_EQ(legacy.items().front().service, u"unrelated"_s);
    // Host names are folded to lower case when the service is built, so any spelling of the host
    // reaches the same item.
    EXPECT_EQ(SSHKeyStore::read(SSHKeyStore::hostKeyService(u"bOaRd.ExAmPlE"_s, 22)), "ssh-ed25519 AAAA");

    SSHKeyStore::trustHostKey(u"ssh-ed25519 BBBB"_s, u"board.example"_s, 22);
    ASSERT_EQ(preferred.items().size(), 1);
    EXPECT_EQ(preferred.items().front().secret, "ssh-ed25519 BBBB");
}

TEST_F(SSHKeyStoreTest, TrustedHostsAreListedOnceAndSorted)
{
    const QString key = u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea"_s;
    // Six items give three entries. The host item that is not valid UTF-8 and the login key are
    // left out, and alpha:2222 appears once with the preferred store's fingerprint. The legacy:23
    // line has no key blob, so it is listed with "?" in place of a fingerprint.
    preferred.add(item(u"tavren-ssh-hostkey://zeta:22"_s, u"zeta:22"_s, key.toUtf8()));
    preferred.add(item(u"tavren-ssh-hostkey://alpha:2222"_s, u"alpha:2222"_s, key.toUtf8()));
    preferred.add(item(u"tavren-ssh-hostkey://broken:22"_s, u"broken:22"_s, "\xff\xfe"));
    preferred.add(item(u"tavren-ssh-key://login"_s, u"login"_s, "{}"));
    legacy.add(item(u"tavren-ssh-hostkey://alpha:2222"_s, u"alpha:2222"_s, "ssh-ed25519 AAAA"));
    legacy.add(item(u"tavren-ssh-hostkey://legacy:23"_s, u"legacy:23"_s, "ssh-rsa"));

    const QString print = SSHKeyStore::fingerprint(key);
    EXPECT_EQ(SSHKeyStore::trustedHosts(),
        (QList<SSHKeyStore::TrustedHost> {
            { u"alpha:2222"_s, print }, { u"legacy:23"_s, u"?"_s }, { u"zeta:22"_s, print } }));
}

TEST_F(SSHKeyStoreTest, ForgetHostKeySplitsAtTheLastColon)
{
    struct Case {
        QString entry;
        QString removedService; // empty: nothing is removed
    };
    // Splitting ::1:2222 at its last colon gives host ::1 and port 2222. A plus sign before the
    // port is accepted and +22 means 22, but a missing port, trailing letters or a leading space
    // make the call do nothing.
    const QList<Case> cases = {
        { u"::1:2222"_s, u"tavren-ssh-hostkey://::1:2222"_s },
        { u"Board.Example:22"_s, u"tavren-ssh-hostkey://board.example:22"_s },
        { u"board.example:+22"_s, u"tavren-ssh-hostkey://board.example:22"_s },
        { u"board.example"_s, {} },
        { u"board.example:"_s, {} },
        { u"board.example:2x"_s, {} },
        { u"board.example: 22"_s, {} },
    };
    const QStringList services
        = { u"tavren-ssh-hostkey://::1:2222"_s, u"tavren-ssh-hostkey://board.example:22"_s };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        preferred.clear();
        legacy.clear();
        for (const QString& service : services) {
            preferred.add(item(service, service.mid(21), "k"));
            legacy.add(item(service, service.mid(21), "k"));
        }
        SSHKeyStore::forgetHostKey(c.entry);
        for (const QString& service : services) {
            // An empty removedService equals neither service, so both items are expected to remain
            // in both stores.
            bool kept = service != c.removedService;
            EXPECT_EQ(preferred.find({ service, std::nullopt }).status == SecretStatus::Ok, kept)
                << service.toStdString();
            EXPECT_EQ(legacy.find({ service, std::nullopt }).status == SecretStatus::Ok, kept)
                << service.toStdString();
        }
    }
}

TEST(SSHKeyStoreText, FingerprintAndLabel)
{
    const QString key = u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea"_s;
    const QString print = SSHKeyStore::fingerprint(key);
    // A SHA-256 digest is 32 bytes, which is 43 base64 characters without padding; the 7 of
    // "SHA256:" bring it to 50.
    EXPECT_EQ(print.size(), 50);
    EXPECT_TRUE(print.startsWith(u"SHA256:"_s));
    // Leading spaces, repeated separators and a trailing comment must not change the result,
    // because only the key blob is hashed.
    EXPECT_EQ(SSHKeyStore::fingerprint(u"  "_s + key.section(u' ', 0, 0) + u"   "_s + key.section(u' ', 1, 1)
                  + u"  a comment here"_s),
        print);
    // A missing blob, a character outside the base64 alphabet, a truncated blob and an empty line
    // each give "?" instead of a hash.
    for (const QString& bad :
        { u"ssh-ed25519"_s, u"ssh-ed25519 AAAA*AAA"_s, u"ssh-ed25519 AAAAC3N"_s, QString() })
        EXPECT_EQ(SSHKeyStore::fingerprint(bad), u"?"_s) << bad.toStdString();

    // The label comes from the first word alone, so rsa-sha2-512 works without a blob. A type
    // outside the known families is shown whole in upper case, and an empty line gives an empty
    // label.
    const QList<std::pair<QString, QString>> labels = {
        { u"ecdsa-sha2-nistp384 AAAA"_s, u"ECDSA"_s },
        { u"ssh-ed25519 AAAA"_s, u"ED25519"_s },
        { u"ssh-rsa AAAA"_s, u"RSA"_s },
        { u"rsa-sha2-512"_s, u"RSA"_s },
        { u"ssh-dss AAAA"_s, u"SSH-DSS"_s },
        { QString(), QString() },
        { u"sk-ssh-ed25519@openssh.com x"_s, u"ED25519"_s },
    };
    for (const auto& [line, label] : labels)
        EXPECT_EQ(SSHKeyStore::keyTypeLabel(line), label) << line.toStdString();
}

// The fingerprints the user compares with the server's are the ones ssh-keygen -l prints.
TEST(SSHKeyStoreText, FingerprintMatchesSSHKeygen)
{
    QTemporaryDir dir;
    const QList<QStringList> kinds = { { u"-t"_s, u"ed25519"_s }, { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"521"_s },
        { u"-t"_s, u"rsa"_s, u"-b"_s, u"1024"_s } };
    for (const QStringList& kind : kinds) {
        // Joining the arguments gives each kind its own file name, so no run finds an existing key
        // file, which ssh-keygen would ask about before overwriting.
        QString path = dir.filePath(kind.join(u'_'));
        // Passing the passphrase with -N keeps ssh-keygen from prompting for one.
        ASSERT_TRUE(
            runTool(u"ssh-keygen"_s, QStringList { u"-q"_s, u"-N"_s, QString(), u"-f"_s, path } + kind).ok());
        ToolResult listed
            = runTool(u"ssh-keygen"_s, { u"-l"_s, u"-E"_s, u"sha256"_s, u"-f"_s, path + u".pub"_s });
        ASSERT_TRUE(listed.ok());
        // The listing has the form "256 SHA256:... comment (ED25519)", so field 1 is the
        // fingerprint; value(1) yields an empty string if the field is absent.
        QString expected = QString::fromUtf8(listed.out).split(u' ').value(1);
        EXPECT_EQ(SSHKeyStore::fingerprint(QString::fromUtf8(readFileBytes(path + u".pub"_s))), expected);
    }
}
