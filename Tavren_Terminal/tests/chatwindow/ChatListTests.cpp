// The message list over a chat session on the scripted transport: its lines follow the session's rows one
// by one, the divider stays on the first unread line, the list's delays run on the manual scheduler, and the
// row texts with time zone and locale pinned.
#include "ChatSessionFixture.h"

#include "chat/ChatListModel.h"
#include "chat/ChatRowText.h"
#include "chat/ui/ChatMessageListView.h"
#include "platform/ui/Symbols.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>

#include <cstdlib>
#include <ctime>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

class ChatListTest : public ChatSessionTest {
protected:
    void enterRoom()
    {
        enterPacketMode();
        event({ { "type", "channel" }, { "name", "lobby" } });
        advance(1s);
    }

    void say(const QString& user, const QString& body, qint64 number)
    {
        event({ { "type", "message" }, { "user", user }, { "body", body }, { "messageId", number } });
    }
};

TEST_F(ChatListTest, ALiveLineIsOneInsertedRowAndTheListIsFramedByItsMarker)
{
    enterRoom();
    ChatListModel model(*session);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 1) << "only the bottom marker";
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    for (int i = 1; i <= 20; ++i)
        say(u"bob"_s, u"line %1"_s.arg(i), i);
    EXPECT_EQ(inserted.size(), 20);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(changed.size(), 0) << "an appended line changes no other line";
    EXPECT_EQ(model.rowCount(), 21);
    EXPECT_EQ(model.entry(0).kind, ChatListEntry::Kind::message);
    EXPECT_TRUE(model.entry(0).above.daySeparator);
    EXPECT_TRUE(model.entry(1).above.grouped);
    EXPECT_EQ(model.entry(20).kind, ChatListEntry::Kind::bottomMarker);
}

TEST_F(ChatListTest, TheDividerGoesToTheFirstUnreadBacklogLineAndLiveLinesNeverMoveIt)
{
    enterPacketMode();
    // A backlog older than the opening, with the board's last read number.
    const QString day = clock.now().toUTC().addSecs(-3600).toString(Qt::ISODate);
    QJsonArray burst;
    for (int i = 1; i <= 5; ++i)
        burst.append(QJsonObject { { "type", "message" }, { "user", i == 4 ? "ALICE" : "bob" },
            { "body", u"old %1"_s.arg(i) }, { "messageId", 100 + i }, { "timestamp", day } });
    event({ { "type", "channel" }, { "name", "lobby" }, { "lastRead", 103 } });
    for (const auto& line : burst)
        event(line.toObject());
    advance(1s);
    ChatListModel model(*session);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(session->lastReadMessageId(), 103);
    ASSERT_EQ(session->chatMessages().size(), 5);
    ASSERT_EQ(model.dividerIndex(), 4) << "104 is mine (ALICE), 105 is the first unread";
    say(u"bob"_s, u"live"_s, 200);
    EXPECT_EQ(model.dividerIndex(), 4) << "lines after the opening never move it";
}

TEST_F(ChatListTest, TheViewScrollsOnTheSchedulerPagesOnlyAfterASettlingTimeAndMeasuresOneLiveLine)
{
    enterRoom();
    for (int i = 1; i <= 150; ++i)
        say(i % 2 ? u"bob"_s : u"carol"_s, u"line %1 with some words to wrap along the width"_s.arg(i), i);
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    EXPECT_TRUE(view.isAtBottom());

    view.verticalScrollBar()->setValue(0); // reading older lines
    const quint64 measured = view.measuredLines();
    say(u"bob"_s, u"news"_s, 151);
    EXPECT_FALSE(view.isAtBottom()) << "the jump waits for its delay";
    advance(ChatMessageListView::appendScrollDelay);
    EXPECT_TRUE(view.isAtBottom()) << "a new line brings the reader to the end";
    EXPECT_EQ(view.measuredLines() - measured, 1u) << "only the new line is measured";
}

TEST_F(ChatListTest, ReachingTheTopPagesInOlderHistoryOnlyWhenTheListWasShownLongEnoughAgo)
{
    enterRoom();
    for (int i = 1; i <= 150; ++i)
        say(u"bob"_s, u"line %1"_s.arg(i), 1000 + i);
    ASSERT_TRUE(session->canLoadOlderHistory());
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    EXPECT_EQ(view.entries().entry(0).kind, ChatListEntry::Kind::pagingRow);
    transport->forgetSent();

    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(transport->sentRequests().isEmpty()) << "too soon after the list was shown";
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    advance(
        ChatMessageListView::autoPagingAfter - ChatMessageListView::firstScrollDelay); // 1.5 s since shown
    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(transport->sentRequests().isEmpty()) << "strictly more than 1.5 s is needed";
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    advance(1ms);
    view.verticalScrollBar()->setValue(0);
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/history 1001"_s });
}

