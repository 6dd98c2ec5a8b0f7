// tavren-chat-probe HOST PORT USER [--tls] [--room ROOM | --dm USER] [--debug]
//
// A developer's look at a board's chat without a window: logs in with the login saved in the keyring for
// that board and user (or, when there is none, a password read from the first line of standard input),
// prints every event the board sends as a JSON line and the session's state as it changes, and sends each
// further line of standard input as a chat message.  End of input or Ctrl+C quits politely.

#include "TavrenANSI/Log.h"
#include "chat/ChatSession.h"
#include "connections/KeychainHelper.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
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
    std::string line;
    const bool ok = bool(std::getline(std::cin, line));
    if (isTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << std::endl;
    }
    if (!ok)
        return std::nullopt;
    return QString::fromStdString(line);
}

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
    auto takeFlag = [&](const QString& flag) { return arguments.removeAll(flag) > 0; };
    auto takeValue = [&](const QString& flag) -> std::optional<QString> {
        const qsizetype at = arguments.indexOf(flag);
        if (at < 0 || at + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments.at(at + 1);
        arguments.remove(at, 2);
        return value;
    };
    const bool tls = takeFlag("--tls");
    Log::setDebugLogging(takeFlag("--debug"));
    const std::optional<QString> room = takeValue("--room");
    const std::optional<QString> dm = takeValue("--dm");
    bool portOk = false;
    const uint port = arguments.size() == 3 ? arguments.at(1).toUInt(&portOk) : 0;
    if (!portOk || port > 65535) {
        std::cerr << "usage: tavren-chat-probe HOST PORT USER [--tls] [--room ROOM | --dm USER] [--debug]\n";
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

    ChatSession session(
        [&] {
            Favorite favorite;
            favorite.id = QUuid::createUuid();
            favorite.name = favorite.host = host;
            favorite.port = port;
            favorite.usesTLS = tls;
            favorite.isTavren = true;
            return favorite;
        }(),
        user, password);
    session.joinRoomOnConnect = room;
    session.dmOnConnect = dm;
    watch(session);

    auto quit = [&session, &app] {
        session.disconnect();
        QTimer::singleShot(
            ChatSession::quitCloseDelay + std::chrono::milliseconds(100), &app, &QCoreApplication::quit);
    };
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
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            quit();
            return;
        }
        session.sendMessage(QString::fromStdString(line));
    });

    session.connect();
    return app.exec();
}
