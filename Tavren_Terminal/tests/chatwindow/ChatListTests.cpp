// The message list over a chat session on the scripted transport: its lines follow the session's rows one
// by one, the divider stays on the first unread line, the list's delays run on the manual scheduler, and the
// row texts with time zone and locale pinned.
#include "ChatSessionFixture.h"

#include "chat/AttachmentFacts.h"
#include "chat/ChatListGeometry.h"
#include "chat/ChatListModel.h"
#include "chat/ChatRowText.h"
#include "chat/ThumbnailCache.h"
#include "chat/ui/AttachmentCardView.h"
#include "chat/ui/BusyIndicator.h"
#include "chat/ui/ChatMessageListView.h"
#include "platform/ui/Symbols.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>

#include <cstdlib>
#include <ctime>
#include <random>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

class ChatListTest : public ChatSessionTest {
protected:
    // The second on the manual clock lets the delays of entering the room run out, so that lines
    // said afterwards are live ones and not part of the opening.
    void enterRoom()
    {
        enterPacketMode();
        event({ { "type", "channel" }, { "name", "lobby" } });
        advance(1s);
    }

    // The number is the message id by which later reactions, edits and history requests name this
    // line. No timestamp is sent with it.
    void say(const QString& user, const QString& body, qint64 number)
    {
        event({ { "type", "message" }, { "user", user }, { "body", body }, { "messageId", number } });
    }
};

TEST_F(ChatListTest, ALiveLineIsOneInsertedRowAndTheListIsFramedByItsMarker)
{
    enterRoom();
    ChatListModel model(*session);
    // Attached before any line arrives, so it follows each insertion. In Fatal mode, a row count
    // or signal that breaks the model contract ends the run at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 1) << "only the bottom marker";
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    for (int i = 1; i <= 20; ++i)
        say(u"bob"_s, u"line %1"_s.arg(i), i);
    // One signal per line and no reset is what lets a view keep its place and its measured
    // heights. A reset would make it start again.
    EXPECT_EQ(inserted.size(), 20);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(changed.size(), 0) << "an appended line changes no other line";
    EXPECT_EQ(model.rowCount(), 21);
    EXPECT_EQ(model.entry(0).kind, ChatListEntry::Kind::message);
    // The day separator is part of what stands above a line, not a row of its own. That is why 20
    // lines and the marker make 21 rows. The second line is grouped because bob also wrote the
    // first.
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
    // The fourth line carries the user's name in other capitals, so finding one's own lines must
    // ignore case. Its number, 104, is above the last read 103, and it would take the divider if
    // it counted as unread.
    for (int i = 1; i <= 5; ++i)
        burst.append(QJsonObject { { "type", "message" }, { "user", i == 4 ? "ALICE" : "bob" },
            { "body", u"old %1"_s.arg(i) }, { "messageId", 100 + i }, { "timestamp", day } });
    event({ { "type", "channel" }, { "name", "lobby" }, { "lastRead", 103 } });
    for (const auto& line : burst)
        event(line.toObject());
    // The backlog is sent before the clock moves, so it belongs to the opening. The line said
    // after this is a live one.
    advance(1s);
    ChatListModel model(*session);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(session->lastReadMessageId(), 103);
    ASSERT_EQ(session->chatMessages().size(), 5);
    // Numbers 101 to 105 are at indexes 0 to 4. Those up to 103 are read and 104 is the user's
    // own, which leaves 105 at index 4.
    ASSERT_EQ(model.dividerIndex(), 4) << "104 is mine (ALICE), 105 is the first unread";
    say(u"bob"_s, u"live"_s, 200);
    EXPECT_EQ(model.dividerIndex(), 4) << "lines after the opening never move it";
}

