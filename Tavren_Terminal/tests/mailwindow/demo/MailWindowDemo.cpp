// tavren-mail-window-demo HOST PORT USER [--tls] [--debug] [--password-file FILE] [--threaded]
//                         [--select ID] [--folder NAME] [--dark]
//
// The mail window of one board in a window of its own, for a person to look at, e.g. against the scripted
// mail board (tests/peers/fakeboard/mail_board.py --emails 50 --total 120).  The password is the first line
// of --password-file, else the keyring's for that board and user, else the first line of standard input.
// --threaded turns conversations on, --select ID selects that message once it is listed, --folder NAME
// shows that folder instead of the inbox, --dark makes the desktop dark.  PORT 0 shows the window of a board
// that cannot be reached.

#include "DarkPalette.h"

#include "TavrenANSI/Log.h"
#include "connections/KeychainHelper.h"
#include "mail/MailListModel.h"
#include "mail/MailSession.h"
#include "mail/ui/ClientEmailView.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>
#include <string>

#include <unistd.h>

using namespace tavren;

namespace {

struct Options {
    QString host;
    uint port = 0;
    QString user;
    bool tls = false;
    bool threaded = false;
    std::optional<qint64> select;
    QString folder;
    QString passwordFile;
};

std::optional<Options> parse(QStringList arguments)
{
    Options options;
    options.tls = arguments.removeAll("--tls") > 0;
    options.threaded = arguments.removeAll("--threaded") > 0;
    Log::setDebugLogging(arguments.removeAll("--debug") > 0);
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--select" && hasValue) {
            bool ok = false;
            options.select = arguments[++i].toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        } else if (argument == "--folder" && hasValue) {
            options.folder = arguments[++i];
        } else if (argument == "--password-file" && hasValue) {
            options.passwordFile = arguments[++i];
        } else if (argument.startsWith("--")) {
            return std::nullopt;
        } else {
            positional.append(argument);
        }
    }
    bool portOk = false;
    options.port = positional.size() == 3 ? positional[1].toUInt(&portOk) : 0;
    if (!portOk || options.port > 65535)
        return std::nullopt;
    options.host = positional[0];
    options.user = positional[2];
    return options;
}

std::optional<QString> password(const Options& options)
{
    if (!options.passwordFile.isEmpty()) {
        QFile file(options.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readLine()).trimmed();
    }
    if (::isatty(STDIN_FILENO))
        if (auto saved
            = KeychainHelper::loadCredential(options.host, int(options.port), options.tls, options.user))
            return saved->password;
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    test::takeDarkOption(arguments);
    const std::optional<Options> parsed = parse(arguments);
    if (!parsed) {
        std::cerr << "usage: tavren-mail-window-demo HOST PORT USER [--tls] [--debug] [--password-file FILE] "
                     "[--threaded] [--select ID] [--folder NAME]\n";
        return 2;
    }
    const Options options = *parsed;
    const std::optional<QString> secret = password(options);
    if (!secret) {
        std::cerr << "No password in the keyring for " << options.user.toStdString() << " and none given.\n";
        return 1;
    }

    Favorite board;
    board.id = QUuid::createUuid();
    board.name = options.host;
    board.host = options.host;
    board.port = options.port;
    board.usesTLS = options.tls;
    board.isTavren = true;
    // The demo's choices (conversations on or off) stay in a file of its own: never the user's settings.
    QTemporaryDir settingsFolder;
    Defaults settings(settingsFolder.filePath(QStringLiteral("settings.conf")));
    MailSessionServices services;
    services.defaults = &settings;
    MailSession session(board, options.user, *secret, std::move(services));
    session.setThreaded(options.threaded);

    QMainWindow window;
    auto* view = new ClientEmailView(session);
    window.setCentralWidget(view);
    window.setWindowTitle(view->windowTitle());
    window.setMinimumSize(600, 450);
    window.resize(1000, 640);
    window.show();

    session.onConnected.append([&session, &options, view] {
        if (!options.folder.isEmpty())
            view->selectFolder(options.folder);
        else
            session.loadInbox();
        session.sendCommand("folders");
    });
    if (options.select) {
        QObject::connect(&session, &MailSession::emailListChanged, view, [view, id = *options.select] {
            static bool selected = false;
            if (selected || view->model()->rowOf(id) < 0)
                return;
            selected = true;
            view->setSelectedIds({ id });
        });
    }
    session.connect();
    QObject::connect(&app, &QApplication::lastWindowClosed, &session, [&session, &app] {
        session.disconnect();
        QTimer::singleShot(
            MailSession::quitCloseDelay + std::chrono::milliseconds(100), &app, &QApplication::quit);
    });
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}
