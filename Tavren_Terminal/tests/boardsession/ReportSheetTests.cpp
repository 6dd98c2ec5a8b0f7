// The report target's fill rules and the report and block pieces that chat, mail and forums share, offscreen.
#include "boardsession/ReportTarget.h"
#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ReportSentAlert.h"
#include "boardsession/ui/ReportSheet.h"
#include "chat/ChatModel.h"
#include "mail/ClientEmail.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <optional>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// One call of the sheet's callback. Tests keep these in a list, so a report sent twice shows up as
// two entries.
struct SentReport {
    QString reason;
    QString note;
    bool alsoBlock = false;
};

// Only the right to block varies between tests; the name given here is the one the sheet's texts
// must contain.
ReportTarget target(bool canBlock)
{
    return ReportTarget { u"chat"_s, 7, u"mallory"_s, u"you are all fools"_s, canBlock };
}

// The text must match exactly, so a shortcut mark or an ellipsis in a label makes the search fail.
// It gives the first match or null, and callers that click the result at once would crash, not
// fail, if a label changed.
QPushButton* buttonNamed(QWidget* parent, const QString& text)
{
    for (auto* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

TEST(ReportTargetFill, ChatMessagesNeedTheBoardsNumberAndAreDMsInADMOrWhenTheLineIsOne)
{
    ClientChatMessage message;
    message.type = u"message"_s;
    message.username = u"Mallory"_s;
    message.body = u"spam spam"_s;
    EXPECT_FALSE(ReportTarget::forChatMessage(message, false)) << "without a number the board can't find it";

    // Set once for the whole loop, so the rows differ only in the line's type and in where it was
    // read.
    message.dbMessageId = 4242;
    struct Case {
        QString type;
        bool viewingDM;
        QString kind;
    };
    // Either sign is enough for a dm: the line's own type, or a conversation being viewed. An
    // attachment in a room counts as ordinary chat.
    for (const Case& c :
        { Case { u"message"_s, false, u"chat"_s }, Case { u"attachment"_s, false, u"chat"_s },
            Case { u"message"_s, true, u"dm"_s }, Case { u"dm"_s, false, u"dm"_s } }) {
        message.type = c.type;
        const auto filled = ReportTarget::forChatMessage(message, c.viewingDM);
        ASSERT_TRUE(filled);
        EXPECT_EQ(filled->kind, c.kind) << c.type.toStdString() << " viewingDM " << c.viewingDM;
        EXPECT_EQ(filled->contentId, 4242);
        EXPECT_EQ(filled->name, u"Mallory"_s);
        EXPECT_EQ(filled->excerpt, u"spam spam"_s);
        EXPECT_TRUE(filled->canBlock);
    }
    // Both reports carry the same content number, so that number can't tell two sheets apart; the
    // id has to be new on each call.
    EXPECT_NE(
        ReportTarget::forChatMessage(message, false)->id, ReportTarget::forChatMessage(message, false)->id)
        << "every report opens a sheet of its own";
}

TEST(ReportTargetFill, MailNamesTheOutsideSenderAndBlocksOnlyTheBoardsUsers)
{
    ClientEmail local;
    local.id = 91;
    local.fromUserId = 3;
    local.fromUsername = u"bob"_s;
    local.subject = u"Cheap watches"_s;
    // A copy, so number and subject stay equal and only the sender's fields differ.
    ClientEmail outside = local;
    outside.fromUserId = 0;
    // A board name is filled in on purpose: the outside address must win over it.
    outside.fromUsername = u"gateway"_s;
    outside.externalFrom = u"spammer@example.invalid"_s;

    const ReportTarget fromBob = ReportTarget::forMail(local);
    EXPECT_EQ(fromBob.kind, u"mail"_s);
    EXPECT_EQ(fromBob.contentId, 91);
    EXPECT_EQ(fromBob.name, u"bob"_s);
    EXPECT_EQ(fromBob.excerpt, u"Cheap watches"_s);
    EXPECT_TRUE(fromBob.canBlock);

    const ReportTarget fromOutside = ReportTarget::forMail(outside);
    EXPECT_EQ(fromOutside.name, u"spammer@example.invalid"_s);
    // The user number is zero and an outside address is present, both at once, so this does not
    // tell which of them rules out blocking.
    EXPECT_FALSE(fromOutside.canBlock);
}

TEST(ReportTargetFill, ForumPostsReadTheirNumberFromTextAndJoinSubjectAndBody)
{
    // A type known only to this test, which works because forForumPost accepts whatever has these
    // members.
    struct Post {
        QString id;
        QString subject;
        std::optional<QString> body;
        QString authorName;
    };
    struct Case {
        QString id;
        qint64 contentId;
    };
    // The whole text must be a number: a sign is accepted, but a trailing letter, a leading blank
    // or no text gives 0. The last value is beyond the largest qint64, 9223372036854775807, and
    // also gives 0 instead of being capped.
    for (const Case& c : { Case { u"1234"_s, 1234 }, Case { u"-5"_s, -5 }, Case { u"12a"_s, 0 },
             Case { u" 12"_s, 0 }, Case { u""_s, 0 }, Case { u"99999999999999999999"_s, 0 } }) {
        const ReportTarget filled
            = ReportTarget::forForumPost(Post { c.id, u"Hi"_s, u"there"_s, u"carol"_s });
        EXPECT_EQ(filled.contentId, c.contentId) << c.id.toStdString();
        EXPECT_EQ(filled.kind, u"forum"_s);
    }
    const ReportTarget withBody
        = ReportTarget::forForumPost(Post { u"1"_s, u"Hi"_s, u"line\nmore"_s, u"carol"_s });
    EXPECT_EQ(withBody.excerpt, u"Hi\nline\nmore"_s);
    EXPECT_EQ(withBody.name, u"carol"_s);
    EXPECT_TRUE(withBody.canBlock);
    // The line feed after the subject stays even when there is no body to follow it.
    EXPECT_EQ(
        ReportTarget::forForumPost(Post { u"1"_s, u"Hi"_s, std::nullopt, u"carol"_s }).excerpt, u"Hi\n"_s);
}

TEST(ReportSheetTest, ShowsTheFormsTextsAndStartsFromHarassmentNoNoteAndTheToggleOn)
{
    ReportSheet sheet(target(true), [](const QString&, const QString&, bool) {});
    EXPECT_EQ(sheet.windowTitle(), u"Report"_s);
    EXPECT_GE(sheet.minimumWidth(), 420);
    EXPECT_GE(sheet.minimumHeight(), 480);
    QStringList sections;
    for (auto* box : sheet.findChildren<QGroupBox*>())
        sections << box->title();
    EXPECT_TRUE(sections.contains(u"From mallory"_s)) << sections.join(u'|').toStdString();
    EXPECT_TRUE(sections.contains(u"Why are you reporting it?"_s));
    QStringList labels;
    for (auto* radio : sheet.findChildren<QRadioButton*>())
        labels << radio->text();
    // The order counts as well as the wording: the lists must match entry by entry.
    EXPECT_EQ(labels,
        (QStringList { u"Harassment or bullying"_s, u"Hate speech"_s, u"Sexual content"_s,
            u"Violence or threats"_s, u"Spam"_s, u"Something else"_s }));
    // The sheet reports a short code for the reason, not the label shown; with nothing chosen it
    // is that of the first button.
    EXPECT_EQ(sheet.reason(), u"harassment"_s);
    EXPECT_EQ(sheet.noteField()->placeholderText(), u"Anything the sysop should know (optional)"_s);
    EXPECT_TRUE(sheet.noteField()->toPlainText().isEmpty());
    ASSERT_TRUE(sheet.alsoBlockToggle());
    EXPECT_EQ(sheet.alsoBlockToggle()->text(), u"Also block mallory"_s);
    EXPECT_TRUE(sheet.alsoBlockToggle()->isChecked());
    bool footerFound = false;
    for (auto* label : sheet.findChildren<QLabel*>()) {
        // Looks through all labels because the footer has no accessor of its own; one exact match
        // is enough.
        footerFound = footerFound
            || label->text()
                == u"The board's sysop sees your report and what was said. mallory isn't told who reported it."_s;
    }
    EXPECT_TRUE(footerFound);
    ASSERT_TRUE(buttonNamed(&sheet, u"Send"_s));
    EXPECT_TRUE(buttonNamed(&sheet, u"Send"_s)->isEnabled());
}

TEST(ReportSheetTest, SendHandsOverTheDecisionOnceAndCloses)
{
    struct Case {
        const char* what;
        bool canBlock;
        QString reason; // empty: left as it was
        QString note;
        bool untickToggle;
        QString sentReason;
        QString sentNote;
        bool sentAlsoBlock;
    };
    // The note loses blanks and line breaks at both ends but keeps those inside, so the last row
    // sends first and second on two lines. Without a toggle the answer is false, although a toggle
    // that is shown starts ticked.
    const Case cases[] = {
        { "untouched", true, {}, {}, false, u"harassment"_s, {}, true },
        { "no toggle, stored value on", false, {}, {}, false, u"harassment"_s, {}, false },
        { "blanks only", true, u"spam"_s, u"  \n\t \n "_s, false, u"spam"_s, {}, true },
        { "two lines", true, u"other"_s, u"\n first\nsecond  \n"_s, true, u"other"_s, u"first\nsecond"_s,
            false },
    };
    for (const Case& c : cases) {
        // Declared before the sheet, whose callback holds a reference to it.
        std::vector<SentReport> sent;
        ReportSheet sheet(
            target(c.canBlock), [&](const QString& reason, const QString& note, bool alsoBlock) {
                sent.push_back({ reason, note, alsoBlock });
            });
        EXPECT_EQ(sheet.alsoBlockToggle() != nullptr, c.canBlock) << c.what;
        // open() returns at once, where exec() would wait here for an answer.
        sheet.open();
        if (!c.reason.isEmpty())
            sheet.setReason(c.reason);
        sheet.noteField()->setPlainText(c.note);
        // Only a row that can block may ask for this, since without that right the toggle is null.
        if (c.untickToggle)
            sheet.alsoBlockToggle()->setChecked(false);
        buttonNamed(&sheet, u"Send"_s)->click();
        sheet.send(); // a second Send, as from a double click, must not report twice
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0].reason, c.sentReason) << c.what;
        EXPECT_EQ(sent[0].note, c.sentNote) << c.what;
        EXPECT_EQ(sent[0].alsoBlock, c.sentAlsoBlock) << c.what;
        EXPECT_FALSE(sheet.isVisible()) << c.what;
        EXPECT_EQ(sheet.result(), QDialog::Accepted) << c.what;
    }
}