TEST_F(ChatListTest, AnotherConversationHidesTheListUntilItsLinesAreInPlace)
{
    enterRoom();
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    event({ { "type", "channel" }, { "name", "games" } });
    EXPECT_TRUE(view.isSettling());
    advance(ChatMessageListView::settleLimit);
    EXPECT_FALSE(view.isSettling()) << "0.3 s at the latest";
}

TEST(ChatRowTextTest, TimesFollowTheLocalCalendarInTheLocalesWords)
{
    setenv("TZ", "America/New_York", 1);
    tzset();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime now = QDateTime::fromString(u"2026-12-16T15:00:00Z"_s, Qt::ISODate); // 10:00 local
    struct Case {
        const char* utc;
        QString english;
        QString german;
    };
    const Case cases[] = {
        { "2026-12-16T05:30:00Z", u"Today 00:30"_s, u"Today 00:30"_s },
        { "2026-12-16T04:30:00Z", u"Yesterday 23:30"_s,
            u"Yesterday 23:30"_s }, // same UTC day, local yesterday
        { "2026-03-03T12:05:00Z", u"Mar 3 07:05"_s, u"März 3 07:05"_s },
        { "2025-12-31T23:00:00Z", u"Dec 31, 2025 18:00"_s, u"Dez. 31, 2025 18:00"_s },
    };
    for (const Case& c : cases) {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
        EXPECT_EQ(ChatRowText::timeText(when, now, english), c.english) << c.utc;
        const QString germanText = ChatRowText::timeText(when, now, german);
        EXPECT_TRUE(germanText == c.german || germanText == QString(c.german).remove(u'.'))
            << germanText.toStdString();
    }
    EXPECT_EQ(
        ChatRowText::hoverTimeText(QDateTime::fromString(u"2026-12-16T05:30:00Z"_s, Qt::ISODate), english),
        u"00:30"_s);
}

TEST(ChatRowTextTest, SizesFollowTheTextSizeWithTheirFloorsAndTheAvatarsCap)
{
    struct Case {
        double s;
        double classicSmall, bubbleBody, meta, edited, avatar;
    };
    for (const Case& c :
        { Case { 10, 9, 11, 9, 9, 28 }, Case { 12, 10, 13, 10, 9, 31.2 }, Case { 20, 18, 21, 18, 17, 44 } }) {
        const ChatRowSizes sizes = ChatRowSizes::forTextSize(c.s);
        EXPECT_DOUBLE_EQ(sizes.classicSmall, c.classicSmall) << c.s;
        EXPECT_DOUBLE_EQ(sizes.bubbleBody, c.bubbleBody) << c.s;
        EXPECT_DOUBLE_EQ(sizes.meta, c.meta) << c.s;
        EXPECT_DOUBLE_EQ(sizes.edited, c.edited) << c.s;
        EXPECT_DOUBLE_EQ(sizes.avatarSide, c.avatar) << c.s;
    }
    EXPECT_DOUBLE_EQ(ChatRowSizes::forTextSize(10).hoverTime, 8);
}

TEST(ChatRowTextTest, DirectMessageHeadersNameTheOtherSide)
{
    ClientChatMessage sent;
    sent.type = u"dm"_s;
    sent.username = u"to bob"_s;
    ClientChatMessage received = sent;
    received.username = u"alice"_s;
    ClientChatMessage roomLine = sent;
    roomLine.type = u"message"_s;
    EXPECT_TRUE(ChatRowText::isOutgoingDM(sent));
    EXPECT_FALSE(ChatRowText::isOutgoingDM(received));
    EXPECT_FALSE(ChatRowText::isOutgoingDM(roomLine)) << "only a dm line";
    EXPECT_EQ(ChatRowText::dmHeader(sent), u"DM to bob"_s);
    EXPECT_EQ(ChatRowText::dmHeader(received), u"DM from alice"_s);
}

TEST(ChatWindowSymbols, TheWindowsSymbolsHaveDrawingsOfTheirOwn)
{
    for (const char* name :
        { "person.2", "person.2.fill", "exclamationmark.triangle", "xmark.circle.fill" }) {
        EXPECT_TRUE(hasBundledSymbol(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(symbolPixmap(QString::fromLatin1(name), 16, Qt::black).isNull()) << name;
    }
}

} // namespace
} // namespace tavren
