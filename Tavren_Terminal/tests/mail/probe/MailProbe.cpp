// tavren-mail-probe HOST PORT USER [--tls] [--debug] [--import FILE.mbox [FOLDER…]]
//
// A developer's look at a board's mail without a window: logs in with the login saved in the keyring for
// that board and user (or, when there is none, a password read from the first line of standard input),
// asks for the inbox once connected, and prints every event the board sends as a JSON line and the
// session's state as it changes.  Each further line of standard input is a request:
//
//     inbox | sent | trash | junk | more | settings | users | token
//     folder NAME | thread ID | read ID | raw ID | search QUERY | TYPE (any other word, sent as
//     {"type":TYPE})
//
// End of input or Ctrl+C quits politely.
//
// With --import, the probe imports the archive into the board once connected: into the folders named, or,
// without any, into every folder the pre-scan finds except "Spam", "Trash" and "Chat" (as the mail window's
// picker chooses).  It prints the progress texts as they change and quits when the import has ended.

#include "TavrenANSI/Log.h"
#include "mail/MailSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSet>

#include <iostream>
#include <string>

// Last: <termios.h> defines names (ECHO) that the Telnet headers use.
#include "BoardProbe.h"

using namespace tavren;

namespace {

using probe::print;

void watch(MailSession& session)
{
    QObject::connect(&session, &MailSession::eventReceived, [](const QJsonObject& event) {
        print("event " + QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
    });
    auto yesNo = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    QObject::connect(&session, &MailSession::connectionStateChanged, [&session, yesNo] {
        print(QStringLiteral("state connected=%1 packet=%2 reconnecting=%3 attempt=%4 error=%5")
                  .arg(yesNo(session.isMailConnected()))
                  .arg(yesNo(session.isInPacketMode()))
                  .arg(yesNo(session.isReconnecting()))
                  .arg(session.reconnectAttempt())
                  .arg(session.connectionError().value_or(QStringLiteral("-"))));
    });
}

// One line of standard input as a request; false when the line is empty.
bool runCommand(MailSession& session, const QString& line)
{
    const QString command = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1).trimmed();
    bool isNumber = false;
    const qint64 number = argument.toLongLong(&isNumber);
    if (command.isEmpty())
        return false;
    if (command == u"inbox")
        session.loadInbox();
    else if (command == u"sent")
        session.loadSent();
    else if (command == u"trash")
        session.loadTrash();
    else if (command == u"junk")
        session.loadJunk();
    else if (command == u"more")
        session.loadMore();
    else if (command == u"settings")
        session.loadEmailSettings();
    else if (command == u"users")
        session.requestUserList();
    else if (command == u"folder" && !argument.isEmpty())
        session.loadFolder(argument);
    else if (command == u"search" && !argument.isEmpty())
        session.search(argument);
    else if (command == u"thread" && isNumber)
        session.loadThread(number);
    else if (command == u"read" && isNumber)
        session.markRead(number);
    else if (command == u"raw" && isNumber)
        session.fetchRawSource(number, [number](std::optional<QByteArray> bytes) {
            print(QStringLiteral("raw %1 %2")
                      .arg(number)
                      .arg(bytes ? QString::number(bytes->size()) + QStringLiteral(" bytes")
                                 : QStringLiteral("none")));
        });
    else if (command == u"token")
        session.requestUploadToken([](std::optional<MailUploadToken> token) {
            // The token itself is a secret: only whether one came and where it is used.
            print("token " + (token ? token->url : QStringLiteral("none")));
        });
    else
        session.sendCommand(command);
    return true;
}

// The archive and folders of --import, taken out of the arguments.
struct ImportRequest {
    QString path;
    QSet<QString> folders;
};

std::optional<ImportRequest> takeImportRequest(QStringList& arguments)
{
    const qsizetype at = arguments.indexOf("--import");
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    ImportRequest request { arguments.at(at + 1), {} };
    for (const QString& folder : arguments.mid(at + 2))
        request.folders.insert(folder);
    arguments = arguments.mid(0, at);
    return request;
}

void startImport(MailSession& session, const ImportRequest& request, std::function<void()> finished)
{
    QObject::connect(&session, &MailSession::scanProgressChanged, [&session] {
        if (!session.scanProgress().isEmpty())
            print("scan " + session.scanProgress());
    });
    QObject::connect(&session, &MailSession::importProgressChanged, [&session] {
        if (!session.importProgress().isEmpty())
            print("import " + session.importProgress());
    });
    QObject::connect(&session, &MailSession::isImportingChanged, [&session, finished] {
        if (session.isImporting())
            return;
        print(session.importStoppedMessage() ? "import stopped: " + *session.importStoppedMessage()
                                             : QStringLiteral("import finished"));
        finished();
    });
    if (!request.folders.isEmpty()) {
        session.importMboxStreaming(request.path, request.folders);
        return;
    }
    QObject::connect(&session, &MailSession::isScanningChanged, [&session, request, finished] {
        if (session.isScanning())
            return;
        if (!session.scanResult()) {
            print("scan failed");
            finished();
            return;
        }
        QSet<QString> folders;
        QStringList counts;
        for (const auto& [folder, count] : session.scanResult()->folders) {
            const QString name = QString::fromStdString(folder);
            counts.append(name + "=" + QString::number(count));
            if (name != u"Spam" && name != u"Trash" && name != u"Chat")
                folders.insert(name);
        }
        print(QStringLiteral("scan found %1 messages: %2")
                  .arg(session.scanResult()->totalCount)
                  .arg(counts.join(", ")));
        session.importMboxStreaming(request.path, folders);
    });
    session.scanMbox(request.path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool tls = probe::takeFlag(arguments, "--tls");
    Log::setDebugLogging(probe::takeFlag(arguments, "--debug"));
    const std::optional<ImportRequest> importRequest = takeImportRequest(arguments);
    int exitCode = 0;
    const std::optional<probe::ProbeLogin> login = probe::probeLogin(arguments, tls,
        "usage: tavren-mail-probe HOST PORT USER [--tls] [--debug] [--import FILE.mbox [FOLDER...]]\n", false,
        exitCode);
    if (!login)
        return exitCode;

    MailSession session(login->board, login->user, login->password);
    watch(session);
    probe::ProbeInput input([&session] { session.disconnect(); }, MailSession::quitCloseDelay);
    auto quit = [&input] { input.quit(); };
    if (importRequest)
        session.onConnected.append(
            [&session, &importRequest, quit] { startImport(session, *importRequest, quit); });
    else
        session.onConnected.append([&session] { session.loadInbox(); });
    input.onLine = [&session](const QString& line) { runCommand(session, line.trimmed()); };
    // An import ends the probe itself, when it is over.
    if (importRequest)
        input.onEnd = [] {};

    session.connect();
    return app.exec();
}
