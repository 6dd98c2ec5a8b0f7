// tavren-compose-demo HOST PORT USER [--reply ID | --reply-all ID | --forward ID] [--tls] [--debug]
//                     [--password-file FILE] [--rich] [--attach FILE]... [--to TEXT] [--dark]
//
// Opens one compose window on a board's mail until the mail window opens them from its buttons: a new
// message, or an answer to or a forward of message ID once the board has sent it.  The password is the
// first line of --password-file, else the keyring's for that board and user, else the first line of
// standard input.  For a look at the window:
// --rich starts in rich text, --attach drops files on the window, --to types into the To field, --dark makes
// the desktop dark.

#include "DarkPalette.h"

#include "TavrenANSI/Log.h"
#include "connections/KeychainHelper.h"
#include "mail/ComposeBuilders.h"
#include "mail/MailSession.h"
#include "mail/ui/AutocompleteField.h"
#include "mail/ui/ComposeEmailView.h"
#include "mail/ui/ComposeWindow.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <iostream>
#include <string>

#include <unistd.h>

using namespace tavren;

namespace {

enum class Mode { compose, reply, replyAll, forward };

// The defaults stand for options not given: an empty `passwordFile` or `to` means none, and
// `messageId` counts only when the mode isn't compose.
struct Options {
    QString host;
    uint port = 0;
    QString user;
    bool tls = false;
    Mode mode = Mode::compose;
    qint64 messageId = 0;
    bool rich = false;
    QStringList attachments;
    QString to;
    QString passwordFile;
};

// Options without a value are taken out first, wherever they stand, so the loop sees only options
// with a value and the three positional arguments. Any unknown option gives no result.
std::optional<Options> parse(QStringList arguments)
{
    Options options;
    options.tls = arguments.removeAll("--tls") > 0;
    Log::setDebugLogging(arguments.removeAll("--debug") > 0);
    options.rich = arguments.removeAll("--rich") > 0;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // An option that stands last without its value matches none of the branches that need one
        // and ends in the "--" branch, which rejects the command line.
        const bool hasValue = i + 1 < arguments.size();
        if ((argument == "--reply" || argument == "--reply-all" || argument == "--forward") && hasValue) {
            // When several of these are given, the last one sets both mode and ID.
            options.mode = argument == "--reply" ? Mode::reply
                : argument == "--reply-all"      ? Mode::replyAll
                                                 : Mode::forward;
            bool ok = false;
            options.messageId = arguments[++i].toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        } else if (argument == "--attach" && hasValue) {
            options.attachments.append(arguments[++i]);
        } else if (argument == "--password-file" && hasValue) {
            options.passwordFile = arguments[++i];
        } else if (argument == "--to" && hasValue) {
            options.to = arguments[++i];
        } else if (argument.startsWith("--")) {
            return std::nullopt;
        } else {
            positional.append(argument);
        }
    }
    bool portOk = false;
    // With any other number of positional arguments `portOk` stays false, so one test below covers
    // a wrong count, a port that isn't a number and one out of range, such as 0 or 65536.
    options.port = positional.size() == 3 ? positional[1].toUInt(&portOk) : 0;
    if (!portOk || options.port == 0 || options.port > 65535)
        return std::nullopt;
    options.host = positional[0];
    options.user = positional[2];
    return options;
}

