#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace tavren {

class ChatNotifier;
class Defaults;
class TerminalSession;

// The board's chat and mail events as a terminal session sees them: a chat notification goes to the
// notifier, an opened or listed direct-message conversation updates the board's closed-conversation store
// (shared with the chat client), and an unread-mail count is published on the session for the toolbar.
// Every other event is accepted and changes nothing.  Main thread only.
class TerminalChatEvents {
public:
    struct Services {
        Defaults* defaults = nullptr; // the standard settings when not set
        ChatNotifier* notifier = nullptr; // the shared notifier when not set
    };

    // The board's "chat" command.
    static void handleChatEvent(TerminalSession& session, const QJsonObject& json, const Services& services);
    // The board's "email" command.
    static void handleUnreadCount(TerminalSession& session, const QJsonObject& json);

    // The host, "_" and the port in decimal: the name of the board in per-board stored state.
    static QString boardKey(const TerminalSession& session);
    // An ISO 8601 date-time, without and then with fractional seconds; invalid when neither reads.
    static QDateTime parseDate(const QString& text);

private:
    static void moveDismissedConversations(
        const QString& boardKey, const QJsonObject& json, Defaults& defaults);
};

} // namespace tavren
