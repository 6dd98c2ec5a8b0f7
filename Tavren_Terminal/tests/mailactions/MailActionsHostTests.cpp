// MailActionsHost offscreen over a session on the scripted transport: the "More" dialog, the move sheet,
// the report sheet with its alert, the block confirmation and the compose watch.

#include "MailActionsFixture.h"

#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ReportSentAlert.h"
#include "boardsession/ui/ReportSheet.h"
#include "mail/MailSession.h"
#include "mail/ui/MailActionsHost.h"
#include "mail/ui/MailMoreDialog.h"
#include "mail/ui/MoveMessageSheet.h"
#include "platform/ui/NamedColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

using namespace tavren;
using namespace tavren::test;

namespace {

// Checks the host in both directions: setting a field of MailActions has to bring up the matching
// widget, and a click, accept or reject on that widget has to clear the field and make the host
// drop the widget. A test connects the session or puts it in packet mode, fills the message list,
// calls a request method and then works on the widget the host hands out. What went to the board
// is read from the transport's sent frames, and compose windows land in `opened` through the
// host's callback. No event loop is run between an action and its checks, so the host must react
// within the call itself.
class MailActionsHostTest : public MailActionsTest {
protected:
    MailActionsHostTest()
    {
        window.resize(800, 600);
        window.show();
    }

    QStringList buttonTextsOf(const QList<QPushButton*>& buttons) const
    {
        QStringList out;
        for (const QPushButton* button : buttons)
            out.append(button->text());
        return out;
    }

    // Matches the whole text exactly, so the "…" character counts. With no match it returns null,
    // and the tests use the result without checking it, so a changed label ends in a crash at the
    // click and not in a failed expectation.
    QPushButton* hostButton(const QList<QPushButton*>& buttons, const QString& text) const
    {
        for (QPushButton* button : buttons)
            if (button->text() == text)
                return button;
        return nullptr;
    }

    QWidget window;
    // One entry for each call of the host's callback, in call order. The session is kept as a
    // plain pointer, used here just for comparing addresses.
    QList<std::pair<MailSession*, ComposeEmailState>> opened;
    // Declared last on purpose of order: members are destroyed in reverse, so the host goes before
    // `opened`, which its callback writes to, and before `window`, which it was given as parent.
    // `actions` comes from the base class and outlives all three.
    MailActionsHost host { actions,
        [this](MailSession& s, const ComposeEmailState& state) {
            opened.append({ &s, state });
        },
        &window };
};

} // namespace

// The window title and the title label both carry the subject. Trash Message is checked for red
// text and Reply for any other colour, so painting every button red would fail too.
TEST_F(MailActionsHostTest, TheMoreDialogIsTitledWithTheSubjectAndHoldsTheRowsActions)
{
    connectFully();
    listInbox({ 7 });
    actions.requestMore(target(7));
    MailMoreDialog* dialog = host.moreDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->windowTitle(), "Message 7");
    EXPECT_EQ(dialog->titleLabel()->text(), "Message 7");
    EXPECT_EQ(buttonTextsOf(dialog->actionButtons()),
        QStringList({ "Reply", "Reply All", "Forward", "Mark as Unread", "Move Message…", "Report…",
            "Block bob…", "Trash Message" }));
    // The red is looked up for the dialog's own palette, so the comparison holds whichever colour
    // scheme the test runs under.
    const QColor red = namedColor(NamedColor::red, dialog->palette());
    EXPECT_EQ(
        hostButton(dialog->actionButtons(), "Trash Message")->palette().color(QPalette::ButtonText), red);
    EXPECT_NE(hostButton(dialog->actionButtons(), "Reply")->palette().color(QPalette::ButtonText), red);

    // Cancelling clears the field in the actions and the host's dialog together, and sends
    // nothing.
    dialog->cancelButton()->click();
    EXPECT_FALSE(actions.more());
    EXPECT_FALSE(host.moreDialog());
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

