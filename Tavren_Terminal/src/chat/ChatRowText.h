#pragma once

#include "chat/ChatModel.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tavren {

// The point sizes of a row's texts and its avatar for the chat text size S.
struct ChatRowSizes {
    double classicSmall = 0; // time, "@" room, bot mark
    double classicName = 0;
    double classicBody = 0;
    double bubbleBody = 0;
    double bubbleName = 0;
    double meta = 0; // bubble kind label and time; system line text
    double systemTime = 0;
    double botBadge = 0;
    double hoverTime = 0;
    double edited = 0;
    double reactions = 0;
    double reactionCount = 0;
    double avatarSide = 0;

    static ChatRowSizes forTextSize(double size);
};

// Texts of a message row that do not depend on drawing.
struct ChatRowText {
    // A message's time: "Today 14:05", "Yesterday 14:05", else the month and day ("Mar 3 14:05"), with the
    // year when it is not this one ("Mar 3, 2024 14:05"), the date in the locale's own form ("3. März");
    // days are those of the local calendar at `now`.
    static QString timeText(const QDateTime& when, const QDateTime& now, const QLocale& locale = QLocale());
    // The bare time of a grouped message, shown on hover.
    static QString hoverTimeText(const QDateTime& when, const QLocale& locale = QLocale());
    // A "dm" line whose author is written "to " + name is one the user sent.
    static bool isOutgoingDM(const ClientChatMessage& message);
    // The classic header of a direct message: "DM to bob" or "DM from alice".
    static QString dmHeader(const ClientChatMessage& message);
};

} // namespace tavren