TEST_F(ChatListTest, TheViewScrollsOnTheSchedulerPagesOnlyAfterASettlingTimeAndMeasuresOneLiveLine)
{
    enterRoom();
    // The two speakers alternate, so neighbouring lines come from different people, and the text
    // is long enough to wrap.
    for (int i = 1; i <= 150; ++i)
        say(i % 2 ? u"bob"_s : u"carol"_s, u"line %1 with some words to wrap along the width"_s.arg(i), i);
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    EXPECT_TRUE(view.isAtBottom());

    view.verticalScrollBar()->setValue(0); // reading older lines
    // Read after the scroll, so that lines measured at the top are not counted. The lines at the
    // end were measured when the list was first shown, so returning there adds only number 151.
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
    // Paging depends on how much the board sent: 150 lines are enough for the session to expect
    // older ones.
    ASSERT_TRUE(session->canLoadOlderHistory());
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    EXPECT_EQ(view.entries().entry(0).kind, ChatListEntry::Kind::pagingRow);
    transport->forgetSent();

    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(transport->sentRequests().isEmpty()) << "too soon after the list was shown";
    // The bar is taken back to the end before each new try, because setting a scroll bar to the
    // value it already has signals nothing.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // The first scroll delay has already passed, so advancing by the difference puts the clock at
    // exactly the limit. This tests the boundary itself, and the single millisecond further down
    // crosses it.
    advance(
        ChatMessageListView::autoPagingAfter - ChatMessageListView::firstScrollDelay); // 1.5 s since shown
    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(transport->sentRequests().isEmpty()) << "strictly more than 1.5 s is needed";
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    advance(1ms);
    view.verticalScrollBar()->setValue(0);
    // The request names the oldest number held, 1000 + 1, and the board is to send what comes
    // before it.
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/history 1001"_s });

    // While the page loads, a turning indicator sits over the paging row; it goes when the page is in.
    const auto indicator = [&] { return view.viewport()->findChild<BusyIndicator*>(); };
    ASSERT_TRUE(session->isLoadingHistory());
    ASSERT_TRUE(indicator());
    EXPECT_TRUE(indicator()->isVisible());
    EXPECT_TRUE(view.lineRect(0).contains(indicator()->geometry().center()));
    // An empty page ends the loading too: the begin and end events are enough, without a line
    // between them.
    event({ { "type", "historyBegin" }, { "hasMore", false } });
    event({ { "type", "historyEnd" } });
    EXPECT_FALSE(indicator()->isVisible());
}

TEST_F(ChatListTest, AnotherConversationHidesTheListUntilItsLinesAreInPlace)
{
    enterRoom();
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    // No line of the new room follows, so nothing but the time limit can bring the list back into
    // view.
    event({ { "type", "channel" }, { "name", "games" } });
    EXPECT_TRUE(view.isSettling());
    advance(ChatMessageListView::settleLimit);
    EXPECT_FALSE(view.isSettling()) << "0.3 s at the latest";
}

// Bodies of many lengths, so that estimated heights are wrong in both directions.
QString variedBody(int i)
{
    QString body = u"line %1"_s.arg(i);
    for (int word = 0; word < (i * 7) % 40; ++word)
        body += u" word"_s;
    if (i % 9 == 0)
        body = u"> quoted %1\n"_s.arg(i) + body;
    return body;
}

// `buttons` is what is held down during the event, while the button that caused it is left for a
// press or release and none for a move. The event is handled before this returns, so its effects
// can be checked straight away.
void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

