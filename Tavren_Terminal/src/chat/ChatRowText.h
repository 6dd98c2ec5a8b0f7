#pragma once

#include "chat/ChatModel.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tavren {

// Texts of a message row that do not depend on drawing.
struct ChatRowText {
    // A message's time: "'Today' HH:mm", "'Yesterday' HH:mm", "MMM d HH:mm" within this year, else
    // "MMM d, yyyy HH:mm"; days are those of the local calendar at `now`.
    static QString timeText(const QDateTime& when, const QDateTime& now, const QLocale& locale = QLocale());
    // The bare time of a grouped message, shown on hover.
    static QString hoverTimeText(const QDateTime& when, const QLocale& locale = QLocale());
    // A "dm" line whose author is written "to " + name is one the user sent.
    static bool isOutgoingDM(const ClientChatMessage& message);
    // The classic header of a direct message: "DM to bob" or "DM from alice".
    static QString dmHeader(const ClientChatMessage& message);
};

} // namespace tavren
