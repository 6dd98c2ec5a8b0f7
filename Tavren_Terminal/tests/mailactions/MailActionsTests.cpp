// MailActions headless over a mail session on the scripted transport: the list changes at once, the
// requests go out now or when the board connects, and replies wait for their message.

#include "MailActionsFixture.h"

#include "mail/MailSession.h"

using namespace tavren;
using namespace tavren::test;

// Checks MailActions without any widgets, through its fields, its signals, the session's list and
// the frames sent. An operation on a message changes the list and signals at once, while its
// request goes out directly or waits in the session's onConnected queue. Replies and forwards take
// a longer path: unless the message is already open, a read is sent and a pending value is held
// until the matching detail arrives and becomes a compose value. Reports take two steps,
// fileReport to send and reportSheetClosed to raise the notice. The plain tests cover target
// identity and the list of move folders.
TEST(MailTargetIds, NameTheBoardInUpperCaseAndTheMessageInDecimal)
{
    const QUuid board = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    MailTarget seven { {}, "inbox", board, "alice" };
    seven.email.id = 7;
    EXPECT_EQ(seven.id(), "0F8FAD5B-D9CB-469F-A165-70867728950E-7");

    MailTarget otherBoard = seven;
    otherBoard.board = QUuid::createUuid();
    EXPECT_NE(otherBoard.id(), seven.id());
    EXPECT_FALSE(otherBoard == seven);

    // Folder and subject are no part of the identity: the same board and message id stay equal
    // after the message was moved or edited, while another board with message 7 is a different
    // target.
    MailTarget sameMessage = seven;
    sameMessage.folder = "junk";
    sameMessage.email.subject = "changed";
    EXPECT_TRUE(sameMessage == seven);
}

// The target takes its folder, board and user name from the session when it is made, but does not
// keep the session alive. After the reset both lookups must give null and not a stale pointer.
TEST_F(MailActionsTest, TargetsOfASessionHoldItWeakly)
{
    session->loadSent();
    const MailTarget sent = target(3);
    EXPECT_EQ(sent.folder, "sent");
    EXPECT_EQ(sent.board, session->favorite().id);
    EXPECT_EQ(sent.me, "alice");
    EXPECT_EQ(sent.existingSession(), session.get());
    EXPECT_EQ(sent.openSession(), session.get());
    session.reset();
    EXPECT_EQ(sent.existingSession(), nullptr);
    EXPECT_EQ(sent.openSession(), nullptr);
}

TEST_F(MailActionsTest, DeleteOfflineChangesTheListAtOnceAndSendsAfterWhatWasQueuedBefore)
{
    enterPacketMode();
    // Id 102 is listed twice to show that a delete works by id: both rows go, yet there is one
    // removal signal and later one request.
    listInbox({ 101, 102, 103, 102 });
    // Stands for work queued before the delete. The queue must run in the order it was filled, so
    // this folder request has to come out ahead of "delete 102".
    session->onConnected.append([this] { session->loadFolder("Work"); });

    actions.deleteMessage(target(102));
    EXPECT_EQ(listedIds(), QList<qint64>({ 101, 103 })); // both entries of the id
    EXPECT_EQ(removed, QList<qint64>({ 102 }));
    EXPECT_TRUE(transport->sentFrames().isEmpty());

    comeOnline();
    const QStringList sent = sentRequests();
    const qsizetype folder = sent.indexOf("folder");
    const qsizetype remove = sent.indexOf("delete 102");
    // indexOf gives -1 for a missing entry. Asserting the folder's position first means that the
    // next check, a greater position, also proves that the delete was sent.
    ASSERT_GE(folder, 0) << sent.join(", ").toStdString();
    EXPECT_GT(remove, folder) << sent.join(", ").toStdString();
    EXPECT_EQ(sent.count("delete 102"), 1);
}