TEST_F(ChatListTest, AtTheBottomALiveLineIsOneLineLaidOutAndALastLineGrowingKeepsTheBottom)
{
    enterRoom();
    for (int i = 1; i <= 600; ++i)
        say(i % 3 ? u"bob"_s : u"carol"_s, variedBody(i), i);
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    ASSERT_TRUE(view.isAtBottom());
    // The heights of lines not yet seen are estimates, which keeps opening a long room cheap.
    // Measuring all of them would bring the count to 600 or more.
    EXPECT_LT(view.measuredLines(), 60u) << "only the lines on screen are measured, not all 600";

    const quint64 measured = view.measuredLines();
    say(u"bob"_s, u"news"_s, 601);
    // Painting makes the list do any layout it had put off, so the count after it is complete.
    view.grab(); // painted
    EXPECT_TRUE(view.isAtBottom()) << "at the bottom it stays at the bottom";
    EXPECT_EQ(view.measuredLines() - measured, 1u) << "the live line is the one line laid out";
    advance(ChatMessageListView::appendScrollDelay);
    // The delayed scroll still runs, but the list is at the end already and has nothing further to
    // measure.
    EXPECT_EQ(view.measuredLines() - measured, 1u);

    const int last = view.rowOfMessage(session->chatMessages().last().id);
    const int before = view.lineRect(last).height();
    event({ { "type", "reactionUpdated" }, { "messageId", 601 },
        { "reactions", QJsonArray { QJsonObject { { "name", "heart" }, { "count", 2 } } } } });
    EXPECT_GT(view.lineRect(last).height(), before) << "the reactions bar came in";
    EXPECT_TRUE(view.isAtBottom());
    // QRect's bottom() is the last pixel inside the rectangle, so two lines that touch differ by
    // one. Here `last + 1` is the bottom marker's row.
    EXPECT_EQ(view.lineRect(last).bottom(), view.lineRect(last + 1).top() - 1);
    EXPECT_EQ(view.lineRect(last + 1).bottom(), view.viewport()->height() - 1)
        << "the marker ends the screen";
}

// Pictures of every shape, from a few pixels up: each line holds its whole card, so no picture reaches into
// the line below it, and the line below starts where the picture's line ends.
TEST_F(ChatListTest, APicturesLineCoversItsCardWhateverThePicturesSize)
{
    // Very small, tall, wide and oversized shapes, so that pictures shown as they are and pictures
    // scaled down are both likely to be covered.
    const QList<QSize> sizes { { 24, 16 }, { 8, 40 }, { 90, 60 }, { 1200, 300 }, { 200, 2000 } };
    enterRoom();
    qint64 number = 1;
    for (const QSize& size : sizes) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        // The cache takes an encoded file, not pixels, so the image is written as PNG into memory.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString name = u"p%1x%2.png"_s.arg(size.width()).arg(size.height());
        event({ { "type", "attachment" }, { "user", "bob" }, { "body", name }, { "messageId", number },
            { "url", u"http://bbs.example/files/"_s + name }, { "size", bytes.size() } });
        // Filled in before a view exists, so that the card finds the bytes under its message's key
        // and needs no answer from the made-up address. last() is the attachment only because its
        // event has just been handled.
        ThumbnailCache::shared().insert(thumbnailCacheKey(session->chatMessages().last()), bytes);
        say(u"carol"_s, u"below %1"_s.arg(name), number + 1);
        // Each picture uses two numbers, one for itself and one for the text below it: 1 and 2,
        // then 3 and 4, up to 9 and 10.
        number += 2;
    }
    ChatMessageListView view(*session);
    view.resize(650, 2400); // every line on screen at once
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    const auto cards = [&] { return view.viewport()->findChildren<AttachmentCardView*>(); };
    // The pictures are decoded while the list is out of sight, as a small one quickly is, and asked for no
    // new size then.
    view.visibleRows();
    view.hide();
    // First the pool finishes its work, then the event loop delivers the results. The other way
    // round, results could still be undelivered when the list is shown again.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    // The decodes run on the pool; their results come back through the event loop.
    for (int round = 0; round < 10; ++round) {
        // A delivered picture can change its line's height and so the layout of the lines after
        // it. Several rounds give such follow-up work time to finish before anything is compared.
        view.visibleRows();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        view.grab();
    }
    // Checked before the loop, which would otherwise pass with cards missing.
    ASSERT_EQ(cards().size(), sizes.size());
    for (AttachmentCardView* card : cards()) {
        SCOPED_TRACE(card->message().body.toStdString());
        ASSERT_TRUE(card->hasDecodedPicture());
        const int row = view.rowOfMessage(card->message().id);
        const QRect line = view.lineRect(row);
        EXPECT_TRUE(card->isVisible());
        EXPECT_TRUE(line.contains(card->geometry()))
            << "line " << line.top() << "–" << line.bottom() << ", picture " << card->geometry().top() << "–"
            << card->geometry().bottom();
        // Row + 1 is the text said right after the picture. It must start on the very next pixel,
        // without a gap or an overlap.
        EXPECT_EQ(view.lineRect(row + 1).top(), line.bottom() + 1);
    }
}

