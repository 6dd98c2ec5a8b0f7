/*
 * Pins down the order in which a thread's messages are listed: depth first from the root, with
 * siblings by the number their id reads as. Small tables fix the rules for odd ids, missing
 * parents, cycles and repeated ids, and one very long chain checks that depth is no limit. A
 * slower version, written straight from the rules, then serves as the measure for threads
 * generated from seeds. Messages are referred to by their position in the input list, since an id
 * can occur more than once.
 */
#include "forums/ThreadItem.h"

#include <QHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// The id doubles as the subject, and all messages share one forum, so only id and parent differ
// between them.
ForumMessage itemMessage(const QString& id, std::optional<QString> parent = std::nullopt)
{
    ForumMessage message;
    message.id = id;
    message.forumId = u"f"_s;
    message.parentId = std::move(parent);
    message.subject = id;
    return message;
}

// "id:depth" for each row.
std::vector<std::string> itemRows(const QList<ForumMessage>& messages)
{
    std::vector<std::string> rows;
    // An item holds a position in the input list and not an id, so the id is looked up there.
    for (const ThreadItem& item : threadItems(messages))
        rows.push_back(messages[item.position].id.toStdString() + ":" + std::to_string(item.depth));
    return rows;
}

// Ids play two parts with different rules: parents are matched by the id's text, while siblings
// are sorted by its number, with ties left in list order.
TEST(ThreadItems, FlattensDepthFirstWithSiblingsByNumericId)
{
    struct Case {
        const char* name;
        QList<ForumMessage> messages;
        std::vector<std::string> rows;
    };
    // In the "012" case, 12 and 012 both count as 12 and keep their list order, yet b goes under
    // 12 and a under 012. The parent "+12" matches no text, so c falls to the root and, counting
    // as 0, comes first. In the range case 9223372036854775808 does not fit in 64 bits and counts
    // as 0, so it lands between the smallest and the largest value.
    const Case cases[] = {
        { "empty", {}, {} },
        { "siblings by id, not arrival",
            { itemMessage(u"10"_s), itemMessage(u"12"_s, u"10"_s), itemMessage(u"11"_s, u"10"_s),
                itemMessage(u"13"_s, u"12"_s) },
            { "10:0", "11:1", "12:1", "13:2" } },
        { "numbers, not text order",
            { itemMessage(u"1"_s), itemMessage(u"10"_s, u"1"_s), itemMessage(u"9"_s, u"1"_s) },
            { "1:0", "9:1", "10:1" } },
        { "non-numbers are 0 and keep list order",
            { itemMessage(u"r"_s), itemMessage(u"b"_s, u"r"_s), itemMessage(u"5"_s, u"r"_s),
                itemMessage(u"a"_s, u"r"_s), itemMessage(u"-2"_s, u"r"_s) },
            { "r:0", "-2:1", "b:1", "a:1", "5:1" } },
        { "a missing parent goes under the root",
            { itemMessage(u"1"_s), itemMessage(u"3"_s, u"99"_s), itemMessage(u"2"_s, u"1"_s) },
            { "1:0", "2:1", "3:1" } },
        { "the root is the first without a parent",
            { itemMessage(u"5"_s, u"1"_s), itemMessage(u"1"_s), itemMessage(u"7"_s) },
            { "1:0", "5:1", "7:1" } },
        { "ids match as text: 012 is not 12, +12 is no id",
            { itemMessage(u"1"_s), itemMessage(u"12"_s, u"1"_s), itemMessage(u"012"_s, u"1"_s),
                itemMessage(u"a"_s, u"012"_s), itemMessage(u"b"_s, u"12"_s), itemMessage(u"c"_s, u"+12"_s) },
            { "1:0", "c:1", "12:1", "b:2", "012:1", "a:2" } },
        { "-0 is not 0",
            { itemMessage(u"r"_s), itemMessage(u"0"_s, u"r"_s), itemMessage(u"-0"_s, u"r"_s),
                itemMessage(u"x"_s, u"-0"_s), itemMessage(u"y"_s, u"0"_s) },
            { "r:0", "0:1", "y:2", "-0:1", "x:2" } },
        { "ids at and beyond the 64-bit range",
            { itemMessage(u"r"_s), itemMessage(u"9223372036854775807"_s, u"r"_s),
                itemMessage(u"9223372036854775808"_s, u"r"_s), itemMessage(u"-9223372036854775808"_s, u"r"_s),
                itemMessage(u"p"_s, u"9223372036854775808"_s), itemMessage(u"q"_s, u"9223372036854775807"_s),
                itemMessage(u"s"_s, u"-9223372036854775808"_s) },
            { "r:0", "-9223372036854775808:1", "s:2", "9223372036854775808:1", "p:2", "9223372036854775807:1",
                "q:2" } },
        { "every message has a parent: the first is the root",
            { itemMessage(u"4"_s, u"0"_s), itemMessage(u"6"_s, u"4"_s), itemMessage(u"5"_s, u"x"_s) },
            { "4:0", "5:1", "6:1" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemRows(c.messages), c.rows) << c.name;
}

TEST(ThreadItems, CyclesAndDuplicateIdsNeitherLoopNorRepeat)
{
    // 2 and 3 answer each other: the root cannot reach them.
    const QList<ForumMessage> cycle { itemMessage(u"1"_s), itemMessage(u"2"_s, u"3"_s),
        itemMessage(u"3"_s, u"2"_s), itemMessage(u"4"_s, u"1"_s) };
    // Messages the root cannot reach are left out of the result, so it may be shorter than the
    // input.
    EXPECT_EQ(itemRows(cycle), (std::vector<std::string> { "1:0", "4:1" }));

    // Two messages "5", the second answering the first: a walk by id would visit 5 for ever.
    const QList<ForumMessage> duplicates { itemMessage(u"1"_s), itemMessage(u"5"_s, u"1"_s),
        itemMessage(u"5"_s, u"5"_s), itemMessage(u"6"_s, u"5"_s) };
    // The parent "5" means the first message with that id, so the second 5 and message 6 both end
    // up beneath it at depth 2.
    EXPECT_EQ(itemRows(duplicates), (std::vector<std::string> { "1:0", "5:1", "5:2", "6:2" }));

    // A second message with the root's id is not shown; a self-parent is unreachable.
    const QList<ForumMessage> rootTwice { itemMessage(u"1"_s), itemMessage(u"1"_s, u"1"_s),
        itemMessage(u"2"_s, u"2"_s), itemMessage(u"3"_s, u"1"_s) };
    EXPECT_EQ(itemRows(rootTwice), (std::vector<std::string> { "1:0", "3:1" }));
}

// Each message answers the one before it, so one call per level would need 200000 nested calls and
// could exhaust the stack.
TEST(ThreadItems, AChainOfManyThousandsIsWalkedWithoutRecursion)
{
    QList<ForumMessage> chain { itemMessage(u"0"_s) };
    constexpr int length = 200000;
    for (int i = 1; i < length; ++i)
        chain.append(itemMessage(QString::number(i), QString::number(i - 1)));
    const std::vector<ThreadItem> items = threadItems(chain);
    ASSERT_EQ(items.size(), std::size_t(length));
    // In a plain chain depth equals position, so the last item is 199999 in both fields.
    EXPECT_EQ(items.back(), (ThreadItem { length - 1, length - 1 }));
}

// The reading order written plainly from its definition, by text ids and per-parent lists, to hold the
// quick one to.
std::vector<ThreadItem> referenceThreadItems(const QList<ForumMessage>& messages)
{
    if (messages.isEmpty())
        return {};
    // Walking backwards leaves the lowest position without a parent as the last one stored. If
    // each message has a parent, the root stays at position 0.
    qsizetype root = 0;
    for (qsizetype p = messages.size() - 1; p >= 0; --p)
        if (!messages[p].parentId)
            root = p;
    QHash<QString, qsizetype> first;
    // insert() replaces an earlier entry, so going backwards makes the first message with an id
    // the one that is kept.
    for (qsizetype p = messages.size() - 1; p >= 0; --p)
        first.insert(messages[p].id, p);
    std::vector<std::vector<qsizetype>> children(std::size_t(messages.size()));
    for (qsizetype p = 0; p < messages.size(); ++p) {
        // Skips the root itself and any later message that repeats its id, so the root is in no
        // child list.
        if (messages[p].id == messages[root].id)
            continue;
        const std::optional<QString>& parent = messages[p].parentId;
        // A parent that is absent or matches no id gives the root. A message naming itself goes
        // into its own list, which the walk never reaches.
        const qsizetype under = parent && first.contains(*parent) ? first.value(*parent) : root;
        children[std::size_t(under)].push_back(p);
    }
    for (std::vector<qsizetype>& list : children)
        std::stable_sort(list.begin(), list.end(), [&](qsizetype a, qsizetype b) {
            return forumIdNumber(messages[a].id) < forumIdNumber(messages[b].id);
        });
    std::vector<ThreadItem> items;
    std::vector<ThreadItem> stack { { root, 0 } };
    // Ends even with cycles in the input: a position is in at most one child list, and the root in
    // none, so nothing is pushed twice.
    while (!stack.empty()) {
        const ThreadItem item = stack.back();
        stack.pop_back();
        items.push_back(item);
        const std::vector<qsizetype>& list = children[std::size_t(item.position)];
        // Pushed in reverse because the stack gives back the last one first: for children 9 and
        // 10, 10 goes on first and 9 comes off first.
        for (auto c = list.rbegin(); c != list.rend(); ++c)
            stack.push_back({ *c, item.depth + 1 });
    }
    return items;
}

// A generated thread: ids mostly counted, some repeated, some spread far apart (past a dense table), some
// in forms that read as numbers without being written as them; parents earlier, later, missing or none.
QList<ForumMessage> generatedThread(quint32 seed, int count)
{
    // The same seed and count give the same thread, so a failing seed can be run again.
    QRandomGenerator random(seed);
    const bool spread = random.bounded(3) == 0;
    const bool shuffled = random.bounded(2) == 0;
    static const QString odd[] = { u"012"_s, u"+7"_s, u"-0"_s, u"x"_s, u"-3"_s, u"9223372036854775807"_s,
        u"9223372036854775808"_s, u"-9223372036854775808"_s, u"+922337203685477580"_s, u"0"_s, u""_s };
    const auto anId = [&](int n) {
        const int kind = int(random.bounded(20));
        // About one id in twenty takes an odd form from the table above.
        if (kind == 0)
            return odd[random.bounded(int(std::size(odd)))];
        // When shuffled, numbers are drawn from 0 up to twice the count, so some repeat and list
        // order no longer follows the ids.
        const qint64 number = shuffled ? qint64(random.bounded(count * 2)) : n;
        return QString::number(spread ? number * 1000003 : number);
    };
    QList<ForumMessage> messages;
    // All ids are set before any parent is chosen, so a parent can also come later in the list or
    // be the message itself.
    for (int n = 0; n < count; ++n)
        messages.append(itemMessage(anId(n)));
    for (ForumMessage& message : messages) {
        // Of ten values, 0 makes up a parent id that may match no message, 1 to 8 take the id of a
        // message in the list, and 9 leaves the parent unset.
        const int kind = int(random.bounded(10));
        if (kind == 0)
            message.parentId = anId(int(random.bounded(count)));
        else if (kind < 9)
            message.parentId = messages[random.bounded(int(messages.size()))].id;
    }
    return messages;
}

TEST(ThreadItems, MatchesTheOrderWrittenFromItsDefinitionOnGeneratedThreads)
{
    for (quint32 seed = 1; seed <= 300; ++seed) {
        // Gives 1 to 60 messages, with the part after the 1 multiplied by 20 when the seed divides
        // by 7: seed 8 gives 9 messages, seed 7 gives 141 and seed 119 gives 1181.
        const QList<ForumMessage> messages
            = generatedThread(seed, 1 + int(seed % 60) * (seed % 7 == 0 ? 20 : 1));
        // Stops at the first seed that differs, and names it.
        ASSERT_EQ(threadItems(messages), referenceThreadItems(messages)) << "seed " << seed;
    }
}

} // namespace
} // namespace tavren
