/*
 * Turns a board's optional status record into the texts and flags its home page draws.
 * boardPageFace builds the whole value, with countedTitle and chatTileTitle supplying the tile
 * titles. Without a record the titles stay bare, and the online line and the games flag keep their
 * defaults.
 */
#include "home/BoardPageFace.h"

#include "home/GameCatalog.h"
#include "home/StatusText.h"

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

QString countedTitle(const QString& title, const std::optional<boardstatus::Status>& status, qint64 count)
{
    if (!status || count < 1)
        return title;
    return title + separator + QString::number(count);
}

QString chatTileTitle(const std::optional<boardstatus::Status>& status)
{
    if (!status)
        return u"Chat"_s;
    for (const boardstatus::Person& person : status->online) {
        if (person.place == u"chat"_s)
            return u"Chat"_s + separator + person.name;
    }
    if (status->chat > 0)
        return u"Chat"_s + separator + u"new"_s;
    return u"Chat"_s;
}

BoardPageFace boardPageFace(const std::optional<boardstatus::Status>& status)
{
    BoardPageFace face;
    face.mailTitle = countedTitle(u"Mail"_s, status, status ? status->mail : 0);
    face.chatTitle = chatTileTitle(status);
    face.forumsTitle = countedTitle(u"Forums"_s, status, status ? status->messages : 0);
    if (status) {
        face.online = OnlineLine { onlineText(*status), status->onlineCount > 0 };
        // The catalogue adds a club of its own when the board's club is open, so this can be true
        // although the record lists no games.
        face.showsGames = !GameCatalog::entries(*status).isEmpty();
    }
    return face;
}

} // namespace tavren::home
