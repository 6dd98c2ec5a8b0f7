#include "EventLoopWait.h"
#include "connections/ssh/SSHKeyImport.h"
#include "connections/ssh/SSHWire.h"

#include "SSHToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <map>

using namespace tavren;
using namespace Qt::StringLiterals;
using Kind = SSHPrivateKey::Kind;
using ErrorKind = SSHKeyImport::ImportError::Kind;

namespace {

// Keys made once per run by the real ssh-keygen; the encrypted ones cost real key derivations.
class KeygenKeys : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // ssh-keygen -q -f <name> -N <passphrase> <arguments>; the private key file's path.
    static QString makeKey(const QString& name, const QStringList& arguments, const QString& passphrase = {})
    {
        QString path = dir->filePath(name);
        if (!QFile::exists(path)) {
            ToolResult made = runTool(
                u"ssh-keygen"_s, QStringList { u"-q"_s, u"-f"_s, path, u"-N"_s, passphrase } + arguments);
            EXPECT_TRUE(made.ok()) << made.err.toStdString();
        }
        return path;
    }
    static QString publicLineOf(const QString& path, const QString& passphrase = {})
    {
        ToolResult shown = runTool(u"ssh-keygen"_s, { u"-y"_s, u"-P"_s, passphrase, u"-f"_s, path });
        EXPECT_TRUE(shown.ok()) << shown.err.toStdString();
        return withoutComment(QString::fromUtf8(shown.out));
    }
    static QString textOf(const QString& path) { return QString::fromUtf8(readFileBytes(path)); }

    static QTemporaryDir* dir;
};
QTemporaryDir* KeygenKeys::dir = nullptr;

QString armour(const QByteArray& container)
{
    QString body;
    QByteArray base64 = container.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 70)
        body += QString::fromLatin1(base64.mid(i, 70)) + u'\n';
    return u"-----BEGIN OPENSSH PRIVATE KEY-----\n"_s + body + u"-----END OPENSSH PRIVATE KEY-----\n"_s;
}

// A hand-made "openssh-key-v1" container, for the shapes ssh-keygen never writes.
struct Container {
    QByteArray cipher = "none";
    QByteArray kdf = "none";
    QByteArray kdfOptions;
    std::uint32_t keyCount = 1;
    QList<QByteArray> strings = { "public key blob" }; // everything after the key count, in order
    QByteArray bytes() const
    {
        QByteArray out("openssh-key-v1", 15);
        SSHWire::appendString(out, cipher);
        SSHWire::appendString(out, kdf);
        SSHWire::appendString(out, kdfOptions);
        SSHWire::appendUint32(out, keyCount);
        for (const QByteArray& s : strings)
            SSHWire::appendString(out, s);
        return out;
    }
};

QByteArray privateSection(const QByteArray& keyType, const QList<QByteArray>& fields,
    const QByteArray& comment, std::uint32_t check1 = 0x11223344, std::uint32_t check2 = 0x11223344)
{
    QByteArray section;
    SSHWire::appendUint32(section, check1);
    SSHWire::appendUint32(section, check2);
    SSHWire::appendString(section, keyType);
    for (const QByteArray& field : fields)
        SSHWire::appendString(section, field);
    SSHWire::appendString(section, comment);
    for (char pad = 1; section.size() % 8; ++pad)
        section.append(pad);
    return section;
}

QByteArray ed25519Fields(qsizetype privateLength = 64)
{
    return QByteArray(privateLength, '\x07');
}

// Encrypts a section as ssh-keygen would, with bcrypt over a one-round KDF and AES-256-CTR.
Container encrypted(QList<QByteArray> strings, const QByteArray& passphrase)
{
    QByteArray salt("0123456789abcdef");
    Container c;
    c.cipher = "aes256-ctr";
    c.kdf = "bcrypt";
    SSHWire::appendString(c.kdfOptions, salt);
    SSHWire::appendUint32(c.kdfOptions, 1);
    QByteArray derived = SSHKeyImport::bcryptPBKDF(passphrase, salt, 1, 48);
    for (qsizetype i = 1; i < strings.size(); ++i)
        strings[i] = *SSHKeyImport::aesCTRDecrypt(strings[i], derived.first(32), derived.last(16));
    c.strings = strings;
    return c;
}

std::optional<ErrorKind> errorOf(const SSHKeyImport::ImportResult& result)
{
    if (result.ok())
        return std::nullopt;
    return result.error().kind();
}

} // namespace

