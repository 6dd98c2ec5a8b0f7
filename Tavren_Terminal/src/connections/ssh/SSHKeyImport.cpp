#include "connections/ssh/SSHKeyImport.h"

#include "connections/ssh/SSHWire.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace tavren::SSHKeyImport {

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView openSSHBegin("-----BEGIN OPENSSH PRIVATE KEY-----");
constexpr QLatin1StringView openSSHEnd("-----END OPENSSH PRIVATE KEY-----");
constexpr QLatin1StringView rsaBegin("-----BEGIN RSA PRIVATE KEY-----");
constexpr QLatin1StringView encryptedPKCS8Begin("-----BEGIN ENCRYPTED PRIVATE KEY-----");
constexpr QLatin1StringView anyPEMBegin("-----BEGIN ");

// Wipes a buffer of key material when it goes out of scope.
struct Wiped {
    QByteArray bytes;
    ~Wiped()
    {
        if (bytes.isDetached()) // a shared buffer belongs to a copy that is still in use
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

struct Cipher {
    QByteArrayView name;
    int keyLength;
};

std::optional<Cipher> aesCipher(QByteArrayView name)
{
    for (Cipher cipher :
        { Cipher { "aes128-ctr", 16 }, Cipher { "aes192-ctr", 24 }, Cipher { "aes256-ctr", 32 } })
        if (name == cipher.name)
            return cipher;
    return std::nullopt;
}

struct Container {
    QByteArrayView cipherName;
    QByteArrayView kdfName;
    QByteArrayView kdfOptions;
    QByteArrayView privateSection;
};

// Steps 1 to 4 of reading a container; any shortfall is "not a key".
std::optional<Container> readContainer(QByteArrayView bytes)
{
    if (bytes.size() < 15 || bytes.first(15) != QByteArrayView("openssh-key-v1", 15))
        return std::nullopt;
    SSHWire::Reader reader(bytes.sliced(15));
    auto cipherName = reader.readString();
    auto kdfName = reader.readString();
    if (!cipherName || !kdfName || !SSHWire::decodeStrictUtf8(*cipherName)
        || !SSHWire::decodeStrictUtf8(*kdfName))
        return std::nullopt;
    auto kdfOptions = reader.readString();
    auto keyCount = reader.readUint32();
    if (!kdfOptions || !keyCount || *keyCount == 0)
        return std::nullopt;
    auto publicKey = reader.readString();
    auto privateSection = reader.readString();
    if (!publicKey || !privateSection)
        return std::nullopt;
    return Container { *cipherName, *kdfName, *kdfOptions, *privateSection };
}

// Decrypts the private section; the error when the key cannot be opened.
std::variant<QByteArray, ImportError> decryptSection(
    const Container& container, const Cipher& cipher, const QString& passphrase, std::uint32_t roundLimit)
{
    if (container.kdfName != "bcrypt")
        return ImportError::unsupported(u"key derivation "_s + QString::fromUtf8(container.kdfName));
    if (passphrase.isEmpty())
        return ImportError::needsPassphrase();
    SSHWire::Reader options(container.kdfOptions);
    auto salt = options.readString();
    auto rounds = options.readUint32();
    if (!salt || !rounds || *rounds == 0)
        return ImportError::notAKey();
    if (*rounds > roundLimit)
        return ImportError::unsupported(u"key derivation bcrypt with %1 rounds"_s.arg(*rounds));

    Wiped secret { passphrase.toUtf8() };
    Wiped derived { bcryptPBKDF(secret.bytes, *salt, int(*rounds), cipher.keyLength + 16) };
    auto plain = aesCTRDecrypt(container.privateSection,
        QByteArrayView(derived.bytes).first(cipher.keyLength), QByteArrayView(derived.bytes).last(16));
    if (!plain)
        return ImportError::notAKey();
    return std::move(*plain);
}

// An SSH mpint scalar fitted to the curve's size: leading zeros dropped, then padded on the left.
std::optional<QByteArray> fitScalar(QByteArrayView scalar, qsizetype size)
{
    while (!scalar.isEmpty() && scalar[0] == 0)
        scalar = scalar.sliced(1);
    if (scalar.size() > size)
        return std::nullopt;
    return QByteArray(size - scalar.size(), '\0') + scalar.toByteArray();
}

std::optional<SSHPrivateKey::Kind> ecdsaKind(QByteArrayView keyType)
{
    if (keyType == "ecdsa-sha2-nistp256")
        return SSHPrivateKey::Kind::p256;
    if (keyType == "ecdsa-sha2-nistp384")
        return SSHPrivateKey::Kind::p384;
    if (keyType == "ecdsa-sha2-nistp521")
        return SSHPrivateKey::Kind::p521;
    return std::nullopt;
}

// Steps 8 to 10: the check words, the key and the comment.
ImportResult readPrivateSection(QByteArrayView section, bool encrypted)
{
    SSHWire::Reader reader(section);
    auto check1 = reader.readUint32();
    auto check2 = reader.readUint32();
    if (!check1 || !check2)
        return ImportError::notAKey();
    if (*check1 != *check2)
        return encrypted ? ImportError::wrongPassphrase() : ImportError::notAKey();
    auto keyType = reader.readString();
    if (!keyType)
        return ImportError::notAKey();

    std::optional<SSHPrivateKey> key;
    if (*keyType == "ssh-ed25519") {
        auto publicKey = reader.readString();
        auto privateKey = reader.readString();
        if (!publicKey || !privateKey || privateKey->size() != 64)
            return ImportError::notAKey();
        key = SSHPrivateKey::fromRaw(SSHPrivateKey::Kind::ed25519, privateKey->first(32));
    } else if (auto kind = ecdsaKind(*keyType)) {
        auto curveName = reader.readString();
        auto point = reader.readString();
        auto scalar = reader.readString();
        if (!curveName || !point || !scalar)
            return ImportError::notAKey();
        auto fitted = fitScalar(*scalar, SSHPrivateKey::rawSize(*kind));
        if (!fitted)
            return ImportError::notAKey();
        Wiped raw { std::move(*fitted) };
        key = SSHPrivateKey::fromRaw(*kind, raw.bytes);
    } else if (*keyType == "ssh-rsa") {
        return ImportError::rsa();
    } else {
        return ImportError::unsupported(QString::fromUtf8(*keyType));
    }
    if (!key)
        return ImportError::notAKey();

    QString comment;
    if (auto bytes = reader.readString())
        comment = SSHWire::decodeStrictUtf8(*bytes).value_or(QString());
    return Imported { std::move(*key), comment };
}

int refusePassphrasePrompt(char*, int, int, void*)
{
    return 0; // never ask on a terminal: an encrypted PEM file simply fails to read
}

std::optional<SSHPrivateKey> readPEMKey(const QString& text)
{
    QByteArray pem = text.toUtf8();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    if (!bio)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrasePrompt, nullptr), EVP_PKEY_free);
    OPENSSL_cleanse(pem.data(), size_t(pem.size()));
    if (!key)
        return std::nullopt;
    auto result = SSHPrivateKey::fromOpenSSL(key.get());
    if (!result || result->kind() == SSHPrivateKey::Kind::ed25519)
        return std::nullopt; // only the three ECDSA curves are read from PEM
    return result;
}

} // namespace