TEST_F(ChatListTest, ScrollingUpThroughEstimatedLinesMovesThePictureByExactlyEachStep)
{
    enterRoom();
    for (int i = 1; i <= 600; ++i)
        say(i % 2 ? u"bob"_s : u"carol"_s, variedBody(i), i);
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    QScrollBar* bar = view.verticalScrollBar();
    for (int step = 0; step < 40; ++step) {
        // Asked for again at each step, because the rows on screen change. The middle one is
        // watched since it stays on screen through a move of 100 pixels.
        const QList<int> rows = view.visibleRows();
        ASSERT_GE(rows.size(), 2);
        const int watched = rows.at(rows.size() / 2);
        const int before = view.lineRect(watched).top();
        bar->setValue(bar->value() - 100);
        // Lowering the bar by 100 moves the lines down by 100. If a line above turned out taller
        // than estimated and the bar's value were not corrected for it, the watched line would be
        // off by that difference.
        EXPECT_EQ(view.lineRect(watched).top(), before + 100)
            << "step " << step << ": lines coming into view above were measured without moving this one";
        EXPECT_FALSE(view.isAtBottom());
    }
    EXPECT_LT(view.measuredLines(), 200u) << "only lines that came into view were laid out";
}

TEST_F(ChatListTest, PaintedTimesFollowTheClockPastMidnightInBothLayouts)
{
    enterRoom();
    for (int i = 1; i <= 5; ++i)
        say(u"bob"_s, u"line %1"_s.arg(i), i);
    for (const bool classic : { false, true }) {
        // Both views go through the same layout choice, size and first scroll, so their pictures
        // can be compared pixel for pixel.
        const auto shown = [&](ChatMessageListView& view) {
            view.setClassicLayout(classic);
            view.resize(500, 400);
            view.show();
            advance(ChatMessageListView::firstScrollDelay);
            return view.viewport()->grab().toImage();
        };
        ChatMessageListView kept(*session);
        const QImage today = shown(kept);
        // The clock runs on through both layouts and is not set back. Each pass compares only the
        // pictures from before and after its own day.
        advance(24h);
        // No message changes here, so the new texts can come only from painting with the current
        // time, not from an update of the model.
        kept.viewport()->update();
        const QImage keptNextDay = kept.viewport()->grab().toImage();
        ChatMessageListView fresh(*session);
        EXPECT_NE(keptNextDay, today) << "classic " << classic << ": the times now read yesterday";
        EXPECT_EQ(keptNextDay, shown(fresh)) << "classic " << classic << ": as a new list writes them";
    }
}

TEST_F(ChatListTest, ALineAboveGrowingNeverMovesWhatTheReaderSees)
{
    enterRoom();
    for (int i = 1; i <= 300; ++i)
        say(u"bob"_s, variedBody(i), 1000 + i);
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    QScrollBar* bar = view.verticalScrollBar();
    // Twenty steps of 300 pixels take the reader 6000 pixels up from the end, with many lines on
    // both sides.
    for (int step = 0; step < 20; ++step)
        bar->setValue(bar->value() - 300);
    const QList<int> rows = view.visibleRows();
    const int watched = rows.at(rows.size() / 2);
    // The id is kept as well as the row, so that the line can be found again by message after each
    // change.
    const QUuid watchedId = session->chatMessages().at(view.entries().entry(watched).messageIndex).id;
    const int before = view.lineRect(watched).top();

    // A reaction on a line wholly above the screen, and an edit that makes another one longer.
    const qint64 above = 1000 + rows.first() - 3;
    event({ { "type", "reactionUpdated" }, { "messageId", above },
        { "reactions", QJsonArray { QJsonObject { { "name", "thumbsup" }, { "count", 1 } } } } });
    // The new body has 21 + 28 + 35 = 84 extra words, while a line from variedBody() has at most
    // 39, so the line grows.
    event({ { "type", "messageEdited" }, { "messageId", above - 5 },
        { "body", variedBody(3) + variedBody(4) + variedBody(5) } });
    EXPECT_EQ(view.lineRect(view.rowOfMessage(watchedId)).top(), before);

    // The scroll itself moves the watched line, so its position is read afresh before the next
    // change above it.
    bar->setValue(bar->value() + 250);
    const int moved = view.lineRect(view.rowOfMessage(watchedId)).top();
    event({ { "type", "reactionUpdated" }, { "messageId", above + 1 },
        { "reactions", QJsonArray { QJsonObject { { "name", "heart" }, { "count", 3 } } } } });
    EXPECT_EQ(view.lineRect(view.rowOfMessage(watchedId)).top(), moved) << "measured or estimated, the same";
}

