#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the real OpenSSH tools the SSH tests compare against.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return exitCode == 0; }
};

ToolResult runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
    int timeoutMs = 60000);
QByteArray readFileBytes(const QString& path);
// The first two fields of a public-key line ("<algorithm> <base64>").
QString withoutComment(const QString& line);

#include <ostream>

// Readable failure messages for Qt's string types.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
