#pragma once

// The command-line picture tools the chat attachment tests make their fixtures with.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace tavren::test {

// Debian's ImageMagick by its full path: a `convert` earlier in PATH may be a wrapper of some other program.
inline const char* const convert = "/usr/bin/convert";
inline const char* const identify = "/usr/bin/identify";

inline bool haveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs a tool to its end and gives its standard output; a tool that fails fails the calling test.
inline std::optional<QString> runPictureTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline bool runTool(const QString& program, const QStringList& arguments)
{
    return runPictureTool(program, arguments).has_value();
}

inline QString toolOutput(const QString& program, const QStringList& arguments)
{
    return runPictureTool(program, arguments).value_or(QString());
}

} // namespace tavren::test
