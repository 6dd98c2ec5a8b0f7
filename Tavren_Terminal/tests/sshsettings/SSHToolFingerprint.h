/*
 * Has ssh-keygen list a key written to a temporary file, giving tests a fingerprint computed
 * independently of the application.
 */
#pragma once

#include "SSHToolRunner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// ssh-keygen's own fingerprint of a public-key line: "256 SHA256:… comment (ED25519)" → "SHA256:…".
inline QString toolFingerprint(const QString& line)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key.pub"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line.toUtf8() + '\n');
    // Closing flushes the line to disk before the tool opens the file.
    file.close();
    const ToolResult listed = runTool(QStringLiteral("ssh-keygen"), { QStringLiteral("-lf"), path });
    EXPECT_TRUE(listed.ok()) << listed.err.toStdString();
    // value(1) yields an empty string when the listing has no second word.
    return QString::fromUtf8(listed.out).split(u' ').value(1);
}
