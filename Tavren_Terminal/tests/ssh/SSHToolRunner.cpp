/*
 * Runs a command-line tool to its end and collects its exit code and output. The small helpers
 * beside it read a file whole and cut a key line to its first two fields, so that both sides of a
 * comparison have the same form.
 */
#include "SSHToolRunner.h"

#include <QFile>
#include <QProcess>

ToolResult runTool(
    const QString& program, const QStringList& arguments, const QByteArray& input, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // A tool that reads its input to the end would otherwise wait for more until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    // After a crash exitCode() means nothing, so -1 stands for it, as for a tool that never
    // started or ran out of time.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString withoutComment(const QString& line)
{
    QStringList pieces = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    return pieces.mid(0, 2).join(u' ');
}
