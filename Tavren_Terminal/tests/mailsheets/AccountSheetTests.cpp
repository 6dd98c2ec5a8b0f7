// "Mail Account" over the scripted transport: what the Account row asks for, the address, the storage and
// its bar, the one refresh of the fields and what saving sends.

#include "MailSheetsFixture.h"

#include "mail/MailUsageText.h"
#include "mail/ui/EmailSettingsSheet.h"
#include "mail/ui/MailSidebarView.h"
#include "platform/ui/NamedColor.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace tavren;
using namespace tavren::test;

namespace {

// Builds the board's answer to getEmailSettings, for a test to feed in through event(). An empty
// address or forwarding address is sent as an empty string, not left out. The mail domain is the
// same in each frame, so the tests here differ only in the other three values.
QJsonObject accountSettings(const QString& address, const QString& forwardTo, bool forwardOnly)
{
    return { { "type", "emailSettings" }, { "emailAddress", address }, { "forwardTo", forwardTo },
        { "forwardOnly", forwardOnly }, { "mailDomain", "board.example" } };
}

// Builds the board's answer to mailUsage. Without a limit the key is left out altogether instead
// of being sent as 0 or null, which is how the tests reach the state with no bar.
QJsonObject accountUsage(int messages, qint64 bytes, std::optional<qint64> limit)
{
    QJsonObject usage { { "type", "mailUsage" }, { "messages", messages }, { "bytes", bytes } };
    if (limit)
        usage.insert("limit", *limit);
    return usage;
}

} // namespace

// Every test starts with a connected window and no sheet open. Board frames fed before
// openAccount() reach the session alone, and the sheet copies them when it appears; frames fed
// afterwards reach the open sheet. Both orders are tested.
class AccountSheetTest : public MailSheetsTest {
protected:
    void SetUp() override
    {
        // The view is made first, so it is already there to follow the connection as it comes up.
        makeSheetsView();
        connectFully();
    }
    // Clicks the sidebar's Account row.
    EmailSettingsSheet* openAccount()
    {
        QListWidgetItem* row = view->sidebar()->itemForAction("account");
        // ASSERT_NE cannot be used here, because it returns without a value and this method
        // returns a pointer. So the failure is recorded, null goes back, and each test asserts on
        // the result before using it.
        EXPECT_NE(row, nullptr);
        if (!row)
            return nullptr;
        // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
        // coordinates, so the click has to go there and not to the list itself.
        QTest::mouseClick(
            view->sidebar()->viewport(), Qt::LeftButton, {}, view->sidebar()->visualItemRect(row).center());
        // Read straight after the click with no event loop run between, so the row has to open the
        // sheet synchronously.
        return sheets().emailSettingsSheet();
    }
    // Asks whether the widget would show if its window did, so a hidden section counts for
    // everything inside it while the state of the window itself does not matter.
    bool visible(QWidget* widget) const { return widget->isVisibleTo(widget->window()); }
};

