#include "connections/ssh/SSHPrivateKey.h"

#include "connections/ssh/SSHWire.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <array>

namespace tavren {
namespace {

struct CurveInfo {
    int nid;
    const char* groupName;
    const char* openSSLName; // what OpenSSL reports back as the group name
    QByteArrayView sshCurve;
    qsizetype size;
};

const CurveInfo& curve(SSHPrivateKey::Kind kind)
{
    static const std::array<CurveInfo, 3> curves = { {
        { NID_X9_62_prime256v1, "P-256", "prime256v1", "nistp256", 32 },
        { NID_secp384r1, "P-384", "secp384r1", "nistp384", 48 },
        { NID_secp521r1, "P-521", "secp521r1", "nistp521", 66 },
    } };
    switch (kind) {
    case SSHPrivateKey::Kind::p384:
        return curves[1];
    case SSHPrivateKey::Kind::p521:
        return curves[2];
    default:
        return curves[0];
    }
}

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_clear_free>>;
using GroupPtr = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using PointPtr = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using ParamBuildPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

std::shared_ptr<EVP_PKEY> adopt(EVP_PKEY* key)
{
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

const unsigned char* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

// The uncompressed public point d·G, or empty for a scalar outside 1 … order − 1.
QByteArray publicPointOf(const CurveInfo& info, const BIGNUM* scalar)
{
    GroupPtr group(EC_GROUP_new_by_curve_name(info.nid));
    if (!group || BN_is_zero(scalar) || BN_is_negative(scalar)
        || BN_cmp(scalar, EC_GROUP_get0_order(group.get())) >= 0)
        return {};
    PointPtr point(EC_POINT_new(group.get()));
    if (!point || EC_POINT_mul(group.get(), point.get(), scalar, nullptr, nullptr, nullptr) != 1)
        return {};
    QByteArray octets(1 + 2 * info.size, Qt::Uninitialized);
    size_t written = EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED,
        reinterpret_cast<unsigned char*>(octets.data()), size_t(octets.size()), nullptr);
    if (written != size_t(octets.size()))
        return {};
    return octets;
}

std::shared_ptr<EVP_PKEY> ecKeyFromScalar(const CurveInfo& info, QByteArrayView raw)
{
    BignumPtr scalar(BN_bin2bn(bytesOf(raw), int(raw.size()), nullptr));
    if (!scalar)
        return nullptr;
    QByteArray point = publicPointOf(info, scalar.get());
    if (point.isEmpty())
        return nullptr;
    ParamBuildPtr build(OSSL_PARAM_BLD_new());
    if (!build || !OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, info.groupName, 0)
        || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get())
        || !OSSL_PARAM_BLD_push_octet_string(
            build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(), size_t(point.size())))
        return nullptr;
    ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
    ContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1)
        return nullptr;
    return adopt(key);
}

QByteArray wrapBase64Lines(const QByteArray& bytes)
{
    QByteArray base64 = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < base64.size(); i += 70)
        out.append(base64.mid(i, 70)).append('\n');
    return out;
}

} // namespace

qsizetype SSHPrivateKey::rawSize(Kind kind)
{
    return kind == Kind::ed25519 ? 32 : curve(kind).size;
}

QByteArrayView SSHPrivateKey::algorithmName(Kind kind)
{
    switch (kind) {
    case Kind::ed25519:
        return "ssh-ed25519";
    case Kind::p256:
        return "ecdsa-sha2-nistp256";
    case Kind::p384:
        return "ecdsa-sha2-nistp384";
    case Kind::p521:
        return "ecdsa-sha2-nistp521";
    }
    return {};
}

QByteArrayView SSHPrivateKey::typeWord(Kind kind)
{
    switch (kind) {
    case Kind::ed25519:
        return "ed25519";
    case Kind::p256:
        return "p256";
    case Kind::p384:
        return "p384";
    case Kind::p521:
        return "p521";
    }
    return {};
}

std::optional<SSHPrivateKey::Kind> SSHPrivateKey::kindFromTypeWord(QByteArrayView word)
{
    for (Kind kind : { Kind::ed25519, Kind::p256, Kind::p384, Kind::p521 })
        if (word == typeWord(kind))
            return kind;
    return std::nullopt;
}

std::optional<SSHPrivateKey> SSHPrivateKey::fromRaw(Kind kind, QByteArrayView raw)
{
    if (raw.size() != rawSize(kind))
        return std::nullopt;
    std::shared_ptr<EVP_PKEY> key;
    if (kind == Kind::ed25519)
        key = adopt(
            EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytesOf(raw), size_t(raw.size())));
    else
        key = ecKeyFromScalar(curve(kind), raw);
    if (!key)
        return std::nullopt;
    return SSHPrivateKey(kind, std::move(key));
}

std::optional<SSHPrivateKey> SSHPrivateKey::generateEd25519()
{
    // What EVP_PKEY_Q_keygen does, without its variable argument list, which the program's forwarders to
    // libcrypto (platform/ondemand) cannot pass on.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "ED25519", nullptr);
    EVP_PKEY* key = nullptr;
    const bool made = context && EVP_PKEY_keygen_init(context) > 0 && EVP_PKEY_generate(context, &key) > 0;
    EVP_PKEY_CTX_free(context);
    if (!made) {
        EVP_PKEY_free(key);
        return std::nullopt;
    }
    return SSHPrivateKey(Kind::ed25519, adopt(key));
}

