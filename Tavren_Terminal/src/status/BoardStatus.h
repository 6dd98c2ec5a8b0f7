#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QDateTime;

// The summary of one Tavren board that the home window shows, with its nested records.  The monitor names
// them `FavoriteStatusMonitor::Status`, `FavoriteStatusMonitor::Game` and so on (its `View` is the one of
// StatusMonitoring); they live in a namespace of their own because "Game", "Board" and "Room" mean other
// things elsewhere in the program.
//
// Dates are seconds since 2001-01-01 00:00:00 UTC, the number the stored form keeps, so that a stored record
// reads back bit for bit equal.
namespace tavren::boardstatus {

using Date = double;
using StringMap = QMap<QString, QString>;

QDateTime toDateTime(Date date);
Date fromDateTime(const QDateTime& dateTime);

struct Move {
    qint64 game = 0;
    qint64 round = 1;
    std::optional<Date> deadline;
    friend bool operator==(const Move&, const Move&) = default;
};

struct Game {
    QString id;
    QString name;
    QString blurb;
    QString tint;
    StringMap logos;
    QList<Move> yourMove;
    qint64 openSeats = 0;
    qint64 playing = 0;
    friend bool operator==(const Game&, const Game&) = default;
};

struct Board {
    QString name;
    std::optional<qint64> https;
    StringMap logos;
    std::optional<QString> tint;
    friend bool operator==(const Board&, const Board&) = default;
};

struct MailItem {
    qint64 id = 0;
    std::optional<qint64> thread;
    QString from;
    QString subject;
    std::optional<Date> at;
    bool unread = false;
    friend bool operator==(const MailItem&, const MailItem&) = default;
};

struct Room {
    QString room;
    std::optional<QString> topic;
    QList<QString> people;
    std::optional<QString> lastFrom;
    std::optional<QString> lastText;
    std::optional<Date> at;
    qint64 unread = 0;
    friend bool operator==(const Room&, const Room&) = default;
};

struct DM {
    QString with;
    std::optional<QString> last;
    std::optional<Date> at;
    qint64 unread = 0;
    friend bool operator==(const DM&, const DM&) = default;
};

struct Person {
    QString name;
    QString place;
    friend bool operator==(const Person&, const Person&) = default;
};

struct Status {
    qint64 messages = 0;
    qint64 mail = 0;
    qint64 chat = 0;
    bool clubOpen = false;
    qint64 clubPlaying = 0;
    QList<Game> games;
    std::optional<Board> board;
    qint64 onlineCount = 0;
    QList<Person> online;
    QList<MailItem> recentMail;
    QList<Room> chatRooms;
    QList<DM> dms;
    std::optional<bool> offline;
    std::optional<StringMap> avatars;
    // The board and login the record was fetched for (FavoriteStatusMonitor::ownerKey); none in records
    // stored before it was kept.
    std::optional<QString> fetchedFor;

    // The number of moves waiting for the user over all games.
    qint64 yourMoveCount() const;

    friend bool operator==(const Status&, const Status&) = default;

    // The stored form: an object whose keys are the field names, dates as numbers, optionals without a value
    // left out.  Decoding fails when a required field is missing or of the wrong type.
    QJsonObject toJson() const;
    static std::optional<Status> fromJson(const QJsonObject& object);
};

} // namespace tavren::boardstatus
