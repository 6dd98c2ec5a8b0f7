/*
 * Turns a board's status record into its JSON form and back, and converts between its dates and
 * QDateTime. Status::toJson and Status::fromJson stand at the top; below them each nested record
 * has an encode and a decode function, which must agree on key names and on the fields that may be
 * absent. Decoding is all or nothing: a failure in a nested record travels up as an empty optional
 * until fromJson itself gives none. The functions share no state and can be called in any order.
 */
#include "status/BoardStatus.h"

#include "status/JsonRead.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

namespace tavren::boardstatus {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceEpochMs = 978307200000;

// Reads one required field into `out`; false (and the whole record fails) when it is missing or mistyped.
template <typename T, typename Reader>
bool required(const QJsonObject& object, const char* key, T& out, Reader read)
{
    // A missing key gives an undefined QJsonValue, and this relies on the reader refusing it, as
    // listOf, stringList and storedDate do by testing the type first. On failure `out` keeps what
    // it held.
    std::optional<T> value = read(object.value(QLatin1String(key)));
    if (!value)
        return false;
    out = std::move(*value);
    return true;
}

// An optional field: a missing key reads as no value; a present key of the wrong type fails the record.
template <typename T, typename Reader>
bool optional(const QJsonObject& object, const char* key, std::optional<T>& out, Reader read)
{
    // The undefined value is tested before the reader runs, because a reader such as storedDate
    // answers a missing key and a wrong type alike. A JSON null is not undefined: a null
    // "deadline" fails the record, where leaving the key out does not.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        out.reset();
        return true;
    }
    out = read(value);
    return out.has_value();
}

// The counterpart of optional(): an absent value leaves its key out instead of writing a null,
// which storedDate, for one, would refuse.
template <typename T> void put(QJsonObject& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object.insert(QLatin1String(key), json::toValue(*value));
}

template <typename T, typename Encode> QJsonArray arrayOf(const QList<T>& items, Encode encode)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(encode(item));
    return array;
}

// Every element must decode, else the whole array (and so the record) fails.
template <typename T, typename Decode> std::optional<QList<T>> listOf(const QJsonValue& value, Decode decode)
{
    // An empty array is no failure and gives an empty list. T cannot be deduced from the decoder,
    // so callers name it, as in listOf<Move>.
    if (!value.isArray())
        return std::nullopt;
    QList<T> items;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<T> item = decode(element.toObject());
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}

// listOf takes arrays of objects, so plain strings have a reader of their own with the same rule:
// one element of another type fails the whole list.
std::optional<QList<QString>> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QString> items;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        items.append(element.toString());
    }
    return items;
}

// Zero is a real date, the start of 2001, so absence is told by the empty optional and not by the
// number.
std::optional<Date> storedDate(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

QJsonObject encodeMove(const Move& move)
{
    QJsonObject o { { "game", move.game }, { "round", move.round } };
    put(o, "deadline", move.deadline);
    return o;
}

// The chain stops at the first field that fails, and the half-filled record is dropped. The
// default round of 1 in Move is no fallback here: a move without "round" does not decode.
std::optional<Move> decodeMove(const QJsonObject& o)
{
    Move m;
    if (required(o, "game", m.game, json::integer) && required(o, "round", m.round, json::integer)
        && optional(o, "deadline", m.deadline, storedDate))
        return m;
    return std::nullopt;
}

QJsonObject encodeGame(const Game& game)
{
    return { { "id", game.id }, { "name", game.name }, { "blurb", game.blurb }, { "tint", game.tint },
        { "logos", json::toValue(game.logos) }, { "yourMove", arrayOf(game.yourMove, encodeMove) },
        { "openSeats", game.openSeats }, { "playing", game.playing } };
}

// One bad move in "yourMove" fails the game and, through listOf<Game>, the whole status.
std::optional<Game> decodeGame(const QJsonObject& o)
{
    Game g;
    if (required(o, "id", g.id, json::string) && required(o, "name", g.name, json::string)
        && required(o, "blurb", g.blurb, json::string) && required(o, "tint", g.tint, json::string)
        && required(o, "logos", g.logos, json::stringMap)
        && required(
            o, "yourMove", g.yourMove, [](const QJsonValue& v) { return listOf<Move>(v, decodeMove); })
        && required(o, "openSeats", g.openSeats, json::integer)
        && required(o, "playing", g.playing, json::integer))
        return g;
    return std::nullopt;
}

QJsonObject encodeBoard(const Board& board)
{
    QJsonObject o { { "name", board.name }, { "logos", json::toValue(board.logos) } };
    put(o, "https", board.https);
    put(o, "tint", board.tint);
    return o;
}

// Takes a value, not an object as the other record decoders do, because it serves directly as the
// reader for optional() in Status::fromJson; so it makes the object test itself.
std::optional<Board> decodeBoard(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Board b;
    if (required(o, "name", b.name, json::string) && optional(o, "https", b.https, json::integer)
        && required(o, "logos", b.logos, json::stringMap) && optional(o, "tint", b.tint, json::string))
        return b;
    return std::nullopt;
}

QJsonObject encodeMail(const MailItem& mail)
{
    QJsonObject o { { "id", mail.id }, { "from", mail.from }, { "subject", mail.subject },
        { "unread", mail.unread } };
    put(o, "thread", mail.thread);
    put(o, "at", mail.at);
    return o;
}

std::optional<MailItem> decodeMail(const QJsonObject& o)
{
    MailItem m;
    if (required(o, "id", m.id, json::integer) && optional(o, "thread", m.thread, json::integer)
        && required(o, "from", m.from, json::string) && required(o, "subject", m.subject, json::string)
        && optional(o, "at", m.at, storedDate) && required(o, "unread", m.unread, json::boolean))
        return m;
    return std::nullopt;
}

QJsonObject encodeRoom(const Room& room)
{
    QJsonObject o { { "room", room.room }, { "people", QJsonArray::fromStringList(room.people) },
        { "unread", room.unread } };
    put(o, "topic", room.topic);
    put(o, "lastFrom", room.lastFrom);
    put(o, "lastText", room.lastText);
    put(o, "at", room.at);
    return o;
}

// "people" must be present even when nobody is in the room, and encodeRoom writes it as an empty
// array then.
std::optional<Room> decodeRoom(const QJsonObject& o)
{
    Room r;
    if (required(o, "room", r.room, json::string) && optional(o, "topic", r.topic, json::string)
        && required(o, "people", r.people, stringList) && optional(o, "lastFrom", r.lastFrom, json::string)
        && optional(o, "lastText", r.lastText, json::string) && optional(o, "at", r.at, storedDate)
        && required(o, "unread", r.unread, json::integer))
        return r;
    return std::nullopt;
}

QJsonObject encodeDM(const DM& dm)
{
    QJsonObject o { { "with", dm.with }, { "unread", dm.unread } };
    put(o, "last", dm.last);
    put(o, "at", dm.at);
    return o;
}

std::optional<DM> decodeDM(const QJsonObject& o)
{
    DM d;
    if (required(o, "with", d.with, json::string) && optional(o, "last", d.last, json::string)
        && optional(o, "at", d.at, storedDate) && required(o, "unread", d.unread, json::integer))
        return d;
    return std::nullopt;
}

QJsonObject encodePerson(const Person& person)
{
    return { { "name", person.name }, { "place", person.place } };
}

std::optional<Person> decodePerson(const QJsonObject& o)
{
    Person p;
    if (required(o, "name", p.name, json::string) && required(o, "place", p.place, json::string))
        return p;
    return std::nullopt;
}

} // namespace