std::optional<SSHPrivateKey> SSHPrivateKey::fromOpenSSL(EVP_PKEY* key)
{
    if (!key)
        return std::nullopt;
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_ED25519) {
        EVP_PKEY_up_ref(key);
        return SSHPrivateKey(Kind::ed25519, adopt(key));
    }
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC)
        return std::nullopt;
    char group[64] = {};
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) != 1)
        return std::nullopt;
    for (Kind kind : { Kind::p256, Kind::p384, Kind::p521 }) {
        const CurveInfo& info = curve(kind);
        if (qstricmp(group, info.openSSLName) != 0 && qstricmp(group, info.groupName) != 0)
            continue;
        // Rebuilt from the scalar, so that every key of ours has the same canonical form.
        BIGNUM* scalar = nullptr;
        if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1)
            return std::nullopt;
        BignumPtr owned(scalar);
        QByteArray raw(info.size, '\0');
        if (BN_bn2binpad(scalar, reinterpret_cast<unsigned char*>(raw.data()), int(raw.size())) != raw.size())
            return std::nullopt;
        auto result = fromRaw(kind, raw);
        OPENSSL_cleanse(raw.data(), size_t(raw.size()));
        return result;
    }
    return std::nullopt;
}

QByteArray SSHPrivateKey::rawRepresentation() const
{
    QByteArray raw(rawSize(keyKind_), '\0');
    if (keyKind_ == Kind::ed25519) {
        size_t length = size_t(raw.size());
        if (EVP_PKEY_get_raw_private_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length)
                != 1
            || length != size_t(raw.size()))
            return {};
        return raw;
    }
    BIGNUM* scalar = nullptr;
    if (EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1)
        return {};
    BignumPtr owned(scalar);
    if (BN_bn2binpad(scalar, reinterpret_cast<unsigned char*>(raw.data()), int(raw.size())) != raw.size())
        return {};
    return raw;
}

QByteArray SSHPrivateKey::publicPoint() const
{
    if (keyKind_ == Kind::ed25519) {
        QByteArray point(32, '\0');
        size_t length = 32;
        if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(point.data()), &length)
                != 1
            || length != 32)
            return {};
        return point;
    }
    QByteArray point(1 + 2 * curve(keyKind_).size, '\0');
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY,
            reinterpret_cast<unsigned char*>(point.data()), size_t(point.size()), &length)
            != 1
        || length != size_t(point.size()))
        return {};
    return point;
}

QByteArray SSHPrivateKey::publicKeyBlob() const
{
    QByteArray blob;
    SSHWire::appendString(blob, algorithmName(keyKind_));
    if (keyKind_ != Kind::ed25519)
        SSHWire::appendString(blob, curve(keyKind_).sshCurve);
    SSHWire::appendString(blob, publicPoint());
    return blob;
}

QString SSHPrivateKey::publicKeyText() const
{
    return QString::fromLatin1(algorithmName(keyKind_)) + u' '
        + QString::fromLatin1(publicKeyBlob().toBase64());
}

void SSHPrivateKey::appendPrivateFields(QByteArray& out) const
{
    QByteArray point = publicPoint();
    QByteArray raw = rawRepresentation();
    if (keyKind_ == Kind::ed25519) {
        SSHWire::appendString(out, point);
        SSHWire::appendString(out, raw + point);
    } else {
        SSHWire::appendString(out, curve(keyKind_).sshCurve);
        SSHWire::appendString(out, point);
        SSHWire::appendMpint(out, raw);
    }
    OPENSSL_cleanse(raw.data(), size_t(raw.size()));
}

QByteArray SSHPrivateKey::openSSHPrivateKeyText(QByteArrayView comment) const
{
    std::uint32_t check = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&check), sizeof check);
    QByteArray section;
    SSHWire::appendUint32(section, check);
    SSHWire::appendUint32(section, check);
    SSHWire::appendString(section, algorithmName(keyKind_));
    appendPrivateFields(section);
    SSHWire::appendString(section, comment);
    for (char pad = 1; section.size() % 8 != 0; ++pad)
        section.append(pad);

    QByteArray container("openssh-key-v1", 15);
    SSHWire::appendString(container, "none");
    SSHWire::appendString(container, "none");
    SSHWire::appendString(container, "");
    SSHWire::appendUint32(container, 1);
    SSHWire::appendString(container, publicKeyBlob());
    SSHWire::appendString(container, section);
    QByteArray text = "-----BEGIN OPENSSH PRIVATE KEY-----\n" + wrapBase64Lines(container)
        + "-----END OPENSSH PRIVATE KEY-----\n";
    OPENSSL_cleanse(section.data(), size_t(section.size()));
    OPENSSL_cleanse(container.data(), size_t(container.size()));
    return text;
}

} // namespace tavren
