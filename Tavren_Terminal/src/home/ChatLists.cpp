/*
 * Flattens the status records of several boards into the rows of the chat tab. rooms and
 * visibleDMs ask the lookup for each board's record, skip boards without one, and pair every room
 * or conversation with its board so that a row can still tell where it came from. The row
 * functions then turn an entry into what is drawn, and the request functions turn it into what to
 * open.
 */
#include "home/ChatLists.h"

#include "chat/ClosedDMStore.h"
#include "home/StatusText.h"
#include "status/FavoriteStatusMonitor.h"

#include <algorithm>
#include <limits>

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for a missing date while sorting: it is below every finite date, so undated entries go
// last among their peers, and two of them compare equal.
constexpr boardstatus::Date chatDistantPast = -std::numeric_limits<boardstatus::Date>::infinity();

std::optional<QDateTime> chatDate(const std::optional<boardstatus::Date>& at)
{
    if (!at)
        return std::nullopt;
    return boardstatus::toDateTime(*at);
}

std::optional<QString> chatBoardName(const Favorite& favorite, bool showBoard)
{
    if (!showBoard)
        return std::nullopt;
    return favorite.name;
}

} // namespace

QList<RoomEntry> rooms(const QList<Favorite>& boards, const StatusLookup& status)
{
    QList<RoomEntry> entries;
    for (const Favorite& favorite : boards) {
        // The lookup itself is tested first, so an unset one gives no records instead of being
        // called.
        const std::optional<boardstatus::Status> record = status ? status(favorite) : std::nullopt;
        if (!record)
            continue;
        for (const boardstatus::Room& room : record->chatRooms)
            entries.append({ favorite, room });
    }
    // A room with people but no date still comes before an empty room that was active a minute
    // ago, because dates decide only between rooms of the same kind.
    std::stable_sort(entries.begin(), entries.end(), [](const RoomEntry& a, const RoomEntry& b) {
        const bool aLive = !a.room.people.isEmpty();
        const bool bLive = !b.room.people.isEmpty();
        if (aLive != bLive)
            return aLive;
        return a.room.at.value_or(chatDistantPast) > b.room.at.value_or(chatDistantPast);
    });
    return entries;
}

QList<DMEntry> visibleDMs(const QList<Favorite>& boards, const StatusLookup& status, Defaults& defaults)
{
    QList<DMEntry> entries;
    for (const Favorite& favorite : boards) {
        const std::optional<boardstatus::Status> record = status ? status(favorite) : std::nullopt;
        // Skipping boards without conversations here means the store below is built only where
        // there is something to filter.
        if (!record || record->dms.isEmpty())
            continue;
        const ClosedDMStore closed(defaults, FavoriteStatusMonitor::boardKey(favorite));
        for (const boardstatus::DM& dm : record->dms) {
            if (!closed.isClosed(dm.with, chatDate(dm.at)))
                entries.append({ favorite, dm });
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const DMEntry& a, const DMEntry& b) {
        return a.dm.at.value_or(chatDistantPast) > b.dm.at.value_or(chatDistantPast);
    });
    return entries;
}

ChatRowFace roomRow(const RoomEntry& entry, bool showBoard)
{
    // The values fill ChatRowFace by position, so they must stay in the order in which its fields
    // are declared.
    return { u"#"_s, entry.room.room, roomLine(entry.room), chatDate(entry.room.at), entry.room.unread,
        chatBoardName(entry.favorite, showBoard), !entry.room.people.isEmpty() };
}

ChatRowFace dmRow(const DMEntry& entry, bool showBoard)
{
    return { u"@"_s, entry.dm.with, entry.dm.last.value_or(QString()), chatDate(entry.dm.at), entry.dm.unread,
        chatBoardName(entry.favorite, showBoard), false };
}

ChatRequest roomRequest(const RoomEntry& entry)
{
    return { entry.room.room, std::nullopt };
}

ChatRequest dmRequest(const DMEntry& entry)
{
    return { std::nullopt, entry.dm.with };
}

QString roomsHeader()
{
    return u"Rooms"_s;
}

QString messagesHeader()
{
    return u"Messages"_s;
}

QString chatBoardsHeader(qsizetype boardCount)
{
    return boardCount < 2 ? u"Board"_s : u"Boards"_s;
}

qint64 chatBoardUnread(const std::optional<boardstatus::Status>& status)
{
    // Reduces the chat value to a mark: 5 gives 1, while 0 or a missing record gives 0.
    return status && status->chat > 0 ? 1 : 0;
}

} // namespace tavren::home
