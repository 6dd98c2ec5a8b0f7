/*
 * Checks two halves of the chat code: the readers that turn JSON into rooms, people, numbers,
 * reactions and times, and the list of messages that a view watches as a Qt item model. The reader
 * tests feed JSON text through a real parse and compare whole values, so a dropped entry or a
 * defaulted field shows up. The model tests attach a text log to the model's signals and compare
 * the notices in order after each change. The last tests cover events applied to a plain list,
 * then the look-up by message number against a slow walk over the rows.
 */
#include "boardsession/BoardJson.h"
#include "chat/ChatMessageList.h"
#include "chat/ChatModel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

// Text that does not parse gives an empty array, and so no objects, rather than an error. A slip
// in a literal therefore shows up only in the comparison that follows.
QList<QJsonObject> items(const char* json)
{
    return json::objects(QJsonDocument::fromJson(json).array());
}

// Each message gets a fresh id, so two lines with the same number are still different messages.
// Passing std::nullopt makes a line without a number.
ClientChatMessage line(std::optional<qint64> number, const QString& body = "x")
{
    ClientChatMessage m;
    m.id = QUuid::createUuid();
    m.type = "message";
    m.body = body;
    m.dbMessageId = number;
    return m;
}

// Records the model's change notices as text.
struct ChangeLog {
    // The lambdas hold a pointer to this log and are connected without a receiver object, so the
    // log must stay where it is and the list must not change after the log is gone.
    explicit ChangeLog(ChatMessageList& list)
    {
        // Both ends are inclusive, so "+1-3" stands for three rows inserted at 1.
        QObject::connect(&list, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int a, int b) { notes.append(QString("+%1-%2").arg(a).arg(b)); });
        // A removal carries the row numbers the rows had just before it, so several notices must
        // be read one after another.
        QObject::connect(&list, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int a, int b) { notes.append(QString("-%1-%2").arg(a).arg(b)); });
        QObject::connect(
            &list, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
                notes.append(QString("~%1-%2").arg(a.row()).arg(b.row()));
            });
        // No expected list contains "reset", so a model that fell back to a full reset would fail
        // these tests.
        QObject::connect(&list, &QAbstractItemModel::modelReset, [this] { notes.append("reset"); });
    }
    // Taking the notes also empties them, so each comparison covers only the changes since the
    // previous one.
    QStringList take() { return std::exchange(notes, {}); }
    QStringList notes;
};

} // namespace

TEST(ChatReaders, RoomsPeopleAndDirectoryReadLeniently)
{
    // The second argument names the room whose unread count is cleared: "lobby" drops from 5 to 0.
    // The match is exact, so "Lobby" keeps its 5. Entries without a text name are dropped, while a
    // field of the wrong type only falls back to its default: users "4" and unread 2.5 both become
    // 0.
    const QList<ChatChannelInfo> rooms = parseChannels(items(R"([
        {"name": "bare"},
        {"name": "lobby", "unread": 5, "users": 4, "topic": "hi"},
        {"name": "Lobby", "unread": 5},
        {"name": 7, "unread": 1},
        {"topic": "no name"},
        {"name": "typed", "users": "4", "unread": 2.5, "topic": 3}
    ])"),
        QString("lobby"));
    EXPECT_EQ(rooms,
        (QList<ChatChannelInfo> {
            { "bare", "", 0, 0 }, { "lobby", "hi", 4, 0 }, { "Lobby", "", 0, 5 }, { "typed", "", 0, 0 } }));

    const char* people
        = R"([{"name": "a", "away": true, "bot": true}, {"name": "b", "away": "true"}, {"away": true}])";
    EXPECT_EQ(parsePresence(items(people)),
        (QList<ChatUserPresence> { { "a", true, true }, { "b", false, false } }));
    // The same input as above, but the directory reader leaves the second field false for "a"
    // although both flags are true in the JSON.
    EXPECT_EQ(parseDirectory(items(people)),
        (QList<ChatUserPresence> { { "a", false, true }, { "b", false, false } }));
}

TEST(ChatReaders, MessageNumbersAndReactions)
{
    struct Case {
        const char* json;
        std::optional<qint64> number;
    };
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so reading it by
    // way of a double would be off by one. 42.0 is accepted because its value is whole; 42.5 and
    // the text "42" give no number.
    const Case cases[] = {
        { R"({"messageId": 42})", 42 },
        { R"({"messageId": 9007199254740993})", 9007199254740993 },
        { R"({"messageId": 42.0})", 42 },
        { R"({"messageId": 42.5})", {} },
        { R"({"messageId": "42"})", {} },
        { R"({"messageId": null})", {} },
        { R"({})", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(chatEventMessageId(QJsonDocument::fromJson(c.json).object()), c.number) << c.json;

    // Only entries with a name and a positive numeric count survive, so two of the five remain.
    // "plus" has no selfReacted and reads as false.
    const QJsonObject event = QJsonDocument::fromJson(R"({"reactions": [
        {"name": "heart", "count": 2, "selfReacted": true}, {"name": "zero", "count": 0},
        {"name": "text", "count": "3"}, {"count": 1}, {"name": "plus", "count": 1}]})")
                                  .object();
    EXPECT_EQ(parseReactions(event), (QList<ClientReaction> { { "heart", 2, true }, { "plus", 1, false } }));
    EXPECT_TRUE(
        parseReactions(QJsonDocument::fromJson(R"({"reactions": [{"name": "z", "count": 0}]})").object())
            .isEmpty());
}