TEST_F(ChatListTest, OlderHistoryComesInFrontWithoutMovingThePictureAndTheAnchorGoesToTheTopEdge)
{
    enterRoom();
    for (int i = 1; i <= 150; ++i)
        say(u"bob"_s, variedBody(i), 1000 + i);
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    // Close to the top, but not at it, so that the request for older lines is the explicit one
    // below and not one set off by reaching the top.
    view.verticalScrollBar()->setValue(200);
    const QUuid first = session->chatMessages().first().id;
    const int watched = view.visibleRows().at(2);
    const QUuid watchedId = session->chatMessages().at(view.entries().entry(watched).messageIndex).id;
    const int before = view.lineRect(watched).top();
    session->loadOlderHistory();
    event({ { "type", "historyBegin" }, { "hasMore", true } });
    // These are 101 lines, 900 to 1000, just before the oldest one held, which is 1001.
    for (int n = 900; n <= 1000; ++n)
        event({ { "type", "message" }, { "user", "carol" }, { "body", variedBody(n) }, { "messageId", n },
            { "history", true } });
    // While the page is coming in, the reader's place is held. Only the end of the page moves the
    // list, to put the anchor at the top edge.
    EXPECT_EQ(view.lineRect(view.rowOfMessage(watchedId)).top(), before) << "lines in front move nothing";
    const quint64 measured = view.measuredLines();
    event({ { "type", "historyEnd" } });
    // The anchor is the message that was the oldest before the page came, so the reader finds the
    // join between old and new lines at the top.
    ASSERT_EQ(session->historyAnchor(), first);
    EXPECT_EQ(view.lineRect(view.rowOfMessage(first)).top(), 0) << "the anchor's line at the top edge";
    EXPECT_LT(view.measuredLines() - measured, 30u) << "the hundred new lines are not all measured";
}