TEST_F(KeygenKeys, ImportsEveryAcceptedKindWithItsComment)
{
    struct Case {
        QString name;
        QStringList arguments;
        QString passphrase;
        Kind kind;
    };
    const QList<Case> cases = {
        { u"ed25519"_s, { u"-t"_s, u"ed25519"_s }, {}, Kind::ed25519 },
        { u"p256"_s, { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"256"_s }, {}, Kind::p256 },
        { u"p384"_s, { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"384"_s }, {}, Kind::p384 },
        { u"p521"_s, { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"521"_s }, {}, Kind::p521 },
        { u"ed25519-aes128"_s, { u"-t"_s, u"ed25519"_s, u"-a"_s, u"3"_s, u"-Z"_s, u"aes128-ctr"_s },
            u"pässwörd "_s, Kind::ed25519 },
        { u"p256-aes192"_s,
            { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"256"_s, u"-a"_s, u"2"_s, u"-Z"_s, u"aes192-ctr"_s },
            u"correct horse"_s, Kind::p256 },
        { u"p521-aes256"_s,
            { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"521"_s, u"-a"_s, u"5"_s, u"-Z"_s, u"aes256-ctr"_s }, u"x"_s,
            Kind::p521 },
        { u"ed25519-default"_s, { u"-t"_s, u"ed25519"_s }, u"sixteen rounds"_s, Kind::ed25519 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString comment = c.name + u"@tavren.test"_s;
        QString path = makeKey(c.name, c.arguments + QStringList { u"-C"_s, comment }, c.passphrase);
        auto result = SSHKeyImport::importKey(textOf(path), c.passphrase);
        ASSERT_TRUE(result.ok()) << result.error().errorDescription().toStdString();
        EXPECT_EQ(result.value().key.kind(), c.kind);
        EXPECT_EQ(result.value().comment, comment);
        EXPECT_EQ(result.value().key.publicKeyText(), publicLineOf(path, c.passphrase));
        EXPECT_EQ(SSHKeyImport::needsPassphrase(textOf(path)), !c.passphrase.isEmpty());

        if (c.passphrase.isEmpty()) {
            EXPECT_TRUE(SSHKeyImport::importKey(textOf(path), u"ignored"_s).ok());
        } else {
            EXPECT_EQ(errorOf(SSHKeyImport::importKey(textOf(path), {})), ErrorKind::needsPassphrase);
            EXPECT_EQ(errorOf(SSHKeyImport::importKey(textOf(path), c.passphrase + u"!"_s)),
                ErrorKind::wrongPassphrase);
            EXPECT_EQ(errorOf(SSHKeyImport::importKey(textOf(path), c.passphrase.trimmed() + u"\n"_s)),
                ErrorKind::wrongPassphrase); // the passphrase is never trimmed
        }
    }
}

// The key file we hand the SSH library in memory must be one OpenSSH itself reads as the same key.
TEST_F(KeygenKeys, WrittenPrivateKeyFileReadsBackInSSHKeygen)
{
    for (Kind kind : { Kind::ed25519, Kind::p256, Kind::p384, Kind::p521 }) {
        QByteArray raw(SSHPrivateKey::rawSize(kind), '\0');
        raw[0] = char(0x80); // a top bit that needs the mpint's zero byte
        raw[raw.size() - 1] = char(0x2a);
        if (kind == Kind::p521)
            raw[0] = 1;
        auto key = SSHPrivateKey::fromRaw(kind, raw);
        ASSERT_TRUE(key);
        QString path = dir->filePath(u"written-"_s + QString::fromLatin1(SSHPrivateKey::typeWord(kind)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(key->openSSHPrivateKeyText("written"));
        file.close();
        EXPECT_EQ(publicLineOf(path), key->publicKeyText());
        auto again = SSHKeyImport::importKey(textOf(path), {});
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.value().key.rawRepresentation(), raw);
        EXPECT_EQ(again.value().comment, u"written"_s);
    }
}

TEST_F(KeygenKeys, ImportsUnencryptedPEMECDSAWithoutComment)
{
    for (auto [bits, kind] :
        { std::pair { 256, Kind::p256 }, std::pair { 384, Kind::p384 }, std::pair { 521, Kind::p521 } }) {
        QString path = makeKey(u"pem-%1"_s.arg(bits),
            { u"-t"_s, u"ecdsa"_s, u"-b"_s, QString::number(bits), u"-m"_s, u"PEM"_s });
        ASSERT_TRUE(textOf(path).startsWith(u"-----BEGIN EC PRIVATE KEY-----"_s));
        auto result = SSHKeyImport::importKey(u"\n  "_s + textOf(path) + u"\n\n"_s, {});
        ASSERT_TRUE(result.ok()) << bits;
        EXPECT_EQ(result.value().key.kind(), kind);
        EXPECT_EQ(result.value().comment, QString());
        EXPECT_EQ(result.value().key.publicKeyText(), publicLineOf(path));
        EXPECT_FALSE(SSHKeyImport::needsPassphrase(textOf(path)));
    }
}

TEST_F(KeygenKeys, RefusesOtherFilesWithTheirSentence)
{
    QString ed25519PKCS8 = dir->filePath(u"ed25519.p8"_s);
    ASSERT_TRUE(
        runTool(u"openssl"_s, { u"genpkey"_s, u"-algorithm"_s, u"ed25519"_s, u"-out"_s, ed25519PKCS8 }).ok());
    struct Case {
        QString file;
        ErrorKind error;
        QString description;
    };
    const QString refusedRSA
        = u"Tavren Terminal can't use RSA keys yet. Make an Ed25519 key with ssh-keygen -t "
          u"ed25519, or generate one here."_s;
    const QString notAKey
        = u"That isn't an SSH private key. Choose the file without .pub (such as id_ed25519), or "
          u"paste the text that starts with -----BEGIN OPENSSH PRIVATE KEY-----."_s;
    const QList<Case> cases = {
        { makeKey(u"rsa"_s, { u"-t"_s, u"rsa"_s, u"-b"_s, u"1024"_s }), ErrorKind::rsa, refusedRSA },
        { makeKey(u"rsa-pem"_s, { u"-t"_s, u"rsa"_s, u"-b"_s, u"1024"_s, u"-m"_s, u"PEM"_s }), ErrorKind::rsa,
            refusedRSA },
        { makeKey(u"pkcs8"_s, { u"-t"_s, u"ecdsa"_s, u"-m"_s, u"PKCS8"_s }, u"secret phrase"_s),
            ErrorKind::unsupported,
            u"Tavren Terminal can't read this key (an encrypted PKCS#8 file; convert it with ssh-keygen -p "
            u"-f <file>). "
            u"Ed25519 and ECDSA keys from ssh-keygen work."_s },
        { makeKey(u"pem-encrypted"_s, { u"-t"_s, u"ecdsa"_s, u"-m"_s, u"PEM"_s }, u"secret phrase"_s),
            ErrorKind::notAKey, notAKey },
        { ed25519PKCS8, ErrorKind::notAKey, notAKey },
        { makeKey(u"ed25519"_s, { u"-t"_s, u"ed25519"_s }) + u".pub"_s, ErrorKind::notAKey, notAKey },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        auto result = SSHKeyImport::importKey(textOf(c.file), u"secret phrase"_s);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), c.error);
        EXPECT_EQ(result.error().errorDescription(), c.description);
        EXPECT_FALSE(SSHKeyImport::needsPassphrase(textOf(c.file)));
    }
    EXPECT_EQ(SSHKeyImport::ImportError::needsPassphrase().errorDescription(),
        u"This key has a passphrase. Enter it to import the key."_s);
    EXPECT_EQ(SSHKeyImport::ImportError::wrongPassphrase().errorDescription(),
        u"That passphrase doesn't open this key."_s);
}

