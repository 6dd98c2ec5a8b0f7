/*
 * Words a board's status record as the short texts the home shows. summaryText collects lines for
 * games, the Club and chat and joins them with `separator`, while statusLines gives separate
 * chips. namesSummary is the shared way to shorten a list of names. With nothing to say,
 * summaryText returns none, whereas onlineText and chatLine fall back to a fixed sentence.
 */
#include "home/StatusText.h"

#include <algorithm>
#include <cmath>

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList namesInChat(const boardstatus::Status& status)
{
    QStringList names;
    for (const boardstatus::Person& person : status.online) {
        if (person.place == "chat"_L1)
            names.append(person.name);
    }
    return names;
}

QString inChatSentence(const QStringList& names)
{
    // Callers pass at least one name; an empty list would leave the sentence without a subject.
    return namesSummary(names) + (names.size() == 1 ? u" is in Chat"_s : u" are in Chat"_s);
}

std::optional<QString> yourMoveLine(const boardstatus::Game& game)
{
    if (game.yourMove.isEmpty())
        return std::nullopt;
    // A single waiting game is named by its number, as in "Your move in Chess game #12"; several
    // are only counted, as in "Your move in 3 Chess games".
    if (game.yourMove.size() == 1)
        return u"Your move in "_s + game.name + u" game #"_s + QString::number(game.yourMove.first().game);
    return u"Your move in "_s + QString::number(game.yourMove.size()) + u' ' + game.name + u" games"_s;
}

qint64 clubPlayers(const boardstatus::Status& status)
{
    const auto club = std::find_if(status.games.begin(), status.games.end(),
        [](const boardstatus::Game& game) { return game.id == "club"_L1; });
    // A listed game with the id "club" wins even when its count is 0; clubPlaying serves only when
    // no such game is listed.
    return club != status.games.end() ? club->playing : status.clubPlaying;
}

} // namespace

QString namesSummary(const QStringList& names)
{
    switch (names.size()) {
    case 0:
        return {};
    case 1:
        return names.first();
    case 2:
        return names[0] + u" and "_s + names[1];
    default:
        // Two names are spelled out and the rest counted: A, B, C and D give "A, B and 2 more".
        return names[0] + u", "_s + names[1] + u" and "_s + QString::number(names.size() - 2) + u" more"_s;
    }
}

std::optional<QString> summaryText(const std::optional<boardstatus::Status>& status)
{
    if (!status)
        return std::nullopt;
    QStringList lines;
    for (const boardstatus::Game& game : status->games) {
        if (const std::optional<QString> line = yourMoveLine(game))
            lines.append(*line);
    }
    if (const qint64 club = clubPlayers(*status); club > 0)
        lines.append(QString::number(club) + u" at the Club"_s);
    if (const QStringList chatting = namesInChat(*status); !chatting.isEmpty())
        lines.append(inChatSentence(chatting));
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(separator);
}

QList<StatusChip> statusLines(const std::optional<boardstatus::Status>& status)
{
    QList<StatusChip> chips;
    if (!status)
        return chips;
    if (status->yourMoveCount() >= 1)
        chips.append({ u"Your move"_s, true });
    if (status->mail > 0)
        chips.append({ QString::number(status->mail) + u" mail"_s, false });
    if (status->messages > 0)
        chips.append({ QString::number(status->messages) + u" new"_s, false });
    if (status->chat > 0)
        chips.append({ u"Chat"_s, false });
    return chips;
}

QString onlineText(const boardstatus::Status& status)
{
    // Tested first, so an offline record never shows its counts. An unset flag reads as reachable.
    if (status.offline.value_or(false))
        return u"Can't reach the board right now"_s;
    if (status.onlineCount < 1)
        return u"Nobody else on right now"_s;
    const QString count = QString::number(status.onlineCount) + u" online"_s;
    // A board may count people it does not name; the count then stands alone rather than an empty list.
    if (status.online.isEmpty())
        return count;
    QStringList taken;
    // first() must not be asked for more than the list holds, hence the minimum.
    for (const boardstatus::Person& person :
        status.online.first(std::min<qsizetype>(3, status.online.size())))
        taken.append(person.name);
    // Measured against the board's count, not the list's length. With 5 online and A, B, C taken,
    // the text ends in "A, B, C and 2 more"; with 3 online nothing is left over, and namesSummary
    // gives "A, B and 1 more".
    const qint64 rest = status.onlineCount - taken.size();
    const QString list = rest > 0 ? taken.join(u", "_s) + u" and "_s + QString::number(rest) + u" more"_s
                                  : namesSummary(taken);
    return count + separator + list;
}

std::optional<QString> deadlineText(const std::optional<boardstatus::Date>& deadline, boardstatus::Date now)
{
    if (!deadline)
        return std::nullopt;
    const double left = *deadline - now;
    // Written as a negation so that NaN, which fails every comparison, also stops here instead of
    // reaching the integer casts below.
    if (!(left > 0))
        return u"time's up"_s;
    // Minutes round down but never below 1: 150 s gives "2 min left" and 20 s gives "1 min left".
    if (left < 3600)
        return QString::number(std::max<qint64>(1, static_cast<qint64>(left / 60))) + u" min left"_s;
    // Hours run up to two days: 172799 s gives "47 h left" and 172800 s gives "2 days left", so
    // the day text never needs a singular.
    if (left < 172800)
        return QString::number(static_cast<qint64>(left / 3600)) + u" h left"_s;
    // Days far in the future still give a number, not an overflow.
    const double days = std::min(std::floor(left / 86400), 1e15);
    return QString::number(static_cast<qint64>(days)) + u" days left"_s;
}

QString roomLine(const boardstatus::Room& room)
{
    if (!room.people.isEmpty())
        return namesSummary(room.people) + u" here"_s;
    // Both parts are needed for the last message; with either missing, the topic is shown, or an
    // empty text without one.
    if (room.lastFrom && room.lastText)
        return *room.lastFrom + u": "_s + *room.lastText;
    return room.topic.value_or(QString());
}

QString chatLine(const std::optional<boardstatus::Status>& status)
{
    if (status) {
        // People present come before unread activity, so "New messages" appears only when nobody
        // is listed in chat.
        if (const QStringList chatting = namesInChat(*status); !chatting.isEmpty())
            return inChatSentence(chatting);
        if (status->chat > 0)
            return u"New messages"_s;
    }
    return u"Nobody in Chat"_s;
}

} // namespace tavren::home
