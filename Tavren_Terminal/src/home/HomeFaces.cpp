/*
 * Works out the small texts, tints and logo details the home window shows, each from the values
 * passed in and without keeping state. Missing data has a defined result, such as no pill, no
 * badge, a fallback colour or the default port, so a board can be shown without a record.
 */
#include "home/HomeFaces.h"

#include "notifications/ChatNotifier.h"
#include "status/HexColor.h"

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

QString letterIconText(const QString& name)
{
    // Walk code points so that a letter outside the basic plane counts as one letter.
    for (const char32_t point : name.toUcs4()) {
        // Digits, spaces and signs are passed over, so "42 owls" gives "O".
        if (QChar::isLetter(point))
            return QString::fromUcs4(&point, 1).toUpper();
    }
    return u"?"_s;
}

std::optional<QString> badgeText(qint64 count)
{
    if (count < 1)
        return std::nullopt;
    return count >= 100 ? u"99+"_s : QString::number(count);
}

BadgeFace badgeFace(qint64 count, bool dot)
{
    // A count outranks the dot: 3 with the dot set shows the count, and the dot matters only below
    // 1.
    if (count >= 1)
        return BadgeFace::count;
    return dot ? BadgeFace::dot : BadgeFace::none;
}

QString actionTileName(const QString& title, qint64 count)
{
    return count < 1 ? title : title + u", "_s + QString::number(count) + u" new"_s;
}

std::optional<PillText> onlinePill(const std::optional<boardstatus::Status>& status)
{
    if (!status)
        return std::nullopt;
    // Offline is tested before the number of people, so a record marked offline that still counts
    // 4 people shows "Offline". An unset flag counts as not offline.
    if (status->offline.value_or(false))
        return PillText { u"Offline"_s, true };
    if (status->onlineCount < 1)
        return std::nullopt;
    return PillText { QString::number(status->onlineCount) + u" online"_s, false };
}

QString protocolTagText(ConnectionProtocol protocol)
{
    switch (protocol) {
    case ConnectionProtocol::telnet:
        return u"Telnet"_s;
    case ConnectionProtocol::telnetTLS:
        return u"TLS"_s;
    case ConnectionProtocol::ssh:
        return u"SSH"_s;
    case ConnectionProtocol::localShell:
        return u"Local"_s;
    }
    // Leaving out a default case lets the compiler warn about an enumerator without a tag; a value
    // not handled above gets an empty text.
    return {};
}

QColor boardTint(const std::optional<boardstatus::Status>& status)
{
    if (!status || !status->board)
        return boardTintFallback;
    return colorFromHex(status->board->tint, boardTintFallback);
}

QColor gameTint(const boardstatus::Game& game)
{
    return colorFromHex(game.tint, gameTintFallback);
}

int logoPort(const std::optional<boardstatus::Board>& board)
{
    // The range is checked before the cast to int, so 0 or 70000 leads to the default port.
    if (board && board->https && *board->https > 0 && *board->https <= 65535)
        return static_cast<int>(*board->https);
    return LogoCache::defaultPort;
}

std::optional<QString> logoVersion(const boardstatus::StringMap& logos, LogoCache::Shape shape)
{
    const QString version = logos.value(LogoCache::shapeName(shape));
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

bool isMuted(const std::optional<QString>& mutedBoardIDs, const Favorite& favorite)
{
    // Membership is tested on the id's text form, so the stored ids must be written the way
    // Favorite::idText writes them.
    return ChatNotifier::mutedBoardIDs(mutedBoardIDs).contains(Favorite::idText(favorite.id));
}

} // namespace tavren::home