TEST_F(KeygenKeys, ArmourToleratesSurroundingTextAndWhitespace)
{
    QString text = textOf(makeKey(u"ed25519"_s, { u"-t"_s, u"ed25519"_s }));
    QString reindented = text;
    reindented.replace(u"\n"_s, u"\r\n\t  "_s);
    const QList<QString> variants = {
        u"\n\n   "_s + text + u"   \n\n"_s,
        reindented,
        u"Here is my key:\n"_s + text + u"\nThanks!\n"_s,
        text.left(60) + u" \n  "_s + text.mid(60),
    };
    for (const QString& variant : variants)
        EXPECT_TRUE(SSHKeyImport::importKey(variant, {}).ok()) << variant.toStdString();

    // A PEM RSA marker anywhere wins over the OpenSSH key.
    EXPECT_EQ(
        errorOf(SSHKeyImport::importKey(u"-----BEGIN RSA PRIVATE KEY-----\n"_s + text, {})), ErrorKind::rsa);
    // Base64 that is cut short of its padding, or holds a foreign character, is no armour at all.
    QString unpadded = text;
    unpadded.replace(u"=\n"_s, u"\n"_s);
    QString foreign = text;
    foreign.insert(text.indexOf(u'\n') + 10, u'*');
    for (const QString& broken : { unpadded, foreign }) {
        EXPECT_FALSE(SSHKeyImport::decodeArmor(broken));
        EXPECT_EQ(errorOf(SSHKeyImport::importKey(broken, {})), ErrorKind::notAKey);
    }
}

