// tavren-chat-probe HOST PORT USER [--tls] [--room ROOM | --dm USER] [--debug]
//
// A developer's look at a board's chat without a window: logs in with the login saved in the keyring for
// that board and user (or, when there is none, a password read from the first line of standard input),
// prints every event the board sends as a JSON line and the session's state as it changes, and sends each
// further line of standard input as a chat message.  End of input or Ctrl+C quits politely.

#include "TavrenANSI/Log.h"
#include "chat/ChatSession.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <string>

// Last: <termios.h> defines names (ECHO) that the Telnet headers use.
#include "BoardProbe.h"

using namespace tavren;

namespace {

using probe::print;

QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
}

void watch(ChatSession& session)
{
    QObject::connect(&session, &ChatSession::eventReceived, [](const QJsonObject& event) {
        print("event " + QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
    });
    QObject::connect(&session, &ChatSession::connectionStateChanged, [&session] {
        print(QStringLiteral("state connected=%1 reconnecting=%2 attempt=%3 givenUp=%4 error=%5")
                  .arg(session.isChatConnected())
                  .arg(session.isReconnecting())
                  .arg(session.reconnectAttempt())
                  .arg(session.hasGivenUp())
                  .arg(optionalText(session.connectionError())));
    });
    QObject::connect(&session, &ChatSession::conversationChanged, [&session] {
        print("view room=" + optionalText(session.chatChannelName()) + " topic="
            + optionalText(session.chatChannelTopic()) + " dm=" + optionalText(session.viewingDMUser()));
    });
    QObject::connect(&session, &ChatSession::channelsChanged, [&session] {
        QStringList rooms;
        for (const ChatChannelInfo& room : session.chatChannels())
            rooms.append(QStringLiteral("#%1(%2 people, %3 unread)")
                             .arg(room.name)
                             .arg(room.userCount)
                             .arg(room.unread));
        print("rooms " + rooms.join(u' '));
    });
    QObject::connect(&session, &ChatSession::usersChanged, [&session] {
        QStringList people;
        for (const ChatUserPresence& person : session.chatUsers())
            people.append(person.name + (person.isAway ? "(away)" : "") + (person.isBot ? "(bot)" : ""));
        print("people " + people.join(u' '));
    });
    QObject::connect(&session, &ChatSession::dmConversationsChanged, [&session] {
        QStringList conversations;
        for (const ClientDMConversation& c : session.dmConversations())
            conversations.append(QStringLiteral("@%1(%2 unread)").arg(c.otherUser).arg(c.unreadCount));
        print("direct " + conversations.join(u' '));
    });
    QObject::connect(&session, &ChatSession::typingUserChanged,
        [&session] { print("typing " + optionalText(session.typingUser())); });
    QObject::connect(&session.chatMessages(), &ChatMessageList::rowsInserted,
        [&session](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row) {
                const ClientChatMessage& m = session.chatMessages().at(row);
                print(QStringLiteral("line %1 [%2] <%3> %4").arg(row).arg(m.type, m.username, m.body));
            }
        });
    QObject::connect(
        &session.chatMessages(), &ChatMessageList::rowsRemoved, [](const QModelIndex&, int first, int last) {
            print(QStringLiteral("removed %1-%2").arg(first).arg(last));
        });
    QObject::connect(&session.chatMessages(), &ChatMessageList::dataChanged,
        [](const QModelIndex& first, const QModelIndex& last) {
            print(QStringLiteral("changed %1-%2").arg(first.row()).arg(last.row()));
        });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool tls = probe::takeFlag(arguments, "--tls");
    Log::setDebugLogging(probe::takeFlag(arguments, "--debug"));
    const std::optional<QString> room = probe::takeValue(arguments, "--room");
    const std::optional<QString> dm = probe::takeValue(arguments, "--dm");
    int exitCode = 0;
    const std::optional<probe::ProbeLogin> login = probe::probeLogin(arguments, tls,
        "usage: tavren-chat-probe HOST PORT USER [--tls] [--room ROOM | --dm USER] [--debug]\n", true,
        exitCode);
    if (!login)
        return exitCode;

    ChatSession session(login->board, login->user, login->password);
    session.joinRoomOnConnect = room;
    session.dmOnConnect = dm;
    watch(session);

    probe::ProbeInput input([&session] { session.disconnect(); }, ChatSession::quitCloseDelay);
    input.onLine = [&session](const QString& line) { session.sendMessage(line); };

    session.connect();
    return app.exec();
}