QString ImportError::errorDescription() const
{
    switch (errorKind_) {
    case Kind::unsupported:
        return u"Tavren Terminal can't read this key ("_s + unsupportedDetail_
            + u"). Ed25519 and ECDSA keys from ssh-keygen work."_s;
    case Kind::notAKey:
        return u"That isn't an SSH private key. Choose the file without .pub (such as id_ed25519), or paste "
               u"the "
               u"text that starts with "_s
            + openSSHBegin + u'.';
    case Kind::needsPassphrase:
        return u"This key has a passphrase. Enter it to import the key."_s;
    case Kind::wrongPassphrase:
        return u"That passphrase doesn't open this key."_s;
    case Kind::rsa:
        return u"Tavren Terminal can't use RSA keys yet. Make an Ed25519 key with ssh-keygen -t ed25519, or "
               u"generate one here."_s;
    }
    return {};
}

std::optional<QByteArray> decodeArmor(const QString& text)
{
    qsizetype begin = text.indexOf(openSSHBegin);
    if (begin < 0)
        return std::nullopt;
    qsizetype bodyStart = begin + openSSHBegin.size();
    qsizetype end = text.indexOf(openSSHEnd, bodyStart);
    if (end < 0)
        return std::nullopt;
    QByteArray body;
    body.reserve(end - bodyStart);
    for (QChar c : QStringView(text).sliced(bodyStart, end - bodyStart)) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 0x7f)
            return std::nullopt;
        body.append(char(c.unicode()));
    }
    return SSHWire::decodeStrictBase64(body);
}

