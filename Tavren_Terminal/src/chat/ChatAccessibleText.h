#pragma once

#include "chat/ChatListEntries.h"
#include "chat/ChatModel.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace tavren {

// What a screen reader reads for the lines of the message list, which are painted and so have no text of
// their own: a message as its author, time and body; a day separator as its label, with "NEW" when it
// carries the unread marker; the unread divider as "New messages".
struct ChatAccessibleText {
    static QString message(
        const ClientChatMessage& message, const QDateTime& now, const QLocale& locale = QLocale());
    static QString separator(const QString& dayLabel, bool showsNew);
    static QString divider();
    static QString pagingRow(bool loading);
    // The side panel's rows, with their state: "#lobby, new messages, open", "bob, 2 unread".
    static QString roomRow(const QString& room, bool unread, bool current);
    static QString conversationRow(const QString& user, int unread, bool current);
    // The elements one line of the list reads as, top to bottom (a message line may carry a separator and
    // the divider above it); none for the bottom marker.  `message` is the line's message, if it has one.
    static QStringList line(const ChatListEntry& entry, const ClientChatMessage* message, bool loadingHistory,
        const QDateTime& now, const QLocale& locale = QLocale());
};

} // namespace tavren