TEST_F(ChatListTest, TheMouseHoversOpensMenusClicksChipsAndOnlyTheUsersOwnAvatar)
{
    enterRoom();
    say(u"bob"_s, u"first from bob"_s, 1);
    say(session->username(), u"mine"_s, 2);
    // The second chip is marked as the user's own reaction. It is the one clicked below, so its
    // name must be reported as well.
    event({ { "type", "reactionUpdated" }, { "messageId", 1 },
        { "reactions",
            QJsonArray { QJsonObject { { "name", "heart" }, { "count", 2 } },
                QJsonObject { { "name", "thumbsup" }, { "count", 1 }, { "selfReacted", true } } } } });
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    QWidget* area = view.overlayParent();
    ASSERT_EQ(area, view.viewport());
    const QUuid bobs = session->chatMessages().at(0).id;
    const QUuid mine = session->chatMessages().at(1).id;
    // The parts are rectangles in the viewport's coordinates, so their centres can be used
    // directly as mouse positions on `area`.
    const auto bobParts = view.lineParts(view.rowOfMessage(bobs));
    const auto myParts = view.lineParts(view.rowOfMessage(mine));
    ASSERT_TRUE(bobParts && myParts);
    ASSERT_EQ(bobParts->chips.size(), 2);

    QSignalSpy hovered(&view, &ChatMessageListView::messageHovered);
    sendMouse(area, QEvent::MouseMove, bobParts->row.center(), Qt::NoButton);
    // A move of 5 pixels within bob's row must not signal again. Of the three moves, only the
    // first and the last enter a row.
    sendMouse(area, QEvent::MouseMove, bobParts->row.center() + QPoint(5, 0), Qt::NoButton);
    sendMouse(area, QEvent::MouseMove, myParts->row.center(), Qt::NoButton);
    // Leaving is reported with a null id, which tells the receiver that no message is under the
    // pointer any longer.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    ASSERT_EQ(hovered.size(), 3) << "one signal per row entered, one when the pointer left";
    EXPECT_EQ(hovered.at(0).at(0).toUuid(), bobs);
    EXPECT_EQ(hovered.at(0).at(1).toRect(), bobParts->row);
    EXPECT_EQ(hovered.at(1).at(0).toUuid(), mine);
    EXPECT_TRUE(hovered.at(2).at(0).toUuid().isNull());

    QSignalSpy chips(&view, &ChatMessageListView::reactionChipClicked);
    QSignalSpy avatar(&view, &ChatMessageListView::ownAvatarClicked);
    QTest::mouseClick(area, Qt::LeftButton, {}, bobParts->chips.at(1).rect.center());
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.front().at(0).toUuid(), bobs);
    EXPECT_EQ(chips.front().at(1).toString(), u"thumbsup"_s) << "the name the board knows";
    QTest::mouseClick(area, Qt::LeftButton, {}, bobParts->avatar.center());
    EXPECT_EQ(avatar.size(), 0) << "someone else's picture opens nothing";
    // An empty rectangle would send the next click somewhere meaningless, so the avatar's area is
    // checked first.
    EXPECT_FALSE(myParts->avatar.isEmpty());
    QTest::mouseClick(area, Qt::LeftButton, {}, myParts->avatar.center());
    EXPECT_EQ(avatar.size(), 1);

    QSignalSpy menus(&view, &ChatMessageListView::messageContextMenuRequested);
    // The menu event is built by hand and sent to the viewport, with the same point given in local
    // and in screen coordinates.
    QContextMenuEvent menu(
        QContextMenuEvent::Mouse, myParts->row.center(), area->mapToGlobal(myParts->row.center()));
    QCoreApplication::sendEvent(area, &menu);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.front().at(0).toUuid(), mine);
}

TEST_F(ChatListTest, ADragSelectsBodyTextAndCopyPutsItOnTheClipboard)
{
    enterRoom();
    say(u"bob"_s, u"alpha beta gamma"_s, 1);
    ChatMessageListView view(*session);
    view.resize(650, 700);
    view.show();
    advance(ChatMessageListView::firstScrollDelay);
    QWidget* area = view.viewport();
    const auto parts = view.lineParts(view.rowOfMessage(session->chatMessages().at(0).id));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->texts.size(), 1);
    const QRect text = parts->texts.front().rect;
    const int middle = text.center().y();
    // The width is measured in the document's own font, so the end of the text is right whatever
    // font the system has.
    const int end = text.left()
        + QFontMetrics(parts->texts.front().document->defaultFont()).horizontalAdvance(u"alpha beta gamma"_s);
    sendMouse(area, QEvent::MouseButtonPress, QPoint(text.left(), middle), Qt::LeftButton);
    sendMouse(area, QEvent::MouseMove, QPoint(text.left() + 40, middle), Qt::LeftButton);
    // Ends 30 pixels beyond the last letter: a drag past the text selects up to its end and no
    // further.
    sendMouse(area, QEvent::MouseMove, QPoint(end + 30, middle), Qt::LeftButton);
    sendMouse(area, QEvent::MouseButtonRelease, QPoint(end + 30, middle), Qt::NoButton);
    EXPECT_EQ(view.selectedText(), u"alpha beta gamma"_s);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"alpha beta gamma"_s);

    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(text.left() + 5, middle));
    EXPECT_TRUE(view.selectedText().isEmpty()) << "a click without a drag ends the selection";
    // With nothing selected, copying reports false, so a caller can tell that there was nothing to
    // take.
    EXPECT_FALSE(view.copySelection());
}

