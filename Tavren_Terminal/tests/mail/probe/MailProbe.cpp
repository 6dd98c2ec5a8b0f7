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
#include "connections/KeychainHelper.h"
#include "mail/MailSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

using namespace tavren;

namespace {

volatile std::sig_atomic_t interrupted = 0;

void print(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

std::optional<QString> readPassword()
{
    std::cerr << "Password: " << std::flush;
    termios saved {};
    const bool isTerminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // One byte at a time, so that nothing behind the password's line is taken from the descriptor.
    QByteArray line;
    char c = 0;
    ssize_t count = 0;
    while ((count = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n')
        line.append(c);
    if (line.endsWith('\r'))
        line.chop(1);
    const bool ok = count == 1 || !line.isEmpty();
    if (isTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << std::endl;
    }
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(line);
}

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
    const bool tls = arguments.removeAll("--tls") > 0;
    Log::setDebugLogging(arguments.removeAll("--debug") > 0);
    const std::optional<ImportRequest> importRequest = takeImportRequest(arguments);
    bool portOk = false;
    const uint port = arguments.size() == 3 ? arguments.at(1).toUInt(&portOk) : 0;
    if (!portOk || port == 0 || port > 65535) {
        std::cerr
            << "usage: tavren-mail-probe HOST PORT USER [--tls] [--debug] [--import FILE.mbox [FOLDER...]]\n";
        return 2;
    }
    const QString host = arguments.at(0);
    const QString user = arguments.at(2);

    QString password;
    if (std::optional<KeychainHelper::Login> saved
        = KeychainHelper::loadCredential(host, int(port), tls, user)) {
        password = saved->password;
    } else if (std::optional<QString> typed = readPassword()) {
        password = *typed;
    } else {
        std::cerr << "No password in the keyring for " << user.toStdString() << " and none given.\n";
        return 1;
    }

    Favorite board;
    board.id = QUuid::createUuid();
    board.name = host;
    board.host = host;
    board.port = port;
    board.usesTLS = tls;
    board.isTavren = true;
    MailSession session(board, user, password);
    watch(session);
    auto quit = [&session, &app] {
        session.disconnect();
        QTimer::singleShot(
            MailSession::quitCloseDelay + std::chrono::milliseconds(100), &app, &QCoreApplication::quit);
    };
    if (importRequest)
        session.onConnected.append(
            [&session, &importRequest, quit] { startImport(session, *importRequest, quit); });
    else
        session.onConnected.append([&session] { session.loadInbox(); });
    std::signal(SIGINT, [](int) { interrupted = 1; });
    QTimer interruptWatch;
    QObject::connect(&interruptWatch, &QTimer::timeout, [&] {
        if (interrupted) {
            interruptWatch.stop();
            quit();
        }
    });
    interruptWatch.start(100);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        // Read straight from the descriptor: a buffered stream would keep lines the notifier cannot see.
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            input.setEnabled(false);
            // An import ends the probe itself, when it is over.
            if (!importRequest)
                quit();
            return;
        }
        pending.append(chunk, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            runCommand(session, QString::fromUtf8(pending.first(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });

    session.connect();
    return app.exec();
}