TEST(ChatReaders, InternetDateTimes)
{
    using json::internetDateTime;
    EXPECT_EQ(internetDateTime("2026-03-04T05:06:07Z"),
        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
    // The offset is taken off to reach UTC: 05:06:07 at +02:00 is 03:06:07.
    EXPECT_EQ(internetDateTime("2026-03-04T05:06:07+02:00"),
        QDateTime(QDate(2026, 3, 4), QTime(3, 6, 7), QTimeZone::utc()));
    // A fraction of a second is refused unless the second argument allows it.
    EXPECT_FALSE(internetDateTime("2026-03-04T05:06:07.250Z"));
    EXPECT_EQ(internetDateTime("2026-03-04T05:06:07.250Z", true),
        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 250), QTimeZone::utc()));
    for (const char* bad :
        { "2026-03-04 05:06:07Z", "2026-02-30T05:06:07Z", "2026-03-04T05:06:07", "yesterday", "" })
        EXPECT_FALSE(json::internetDateTimeAnyFraction(bad)) << bad;
    // The zone is 7200 seconds ahead, so 03:06:07.900 is written as 01:06:07. The fraction is cut,
    // not rounded up to 08.
    EXPECT_EQ(json::internetDateTimeText(QDateTime(QDate(2026, 3, 4), QTime(3, 6, 7, 900), QTimeZone(7200))),
        "2026-03-04T01:06:07Z");
}

TEST(ChatPeople, SortIsCaseInsensitive)
{
    QList<ChatUserPresence> people { { "bob" }, { "Alice" }, { "carol" } };
    sortPeople(people);
    EXPECT_EQ(people, (QList<ChatUserPresence> { { "Alice" }, { "bob" }, { "carol" } }));
}

TEST(ChatMessageListModel, ReportsExactlyTheRowsThatChanged)
{
    ChatMessageList list;
    // The tester watches the model's signals and aborts the run when a notice breaks the item
    // model rules, so it has to be attached before the first change.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ChangeLog log(list);

    list.append(line(1));
    list.append({ line(2), line(std::nullopt), line(3) });
    EXPECT_EQ(log.take(), QStringList({ "+0-0", "+1-3" }));
    list.prepend({ line(-1), line(0) });
    EXPECT_EQ(log.take(), QStringList({ "+0-1" }));
    // Six rows are held, but the one without a number is not counted. Zero and negative numbers
    // count like the others.
    EXPECT_EQ(list.numberedCount(), 5);
    EXPECT_EQ(list.firstNumberedIndex(), 0);

    // The numbers are now -1, 0, 1, 2, none, 3, so rows 1, 3 and 4 match. Neighbours go in one
    // notice and the later run goes first, which keeps the lower row numbers valid. The missing
    // number needs its own test because an empty optional never equals 0.
    list.removeIf([](const ClientChatMessage& m) {
        return m.dbMessageId == 0 || m.dbMessageId == 2 || !m.dbMessageId;
    });
    EXPECT_EQ(log.take(), QStringList({ "-3-4", "-1-1" }));
    EXPECT_FALSE(list.containsNumber(2));
    EXPECT_TRUE(list.containsNumber(3));

    // Changing the number inside an update must also move the look-up entry from 1 to 7.
    list.update(1, [](ClientChatMessage& m) { m.dbMessageId = 7; });
    EXPECT_EQ(log.take(), QStringList({ "~1-1" }));
    EXPECT_FALSE(list.containsNumber(1));
    EXPECT_EQ(list.lastIndexOfNumber(7), 1);

    list.removeFirst();
    EXPECT_EQ(list.truncate(1), 1);
    EXPECT_EQ(log.take(), QStringList({ "-0-0", "-1-1" }));
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).dbMessageId, 7);
}