ImportResult parseOpenSSHKey(QByteArrayView bytes, const QString& passphrase, std::uint32_t roundLimit)
{
    auto container = readContainer(bytes);
    if (!container)
        return ImportError::notAKey();
    if (container->cipherName == "none")
        return readPrivateSection(container->privateSection, false);
    auto cipher = aesCipher(container->cipherName);
    if (!cipher)
        return ImportError::unsupported(u"cipher "_s + QString::fromUtf8(container->cipherName));
    auto decrypted = decryptSection(*container, *cipher, passphrase, roundLimit);
    if (auto* error = std::get_if<ImportError>(&decrypted))
        return *error;
    Wiped plain { std::get<QByteArray>(std::move(decrypted)) };
    return readPrivateSection(plain.bytes, true);
}

ImportResult importKey(const QString& input, const QString& passphrase, std::uint32_t roundLimit)
{
    const QString text = input.trimmed();
    if (text.contains(rsaBegin))
        return ImportError::rsa();
    if (auto container = decodeArmor(text)) {
        Wiped bytes { std::move(*container) };
        return parseOpenSSHKey(bytes.bytes, passphrase, roundLimit);
    }
    if (text.contains(encryptedPKCS8Begin))
        return ImportError::unsupported(
            u"an encrypted PKCS#8 file; convert it with ssh-keygen -p -f <file>"_s);
    if (text.contains(anyPEMBegin)) {
        if (auto key = readPEMKey(text))
            return Imported { std::move(*key), QString() };
    }
    return ImportError::notAKey();
}

bool needsPassphrase(const QString& text)
{
    auto bytes = decodeArmor(text);
    if (!bytes)
        return false;
    auto container = readContainer(*bytes);
    return container && container->cipherName != "none";
}

std::optional<QByteArray> aesCTRDecrypt(QByteArrayView ciphertext, QByteArrayView key, QByteArrayView iv)
{
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ctr()
        : key.size() == 24                      ? EVP_aes_192_ctr()
        : key.size() == 32                      ? EVP_aes_256_ctr()
                                                : nullptr;
    if (!cipher || iv.size() != 16)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray plain(ciphertext.size(), Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    bool ok = context
        && EVP_DecryptInit_ex(context.get(), cipher, nullptr,
               reinterpret_cast<const unsigned char*>(key.data()),
               reinterpret_cast<const unsigned char*>(iv.data()))
            == 1
        && EVP_DecryptUpdate(context.get(), out, &written,
               reinterpret_cast<const unsigned char*>(ciphertext.data()), int(ciphertext.size()))
            == 1
        && EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) == 1;
    if (!ok || written + finalWritten != ciphertext.size())
        return std::nullopt;
    return plain;
}

} // namespace tavren::SSHKeyImport