TEST(SSHKeyImportContainer, ClassifiesHandMadeContainers)
{
    QByteArray scalar32(32, '\x5a');
    QByteArray withZero = QByteArray(1, '\0') + QByteArray(1, char(0x80)) + QByteArray(31, '\x01');
    auto ecdsa = [](const QByteArray& scalar) {
        return privateSection("ecdsa-sha2-nistp256", { "nistp256", "point ignored", scalar }, "ec");
    };
    struct Case {
        const char* name;
        Container container;
        QString passphrase;
        std::optional<ErrorKind> error; // none: imports
        QString detail = {};
    };
    Container twoKeys;
    twoKeys.keyCount = 2;
    twoKeys.strings
        = { "first public", "second public", privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "") };
    Container noKeys;
    noKeys.keyCount = 0;
    noKeys.strings = { "pub", privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "") };
    auto plain = [](QByteArray section) {
        Container c;
        c.strings = { "pub", section };
        return c;
    };
    Container chacha = plain(privateSection("ssh-ed25519", { "pub", ed25519Fields() }, ""));
    chacha.cipher = "chacha20-poly1305@openssh.com";
    chacha.kdf = "bcrypt";
    Container damagedChacha = chacha;
    damagedChacha.strings = { "pub" };
    Container scrypt
        = encrypted({ "pub", privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "") }, "pw");
    scrypt.kdf = "scrypt";
    Container zeroRounds
        = encrypted({ "pub", privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "") }, "pw");
    zeroRounds.kdfOptions.chop(4);
    SSHWire::appendUint32(zeroRounds.kdfOptions, 0);
    Container manyRounds = zeroRounds;
    manyRounds.kdfOptions.chop(4);
    SSHWire::appendUint32(manyRounds.kdfOptions, 0xFFFFFFFF);
    Container badMagic = plain(privateSection("ssh-ed25519", { "pub", ed25519Fields() }, ""));
    QByteArray noComment;
    SSHWire::appendUint32(noComment, 7);
    SSHWire::appendUint32(noComment, 7);
    SSHWire::appendString(noComment, "ssh-ed25519");
    SSHWire::appendString(noComment, "pub");
    SSHWire::appendString(noComment, ed25519Fields());

    const QList<Case> cases = {
        { "ed25519", plain(privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "me")), {},
            std::nullopt },
        { "comment missing", plain(noComment), {}, std::nullopt },
        { "comment not UTF-8", plain(privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "\xff\xfe")),
            {}, std::nullopt },
        { "ed25519 of 32 bytes", plain(privateSection("ssh-ed25519", { "pub", ed25519Fields(32) }, "")), {},
            ErrorKind::notAKey },
        { "P-256 mpint with zero byte", plain(ecdsa(withZero)), {}, std::nullopt },
        { "P-256 scalar of 33 bytes", plain(ecdsa(QByteArray(1, '\x01') + scalar32)), {},
            ErrorKind::notAKey },
        { "P-256 short scalar", plain(ecdsa(QByteArray(20, '\x33'))), {}, std::nullopt },
        { "P-256 zero scalar", plain(ecdsa(QByteArray(32, '\0'))), {}, ErrorKind::notAKey },
        { "P-256 scalar above the order", plain(ecdsa(QByteArray(32, '\xff'))), {}, ErrorKind::notAKey },
        { "ECDSA fields missing", plain(privateSection("ecdsa-sha2-nistp384", { "nistp384" }, "")), {},
            ErrorKind::notAKey },
        { "RSA inside", plain(privateSection("ssh-rsa", { "n", "e" }, "")), {}, ErrorKind::rsa },
        { "DSA inside", plain(privateSection("ssh-dss", { "p" }, "")), {}, ErrorKind::unsupported,
            u"ssh-dss"_s },
        { "check words differ", plain(privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "", 1, 2)),
            {}, ErrorKind::notAKey },
        { "two keys, plain", twoKeys, {}, ErrorKind::notAKey },
        { "two keys, encrypted", encrypted(twoKeys.strings, "pw"), u"pw"_s, ErrorKind::wrongPassphrase },
        { "no keys", noKeys, {}, ErrorKind::notAKey },
        { "other cipher", chacha, u"pw"_s, ErrorKind::unsupported,
            u"cipher chacha20-poly1305@openssh.com"_s },
        { "other cipher, damaged", damagedChacha, u"pw"_s, ErrorKind::notAKey },
        { "other KDF", scrypt, u"pw"_s, ErrorKind::unsupported, u"key derivation scrypt"_s },
        { "other KDF, no passphrase", scrypt, {}, ErrorKind::unsupported, u"key derivation scrypt"_s },
        { "zero rounds", zeroRounds, u"pw"_s, ErrorKind::notAKey },
        { "four billion rounds", manyRounds, u"pw"_s, ErrorKind::unsupported,
            u"key derivation bcrypt with 4294967295 rounds"_s },
        { "encrypted ed25519",
            encrypted({ "pub", privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "e") }, "pw"),
            u"pw"_s, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = SSHKeyImport::parseOpenSSHKey(c.container.bytes(), c.passphrase);
        EXPECT_EQ(errorOf(result), c.error)
            << (result.ok() ? "" : result.error().errorDescription().toStdString());
        if (!result.ok()) {
            EXPECT_EQ(result.error().detail(), c.detail);
        }
        EXPECT_EQ(SSHKeyImport::importKey(armour(c.container.bytes()), c.passphrase).ok(), result.ok());
    }

    auto fitted = SSHKeyImport::parseOpenSSHKey(plain(ecdsa(withZero)).bytes(), {});
    ASSERT_TRUE(fitted.ok());
    EXPECT_EQ(fitted.value().key.rawRepresentation(), withZero.mid(1));
    auto padded = SSHKeyImport::parseOpenSSHKey(plain(ecdsa(QByteArray(20, '\x33'))).bytes(), {});
    ASSERT_TRUE(padded.ok());
    EXPECT_EQ(padded.value().key.rawRepresentation(), QByteArray(12, '\0') + QByteArray(20, '\x33'));
    auto seeded = SSHKeyImport::parseOpenSSHKey(
        plain(privateSection("ssh-ed25519", { "pub", ed25519Fields() }, "me")).bytes(), {});
    ASSERT_TRUE(seeded.ok());
    EXPECT_EQ(seeded.value().key.rawRepresentation(), QByteArray(32, '\x07'));
    EXPECT_EQ(seeded.value().comment, u"me"_s);

    badMagic.cipher = "none";
    QByteArray wrongMagic = badMagic.bytes();
    wrongMagic[14] = 'x';
    EXPECT_EQ(errorOf(SSHKeyImport::parseOpenSSHKey(wrongMagic, {})), ErrorKind::notAKey);
    EXPECT_TRUE(SSHKeyImport::needsPassphrase(armour(chacha.bytes())));
    EXPECT_FALSE(SSHKeyImport::needsPassphrase(armour(plain(noComment).bytes())));
}

