/*
 * Checks the model behind the thread list: how pages, new threads, replies, removals and reloads
 * change its rows and which signals they send. Each test attaches Qt's model tester in its fatal
 * mode, so a change announced wrongly stops the run at once. The spies are made after the first
 * fill, which leaves only the signals of the step under test to be counted. Rows and the lookup by
 * id are compared separately, because the two have to stay in step after each change.
 */
#include "forums/ForumThreadList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Everything set here derives from the id, so two calls with one id give equal messages; the
// reload test relies on that when it searches a page for thread(shown).
ForumMessage thread(const QString& id)
{
    ForumMessage message;
    message.id = id;
    message.forumId = "f1";
    message.subject = "S" + id;
    return message;
}

QList<ForumMessage> threads(std::initializer_list<const char*> ids)
{
    QList<ForumMessage> out;
    for (const char* id : ids)
        out.append(thread(id));
    return out;
}

QStringList ids(const ForumThreadList& list)
{
    QStringList out;
    for (const ForumMessage& m : list.toList())
        out.append(m.id);
    return out;
}

TEST(ForumThreadList, APageInsertsOnlyItsNewRowsAtTheEnd)
{
    ForumThreadList list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.replaceAll(threads({ "9", "8" }));
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

    // 8 is already listed and the second 7 repeats one from the same page, so just 7 and 6 are
    // added, as one insertion of rows 2 to 3.
    EXPECT_EQ(list.appendNew(threads({ "8", "7", "6", "7" })), 2);
    EXPECT_EQ(ids(list), QStringList({ "9", "8", "7", "6" }));
    ASSERT_EQ(inserted.size(), 1);
    // The signal carries the parent, the first row and the last row, the last one included.
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    EXPECT_EQ(reset.size(), 0);
    // A page with nothing new must send no insertion at all, so the count stays at 1.
    EXPECT_EQ(list.appendNew(threads({ "9" })), 0);
    EXPECT_EQ(inserted.size(), 1);
}

TEST(ForumThreadList, AReplyMovesItsRowToTheFrontAndARemovalForgetsTheId)
{
    ForumThreadList list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.replaceAll(threads({ "9", "8", "7" }));
    QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    ForumMessage replied = thread("7");
    replied.replyCount = 1;
    // The row is moved and its content replaced, seen as one move and one data change rather than
    // a removal and an insertion, so a view can keep its place on the row.
    list.moveToFront(2, replied);
    EXPECT_EQ(ids(list), QStringList({ "7", "9", "8" }));
    EXPECT_EQ(list.at(0).replyCount, 1);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(changed.size(), 1);

    // An id already listed is refused. After the removal the same call with 9 succeeds, which
    // shows that the lookup by id forgot it along with the row.
    EXPECT_FALSE(list.prepend(thread("8")));
    EXPECT_EQ(list.removeId("9"), 1);
    EXPECT_FALSE(list.contains("9"));
    EXPECT_TRUE(list.prepend(thread("9")));
    EXPECT_EQ(ids(list), QStringList({ "9", "7", "8" }));
    EXPECT_EQ(list.indexOf("8"), 2);
}

// A page loaded again changes only what differs from the page shown: the rows both share at either end stay,
// the rows between are removed and inserted, and a list with nothing in common is reset.
TEST(ForumThreadList, APageLoadedAgainReplacesOnlyTheRowsBetweenTheSharedEnds)
{
    struct Case {
        const char* name;
        QList<ForumMessage> next;
        int removed; // rows
        int inserted;
        int resets;
    };
    QList<ForumMessage> renamed = threads({ "9", "8", "7" });
    // Same ids, but one message differs, so the row has to be rewritten where it stands, with no
    // rows removed or inserted.
    renamed[1].subject = "renamed";
    // With 9, 7 as the new page, 9 is shared at the front and 7 at the back, so 8 is the one row
    // removed. When nothing is shared, the reset stands in for both the removals and the
    // insertions, whose counts stay 0.
    const Case cases[] = {
        { "a new thread on top", threads({ "10", "9", "8", "7" }), 0, 1, 0 },
        { "the oldest dropped", threads({ "9", "8" }), 1, 0, 0 },
        { "one in the middle gone", threads({ "9", "7" }), 1, 0, 0 },
        { "one changed in place", renamed, 0, 0, 0 },
        { "nothing in common", threads({ "3", "2", "1" }), 0, 0, 1 },
    };
    for (const Case& c : cases) {
        ForumThreadList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.replaceAll(threads({ "9", "8", "7" }));
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        list.replaceAll(c.next);
        EXPECT_EQ(list.toList(), c.next) << c.name;
        // Adds up last - first + 1 over the signals, so the result is the same whether rows go in
        // one signal or in several.
        auto rows = [](const QSignalSpy& spy) {
            int n = 0;
            for (const QList<QVariant>& signal : spy)
                n += signal[2].toInt() - signal[1].toInt() + 1;
            return n;
        };
        EXPECT_EQ(rows(removed), c.removed) << c.name;
        EXPECT_EQ(rows(inserted), c.inserted) << c.name;
        EXPECT_EQ(reset.size(), c.resets) << c.name;
        for (qsizetype row = 0; row < c.next.size(); ++row)
            EXPECT_EQ(list.indexOf(c.next[row].id), row) << c.name;
        // An old id may be found only if the new page still has it. The search compares whole
        // messages, so the renamed 8 would not be found by it; that page holds all three ids and
        // is let through by the second condition.
        for (const char* shown : { "9", "8", "7" })
            EXPECT_EQ(list.contains(shown), c.next.contains(thread(shown)) || c.next == renamed) << c.name;
    }
}

} // namespace
} // namespace tavren
