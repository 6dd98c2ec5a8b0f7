/*
 * Turns a favourite and its optional board status into plain values for a card, a compact row or a
 * plain row. A missing status is valid input throughout and means nothing is known yet, so counts
 * become zero and marks stay off.
 */
#include "home/BoardFaces.h"

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

namespace {

bool hasWideLogo(const std::optional<boardstatus::Status>& status)
{
    return status && status->board && status->board->logos.contains(u"wide"_s);
}

QList<TileFace> tiles(const std::optional<boardstatus::Status>& status)
{
    const qint64 mail = status ? status->mail : 0;
    const qint64 messages = status ? status->messages : 0;
    const bool chatDot = status && status->chat > 0;
    // The order must match TileKind. Mail and forums carry numbers, while chat shows only a dot,
    // so its count stays 0.
    return {
        { u"Terminal"_s, u"terminal"_s, true, 0, false },
        { u"Mail"_s, u"envelope"_s, false, mail, false },
        { u"Chat"_s, u"bubble.left.and.bubble.right"_s, false, 0, chatDot },
        { u"Forums"_s, u"text.bubble"_s, false, messages, false },
    };
}

} // namespace

QString boardHomeName(const Favorite& favorite)
{
    return favorite.name + u" home"_s;
}

CardFace cardFace(
    const Favorite& favorite, const std::optional<boardstatus::Status>& status, bool hasCredentials)
{
    CardFace face;
    face.homeName = boardHomeName(favorite);
    face.titleRow = hasWideLogo(status);
    face.host = favorite.host;
    face.keyMark = hasCredentials;
    face.summary = summaryText(status);
    face.tiles = tiles(status);
    face.gamesTile = status && (!status->games.isEmpty() || status->clubOpen);
    return face;
}

CompactRowFace compactRowFace(const Favorite& favorite, const std::optional<boardstatus::Status>& status)
{
    CompactRowFace face;
    // Offline wins over a count, and an unset offline value counts as not offline. With it unset,
    // an onlineCount of 3 gives the count mark and 0 gives no mark.
    if (status && status->offline.value_or(false)) {
        face.online = OnlineMark::offline;
    } else if (status && status->onlineCount >= 1) {
        face.online = OnlineMark::count;
        face.onlineCount = status->onlineCount;
    }
    // Five status lines give the first three chips; a shorter list is taken whole.
    face.chips = statusLines(status).mid(0, maxCompactChips);
    if (face.chips.isEmpty())
        face.secondLine = status ? u"Nothing new"_s : favorite.host;
    return face;
}

PlainRowFace plainRowFace(const Favorite& favorite, bool hasCredentials)
{
    PlainRowFace face;
    // A local shell has no address to show; other protocols read as host, colon and port.
    face.address = favorite.connectionProtocol == ConnectionProtocol::localShell
        ? u"Local Shell"_s
        : favorite.host + u':' + QString::number(favorite.port);
    face.keyMark = hasCredentials;
    return face;
}

} // namespace tavren::home