// Three different operations in a row must give three frames in call order, with nothing merged or
// held back.
TEST_F(MailActionsTest, OperationsWhileConnectedGoOutAtOnceInTheirOrder)
{
    connectFully();
    listInbox({ 101, 102, 103 });
    actions.move(target(101), "Work");
    actions.setUnread(target(102), true);
    actions.deleteMessage(target(103));
    EXPECT_TRUE(listedIds().isEmpty() == false);
    // Moving 101 and deleting 103 take their rows away; marking 102 keeps its row. The removal
    // signal therefore names 101 and 103 but not 102.
    EXPECT_EQ(listedIds(), QList<qint64>({ 102 }));
    EXPECT_EQ(removed, QList<qint64>({ 101, 103 }));
    const QList<QJsonObject> sent = transport->sentFrames();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], (QJsonObject { { "type", "move" }, { "id", 101 }, { "folder", "Work" } }));
    EXPECT_EQ(sent[1], (QJsonObject { { "type", "markUnread" }, { "id", 102 }, { "unread", true } }));
    EXPECT_EQ(sent[2], (QJsonObject { { "type", "delete" }, { "id", 103 } }));
}

TEST_F(MailActionsTest, MarkingReplacesTheEntryInPlaceAndTellsEvenWhenItIsNotListed)
{
    connectFully();
    QList<ClientEmail> list { mailEntry(1), mailEntry(2, "bob", 5, true), mailEntry(3) };
    // Set by hand so that the test can see marking as read clear the thread's flag together with
    // the message's own.
    list[1].threadHasUnread = true;
    session->setEmailList(list);

    actions.setUnread(target(2), false);
    ASSERT_EQ(session->emailList().size(), 3);
    // Still at index 1: the entry is rewritten where it stands, so the order of the rows does not
    // jump.
    EXPECT_EQ(session->emailList()[1].id, 2);
    EXPECT_FALSE(session->emailList()[1].isUnread);
    EXPECT_FALSE(session->emailList()[1].threadHasUnread);

    // Message 9 is not in the list. The list stays as it was, but the signal and the request still
    // go out.
    actions.setUnread(target(9), true);
    EXPECT_EQ(listedIds(), QList<qint64>({ 1, 2, 3 }));
    EXPECT_EQ(unreadChanges, (QList<std::pair<qint64, bool>> { { 2, false }, { 9, true } }));
    EXPECT_EQ(sentRequests(), QStringList({ "markUnread 2", "markUnread 9" }));
}

// Every operation that needs a session must leave no trace when the target has none: no signal, no
// field, no frame, no change in the list.
TEST_F(MailActionsTest, ATargetWithoutASessionDoesNothingButMore)
{
    connectFully();
    listInbox({ 1 });
    const MailTarget lost = sessionless(1);
    int changes = 0;
    // One counter serves all five signals. The braced list compiles because they share one
    // signature; a signal with other parameters would need its own connect.
    for (auto signal : { &MailActions::moveChanged, &MailActions::reportChanged, &MailActions::blockChanged,
             &MailActions::composeChanged, &MailActions::pendingChanged })
        QObject::connect(&actions, signal, [&] { ++changes; });

    actions.deleteMessage(lost);
    actions.move(lost, "Work");
    actions.setUnread(lost, true);
    actions.compose(lost, PendingCompose::reply);
    actions.requestMove(lost);
    actions.requestReport(lost);
    actions.requestBlock(lost);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(unreadChanges.isEmpty());
    EXPECT_FALSE(actions.pending());
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    EXPECT_EQ(listedIds(), QList<qint64>({ 1 }));

    // The exception: the "More" value is set even without a session, as it holds nothing but the
    // target.
    actions.requestMore(lost);
    ASSERT_TRUE(actions.more());
    EXPECT_EQ(actions.more()->id(), lost.id());
}