// Every cut of a real file, and random damage to it, is refused as "not a key" or read; never a crash.
TEST_F(KeygenKeys, TruncatedOrDamagedContainersAreRefused)
{
    const QString plainPath = makeKey(u"p384"_s, { u"-t"_s, u"ecdsa"_s, u"-b"_s, u"384"_s });
    const QString encryptedPath
        = makeKey(u"ed25519-a1"_s, { u"-t"_s, u"ed25519"_s, u"-a"_s, u"1"_s }, u"pw"_s);
    for (const QString& path : { plainPath, encryptedPath }) {
        QByteArray container = *SSHKeyImport::decodeArmor(textOf(path));
        for (qsizetype cut = 0; cut < container.size(); ++cut)
            EXPECT_EQ(
                errorOf(SSHKeyImport::parseOpenSSHKey(container.first(cut), u"wrong"_s)), ErrorKind::notAKey)
                << cut;
    }
    QByteArray plain = *SSHKeyImport::decodeArmor(textOf(plainPath));
    std::srand(42);
    for (int i = 0; i < 3000; ++i) {
        QByteArray damaged = plain;
        for (int k = 0; k < 3; ++k)
            damaged[std::rand() % damaged.size()] = char(std::rand());
        (void)SSHKeyImport::parseOpenSSHKey(damaged, {});
    }
}

