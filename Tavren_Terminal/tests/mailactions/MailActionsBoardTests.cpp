// MailActions against the scripted mail board (tests/peers/fakeboard/mail_board.py) over the real Telnet
// client: what the board records shows the order of the requests and that queued ones wait for it.

#include "BoardMailSession.h"
#include "MailBoardProcess.h"

#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

// Member order matters: the settings file needs the directory, the trust store needs the settings,
// and the session, declared last, is destroyed before everything that makeSession() handed to it.
class MailActionsBoardTest : public testing::Test {
protected:
    void makeSession(quint16 port)
    {
        // The last clock is the one the session's reconnect delay runs on; the tests advance it by
        // hand.
        session = boardMailSession(port, { trust, defaults, clientClock, clock });
    }

    MailTarget boardTarget(qint64 id, const QString& from = "bob")
    {
        ClientEmail email;
        email.id = id;
        email.fromUserId = 4;
        email.fromUsername = from;
        email.subject = "Message " + QString::number(id);
        return MailTarget::inSession(*session, email, "inbox");
    }

    // The board's received frames of the row actions' kinds, as "type id" (a block as "block user").
    static QStringList actionFrames(const QList<QJsonObject>& frames)
    {
        // Frames of other types are dropped, so the tests can compare exact lists whatever else
        // the client sends.
        static const QStringList kinds { "inbox", "delete", "move", "markUnread", "read", "report", "block" };
        QStringList out;
        for (const QJsonObject& frame : frames) {
            const QString type = frame.value("type").toString();
            if (!kinds.contains(type))
                continue;
            QString line = type;
            // The parts come in a fixed order whatever the frame's own: type "move" with id 102
            // and folder "Work" gives "move 102 Work".
            if (frame.contains("id"))
                line += " " + frame.value("id").toVariant().toString();
            if (frame.contains("user"))
                line += " " + frame.value("user").toString();
            if (frame.contains("folder"))
                line += " " + frame.value("folder").toString();
            out.append(line);
        }
        return out;
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    CertificateTrust trust { defaults };
    ManualScheduler clock;
    ManualScheduler clientClock;
    std::unique_ptr<MailSession> session;
};

} // namespace

TEST_F(MailActionsBoardTest, ActionsMadeBeforeTheBoardAnswersGoOutInOrderOnceItDoes)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start());
    makeSession(board.port());
    MailActions actions;
    std::optional<MailActions::Compose> opened;
    // The change signal may also come when there is no compose, so only a present one is kept.
    QObject::connect(&actions, &MailActions::composeChanged, [&] {
        if (actions.compose())
            opened = actions.compose();
    });

    // The window's own request first, then the rows' actions, all before the board is there.
    session->onConnected.append([this] { session->loadInbox(); });
    // Nothing is connected yet, so each of these calls queues behind the inbox request; their
    // order here is the order expected from the board below.
    actions.deleteMessage(boardTarget(101));
    actions.move(boardTarget(102), "Work");
    actions.setUnread(boardTarget(103), true);
    actions.compose(boardTarget(104), PendingCompose::reply);
    ClientEmail external = boardTarget(105).email;
    external.externalFrom = "someone@example.org";
    actions.requestReport(MailTarget::inSession(*session, external, "inbox"));
    // This single call accounts for the last two expected frames, "report 105" and "block bob".
    actions.fileReport(*actions.report(), "spam", "", true);
    actions.reportSheetClosed();
    // The report already counts as sent for the user, while reportSentNow() tells that it is still
    // waiting.
    EXPECT_TRUE(actions.reportSent());
    EXPECT_FALSE(actions.reportSentNow());
    // Six entries for seven frames: the inbox, delete, move, unread mark, reply and report, where
    // the report's entry sends the block too.
    EXPECT_EQ(session->onConnected.size(), 6);

    session->connect();
    // The reply opens only after the board has answered the read of 104, since its subject is
    // taken from that answer.
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    // Waiting for the count first lets the comparison below show a wrong order as a difference
    // instead of a timeout.
    ASSERT_TRUE(waitUntil([&] { return actionFrames(board.frames()).size() >= 7; }));
    EXPECT_EQ(actionFrames(board.frames()),
        QStringList({ "inbox", "delete 101", "move 102 Work", "markUnread 103", "read 104", "report 105",
            "block bob" }));
    EXPECT_EQ(opened->session, session.get());
    EXPECT_EQ(opened->state.subject, "Re: Pictures"); // the board's answer to the read
    EXPECT_EQ(opened->state.inReplyTo, 104);
    EXPECT_FALSE(actions.pending());
    session->disconnect();
}

TEST_F(MailActionsBoardTest, ADeleteMadeWhileReconnectingWaitsForTheNextConnection)
{
    MailBoardProcess board;
    // In this scenario the first connection comes up and is then lost, which the two waits below
    // follow step by step.
    ASSERT_TRUE(board.start({ "--scenario", "drop-first" }));
    makeSession(board.port());
    MailActions actions;
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return !session->isMailConnected() && session->isReconnecting(); }));

    // No inbox is requested in this test, so the list is filled by hand; deleting 101 then leaves
    // one of two rows.
    session->setEmailList({ boardTarget(101).email, boardTarget(102).email });
    actions.deleteMessage(boardTarget(101));
    EXPECT_EQ(session->emailList().size(), 1); // the row goes at once
    const qsizetype framesBefore = board.frames().size();

    // The reconnect delay passes only when this clock is advanced, so the second connection cannot
    // come before the delete has been queued.
    clock.advance(MailSession::reconnectDelay(1));
    ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return actionFrames(board.frames()).contains("delete 101"); }));
    EXPECT_GE(board.frames().size(), framesBefore);
    // The delete went out on the second connection, after the board counted it.
    int connections = 0;
    // Records are read in order, so the count at a delete frame is the number of the connection it
    // arrived on; a record without a frame yields an empty object and matches nothing.
    for (const QJsonObject& record : board.records()) {
        if (record.contains("connected"))
            ++connections;
        if (record.value("frame").toObject().value("type") == "delete") {
            EXPECT_EQ(connections, 2);
        }
    }
    // Once exactly: the queued delete must not be repeated after the reconnect.
    EXPECT_EQ(actionFrames(board.frames()).count("delete 101"), 1);
    session->disconnect();
}
