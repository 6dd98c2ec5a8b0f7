// tavren-share [--text TEXT] [-] [ITEM…]: shares files, web links and text to a room or a person on a
// Tavren board.  Exit 0 when the post is done, 1 on Cancel, 2 for a command line it cannot use.
#include "shareui/ShareProgram.h"

#include "chat/ui/ChatAttachment.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

namespace {

// Standard input as bytes, at most `limit + 1` of them so that a larger input is told apart.
std::optional<QByteArray> readStandardInput(qint64 limit)
{
    QByteArray bytes;
    char piece[65536];
    while (bytes.size() <= limit) {
        const ssize_t got = ::read(STDIN_FILENO, piece, sizeof piece);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(piece, qsizetype(got));
    }
    if (bytes.size() > limit + 1)
        bytes.truncate(limit + 1);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before there is a window system, so that a wrong one is told without a
    // display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    auto parsed = tavren::ShareProgram::parseArguments(arguments, readStandardInput);
    if (const auto* usage = std::get_if<tavren::ShareProgram::Usage>(&parsed)) {
        std::fprintf(stderr, "%s\n", usage->message.toLocal8Bit().constData());
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavren-share"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavren Share"));
    QApplication::setDesktopFileName(QStringLiteral("tavren-share"));

    tavren::ShareModel::Services services;
    services.temporaryDirectory = tavren::ChatAttachment::temporaryDirectory();
    tavren::ShareProgram program(std::get<QList<tavren::SharedItem>>(std::move(parsed)), std::move(services));
    program.onFinished = [](int exitCode) { QApplication::exit(exitCode); };
    QApplication::setQuitOnLastWindowClosed(false);
    program.start();
    return QApplication::exec();
}
