/*
 * Reads a board's status reply, already parsed as JSON, into a Status record in one pass that
 * keeps nothing between calls. The helpers at the top each read one member and settle what a
 * missing or mistyped value becomes; the read functions build one nested entry each and return
 * none to reject it. statusFromReply takes the plain counts itself and passes the arrays to
 * entries, which runs a read function on each element. No error is reported, so a count of 0 can
 * mean that the board sent 0 or that it sent nothing usable.
 */
#include "status/StatusReply.h"

#include "status/InternetDate.h"
#include "status/JsonRead.h"

#include <QJsonArray>

namespace tavren::boardstatus {

namespace {

// T is deduced from both arguments, so they must agree exactly: a bare 0 beside an optional qint64
// does not compile. That is why integerOr takes its fallback as a qint64 and the map callers pass
// StringMap().
template <typename T> T valueOr(const std::optional<T>& value, T fallback)
{
    return value ? *value : std::move(fallback);
}

qint64 integerOr(const QJsonObject& o, const char* key, qint64 fallback)
{
    return valueOr(json::integer(o.value(QLatin1String(key))), fallback);
}

QString stringOr(const QJsonObject& o, const char* key, const QString& fallback)
{
    return valueOr(json::string(o.value(QLatin1String(key))), fallback);
}

std::optional<QString> optionalString(const QJsonObject& o, const char* key)
{
    return json::string(o.value(QLatin1String(key)));
}

// A member that is not a string gives none without reaching the parser; for a string the parser's
// answer is passed on unchanged.
std::optional<Date> date(const QJsonObject& o, const char* key)
{
    const std::optional<QString> text = json::string(o.value(QLatin1String(key)));
    return text ? parseInternetDate(*text) : std::nullopt;
}

// toObject() gives an empty object for any other type, so callers need no check: with "club": 5
// every lookup in it misses, and the club reads as closed with 0 playing.
QJsonObject object(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toObject();
}

// The entries of an array of objects that `read` accepts, in order; none when the value is no array or
// holds anything but objects.
template <typename T, typename Read> QList<T> entries(const QJsonObject& o, const char* key, Read read)
{
    const QJsonValue value = o.value(QLatin1String(key));
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    // Every element's type is checked before the first one is read, so a stray value costs the
    // whole array while a rejected object costs only itself. For moves, [{"game":1}, 7] gives an
    // empty list, but [{"game":1}, {}] gives one move.
    for (const QJsonValue& element : array)
        if (!element.isObject())
            return {};
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue& element : array)
        if (std::optional<T> item = read(element.toObject()))
            items.append(std::move(*item));
    return items;
}

QList<QString> strings(const QJsonObject& o, const char* key)
{
    const QJsonValue value = o.value(QLatin1String(key));
    if (!value.isArray())
        return {};
    QList<QString> items;
    for (const QJsonValue& element : value.toArray()) {
        // Leaves with a new empty list, not with the strings gathered so far: ["ann", 3] gives
        // nothing, not "ann".
        if (!element.isString())
            return {};
        items.append(element.toString());
    }
    return items;
}

std::optional<Move> readMove(const QJsonObject& o)
{
    const std::optional<qint64> game = json::integer(o.value(QLatin1String("game")));
    if (!game)
        return std::nullopt;
    // The braces fill the fields by position, here and in the other read functions, so a change in
    // the order of the record's fields must be followed here. A move without a round counts as
    // round 1, not 0.
    return Move { *game, integerOr(o, "round", 1), date(o, "deadline") };
}

std::optional<Game> readGame(const QJsonObject& o)
{
    const std::optional<QString> id = optionalString(o, "id");
    if (!id)
        return std::nullopt;
    Game game;
    game.id = *id;
    // The id is known to be present at this point, so it serves as the name when the board sends
    // none.
    game.name = stringOr(o, "name", *id);
    game.blurb = stringOr(o, "blurb", QString());
    game.tint = stringOr(o, "tint", QStringLiteral("#1C1C1E"));
    game.logos = valueOr(json::stringMap(o.value(QLatin1String("logos"))), StringMap());
    // A move without its "game" number is dropped here alone; the game that holds it is kept.
    game.yourMove = entries<Move>(o, "yourMove", readMove);
    game.openSeats = integerOr(o, "openSeats", 0);
    game.playing = integerOr(o, "playing", 0);
    return game;
}

std::optional<Board> readBoard(const QJsonValue& value, const QString& boardName)
{
    // None means that the board sent no branding object at all. An empty object still gives a
    // Board, with the fallback name, no logos and neither port nor tint.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    return Board { stringOr(o, "name", boardName), json::integer(o.value(QLatin1String("https"))),
        valueOr(json::stringMap(o.value(QLatin1String("logos"))), StringMap()), optionalString(o, "tint") };
}