TEST(ChatMessageListModel, ReplacingKeepsTheRowsThatStayAtEitherEnd)
{
    ChatMessageList list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<ClientChatMessage> old { line(1), line(2), line(3), line(4) };
    list.replaceAll(old);
    ChangeLog log(list);

    // The copies keep their ids, so row 1 is still the same message despite its new body and is
    // reported as changed, not as removed and inserted.
    QList<ClientChatMessage> merged { old[0], old[1], line(5), old[3] };
    merged[1].body = "edited";
    list.replaceAll(merged);
    EXPECT_EQ(log.take(), QStringList({ "-2-2", "+2-2", "~1-1" })); // rows 0 and 3 stay as they were
    EXPECT_EQ(list.at(1).body, "edited");
    EXPECT_TRUE(list.containsNumber(5));
    EXPECT_FALSE(list.containsNumber(3));

    // A shorter middle moves the kept tail up; its changed row is reported where it now is.
    QList<ClientChatMessage> shorter { list.at(0), line(9), list.at(3) };
    shorter[2].edited = true;
    list.replaceAll(shorter);
    EXPECT_EQ(log.take(), QStringList({ "-1-2", "+1-1", "~2-2" }));
    EXPECT_TRUE(list.at(2).edited);

    // An empty replacement is a plain removal of all three rows, and the numbers go with them.
    list.replaceAll({});
    EXPECT_EQ(log.take(), QStringList({ "-0-2" }));
    EXPECT_EQ(list.numberedCount(), 0);
}

TEST(ChatAppliers, EditsAndReactionsChangeOnlyTheFirstMessageWithTheNumber)
{
    // Two rows share the number 2, and both calls must pick row 1 and leave row 2 alone.
    QList<ClientChatMessage> list { line(1, "a"), line(2, "b"), line(2, "c") };
    const auto event = [](const char* text) { return QJsonDocument::fromJson(text).object(); };
    EXPECT_EQ(applyEdit(list, event(R"({"messageId": 2, "newBody": "B"})")), 1);
    EXPECT_EQ(list[1].body, "B");
    EXPECT_TRUE(list[1].edited);
    EXPECT_EQ(list[2].body, "c");
    EXPECT_FALSE(applyEdit(list, event(R"({"messageId": 2, "newBody": 5})")));
    EXPECT_FALSE(applyEdit(list, event(R"({"messageId": 9, "newBody": "x"})")));
    EXPECT_EQ(
        applyReactions(list, event(R"({"messageId": 2, "reactions": [{"name": "heart", "count": 1}]})")), 1);
    EXPECT_EQ(list[1].reactions.size(), 1);
    EXPECT_TRUE(list[2].reactions.isEmpty());
    // Reactions that are not an array count as an empty set: the row is still found and its old
    // reactions are cleared.
    EXPECT_EQ(applyReactions(list, event(R"({"messageId": 2, "reactions": "none"})")), 1);
    EXPECT_TRUE(list[1].reactions.isEmpty());
}

// The index of numbers keeps places across changes at both ends and in the middle; every answer is
// checked against a walk over the list.
TEST(ChatMessageListModel, NumberLookUpsFollowEveryKindOfChange)
{
    ChatMessageList list;
    // Compares the look-ups with a plain scan for numbers 0 to 11, which takes in numbers the list
    // never holds as well as removed and repeated ones.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (qint64 number = 0; number < 12; ++number) {
            std::optional<qsizetype> first, last;
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list.at(i).dbMessageId == number) {
                    // The first match is kept once set, while the last one is overwritten on each
                    // hit.
                    first = first.value_or(i);
                    last = i;
                }
            EXPECT_EQ(list.firstIndexOfNumber(number), first) << number;
            EXPECT_EQ(list.lastIndexOfNumber(number), last) << number;
            EXPECT_EQ(list.containsNumber(number), first.has_value()) << number;
        }
    };
    list.append(QList<ClientChatMessage> { line(1), line(2), line(std::nullopt), line(1) });
    check("append");
    // The numbers are now 3, 4, 1, 1, 2, none, 1, so every earlier place has moved by three.
    list.prepend({ line(3), line(4), line(1) });
    check("prepend");
    list.removeFirst(2);
    check("remove the first two");
    list.truncate(4);
    check("truncate");
    list.append(line(5));
    // The list was 1, 1, 2, none, 5. Giving row 0 the number 6 must move the first place of 1 on
    // to row 1.
    list.update(0, [](ClientChatMessage& m) { m.dbMessageId = 6; });
    check("update changes a number");
    list.removeIf([](const ClientChatMessage& m) { return m.dbMessageId == 2; });
    check("remove in the middle");
    QList<ClientChatMessage> replaced = list.toList();
    replaced.insert(1, line(7));
    replaced.insert(2, line(1));
    list.replaceAll(replaced);
    check("replace with rows in the middle");
    list.prepend({ line(8) });
    list.append(line(8));
    check("both ends after a replace");
    // The final numbers are 8, 6, 7, 1, 1, none, 5, 8: eight rows, seven of them numbered, with
    // repeats counted each time.
    EXPECT_EQ(list.numberedCount(), 7);
}
