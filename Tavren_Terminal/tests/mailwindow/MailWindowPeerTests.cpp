// The mail window against the scripted mail board (tests/peers/fakeboard/mail_board.py) over the real
// Telnet client: the counts, the debounced open, Save Message and a delete, as the board sees them.

#include "BoardMailSession.h"
#include "MailBoardProcess.h"

#include "TavrenANSI/Log.h"
#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "mail/MailListModel.h"
#include "mail/MailSession.h"
#include "mail/ui/ClientEmailView.h"
#include "mail/ui/MailListView.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

// Reads the board's frames anew on each call, so it can be polled inside waitUntil().
QList<QJsonObject> boardFramesOf(const MailBoardProcess& board, const QString& type)
{
    QList<QJsonObject> out;
    for (const QJsonObject& frame : board.frames())
        if (frame.value("type") == type)
            out.append(frame);
    return out;
}

} // namespace

// One session is carried through all the steps, and each step starts from the selection and list
// the one before it left. Whatever crosses the connection is awaited with waitUntil(), since the
// board is a separate process.
TEST(MailWindowPeer, ListsOpensSavesAndDeletesOnTheScriptedBoard)
{
    QTemporaryDir dir;
    // The settings and the saved message both live in the temporary folder, which is declared
    // first and so removed last.
    Defaults defaults(dir.filePath("settings.conf"));
    CertificateTrust trust(defaults);
    ManualScheduler sessionClock;
    ManualScheduler clientClock;
    // Of the three manual clocks the test moves just this one, so the debounce ends exactly when
    // the test says.
    ManualScheduler viewClock;
    MailBoardProcess board;
    ASSERT_TRUE(board.start({ "--emails", "50", "--total", "120" }));

    // Declared after the clocks, settings and board it uses, and before the view, so destruction
    // runs view, session, then the rest.
    const std::unique_ptr<MailSession> owned
        = boardMailSession(board.port(), { trust, defaults, clientClock, sessionClock });
    MailSession& session = *owned;

    const QString savePath = dir.filePath("message.eml");
    ClientEmailViewServices viewServices;
    viewServices.scheduler = &viewClock;
    viewServices.defaults = &defaults;
    viewServices.openCompose = [](MailSession&, const ComposeEmailState&) {};
    viewServices.chooseSaveFile = [&](QWidget*, const QString&) { return savePath; };
    ClientEmailView view(session, ClientEmailView::Pane::split, viewServices);
    view.resize(1000, 600);
    view.show();

    session.connect();
    ASSERT_TRUE(waitUntil([&] { return session.isMailConnected(); }));
    view.selectFolder("inbox");
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 50; }));
    EXPECT_EQ(view.countLabel()->text(), "(50 of 120)");
    EXPECT_EQ(view.loadMoreButton()->text(), "Load More (50 of 120)");

    view.setSelectedIds({ 101 });
    // Follows with no time passing on viewClock, so it replaces the pending open of 101. After the
    // 150 ms the board must have seen a single read, for 102.
    view.setSelectedIds({ 102 });
    viewClock.advance(150ms);
    ASSERT_TRUE(waitUntil([&] { return session.selectedEmail().has_value(); }));
    EXPECT_EQ(view.messageState(), ClientEmailView::MessageState::detail);
    QList<qint64> reads;
    for (const QJsonObject& frame : boardFramesOf(board, "read"))
        reads.append(frame.value("id").toInteger());
    EXPECT_EQ(reads, QList<qint64>({ 102 }));

    view.saveCurrentMessage();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(savePath); }));
    QFile saved(savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The comparison is on raw bytes, so the CRLF line ends and the blank line after the headers
    // count too.
    EXPECT_EQ(saved.readAll(), "From: bob\r\nTo: alice\r\nSubject: Message 102\r\n\r\nHello.\r\n");

    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_Delete);
    // Checked without waiting: the row leaves the list and the selection moves on at once, before
    // the delete is seen to reach the board.
    EXPECT_EQ(view.model()->rowOf(102), -1);
    EXPECT_EQ(view.selectedIds(), QSet<qint64>({ 101 })); // the row after it in the newest-first list
    ASSERT_TRUE(waitUntil([&] { return !boardFramesOf(board, "delete").isEmpty(); }));
    EXPECT_EQ(boardFramesOf(board, "delete")[0].value("id").toInteger(), 102);
    session.disconnect();
}