TEST(ChatRowBodyTest, AnEditedBodyEndsWithTheSuffixInTheSecondaryColourAtItsOwnSize)
{
    ChatRichTextCache cache;
    QFont body;
    body.setPointSizeF(13);
    const ChatTextColours colours { Qt::black, Qt::gray, Qt::blue };
    const auto edited = cache.body(u"fixed *typo*"_s, true, body, colours, 9);
    // The suffix belongs to the last block of a body. The reference points into what `edited`
    // holds, so `edited` has to stay alive while it is used.
    const QTextDocument& document = *edited->blocks.back().document;
    EXPECT_EQ(document.toPlainText(), u"fixed typo (edited)"_s);
    // QTextCursor takes a document it may change, hence the cast. It is used only for reading
    // here, as the document belongs to the cached body.
    QTextCursor end(const_cast<QTextDocument*>(&document));
    // At the end of the text, charFormat() gives the format of the character before the cursor,
    // which is the suffix's closing bracket.
    end.movePosition(QTextCursor::End);
    EXPECT_EQ(end.charFormat().fontPointSize(), 9);
    EXPECT_EQ(end.charFormat().foreground().color(), QColor(Qt::gray));
    EXPECT_FALSE(end.charFormat().fontItalic()) << "the suffix does not take the emphasis before it";
    // The same text without the edited flag must come out without the suffix, so the cache has to
    // tell the two apart.
    EXPECT_EQ(cache.body(u"fixed *typo*"_s, false, body, colours)->blocks.back().document->toPlainText(),
        u"fixed typo"_s);
}

TEST(ChatListGeometryTest, PlacesAndFindsLinesAsASimpleSumWouldThroughAppendsInsertsAndRemovals)
{
    ChatListGeometry geometry;
    std::vector<int> plain; // the same heights, summed the slow way
    // A fixed seed gives the same heights on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Compares each row's top, and the row found at its first and last pixel, with a running sum.
    // Two rows of 11 cover 0 to 10 and 11 to 21. A failed ASSERT leaves only this lambda, and the
    // test goes on.
    auto check = [&](const char* after) {
        ASSERT_EQ(geometry.count(), int(plain.size())) << after;
        std::int64_t top = 0;
        for (int row = 0; row < int(plain.size()); ++row) {
            ASSERT_EQ(geometry.top(row), top) << after << " row " << row;
            ASSERT_EQ(geometry.rowAt(top), row) << after << " at the top of row " << row;
            ASSERT_EQ(geometry.rowAt(top + plain[std::size_t(row)] - 1), row)
                << after << " at its last pixel";
            top += plain[std::size_t(row)];
        }
        ASSERT_EQ(geometry.total(), top) << after;
        if (!plain.empty()) {
            EXPECT_EQ(geometry.rowAt(top + 100), int(plain.size()) - 1) << "below the end: the last line";
            EXPECT_EQ(geometry.rowAt(-5), 0) << "above the start: the first line";
        }
    };
    EXPECT_EQ(geometry.rowAt(0), -1) << "an empty list has no line";
    for (int i = 0; i < 37; ++i) { // appends, one at a time, across several powers of two
        // Heights run from 1 to 90. Zero is left out, because a row without pixels could not be
        // found by position.
        const int height = 1 + int(random() % 90);
        geometry.insert(geometry.count(), 1, height);
        plain.push_back(height);
    }
    check("appends");
    // One call inserts five rows of the same height, and the rows already there move down by 55
    // pixels in all.
    geometry.insert(0, 5, 11); // older history in front
    plain.insert(plain.begin(), 5, 11);
    check("an insert in front");
    geometry.remove(0, 1); // the oldest dropped at the cap
    plain.erase(plain.begin());
    geometry.remove(10, 3);
    plain.erase(plain.begin() + 10, plain.begin() + 13);
    check("removals");
    for (int row = 0; row < geometry.count(); row += 3) {
        // Rows 0, 3, 6 and so on become measured with height row + 2, so row 3 is 5 high. The rows
        // between them stay estimates, which the checks on rows 3 and 4 rely on.
        geometry.setHeight(row, row + 2, true);
        plain[std::size_t(row)] = row + 2;
    }
    check("measurements");
    EXPECT_TRUE(geometry.isMeasured(3));
    EXPECT_FALSE(geometry.isMeasured(4));
    // Only the measured marks go. The heights stay as the best guess, so positions do not jump
    // before the lines are measured again.
    geometry.forgetMeasurements();
    EXPECT_FALSE(geometry.isMeasured(3)) << "a new width turns every height into an estimate";
    EXPECT_EQ(geometry.height(3), 5) << "and keeps it as the estimate";
    // Takes the list from 38 rows to 58, past the next power of two, after inserts in front and
    // removals have changed its inner sums.
    for (int i = 0; i < 20; ++i) {
        geometry.insert(geometry.count(), 1, 7);
        plain.push_back(7);
    }
    check("appends after a rebuild");
}

