#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace tavren {

// A certificate and its key as PEM files.
struct CertificateFiles {
    QString certificate;
    QString key;
    QSslCertificate load() const;
};

// Certificates made by `openssl req` in a private temporary folder: a test CA, leaves it signs, and
// self-signed leaves.  EC P-256 keys, valid for two days, every name given becomes a subjectAltName.
class TestCertificates {
public:
    TestCertificates();

    bool isValid() const;
    QString folder() const;

    // The test CA ("Tavren Test CA"), made on first use.
    std::optional<CertificateFiles> authority();
    // A leaf for the names (DNS names or IP addresses), signed by the test CA.
    std::optional<CertificateFiles> signedLeaf(const QString& stem, const QStringList& names);
    // A self-signed leaf for the names.
    std::optional<CertificateFiles> selfSignedLeaf(const QString& stem, const QStringList& names);

    // The SHA-256 fingerprint as `openssl x509 -fingerprint -sha256` prints it (upper-case, colons).
    static std::optional<QString> opensslFingerprint(const QString& certificateFile);

private:
    std::optional<CertificateFiles> request(
        const QString& stem, const QStringList& names, bool signByAuthority);
    QString path(const QString& name) const;

    QTemporaryDir dir_;
    std::optional<CertificateFiles> authority_;
};

} // namespace tavren