TEST_F(AccountSheetTest, AccountAsksTheBoardAndShowsWhatItAnswers)
{
    EmailSettingsSheet* sheet = openAccount();
    ASSERT_NE(sheet, nullptr);
    // The whole list is compared, so a further request or the other order fails as well.
    EXPECT_EQ(sentTypes(), QStringList({ "getEmailSettings", "mailUsage" }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(420, 400));
    EXPECT_EQ(sheet->titleLabel()->text(), "Mail Account");
    // Before the answers: no address, and no storage until the usage is known.
    EXPECT_TRUE(visible(sheet->noAddressLabel()));
    EXPECT_EQ(sheet->noAddressLabel()->text(), "No internet email configured");
    EXPECT_FALSE(visible(sheet->copyButton()));
    EXPECT_FALSE(visible(sheet->storageSection()));
    EXPECT_FALSE(visible(sheet->keepCopyToggle()));

    // The settings come alone. They bring the address and the forwarding fields, while the storage
    // section still waits for its own answer. The toggle appears because there is now a forwarding
    // address.
    event(accountSettings("alice@board.example", "elsewhere@example.org", true));
    EXPECT_TRUE(sheet->isLoaded());
    EXPECT_EQ(sheet->addressLabel()->text(), "alice@board.example");
    EXPECT_TRUE(visible(sheet->copyButton()));
    EXPECT_FALSE(visible(sheet->noAddressLabel()));
    EXPECT_EQ(sheet->forwardField()->text(), "elsewhere@example.org");
    EXPECT_TRUE(visible(sheet->keepCopyToggle()));
    EXPECT_FALSE(sheet->keepCopyToggle()->isChecked()); // forwarding only: no copy kept
    // Puts other text on the clipboard first, so the check below cannot pass on something left
    // there earlier.
    QGuiApplication::clipboard()->setText("before");
    sheet->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alice@board.example");

    // Without a limit: the bytes alone, no bar, no footer.
    event(accountUsage(12, 34567, std::nullopt));
    EXPECT_TRUE(visible(sheet->storageSection()));
    EXPECT_EQ(sheet->messagesLabel()->text(), "12");
    // The expected text comes from the same formatter the sheet uses, so this checks which number
    // is shown and not how bytes are written.
    EXPECT_EQ(sheet->usingLabel()->text(), MailUsageText::byteCount(34567));
    EXPECT_FALSE(visible(sheet->usageBar()));
    EXPECT_FALSE(visible(sheet->storageFooter()));

    // Below the limit: the accent colour; at it, red and full, with the footer.
    event(accountUsage(12, 524288, 1048576));
    EXPECT_EQ(sheet->usingLabel()->text(),
        MailUsageText::byteCount(524288) + " of " + MailUsageText::byteCount(1048576));
    EXPECT_TRUE(visible(sheet->usageBar()));
    // 524288 is exactly half of 1048576. The expectation is taken from maximum(), so the bar's
    // range can change without breaking the test.
    EXPECT_EQ(sheet->usageBar()->value(), sheet->usageBar()->maximum() / 2);
    const QPalette& palette = sheet->usageBar()->palette();
    EXPECT_EQ(palette.color(QPalette::Highlight), namedColor(NamedColor::accent, palette));
    EXPECT_FALSE(visible(sheet->storageFooter()));
    event(accountUsage(12, 1048575, 1048576)); // one byte below: still the accent colour
    EXPECT_EQ(
        sheet->usageBar()->palette().color(QPalette::Highlight), namedColor(NamedColor::accent, palette));
    EXPECT_FALSE(visible(sheet->storageFooter()));
    // Twice the limit. QProgressBar ignores a value above its maximum, so without clamping the bar
    // would stay at its earlier position instead of filling up.
    event(accountUsage(13, 2097152, 1048576));
    EXPECT_EQ(sheet->usageBar()->value(), sheet->usageBar()->maximum());
    EXPECT_EQ(sheet->usageBar()->palette().color(QPalette::Highlight), namedColor(NamedColor::red, palette));
    EXPECT_TRUE(visible(sheet->storageFooter()));
    EXPECT_EQ(sheet->storageFooter()->text(), MailUsageText::fullText);
}

TEST_F(AccountSheetTest, FieldsTakeTheBoardsAnswerOnceThenKeepWhatTheUserTyped)
{
    EmailSettingsSheet* sheet = openAccount();
    ASSERT_NE(sheet, nullptr);
    // Typed before any answer has come, so the field holds the user's text when the first one
    // arrives.
    QTest::keyClicks(sheet->forwardField(), "typed@example.org");
    // The first answer that changes the forwarding address replaces what was typed, once.
    event(accountSettings("", "board@example.org", false));
    EXPECT_EQ(sheet->forwardField()->text(), "board@example.org");
    EXPECT_TRUE(sheet->keepCopyToggle()->isChecked());
    // keyClicks() inserts into the text already there, so the field is emptied first.
    sheet->forwardField()->clear();
    QTest::keyClicks(sheet->forwardField(), "mine@example.org");
    // Differs from the first answer in both values. Had it been taken, the address would be
    // replaced and forwardOnly true would uncheck the toggle.
    event(accountSettings("", "later@example.org", true));
    EXPECT_EQ(sheet->forwardField()->text(), "mine@example.org");
    EXPECT_TRUE(sheet->keepCopyToggle()->isChecked());
}

TEST_F(AccountSheetTest, AnAnswerWithTheSameAddressChangesNothing)
{
    // Arrives before there is a sheet, so the session has to hold it until one is opened.
    event(accountSettings("", "kept@example.org", false));
    EmailSettingsSheet* sheet = openAccount();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->forwardField()->text(), "kept@example.org"); // copied when it appeared
    sheet->forwardField()->setText("edited@example.org");
    // Only forwardOnly differs from the answer before. A changed address is what makes the sheet
    // take an answer, so the new flag is passed over too, and the copy made on opening does not
    // count as loaded.
    event(accountSettings("", "kept@example.org", true)); // the address did not change: not taken
    EXPECT_FALSE(sheet->isLoaded());
    EXPECT_EQ(sheet->forwardField()->text(), "edited@example.org");
    EXPECT_FALSE(sheet->forwardOnly());
}

TEST_F(AccountSheetTest, ReturnSavesTheAddressAsTypedAndTheHiddenToggle)
{
    event(accountSettings("", "fwd@example.org", false));
    EmailSettingsSheet* sheet = openAccount();
    ASSERT_NE(sheet, nullptr);
    // The toggle means "keep a copy", the inverse of forwardOnly. It starts checked for false, so
    // one click makes forwardOnly true.
    sheet->keepCopyToggle()->click(); // forward only
    sheet->forwardField()->clear(); // the toggle hides, its value stays
    EXPECT_FALSE(visible(sheet->keepCopyToggle()));
    // Drops the requests made on opening, leaving only what saving sends.
    transport->forgetSent();
    QTest::keyClick(sheet->forwardField(), Qt::Key_Return);
    const QList<QJsonObject> saved = sentOf("setEmailSettings");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].value("forwardTo"), "");
    EXPECT_EQ(saved[0].value("forwardOnly"), true);
    EXPECT_FALSE(sheet->isVisible());
    // The window lets go of the sheet at once, though the object itself lives until its deferred
    // deletion.
    EXPECT_EQ(sheets().emailSettingsSheet(), nullptr);
    // Deletes the closed sheet. The old pointer is dead from here on and is assigned again before
    // its next use.
    settle();

    // Typed blanks go out untrimmed.
    sheet = openAccount();
    ASSERT_NE(sheet, nullptr);
    sheet->forwardField()->setText("  spaced@example.org ");
    transport->forgetSent();
    sheet->saveButton()->click();
    ASSERT_EQ(sentOf("setEmailSettings").size(), 1);
    EXPECT_EQ(sentOf("setEmailSettings")[0].value("forwardTo"), "  spaced@example.org ");
}

TEST_F(AccountSheetTest, EscapeClosesWithoutSaving)
{
    EmailSettingsSheet* sheet = openAccount();
    ASSERT_NE(sheet, nullptr);
    transport->forgetSent();
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // Escape must leave the board's settings alone, so no setEmailSettings frame may have gone out
    // since the sheet opened.
    EXPECT_TRUE(sentOf("setEmailSettings").isEmpty());
    EXPECT_EQ(sheets().emailSettingsSheet(), nullptr);
    settle();
}