std::optional<QString> password(const Options& options)
{
    // A file that was named but can't be opened ends the search; neither the keyring nor standard
    // input is tried after it.
    if (!options.passwordFile.isEmpty()) {
        QFile file(options.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readLine()).trimmed();
    }
    // The keyring is asked only when standard input is a terminal, so a piped password wins over a
    // saved one.
    if (::isatty(STDIN_FILENO))
        if (auto saved
            = KeychainHelper::loadCredential(options.host, int(options.port), options.tls, options.user))
            return saved->password;
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // Only the carriage return of a CRLF line end goes; blanks in the password stay, whereas the
    // line from a file is trimmed at both ends.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// Only reply-all needs the session, for the user's own addresses. Compose leaves the switch and
// gets a blank state.
ComposeEmailState stateFor(
    const Options& options, const ClientEmailDetail& message, const MailSession& session)
{
    switch (options.mode) {
    case Mode::reply:
        return makeReply(message);
    case Mode::replyAll:
        return makeReplyAll(message, session.ownAddresses());
    case Mode::forward:
        return makeForward(message);
    case Mode::compose:
        break;
    }
    return ComposeEmailState::blank();
}

void openWindow(MailSession& session, ComposeEmailState state, const Options& options)
{
    ComposeWindow* window = ComposeWindow::open(session, std::move(state));
    for (const QString& path : options.attachments)
        window->form()->addDroppedFile(path);
    if (!options.to.isEmpty()) {
        AutocompleteField* to = window->form()->toField();
        // The cursor goes to the end so that the text follows any recipients a reply has already
        // filled in.
        to->editor()->setFocus();
        to->editor()->moveCursor(QTextCursor::End);
        to->editor()->insertPlainText(options.to);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // Has to come before parse(), which would reject a "--dark" still in the list.
    test::takeDarkOption(arguments);
    const std::optional<Options> parsed = parse(arguments);
    if (!parsed) {
        std::cerr << "usage: tavren-compose-demo HOST PORT USER [--reply ID | --reply-all ID | --forward ID] "
                     "[--tls] [--debug] [--password-file FILE] [--rich] [--attach FILE]... [--to TEXT]\n";
        return 2;
    }
    // The handlers below hold this by reference, which works because main() stays in exec() while
    // they run.
    const Options options = *parsed;
    const std::optional<QString> secret = password(options);
    if (!secret) {
        std::cerr << "No password in the keyring for " << options.user.toStdString() << " and none given.\n";
        return 1;
    }
    if (options.rich)
        Defaults::standard().setValue(ComposeEmailView::richTextKey, true);

    Favorite board;
    board.id = QUuid::createUuid();
    board.name = options.host;
    board.host = options.host;
    board.port = options.port;
    board.usesTLS = options.tls;
    board.isTavren = true;
    MailSession session(board, options.user, *secret);
    session.connect();
    if (options.mode == Mode::compose) {
        // The users the completion offers come once the board answers; the window asks for them.
        session.onConnected.append([&session, &options] {
            // openWindow() has typed the text before the board answered, when there were no users
            // to offer. It is typed again 300 ms after connecting, so that completion runs with
            // them.
            if (!options.to.isEmpty())
                QTimer::singleShot(300, &session, [&session, &options] {
                    const auto windows = QApplication::topLevelWidgets();
                    for (QWidget* widget : windows)
                        if (auto* window = qobject_cast<ComposeWindow*>(widget)) {
                            QPlainTextEdit* to = window->form()->toField()->editor();
                            // Without this the second typing would add to the first: "bob" would
                            // become "bobbob".
                            to->clear();
                            to->insertPlainText(options.to);
                        }
                });
        });
        openWindow(session, ComposeEmailState::blank(), options);
    } else {
        // A reply or forward has no window at first; it opens when the session's selected message
        // is the one asked for.
        session.onConnected.append([&session, &options] { session.markRead(options.messageId); });
        QObject::connect(&session, &MailSession::selectedEmailChanged, &session, [&session, &options] {
            // The signal can come with no message, with another one or more than once, so the
            // window opens for the first match only. The flag is set before opening, so a signal
            // raised meanwhile can't open a second.
            static bool opened = false;
            const std::optional<ClientEmailDetail>& message = session.selectedEmail();
            if (opened || !message || message->id != options.messageId)
                return;
            opened = true;
            openWindow(session, stateFor(options, *message, session), options);
        });
    }
    // The event loop runs on for 100 ms longer than the session's own closing delay, so the
    // disconnect can finish before the program ends.
    QObject::connect(&app, &QApplication::lastWindowClosed, &session, [&session, &app] {
        session.disconnect();
        QTimer::singleShot(
            MailSession::quitCloseDelay + std::chrono::milliseconds(100), &app, &QApplication::quit);
    });
    // Otherwise Qt would quit as soon as the last window closed, and the delayed quit above would
    // have no effect.
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}