TEST(ChatRowTextTest, TimesFollowTheLocalCalendarInTheLocalesWords)
{
    // The zone is set for the whole process, and tzset() makes the C library take it up before any
    // local time is worked out.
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
    // New York is five hours behind UTC on these dates: 05:30Z is 00:30 on the 16th, while 04:30Z
    // is 23:30 on the 15th. The year appears only for the date in 2025. "Today" and "Yesterday"
    // are the same in both locales; month names and date order follow the locale.
    const Case cases[] = {
        { "2026-12-16T05:30:00Z", u"Today 00:30"_s, u"Today 00:30"_s },
        { "2026-12-16T04:30:00Z", u"Yesterday 23:30"_s,
            u"Yesterday 23:30"_s }, // same UTC day, local yesterday
        { "2026-03-03T12:05:00Z", u"Mar 3 07:05"_s, u"3. März 07:05"_s },
        { "2025-12-31T23:00:00Z", u"Dec 31, 2025 18:00"_s, u"31. Dez. 2025 18:00"_s },
    };
    for (const Case& c : cases) {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
        EXPECT_EQ(ChatRowText::timeText(when, now, english), c.english) << c.utc;
        const QString germanText = ChatRowText::timeText(when, now, german);
        EXPECT_EQ(germanText, c.german);
    }
    // The hover text is the bare local time, without the word for the day.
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
    // The expected values fit simple rules. The body is s + 1; the small and meta sizes are s - 2
    // but at least 9, and the edited mark s - 3 with the same floor. The avatar is 2.6 times s,
    // kept between 28 and 44: 12 gives 31.2, while 10 would give 26 and 20 would give 52.
    for (const Case& c :
        { Case { 10, 9, 11, 9, 9, 28 }, Case { 12, 10, 13, 10, 9, 31.2 }, Case { 20, 18, 21, 18, 17, 44 } }) {
        const ChatRowSizes sizes = ChatRowSizes::forTextSize(c.s);
        EXPECT_DOUBLE_EQ(sizes.classicSmall, c.classicSmall) << c.s;
        EXPECT_DOUBLE_EQ(sizes.bubbleBody, c.bubbleBody) << c.s;
        EXPECT_DOUBLE_EQ(sizes.meta, c.meta) << c.s;
        EXPECT_DOUBLE_EQ(sizes.edited, c.edited) << c.s;
        EXPECT_DOUBLE_EQ(sizes.avatarSide, c.avatar) << c.s;
    }
    // The hover time may go below the floor of 9 that the other small sizes keep.
    EXPECT_DOUBLE_EQ(ChatRowSizes::forTextSize(10).hoverTime, 8);
}

TEST(ChatRowTextTest, DirectMessageHeadersNameTheOtherSide)
{
    ClientChatMessage sent;
    sent.type = u"dm"_s;
    // An outgoing direct message is known by its type together with the "to " in front of the
    // name. The header puts "DM" before that text, and an incoming one gets "DM from" and the
    // sender.
    sent.username = u"to bob"_s;
    ClientChatMessage received = sent;
    received.username = u"alice"_s;
    // Copied from the sent line, so it keeps the name "to bob" and differs only in type. A room
    // member with such a name must not be taken for an outgoing message.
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
        // The lookup and the drawing are checked separately, since a name can be known and its
        // picture still come out empty.
        EXPECT_TRUE(hasBundledSymbol(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(symbolPixmap(QString::fromLatin1(name), 16, Qt::black).isNull()) << name;
    }
}

} // namespace
} // namespace tavren
