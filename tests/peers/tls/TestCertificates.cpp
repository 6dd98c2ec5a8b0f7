/*
 * Creates throwaway certificates and keys by running the `openssl` tool, with every file placed in
 * the folder of `dir_`. The constructor writes the configuration that each `req` call names, so it
 * must come before them. Both kinds of leaf go through `request`, which first obtains the
 * authority when a signature is wanted. Failures of the tool come back as an empty optional.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>

namespace tavren {

namespace {

constexpr int toolTimeoutMs = 20'000;

// Returns standard output alone, since separate channels keep openssl's messages on standard error
// out of the result. A tool that can't start, runs past the time limit, crashes or exits with a
// nonzero code gives none.
std::optional<QByteArray> runOpenssl(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(toolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

QString subjectAltName(const QStringList& names)
{
    QStringList entries;
    for (const QString& name : names)
        entries << (QHostAddress(name).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + name;
    return QStringLiteral("subjectAltName=") + entries.join(u',');
}

// Each use generates a new P-256 key and writes it to keyFile. -nodes leaves the key unencrypted,
// so no passphrase is asked for when a server loads it. The certificate is valid for two days.
QStringList keyArguments(const QString& keyFile)
{
    return { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
        keyFile, QStringLiteral("-days"), QStringLiteral("2") };
}

} // namespace

QSslCertificate CertificateFiles::load() const
{
    // A missing or unreadable file yields an empty list, which becomes a null certificate.
    const QList<QSslCertificate> loaded = QSslCertificate::fromPath(certificate, QSsl::Pem);
    return loaded.isEmpty() ? QSslCertificate() : loaded.first();
}

TestCertificates::TestCertificates()
{
    // No configuration file of the system's: its default extensions would make every leaf a CA.
    QFile config(path(QStringLiteral("req.cnf")));
    // The [dn] section can stay empty because each request passes its subject with -subj.
    if (config.open(QIODevice::WriteOnly))
        config.write("[req]\ndistinguished_name=dn\nprompt=no\n[dn]\n");
}

bool TestCertificates::isValid() const
{
    return dir_.isValid();
}

QString TestCertificates::folder() const
{
    return dir_.path();
}

QString TestCertificates::path(const QString& name) const
{
    return dir_.filePath(name);
}

// The authority is made on first use and then reused. Making it again would overwrite ca.pem and
// ca.key with a new key, and leaves signed earlier would no longer verify against that file. A
// failure isn't remembered, so the next call tries again.
std::optional<CertificateFiles> TestCertificates::authority()
{
    if (authority_)
        return authority_;
    const CertificateFiles files { path(QStringLiteral("ca.pem")), path(QStringLiteral("ca.key")) };
    QStringList arguments { QStringLiteral("req"), QStringLiteral("-config"), path(QStringLiteral("req.cnf")),
        QStringLiteral("-x509"), QStringLiteral("-out"), files.certificate, QStringLiteral("-subj"),
        QStringLiteral("/CN=Tavren Test CA"), QStringLiteral("-addext"),
        QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
        QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") };
    arguments << keyArguments(files.key);
    if (!runOpenssl(arguments))
        return std::nullopt;
    authority_ = files;
    return authority_;
}

std::optional<CertificateFiles> TestCertificates::signedLeaf(const QString& stem, const QStringList& names)
{
    return request(stem, names, true);
}

std::optional<CertificateFiles> TestCertificates::selfSignedLeaf(
    const QString& stem, const QStringList& names)
{
    return request(stem, names, false);
}

// The stem names both files, so a repeated stem replaces the earlier pair, and "ca" would replace
// the authority's. The first name becomes the common name, or the stem when the list is empty.
std::optional<CertificateFiles> TestCertificates::request(
    const QString& stem, const QStringList& names, bool signByAuthority)
{
    const CertificateFiles files { path(stem + QStringLiteral(".pem")), path(stem + QStringLiteral(".key")) };
    QStringList arguments { QStringLiteral("req"), QStringLiteral("-config"), path(QStringLiteral("req.cnf")),
        QStringLiteral("-x509"), QStringLiteral("-out"), files.certificate, QStringLiteral("-subj"),
        QStringLiteral("/CN=") + names.value(0, stem), QStringLiteral("-addext"), subjectAltName(names),
        QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:FALSE"),
        QStringLiteral("-addext"), QStringLiteral("extendedKeyUsage=serverAuth") };
    arguments << keyArguments(files.key);
    // Without these arguments, -x509 signs the certificate with its own new key; with them, the
    // authority becomes the issuer.
    if (signByAuthority) {
        const std::optional<CertificateFiles> ca = authority();
        if (!ca)
            return std::nullopt;
        arguments << QStringLiteral("-CA") << ca->certificate << QStringLiteral("-CAkey") << ca->key;
    }
    if (!runOpenssl(arguments))
        return std::nullopt;
    return files;
}

std::optional<QString> TestCertificates::opensslFingerprint(const QString& certificateFile)
{
    const std::optional<QByteArray> printed
        = runOpenssl({ QStringLiteral("x509"), QStringLiteral("-in"), certificateFile,
            QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256") });
    if (!printed)
        return std::nullopt;
    // "sha256 Fingerprint=AB:CD:…"
    const QString line = QString::fromLatin1(*printed).trimmed();
    // In "sha256 Fingerprint=AB:CD" the equals sign is at index 18, so the text from index 19,
    // "AB:CD", is returned with its colons.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return line.mid(equals + 1);
}

} // namespace tavren
