/*
 * Hands a key and a plaintext to a Python script and returns the sealed text it prints, trimmed; a
 * non-zero exit, or no end within 60 seconds, gives a null string, so callers test the result with
 * isEmpty().
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The sealing peer (seal_push.py on Debian's python3 with its cryptography package).
namespace tavren::testing_push {

inline QString sealWithPython(const QString& keyBase64, const QByteArray& plaintext, const QString& mode = {})
{
    QProcess process;
    QStringList arguments { QStringLiteral(TAVREN_SOURCE_DIR "/TavrenPushService/tests/seal_push.py"),
        keyBase64, QString::fromUtf8(plaintext) };
    if (!mode.isEmpty())
        arguments.append(mode);
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput().trimmed());
}

} // namespace tavren::testing_push