TEST_F(MailActionsHostTest, BlockFromMoreClosesTheDialogThenConfirmsOnce)
{
    connectFully();
    listInbox({ 7 });
    actions.requestMore(target(7));
    // Starts empty so that three outcomes stay apart: no block request seen at all, the dialog
    // still open when it came, and the dialog already gone. The comparison with false below
    // accepts just the last.
    std::optional<bool> moreOpenWhenAsked;
    // Looks at the moment the block value is set, which the end state could not show: by then both
    // the dialog and the `more` field must be gone, or two window-modal dialogs would overlap. The
    // signal also comes when the value is cleared, hence the inner test.
    QObject::connect(&actions, &MailActions::blockChanged, [&] {
        if (actions.block())
            moreOpenWhenAsked = host.moreDialog() != nullptr || actions.more().has_value();
    });
    hostButton(host.moreDialog()->actionButtons(), "Block bob…")->click();
    EXPECT_EQ(moreOpenWhenAsked, false);
    BlockConfirmation* confirmation = host.blockConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->text(), "Block bob?");
    EXPECT_EQ(confirmation->informativeText(), BlockConfirmation::message());
    confirmation->blockButton()->click();
    EXPECT_EQ(sentRequests(), QStringList({ "block" })); // no "id": a user
    EXPECT_EQ(transport->sentFrames()[0].value("user"), "bob");
    EXPECT_FALSE(actions.block());

    transport->forgetSent();
    // The second round turns the question down. The frames of the first were forgotten, so an
    // empty list proves that rejecting sends nothing.
    actions.requestBlock(target(7));
    host.blockConfirmation()->reject();
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    EXPECT_FALSE(actions.block());
}

// Reply does not open a window by itself when the message has not been read. The click sends "read
// 7", and the callback runs once the detail for 7 comes in, with the subject taken from that
// detail ("Lunch" gives "Re: Lunch").
TEST_F(MailActionsHostTest, AReplyFromMoreOpensItsWindowWhenTheMessageArrives)
{
    connectFully();
    listInbox({ 7 });
    actions.requestMore(target(7));
    hostButton(host.moreDialog()->actionButtons(), "Reply")->click();
    EXPECT_EQ(sentRequests(), QStringList({ "read 7" }));
    EXPECT_TRUE(opened.isEmpty());
    emailDetail(7, "Lunch");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, session.get());
    EXPECT_EQ(opened[0].second.subject, "Re: Lunch");
    EXPECT_FALSE(actions.compose()); // taken by the host
}

// Two blank values are set one after the other with no clearing between them, and both must open a
// window; the null value opens none, so the count is 2. The states' differing ids keep the two
// blank windows apart.
TEST_F(MailActionsHostTest, EachComposeValueOpensOneWindow)
{
    actions.setCompose(MailActions::Compose { session.get(), ComposeEmailState::blank() });
    actions.setCompose(MailActions::Compose { session.get(), ComposeEmailState::blank() });
    actions.setCompose(std::nullopt);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0].second.id, opened[1].second.id);
}

// The sheet stays open while the session's folders change, and its buttons must follow. The
// subject is written in lower case to show that the header repeats it unaltered.
TEST_F(MailActionsHostTest, TheMoveSheetListsTheFoldersAsTheyChangeAndMoves)
{
    connectFully();
    session->setCustomFolders({ { "Work", 1 } });
    QList<ClientEmail> list { mailEntry(7) };
    list[0].subject = "lower case subject";
    session->setEmailList(list);
    actions.requestMove(target(7));
    MoveMessageSheet* sheet = host.moveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(320, 380));
    EXPECT_EQ(sheet->windowTitle(), "Move Message");
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->headerLabel()->text(), "lower case subject");
    // Inbox is left out because the message is already there; custom folders follow the standard
    // ones.
    EXPECT_EQ(buttonTextsOf(sheet->folderButtons()), QStringList({ "Junk", "Trash", "Work" }));
    session->setCustomFolders({ { "Work", 1 }, { "Archive", 0 } });
    EXPECT_EQ(buttonTextsOf(sheet->folderButtons()), QStringList({ "Junk", "Trash", "Work", "Archive" }));

    // Archive exists just since the change above, so this click also proves that buttons added
    // later are wired up. The row leaves the list at once, without an answer from the board.
    hostButton(sheet->folderButtons(), "Archive")->click();
    EXPECT_TRUE(session->emailList().isEmpty());
    EXPECT_EQ(transport->sentFrames(),
        QList<QJsonObject>({ QJsonObject { { "type", "move" }, { "id", 7 }, { "folder", "Archive" } } }));
    EXPECT_FALSE(actions.move());
    EXPECT_FALSE(host.moveSheet());
}

TEST_F(MailActionsHostTest, AMoveSheetWhoseSessionWentShowsTheSubjectAndCancel)
{
    connectFully();
    listInbox({ 7 });
    MailTarget orphan = target(7);
    // Replaces the session lookup by one that finds nothing, while the session itself stays alive
    // for the fixture.
    orphan.existing = [] { return static_cast<MailSession*>(nullptr); };
    // Sets the field directly, since requestMove ignores a target without a session and no sheet
    // would appear. The sheet then has the target's own subject to show, but no folders.
    actions.setMove(orphan);
    MoveMessageSheet* sheet = host.moveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->headerLabel()->text(), "Message 7");
    EXPECT_TRUE(sheet->folderButtons().isEmpty());
    sheet->cancelButton()->click();
    EXPECT_FALSE(actions.move());
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