TEST(ReportSheetTest, CancelAndEscapeCallNothing)
{
    int calls = 0;
    ReportSheet sheet(target(true), [&](const QString&, const QString&, bool) { ++calls; });
    sheet.open();
    buttonNamed(&sheet, u"Cancel"_s)->click();
    EXPECT_FALSE(sheet.isVisible());
    sheet.open();
    // Escape in a QDialog ends in reject(), so calling it stands for the key press. The one
    // counter covers both ways out.
    sheet.reject();
    EXPECT_EQ(calls, 0);
}

TEST(ReportSheetTest, TheExcerptStopsAfterFourLines)
{
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << u"line %1"_s.arg(i);
    // The ellipsis joins the end of the fourth line and does not take a line of its own.
    EXPECT_EQ(ReportSheet::excerptShown(ten.join(u'\n')), u"line 1\nline 2\nline 3\nline 4…"_s);
    EXPECT_EQ(ReportSheet::excerptShown(u"a\nb\nc\nd"_s), u"a\nb\nc\nd"_s);
    // A line feed at the end already starts a fifth line, if an empty one, so the text counts as
    // cut. Four lines without it are shown whole.
    EXPECT_EQ(ReportSheet::excerptShown(u"a\nb\nc\nd\n"_s), u"a\nb\nc\nd…"_s);

    ReportTarget long_ = target(true);
    long_.excerpt = ten.join(u'\n');
    ReportSheet sheet(long_, {});
    EXPECT_EQ(sheet.excerptLabel()->text(), u"line 1\nline 2\nline 3\nline 4…"_s);
    // Measured in the label's own font, so the limit of four lines holds whatever font the
    // platform picks.
    EXPECT_LE(sheet.excerptLabel()->maximumHeight(), sheet.excerptLabel()->fontMetrics().lineSpacing() * 4);
}