TEST(SSHKeyImportCrypto, CounterIsOneBigEndian128BitNumber)
{
    QByteArray key(16, '\x42');
    QByteArray iv = QByteArray(8, '\0') + QByteArray(8, '\xff'); // the low half carries into the high half
    QByteArray zeros(48, '\0');
    auto stream = SSHKeyImport::aesCTRDecrypt(zeros, key, iv);
    ASSERT_TRUE(stream);

    auto ecb = [&](QByteArray counter) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        QByteArray out(32, '\0');
        int length = 0;
        EVP_EncryptInit_ex(
            context, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
        EVP_CIPHER_CTX_set_padding(context, 0);
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
            reinterpret_cast<const unsigned char*>(counter.data()), 16);
        EVP_CIPHER_CTX_free(context);
        return out.first(16);
    };
    QByteArray second = QByteArray(7, '\0') + QByteArray(1, '\x01') + QByteArray(8, '\0');
    QByteArray third = second;
    third[15] = 1;
    EXPECT_EQ(stream->first(16), ecb(iv));
    EXPECT_EQ(stream->sliced(16, 16), ecb(second));
    EXPECT_EQ(stream->sliced(32, 16), ecb(third));

    EXPECT_EQ(SSHKeyImport::aesCTRDecrypt("odd length", key, iv)->size(), 10);
    EXPECT_FALSE(SSHKeyImport::aesCTRDecrypt("x", QByteArray(15, 'k'), iv));
    EXPECT_FALSE(SSHKeyImport::aesCTRDecrypt("x", key, QByteArray(12, 'i')));
}

TEST(SSHKeyImportCrypto, BcryptPBKDFOfNoLengthOrNoRoundsIsEmpty)
{
    EXPECT_TRUE(SSHKeyImport::bcryptPBKDF("pw", "salt", 16, 0).isEmpty());
    EXPECT_TRUE(SSHKeyImport::bcryptPBKDF("pw", "salt", 0, 32).isEmpty());
    EXPECT_EQ(SSHKeyImport::bcryptPBKDF("pw", "salt", 1, 48).size(), 48);
}

TEST(SSHKeyImportText, NeedsPassphraseOnlyForArmouredEncryptedKeys)
{
    EXPECT_FALSE(SSHKeyImport::needsPassphrase({}));
    EXPECT_FALSE(SSHKeyImport::needsPassphrase(
        u"-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----"_s));
    EXPECT_FALSE(SSHKeyImport::needsPassphrase(u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5 me"_s));
    EXPECT_EQ(errorOf(SSHKeyImport::importKey(u"   "_s, {})), ErrorKind::notAKey);
    EXPECT_EQ(errorOf(SSHKeyImport::importKey(
                  u"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----"_s, {})),
        ErrorKind::notAKey);
}

// A window imports through the asynchronous form: the derivation runs off the main thread, the result
// comes back on it, and a window closed meanwhile hears nothing.
TEST_F(KeygenKeys, AsynchronousImportAnswersOnTheCallersThreadOnlyWhileItLives)
{
    const QString path = makeKey(u"async-rounds"_s, { u"-t"_s, u"ed25519"_s, u"-a"_s, u"64"_s }, u"slow"_s);
    const QString text = textOf(path);
    std::optional<QString> publicLine;
    bool returned = false;
    bool calledEarly = false;
    QThread* answeredOn = nullptr;
    {
        QObject window;
        SSHKeyImport::importKeyAsync(text, u"slow"_s, &window, [&](SSHKeyImport::ImportResult result) {
            calledEarly = !returned;
            answeredOn = QThread::currentThread();
            if (result.ok())
                publicLine = result.value().key.publicKeyText();
        });
        returned = true;
        QElapsedTimer timer;
        timer.start();
        while (!answeredOn && timer.elapsed() < 60000)
            tavren::testing_wait::processEventsOrSleep(20);
    }
    ASSERT_EQ(answeredOn, QThread::currentThread());
    EXPECT_FALSE(calledEarly);
    ASSERT_TRUE(publicLine);
    EXPECT_EQ(*publicLine, publicLineOf(path, u"slow"_s));

    bool heard = false;
    {
        QObject closedWindow;
        SSHKeyImport::importKeyAsync(
            text, u"slow"_s, &closedWindow, [&](SSHKeyImport::ImportResult) { heard = true; });
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}
