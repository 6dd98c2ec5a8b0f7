#pragma once

#include "chat/ChatModel.h"

#include <QList>
#include <QString>

namespace tavren {

// The people the new-message sheet lists: the board's directory as it is (the board decides whether it
// lists the user), or while it is empty the people present without the user (names compared ignoring
// case); narrowed to names containing the search text, trimmed of blanks and tabs, ignoring case by Qt's
// Unicode case folding (no language-specific rule such as the Turkish dotted I).  Order is kept.
QList<ChatUserPresence> newMessageCandidates(const QList<ChatUserPresence>& directory,
    const QList<ChatUserPresence>& chatUsers, const QString& username, const QString& search);

// Whether a row gets the dot of a person present now: the exact name among the people present.
bool showsPresenceDot(const QList<ChatUserPresence>& chatUsers, const QString& name);

} // namespace tavren