TEST(ReportSheetTest, TheNoteGrowsFromTwoToFourLines)
{
    ReportSheet sheet(target(true), {});
    sheet.resize(ReportSheet::minimumSheetSize);
    // Shown at a fixed size before measuring, so that the heights come from a real layout.
    sheet.show();
    const int empty = sheet.noteField()->height();
    sheet.noteField()->setPlainText(u"1\n2\n3"_s);
    const int three = sheet.noteField()->height();
    sheet.noteField()->setPlainText(u"1\n2\n3\n4\n5\n6\n7"_s);
    const int four = sheet.noteField()->height();
    sheet.noteField()->setPlainText(u"1\n2\n3\n4\n5\n6\n7\n8\n9"_s);
    const int line = sheet.noteField()->fontMetrics().lineSpacing();
    // Differences leave out the frame and margins. Empty stands for two lines, so three lines add
    // one and seven add only one more, the limit of four; nine lines change nothing.
    EXPECT_EQ(three - empty, line);
    EXPECT_EQ(four - three, line);
    EXPECT_EQ(sheet.noteField()->height(), four);
}

TEST(BlockConfirmationTest, BlockCallsOnceWithTheNameAndCancelCallsNothing)
{
    // A new dialog, name list and counter for each choice, so the two answers can't affect each
    // other.
    for (const bool choose : { true, false }) {
        QStringList blocked;
        int finished = 0;
        BlockConfirmation dialog(u"Ann"_s, [&](const QString& name) { blocked << name; });
        QObject::connect(&dialog, &QDialog::finished, [&] { ++finished; });
        EXPECT_EQ(dialog.windowTitle(), u"Block Ann?"_s);
        EXPECT_EQ(dialog.text(), u"Block Ann?"_s);
        EXPECT_EQ(dialog.informativeText(), BlockConfirmation::message());
        EXPECT_EQ(dialog.buttonRole(dialog.blockButton()), QMessageBox::DestructiveRole);
        dialog.open();
        if (choose)
            dialog.blockButton()->click();
        else
            dialog.button(QMessageBox::Cancel)->click();
        // The names are kept in a list, so a second call for the same name would fail here as
        // well.
        EXPECT_EQ(blocked, choose ? QStringList { u"Ann"_s } : QStringList {});
        EXPECT_EQ(finished, 1) << "the caller forgets the name either way";
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(ReportSentAlertTest, SaysThanksWithOneOK)
{
    ReportSentAlert alert;
    EXPECT_EQ(alert.text(), u"Report Sent"_s);
    EXPECT_EQ(alert.informativeText(), u"Thanks. The sysop has been told and will look at it."_s);
    // Both checks are needed: standardButtons() leaves out buttons added with a text of their own,
    // and the count would not tell which button is there.
    EXPECT_EQ(alert.buttons().size(), 1);
    EXPECT_EQ(alert.standardButtons(), QMessageBox::Ok);
}

} // namespace
} // namespace tavren
