// tavren-forums-probe HOST PORT USER [--tls] [--debug]
//
// A developer's look at a board's forums without a window: logs in with the login saved in the keyring for
// that board and user (or, when there is none, a password read from the first line of standard input),
// prints every event the board sends as a JSON line and the session's state as it changes.  Each further
// line of standard input is a request:
//
//     tree | refresh | older | markread | forum ID | thread ID | search QUERY | post SUBJECT|BODY |
//     reply ID BODY | edit ID BODY | delete ID | block USER | unblock USER
//
// End of input or Ctrl+C quits politely.

#include "TavrenANSI/Log.h"
#include "forums/ForumsSession.h"

#include <QCoreApplication>
#include <QJsonDocument>

// Last: <termios.h> defines names (ECHO) that the Telnet headers use.
#include "BoardProbe.h"

using namespace tavren;

namespace {

using probe::print;

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void watch(ForumsSession& session)
{
    QObject::connect(&session, &ForumsSession::eventReceived, [](const QJsonObject& event) {
        print("event " + QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
    });
    QObject::connect(&session, &ForumsSession::connectionStateChanged, [&session] {
        print(QStringLiteral("state connected=%1 reconnecting=%2 attempt=%3 givenUp=%4 error=%5")
                  .arg(yesNo(session.isForumsConnected()))
                  .arg(yesNo(session.isReconnecting()))
                  .arg(session.reconnectAttempt())
                  .arg(yesNo(session.hasGivenUp()))
                  .arg(session.connectionError().value_or(QStringLiteral("-"))));
    });
    QObject::connect(&session, &ForumsSession::selectedForumChanged,
        [&session] { print("forum " + session.selectedForumId().value_or(QStringLiteral("-"))); });
    QObject::connect(&session, &ForumsSession::isLoadingThreadsChanged, [&session] {
        if (!session.isLoadingThreads())
            print(
                QStringLiteral("threads %1 of %2").arg(session.threads().size()).arg(session.totalThreads()));
    });
    QObject::connect(&session, &ForumsSession::openThreadChanged,
        [&session] { print("open " + session.openThreadRootId().value_or(QStringLiteral("-"))); });
    QObject::connect(&session, &ForumsSession::threadMessagesChanged,
        [&session] { print(QStringLiteral("messages %1").arg(session.threadMessages().size())); });
    QObject::connect(&session, &ForumsSession::lastErrorChanged, [&session] {
        if (session.lastError()) {
            print("error " + *session.lastError());
            session.clearLastError();
        }
    });
}

void sent(const QString& command, bool wentOut)
{
    if (!wentOut)
        print(command + " not sent");
}

void runCommand(ForumsSession& session, const QString& line)
{
    const QString command = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1).trimmed();
    const QString first = argument.section(u' ', 0, 0);
    const QString rest = argument.section(u' ', 1);
    if (command.isEmpty())
        return;
    if (command == u"tree")
        sent(command, session.requestTree());
    else if (command == u"refresh")
        session.refresh();
    else if (command == u"older")
        sent(command, session.loadOlderThreads());
    else if (command == u"markread" && session.selectedForumId())
        sent(command, session.markAllRead(*session.selectedForumId()));
    else if (command == u"forum" && !argument.isEmpty())
        session.selectForum(argument);
    else if (command == u"thread" && !argument.isEmpty())
        sent(command, session.openThread(argument));
    else if (command == u"search" && !argument.isEmpty())
        sent(command, session.search(argument));
    else if (command == u"post" && session.selectedForumId() && argument.contains(u'|'))
        sent(command,
            session.postThread(
                *session.selectedForumId(), argument.section(u'|', 0, 0), argument.section(u'|', 1)));
    else if (command == u"reply" && !rest.isEmpty())
        sent(command, session.reply(first, rest));
    else if (command == u"edit" && !rest.isEmpty())
        sent(command, session.editMessage(first, rest));
    else if (command == u"delete" && !argument.isEmpty())
        sent(command, session.deleteMessage(argument));
    else if ((command == u"block" || command == u"unblock") && !argument.isEmpty())
        sent(command, session.setBlocked(command == u"block", argument));
    else
        print("unknown command " + command);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool tls = probe::takeFlag(arguments, "--tls");
    Log::setDebugLogging(probe::takeFlag(arguments, "--debug"));
    int exitCode = 0;
    const std::optional<probe::ProbeLogin> login = probe::probeLogin(
        arguments, tls, "usage: tavren-forums-probe HOST PORT USER [--tls] [--debug]\n", false, exitCode);
    if (!login)
        return exitCode;

    ForumsSession session(login->board, login->user, login->password);
    watch(session);
    probe::ProbeInput input([&session] { session.disconnect(); }, ForumsSession::logoffCloseDelay);
    input.onLine = [&session](const QString& line) { runCommand(session, line.trimmed()); };

    session.connect();
    return app.exec();
}