std::optional<Person> readPerson(const QJsonObject& o)
{
    const std::optional<QString> name = optionalString(o, "name");
    if (!name)
        return std::nullopt;
    return Person { *name, stringOr(o, "where", QStringLiteral("online")) };
}

// Only the id is required. An item with nothing else has an empty sender and subject, no date, and
// counts as read.
std::optional<MailItem> readMail(const QJsonObject& o)
{
    const std::optional<qint64> id = json::integer(o.value(QLatin1String("id")));
    if (!id)
        return std::nullopt;
    return MailItem { *id, json::integer(o.value(QLatin1String("thread"))), stringOr(o, "from", QString()),
        stringOr(o, "subject", QString()), date(o, "at"),
        valueOr(json::boolean(o.value(QLatin1String("unread"))), false) };
}

std::optional<Room> readRoom(const QJsonObject& o)
{
    const std::optional<QString> name = optionalString(o, "room");
    if (!name)
        return std::nullopt;
    Room room;
    room.room = *name;
    room.topic = optionalString(o, "topic");
    room.people = strings(o, "people");
    const QJsonValue last = o.value(QLatin1String("last"));
    // Without a "last" object the three fields stay as they are in a new Room, and the room itself
    // is still listed.
    if (last.isObject()) {
        const QJsonObject l = last.toObject();
        room.lastFrom = optionalString(l, "from");
        room.lastText = optionalString(l, "text");
        room.at = date(l, "at");
    }
    room.unread = integerOr(o, "unread", 0);
    return room;
}

std::optional<DM> readDM(const QJsonObject& o)
{
    const std::optional<QString> with = optionalString(o, "with");
    if (!with)
        return std::nullopt;
    return DM { *with, optionalString(o, "last"), date(o, "at"), integerOr(o, "unread", 0) };
}

} // namespace

Status statusFromReply(const QJsonObject& reply, const QString& boardName)
{
    Status status;
    const QJsonObject club = object(reply, "club");
    status.clubOpen = valueOr(json::boolean(club.value(QLatin1String("open"))), false);
    status.clubPlaying = integerOr(club, "playing", 0);
    status.messages = integerOr(reply, "messages", 0);
    status.mail = integerOr(reply, "mail", 0);
    status.chat = integerOr(reply, "chat", 0);
    status.games = entries<Game>(reply, "games", readGame);
    status.board = readBoard(reply.value(QLatin1String("board")), boardName);
    const QJsonObject online = object(reply, "online");
    // The count is taken as sent and not compared with the list below: a count of 5 with an empty
    // "people" array gives 5 online and no names.
    status.onlineCount = integerOr(online, "count", 0);
    status.online = entries<Person>(online, "people", readPerson);
    status.recentMail = entries<MailItem>(reply, "recentMail", readMail);
    status.chatRooms = entries<Room>(reply, "chatRooms", readRoom);
    status.dms = entries<DM>(reply, "dms", readDM);
    // Kept optional, unlike the logos above, so a reply without a usable map stays distinct from
    // one with an empty map.
    status.avatars = json::stringMap(reply.value(QLatin1String("avatars")));
    return status;
}

} // namespace tavren::boardstatus
