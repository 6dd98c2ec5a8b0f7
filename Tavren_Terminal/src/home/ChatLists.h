#pragma once

#include "favorites/Favorite.h"
#include "home/StatusLookup.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavren {
class Defaults;
}

// What the home window's chat tab lists, decided apart from the drawing: the rooms of every Tavren board
// (people present first), the direct conversations the user has not closed, and what each row says.
namespace tavren::home {

struct RoomEntry {
    Favorite favorite;
    boardstatus::Room room;
};

struct DMEntry {
    Favorite favorite;
    boardstatus::DM dm;
};

// Every board's rooms, stably sorted: rooms with somebody present first, then by last activity, newest
// first (no date: the distant past); equal keys keep the boards' order, then the board's.
QList<RoomEntry> rooms(const QList<Favorite>& boards, const StatusLookup& status);

// Every board's conversations minus the closed ones, stably sorted newest first.  A conversation closed at
// t stays hidden while its last activity is at most t + 1 s (none counts as 1970), the name compared in
// lower case.  Each board's closed-conversation store is read once.
QList<DMEntry> visibleDMs(const QList<Favorite>& boards, const StatusLookup& status, Defaults& defaults);

// The fields of one ChatRow.
struct ChatRowFace {
    QString symbol; // "#" for a room, "@" for a conversation
    QString title;
    QString line;
    std::optional<QDateTime> at;
    qint64 unread = 0;
    std::optional<QString> board; // only when two or more boards are listed
    bool live = false; // somebody is in the room now
    friend bool operator==(const ChatRowFace&, const ChatRowFace&) = default;
};

ChatRowFace roomRow(const RoomEntry& entry, bool showBoard);
ChatRowFace dmRow(const DMEntry& entry, bool showBoard);

// What a row asks `chatSession` for: a room passes its name, a conversation its partner, a board neither.
struct ChatRequest {
    std::optional<QString> room;
    std::optional<QString> dm;
    friend bool operator==(const ChatRequest&, const ChatRequest&) = default;
};
ChatRequest roomRequest(const RoomEntry& entry);
ChatRequest dmRequest(const DMEntry& entry);

QString roomsHeader();
QString messagesHeader();
// "Board" below two boards, else "Boards".
QString chatBoardsHeader(qsizetype boardCount);

// A board row's dot: 1 while the record has chat activity, else 0.
qint64 chatBoardUnread(const std::optional<boardstatus::Status>& status);

inline const QString closeConversationTitle = QStringLiteral("Close Conversation");

} // namespace tavren::home