// Rounds to the nearest millisecond: 1.5 gives 978307200000 + 1500 = 978307201500. Finer fractions
// are lost, so a date that must stay bit for bit equal has to be kept as the number.
QDateTime toDateTime(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qRound64(date * 1000.0), Qt::UTC);
}

// The subtraction is done in whole milliseconds before the change to double: 978307201500 gives
// 1500 and then 1.5. The time zone of `dateTime` does not matter, as toMSecsSinceEpoch counts in
// UTC.
Date fromDateTime(const QDateTime& dateTime)
{
    return double(dateTime.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

// Counts moves, not games: one game with two moves waiting and another with one give 3.
qint64 Status::yourMoveCount() const
{
    qint64 count = 0;
    for (const Game& game : games)
        count += game.yourMove.size();
    return count;
}

// Fields that fromJson requires are written even when zero or empty, since leaving one out would
// make the stored record unreadable. A new required field would likewise reject records stored
// before it existed.
QJsonObject Status::toJson() const
{
    QJsonObject o { { "messages", messages }, { "mail", mail }, { "chat", chat }, { "clubOpen", clubOpen },
        { "clubPlaying", clubPlaying }, { "games", arrayOf(games, encodeGame) },
        { "onlineCount", onlineCount }, { "online", arrayOf(online, encodePerson) },
        { "recentMail", arrayOf(recentMail, encodeMail) }, { "chatRooms", arrayOf(chatRooms, encodeRoom) },
        { "dms", arrayOf(dms, encodeDM) } };
    if (board)
        o.insert(QLatin1String("board"), encodeBoard(*board));
    put(o, "offline", offline);
    put(o, "avatars", avatars);
    put(o, "fetchedFor", fetchedFor);
    return o;
}

// Keys that are not asked for are ignored, so a record with extra fields still decodes. A partly
// filled Status is not handed out.
std::optional<Status> Status::fromJson(const QJsonObject& o)
{
    Status s;
    const bool ok = required(o, "messages", s.messages, json::integer)
        && required(o, "mail", s.mail, json::integer) && required(o, "chat", s.chat, json::integer)
        && required(o, "clubOpen", s.clubOpen, json::boolean)
        && required(o, "clubPlaying", s.clubPlaying, json::integer)
        && required(o, "games", s.games, [](const QJsonValue& v) { return listOf<Game>(v, decodeGame); })
        && optional(o, "board", s.board, decodeBoard)
        && required(o, "onlineCount", s.onlineCount, json::integer)
        && required(
            o, "online", s.online, [](const QJsonValue& v) { return listOf<Person>(v, decodePerson); })
        && required(o, "recentMail", s.recentMail,
            [](const QJsonValue& v) { return listOf<MailItem>(v, decodeMail); })
        && required(
            o, "chatRooms", s.chatRooms, [](const QJsonValue& v) { return listOf<Room>(v, decodeRoom); })
        && required(o, "dms", s.dms, [](const QJsonValue& v) { return listOf<DM>(v, decodeDM); })
        && optional(o, "offline", s.offline, json::boolean)
        && optional(o, "avatars", s.avatars, json::stringMap)
        && optional(o, "fetchedFor", s.fetchedFor, json::string);
    if (!ok)
        return std::nullopt;
    return s;
}

} // namespace tavren::boardstatus