TEST_F(MailActionsTest, ReplyToTheOpenMessageOpensAtOnceWithoutARead)
{
    connectFully();
    listInbox({ 7 });
    // This detail makes message 7 the open one. The frames sent so far are then forgotten, so the
    // empty list at the end speaks for the compose call alone.
    emailDetail(7, "Lunch");
    transport->forgetSent();
    // With the message already at hand, the compose value is there when the call returns, and no
    // pending value is left behind.
    actions.compose(target(7), PendingCompose::reply);
    ASSERT_TRUE(actions.compose());
    EXPECT_EQ(actions.compose()->session, session.get());
    EXPECT_EQ(actions.compose()->state.subject, "Re: Lunch");
    EXPECT_EQ(actions.compose()->state.inReplyTo, 7);
    EXPECT_FALSE(actions.pending());
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

// There is a single waiting slot. The second request takes it over, but the first read has already
// gone out and its answer will still arrive, so that answer must not open a window.
TEST_F(MailActionsTest, ALaterRequestReplacesTheWaitingOne)
{
    connectFully();
    listInbox({ 1, 2 });
    QList<QString> opened;
    QObject::connect(&actions, &MailActions::composeChanged, [&] {
        if (actions.compose())
            opened.append(actions.compose()->state.subject);
    });

    actions.compose(target(1), PendingCompose::reply);
    actions.compose(target(2), PendingCompose::forward);
    EXPECT_EQ(sentRequests(), QStringList({ "read 1", "read 2" }));
    ASSERT_TRUE(actions.pending());
    EXPECT_EQ(actions.pending()->target.email.id, 2);
    EXPECT_EQ(actions.pending()->kind, PendingCompose::forward);

    // Message 1 answers first and is passed over, since the slot now waits for 2. The answer for 2
    // opens the forward with "Fwd: Second" and empties the slot.
    emailDetail(1, "First");
    EXPECT_TRUE(opened.isEmpty());
    emailDetail(2, "Second");
    EXPECT_EQ(opened, QList<QString>({ "Fwd: Second" }));
    EXPECT_FALSE(actions.pending());
    // Further details for both messages come after the wait has ended; the count must stay at 1.
    emailDetail(1, "First");
    emailDetail(2, "Second again");
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(MailActionsTest, AskingTwiceForOneMessageSendsTwoReadsAndOpensOnce)
{
    connectFully();
    listInbox({ 4 });
    int opened = 0;
    // Counts the changes that set a value and passes over those that clear it.
    QObject::connect(&actions, &MailActions::composeChanged, [&] { opened += actions.compose() ? 1 : 0; });
    actions.compose(target(4), PendingCompose::replyAll);
    actions.compose(target(4), PendingCompose::replyAll);
    EXPECT_EQ(sentRequests(), QStringList({ "read 4", "read 4" }));
    // The first answer ends the wait, so the second one, for the same id, finds nothing waiting.
    emailDetail(4);
    emailDetail(4);
    EXPECT_EQ(opened, 1);
    // disconnect returns false for a connection that no longer exists, which shows that the watch
    // was taken down and not merely left idle.
    EXPECT_FALSE(QObject::disconnect(actions.pendingWatch())); // the finished wait holds nothing
}

// Neither a detail for another message, nor the selection being cleared, nor an hour passing may
// end the wait. It ends with the detail for 5, however late.
TEST_F(MailActionsTest, AWaitIgnoresOtherMessagesAndNeverTimesOut)
{
    enterPacketMode();
    listInbox({ 5 });
    actions.compose(target(5), PendingCompose::reply);
    EXPECT_TRUE(transport->sentFrames().isEmpty()); // the read waits for the board
    comeOnline();
    EXPECT_TRUE(sentRequests().contains("read 5"));
    emailDetail(6);
    session->setSelectedEmail(std::nullopt);
    advance(std::chrono::hours(1));
    EXPECT_FALSE(actions.compose());
    ASSERT_TRUE(actions.pending());
    emailDetail(5, "Late");
    ASSERT_TRUE(actions.compose());
    EXPECT_EQ(actions.compose()->state.subject, "Re: Late");
}

TEST_F(MailActionsTest, AReplyAllLeavesTheOwnAddressesOut)
{
    connectFully();
    // Tells the session its own outside address. The message below was sent to the same address
    // with a capital A, so the match must not depend on case.
    session->setEmailSettingsAddress("alice@board.example", "board.example");
    event({ { "type", "emailDetail" }, { "id", 8 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "Plans" }, { "body", "b" }, { "isExternal", true },
        { "externalFrom", "bob@example.org" }, { "externalTo", "Alice@board.example" } });
    // The reply goes to the outside sender. The one recipient is the user's own address, so after
    // leaving it out nothing remains for the copy line.
    actions.compose(MailTarget::inSession(*session, mailEntry(8)), PendingCompose::replyAll);
    ASSERT_TRUE(actions.compose());
    EXPECT_EQ(actions.compose()->state.to, "bob@example.org");
    EXPECT_EQ(actions.compose()->state.cc, ""); // the own address is no other party
}

TEST_F(MailActionsTest, AnAnswerArrivingAfterTheActionsWentIsDropped)
{
    connectFully();
    // A separate object, so that it can be destroyed while the fixture's session lives on and
    // still delivers the detail. A watch that survived it would call into a deleted object.
    auto owned = std::make_unique<MailActions>();
    owned->compose(target(3), PendingCompose::reply);
    owned.reset();
    emailDetail(3); // nothing to tell, nothing crashes
    SUCCEED();
}

// The request methods fill in fields and send nothing. The report shows the outside address as the
// name but keeps the board name in `sender`, because a block needs the latter.
TEST_F(MailActionsTest, RequestsSetTheFieldsTheHostPresents)
{
    connectFully();
    ClientEmail external = mailEntry(12, "bob", 5);
    external.externalFrom = "bob@example.org";
    external.subject = "Buy now";
    const MailTarget spam = MailTarget::inSession(*session, external);

    actions.requestMove(spam);
    ASSERT_TRUE(actions.move());
    EXPECT_EQ(actions.move()->id(), spam.id());

    actions.requestReport(spam);
    ASSERT_TRUE(actions.report());
    const ReportTarget& reported = actions.report()->target;
    EXPECT_EQ(actions.report()->session, session.get());
    EXPECT_EQ(reported.kind, "mail");
    EXPECT_EQ(reported.contentId, 12);
    EXPECT_EQ(reported.name, "bob@example.org");
    EXPECT_EQ(reported.excerpt, "Buy now");
    EXPECT_TRUE(reported.canBlock);
    EXPECT_EQ(actions.report()->sender, "bob");
    // Copied out before the second request replaces the report. Asking again for the same message
    // has to give a new id, so that it counts as a new report.
    const QUuid first = reported.id;
    actions.requestReport(spam);
    EXPECT_NE(actions.report()->target.id, first);

    // With user number 0 the report can still be made, but it does not allow blocking.
    ClientEmail outside = mailEntry(13, "mailer", 0);
    actions.requestReport(MailTarget::inSession(*session, outside));
    EXPECT_FALSE(actions.report()->target.canBlock);

    actions.requestBlock(spam);
    ASSERT_TRUE(actions.block());
    EXPECT_EQ(actions.block()->session, session.get());
    EXPECT_EQ(actions.block()->name, "bob");
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

TEST_F(MailActionsTest, AReportWithBlockSendsTheReportThenBlocksTheBoardUser)
{
    connectFully();
    ClientEmail external = mailEntry(12, "bob", 5);
    external.externalFrom = "someone@example.org";
    actions.requestReport(MailTarget::inSession(*session, external));
    // Taken as a copy, so the rest of the test does not depend on what fileReport does to the
    // field.
    const MailActions::Report report = *actions.report();

    actions.fileReport(report, "spam", "twice a day", true);
    // fileReport notes that something was filed, and reportSheetClosed turns that note into the
    // visible state. Keeping the two apart stops the alert from showing over the open sheet.
    EXPECT_TRUE(actions.reportFiled());
    EXPECT_FALSE(actions.reportSent()); // only once the sheet has closed
    const QList<QJsonObject> sent = transport->sentFrames();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0],
        (QJsonObject { { "type", "report" }, { "kind", "mail" }, { "id", "12" }, { "reason", "spam" },
            { "note", "twice a day" } }));
    EXPECT_EQ(sent[1], (QJsonObject { { "type", "block" }, { "user", "bob" } }));

    actions.reportSheetClosed();
    EXPECT_TRUE(actions.reportSent());
    EXPECT_TRUE(actions.reportSentNow());
    EXPECT_FALSE(actions.reportFiled());
    actions.setReportSent(false);
    // The first closing used up the filed mark, so closing again leaves the notice off.
    actions.reportSheetClosed(); // a sheet closed without sending shows nothing
    EXPECT_FALSE(actions.reportSent());
}

TEST_F(MailActionsTest, AReportOfflineWaitsAsOneActionAndSaysSo)
{
    enterPacketMode();
    actions.requestReport(MailTarget::inSession(*session, mailEntry(12)));
    actions.fileReport(*actions.report(), "harassment", "", true);
    // Report and block share one queue entry, so no other queued work can come between them when
    // the board connects.
    ASSERT_EQ(session->onConnected.size(), 1);
    actions.reportSheetClosed();
    EXPECT_TRUE(actions.reportSent());
    // The notice is shown, but marked as not sent yet; this is what picks the alert's wording.
    EXPECT_FALSE(actions.reportSentNow());
    comeOnline();
    QStringList types;
    for (const QJsonObject& frame : transport->sentFrames())
        types.append(frame.value("type").toString());
    // User list requests are taken out, so the comparison covers the order of report and block
    // alone.
    types.removeAll("userList");
    EXPECT_EQ(types, QStringList({ "report", "block" }));
}

TEST_F(MailActionsTest, AReportOfAnOutsideSenderNeverBlocks)
{
    connectFully();
    actions.requestReport(MailTarget::inSession(*session, mailEntry(13, "mailer", 0)));
    // The caller asks for a block, but the sender has user number 0, so the flag is overruled and
    // a lone report goes out.
    actions.fileReport(*actions.report(), "spam", "", true);
    EXPECT_EQ(sentRequests(), QStringList({ "report 13" }));
}

TEST_F(MailActionsTest, AReportWhoseSessionWentIsNotCalledSent)
{
    connectFully();
    actions.requestReport(MailTarget::inSession(*session, mailEntry(12)));
    const MailActions::Report report = *actions.report();
    // The copied report outlives its session. Filing it must then count as nothing filed, or the
    // user would be told of a report that never left.
    session.reset();
    actions.fileReport(report, "spam", "", true);
    actions.reportSheetClosed();
    EXPECT_FALSE(actions.reportSent());
}

TEST_F(MailActionsTest, ABlockGoesOutNowOrOnConnection)
{
    enterPacketMode();
    MailActions::blockSender(session.get(), "bob");
    // Without a session the call does nothing, so after connecting there is one block, for bob,
    // and none for carol.
    MailActions::blockSender(nullptr, "carol");
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    comeOnline();
    EXPECT_EQ(sentOfType("block"), 1);
    MailActions::blockSender(session.get(), "dave");
    EXPECT_EQ(transport->sentFrames().last(), (QJsonObject { { "type", "block" }, { "user", "dave" } }));
}

// The list is Inbox, Junk and Trash, then the custom folders in their given order, less the folder
// the message is in. "sent" and "search" are never offered, so being in one of them removes
// nothing. "work" removes nothing either, as the custom folder is "Work".
TEST(MailMoveTargets, StandardFoldersThenCustomOnesLessTheCurrent)
{
    const QList<MailFolder> custom { { "Work", 3 }, { "Archive", 0 } };
    struct Case {
        QString current;
        QStringList folders;
    };
    const Case cases[] = {
        { "inbox", { "junk", "trash", "Work", "Archive" } },
        { "Work", { "inbox", "junk", "trash", "Archive" } },
        { "sent", { "inbox", "junk", "trash", "Work", "Archive" } },
        { "trash", { "inbox", "junk", "Work", "Archive" } },
        { "work", { "inbox", "junk", "trash", "Work", "Archive" } }, // an exact match only
        { "search", { "inbox", "junk", "trash", "Work", "Archive" } },
    };
    for (const Case& c : cases) {
        QStringList folders;
        for (const MailActions::MoveTarget& target : MailActions::moveTargets(custom, c.current))
            folders.append(target.folder);
        EXPECT_EQ(folders, c.folders) << c.current.toStdString();
    }
    // Starting from "sent" drops no entry, so the positions 0 to 3 can be checked one by one for
    // title, symbol and folder.
    const QList<MailActions::MoveTarget> all = MailActions::moveTargets(custom, "sent");
    EXPECT_EQ(all[0], (MailActions::MoveTarget { "Inbox", "tray", "inbox" }));
    EXPECT_EQ(all[1], (MailActions::MoveTarget { "Junk", "xmark.bin", "junk" }));
    EXPECT_EQ(all[2], (MailActions::MoveTarget { "Trash", "trash", "trash" }));
    EXPECT_EQ(all[3], (MailActions::MoveTarget { "Work", "folder", "Work" }));
    // Without custom folders there are three entries, and being in "junk" takes one away, which
    // leaves 2.
    EXPECT_EQ(MailActions::moveTargets({}, "junk").size(), 2);
}
