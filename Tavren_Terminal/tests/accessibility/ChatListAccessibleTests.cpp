// The message list as a screen reader reads it: one item per painted element, messages by author, time and
// body, the day separator and the unread divider by their labels, kept up with the session's lines.
#include "ChatSessionFixture.h"

#include "chat/ChatDayLabel.h"
#include "chat/ChatRowText.h"
#include "chat/ui/ChatMessageListView.h"

#include <QAccessible>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

class ChatListAccessibleTest : public ChatSessionTest {
protected:
    void say(const QString& user, const QString& body, qint64 number)
    {
        event({ { "type", "message" }, { "user", user }, { "body", body }, { "messageId", number } });
    }
    static QStringList chatItemNames(QAccessibleInterface* list)
    {
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i)
            names.append(list->child(i)->text(QAccessible::Name));
        return names;
    }
};

TEST_F(ChatListAccessibleTest, TheListReadsEachPaintedElementAndFollowsNewLines)
{
    enterPacketMode();
    const QString earlier = clock.now().toUTC().addSecs(-3600).toString(Qt::ISODate);
    event({ { "type", "channel" }, { "name", "lobby" }, { "lastRead", 101 } });
    event({ { "type", "message" }, { "user", "bob" }, { "body", "old news" }, { "messageId", 101 },
        { "timestamp", earlier } });
    event({ { "type", "message" }, { "user", "carol" }, { "body", "fresh news" }, { "messageId", 102 },
        { "timestamp", earlier } });
    advance(1s);
    ChatMessageListView view(*session);
    view.resize(500, 400);
    view.show();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const QStringList names = chatItemNames(list);
    ASSERT_EQ(names.size(), 4) << names.join(u" | "_s).toStdString();
    // The rows read as they are painted: the day's label, then author, time and body.
    const QDateTime first = session->chatMessages().at(0).timestamp;
    EXPECT_EQ(names[0], chatDaySeparatorLabel(first));
    EXPECT_EQ(
        names[1], u"bob, "_s + ChatRowText::timeText(first, QDateTime::currentDateTime()) + u", old news"_s);
    EXPECT_EQ(names[2], u"New messages"_s);
    EXPECT_TRUE(names[3].startsWith(u"carol, "_s) && names[3].endsWith(u", fresh news"_s));
    for (int i = 0; i < list->childCount(); ++i) {
        EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
        EXPECT_EQ(list->child(i)->parent(), list);
        EXPECT_EQ(list->indexOfChild(list->child(i)), i);
    }

    say(u"dave"_s, u"live line"_s, 103);
    const QStringList after = chatItemNames(list);
    ASSERT_EQ(after.size(), 5);
    EXPECT_TRUE(after[4].startsWith(u"dave, "_s) && after[4].endsWith(u", live line"_s))
        << after[4].toStdString();
}

} // namespace
} // namespace tavren