// Also pins the sheet's starting values: reason "harassment", an empty note and the block toggle
// present and checked. A user who just presses Send therefore blocks the sender as well.
TEST_F(MailActionsHostTest, CancellingTheReportSheetSendsNothingAndShowsNoAlert)
{
    connectFully();
    listInbox({ 7 });
    actions.requestReport(target(7));
    ReportSheet* sheet = host.reportSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->reason(), "harassment");
    EXPECT_TRUE(sheet->noteField()->toPlainText().isEmpty());
    ASSERT_TRUE(sheet->alsoBlockToggle());
    EXPECT_TRUE(sheet->alsoBlockToggle()->isChecked());
    sheet->reject();
    EXPECT_FALSE(actions.report());
    EXPECT_FALSE(actions.reportSent());
    EXPECT_FALSE(host.reportSentAlert());
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

TEST_F(MailActionsHostTest, ASentReportBlocksTheBoardUserAndThenSaysSo)
{
    connectFully();
    // The entry has an outside address but also user number 5, so the sender is a board user. The
    // block must name "bob", not the outside address.
    ClientEmail external = mailEntry(7, "bob", 5);
    external.externalFrom = "someone@example.org";
    session->setEmailList({ external });
    actions.requestReport(target(7));
    ReportSheet* sheet = host.reportSheet();
    ASSERT_TRUE(sheet);
    bool alertWhileSheetOpen = false;
    QObject::connect(&actions, &MailActions::reportSentChanged, [&] {
        // The flag keeps a true value once set, so a later signal, sent after the sheet has
        // closed, can't hide an alert that came too early.
        alertWhileSheetOpen = alertWhileSheetOpen || (host.reportSheet() && host.reportSheet()->isVisible());
    });
    sheet->setReason("spam");
    sheet->send();
    const QList<QJsonObject> sent = transport->sentFrames();
    // Two frames because the block toggle was left checked, with the report first. The report
    // carries the message id as the string "7", whereas a move sends it as a number.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("type"), "report");
    EXPECT_EQ(sent[0].value("id"), "7");
    EXPECT_EQ(sent[0].value("reason"), "spam");
    EXPECT_EQ(sent[1], (QJsonObject { { "type", "block" }, { "user", "bob" } }));
    EXPECT_FALSE(alertWhileSheetOpen);
    ReportSentAlert* alert = host.reportSentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Report Sent");
    EXPECT_EQ(alert->informativeText(), "Thanks. The sysop has been told and will look at it.");
    alert->accept();
    EXPECT_FALSE(actions.reportSent());
    EXPECT_FALSE(host.reportSentAlert());
}

// Same title as for a report that went out, but a different text, since nothing has been sent yet.
// Accepting the alert must not drop the queued work: after the connection one report and one block
// are sent.
TEST_F(MailActionsHostTest, AQueuedReportsAlertSaysItWillBeSent)
{
    enterPacketMode();
    listInbox({ 7 });
    actions.requestReport(target(7));
    host.reportSheet()->send();
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    ReportSentAlert* alert = host.reportSentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Report Sent");
    EXPECT_EQ(alert->informativeText(), "The report will be sent when the board is connected again.");
    alert->accept();
    comeOnline();
    EXPECT_EQ(sentOfType("report"), 1);
    EXPECT_EQ(sentOfType("block"), 1);
}

TEST_F(MailActionsHostTest, AReportOfAnOutsideSenderOffersNoBlockAndSendsNone)
{
    connectFully();
    // User number 0 means there is no board user to block, so the toggle is not created at all and
    // its getter returns null.
    session->setEmailList({ mailEntry(9, "mailer", 0) });
    actions.requestReport(target(9));
    ASSERT_TRUE(host.reportSheet());
    EXPECT_FALSE(host.reportSheet()->alsoBlockToggle());
    host.reportSheet()->send();
    EXPECT_EQ(sentRequests(), QStringList({ "report 9" }));
}

// The report for message 7 is filed, but its sheet is replaced by one for message 8 before it
// could close normally. The filed report must still lead to the alert, even though the new sheet
// is up.
TEST_F(MailActionsHostTest, ASheetReplacedAfterItsReportWasSentStillSaysSo)
{
    connectFully();
    listInbox({ 7, 8 });
    actions.requestReport(target(7));
    actions.fileReport(*actions.report(), "spam", "", false); // as Send does, before the sheet closes
    actions.requestReport(target(8));
    ASSERT_TRUE(host.reportSheet());
    EXPECT_EQ(host.reportSheet()->target().contentId, 8);
    EXPECT_TRUE(actions.reportSent());
    EXPECT_TRUE(host.reportSentAlert());
}
