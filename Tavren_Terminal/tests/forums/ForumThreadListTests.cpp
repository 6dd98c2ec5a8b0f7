#include "forums/ForumThreadList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavren {
namespace {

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

    EXPECT_EQ(list.appendNew(threads({ "8", "7", "6", "7" })), 2);
    EXPECT_EQ(ids(list), QStringList({ "9", "8", "7", "6" }));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    EXPECT_EQ(reset.size(), 0);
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
    list.moveToFront(2, replied);
    EXPECT_EQ(ids(list), QStringList({ "7", "9", "8" }));
    EXPECT_EQ(list.at(0).replyCount, 1);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(changed.size(), 1);

    EXPECT_FALSE(list.prepend(thread("8")));
    EXPECT_EQ(list.removeId("9"), 1);
    EXPECT_FALSE(list.contains("9"));
    EXPECT_TRUE(list.prepend(thread("9")));
    EXPECT_EQ(ids(list), QStringList({ "9", "7", "8" }));
    EXPECT_EQ(list.indexOf("8"), 2);
}

} // namespace
} // namespace tavren
