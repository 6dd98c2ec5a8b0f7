// "Advanced Search" over the scripted transport: Ctrl+Alt+F, the fields into the window's search, the
// folder menu, the date toggles and what Cancel and Escape do.

#include "MailSheetsFixture.h"

#include "mail/ui/AdvancedSearchSheet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tavren;
using namespace tavren::test;

namespace {

// Turns the menu into a list that can be compared in one step. QComboBox marks a separator through
// its accessible description, and such a row has an index like any other, so it is kept as "--" to
// check its position too.
QStringList searchFolderTitles(const QComboBox* box)
{
    QStringList titles;
    for (int i = 0; i < box->count(); ++i)
        titles.append(box->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator"
                ? QString("--")
                : box->itemText(i));
    return titles;
}

} // namespace

// Each test begins with two folders of the user's own and the inbox on show, so the menu has a
// third group and a search has a folder to replace.
class AdvancedSearchSheetTest : public MailSheetsTest {
protected:
    void SetUp() override
    {
        makeSheetsView();
        connectFully();
        // Work is sent before My Stuff, yet the menu is expected to list My Stuff first. That
        // tells the session's order apart from the board's.
        event({ { "type", "folderList" },
            { "folders",
                QJsonArray { QJsonObject { { "name", "Work" }, { "count", 3 } },
                    QJsonObject { { "name", "My Stuff" }, { "count", 1 } } } } });
        showInbox(3);
    }
};

TEST_F(AdvancedSearchSheetTest, CtrlAltFOpensItAndSearchRunsTheQueryInTheWindow)
{
    QAction* action = sheets().advancedSearchAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Advanced Search");
    EXPECT_EQ(action->toolTip(), "Advanced Search (Ctrl+Alt+F)");
    // Shortcuts fire only in the active window, so this relies on makeSheetsView() having
    // activated the view.
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    AdvancedSearchSheet* sheet = sheets().advancedSearchSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->width(), 480);
    EXPECT_GE(sheet->height(), 400);
    EXPECT_EQ(sheet->tipLabel()->text(), "Tip: You can also type operators directly in the search bar:");
    EXPECT_EQ(sheet->exampleLabel()->text(),
        "from:name  to:name  subject:word  in:folder  has:attachment  after:2024-01-01  \"exact phrase\"");
    EXPECT_EQ(searchFolderTitles(sheet->folderPicker()),
        QStringList({ "All Folders", "--", "Inbox", "Sent", "Trash", "--", "My Stuff",
            "Work" })); // the session's order

    // Blanks only: nothing to search, and Return does nothing.
    EXPECT_FALSE(sheet->searchButton()->isEnabled());
    // These three blanks stay in the field. The words typed later follow them, so the keywords
    // become "   quarterly report " and the query must lose the blanks at both ends.
    QTest::keyClicks(sheet->keywordsField(), "   ");
    EXPECT_FALSE(sheet->searchButton()->isEnabled());
    QTest::keyClick(sheet->keywordsField(), Qt::Key_Return);
    EXPECT_TRUE(sentOf("search").isEmpty());
    EXPECT_TRUE(sheet->isVisible());

    QTest::keyClicks(sheet->keywordsField(), "quarterly report ");
    // A value with a blank in it is quoted after from:, whereas the folder My Stuff goes after in:
    // without quotes, as the expected query shows.
    QTest::keyClicks(sheet->fromField(), "sales team");
    // The row is looked up by its data, which is what goes into the query, and not by its label.
    sheet->folderPicker()->setCurrentIndex(sheet->folderPicker()->findData("My Stuff"));
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the test emits it itself.
    emit sheet->folderPicker()->activated(sheet->folderPicker()->currentIndex());
    sheet->attachmentToggle()->click();
    EXPECT_TRUE(sheet->searchButton()->isEnabled());
    const QString query = "quarterly report from:\"sales team\" in:My Stuff has:attachment";
    EXPECT_EQ(sheet->query(), query);
    // Return in a field does the same as the Search button once there is something to search for.
    QTest::keyClick(sheet->fromField(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    // The same string has to reach the window's search text, its search field and the frame to the
    // board, and the earlier selection must be gone.
    EXPECT_EQ(view->searchText(), query);
    EXPECT_EQ(view->searchField()->text(), query);
    EXPECT_TRUE(view->isSearching());
    EXPECT_TRUE(view->selectedIds().isEmpty());
    const QList<QJsonObject> searches = sentOf("search");
    // Exactly one search: filling the window's search field must not start a second one.
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].value("query"), query); // as built, not trimmed again
    EXPECT_EQ(session->emailFolder(), "search");
    EXPECT_EQ(sheets().advancedSearchSheet(), nullptr);
    settle();
}

TEST_F(AdvancedSearchSheetTest, CancelAndEscapeSearchNothing)
{
    sheets().advancedSearchAction()->trigger();
    AdvancedSearchSheet* sheet = sheets().advancedSearchSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->subjectField(), "budget");
    sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheets().advancedSearchSheet(), nullptr);
    // Lets the cancelled sheet be deleted before the next is opened, so the empty field below
    // belongs to a new object.
    settle();

    // A new sheet starts empty.
    sheets().advancedSearchAction()->trigger();
    sheet = sheets().advancedSearchSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->subjectField()->text(), "");
    QTest::keyClicks(sheet->subjectField(), "budget");
    // The key goes to the field and not to the sheet, so this also shows that the field lets
    // Escape through.
    QTest::keyClick(sheet->subjectField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // Nothing was forgotten between the two sheets, so this covers Cancel as well as Escape.
    EXPECT_TRUE(sentOf("search").isEmpty());
    EXPECT_EQ(view->searchText(), "");
    EXPECT_FALSE(view->isSearching());
}

// The sheet on its own, with the moment it opened given: an untouched picker counts as the day it shows.
TEST_F(AdvancedSearchSheetTest, ADateToggleCountsTheDayItsPickerShows)
{
    // A fixed moment in place of the clock, so the expected dates do not depend on the day the
    // test runs.
    const QDateTime opened(QDate(2026, 12, 17), QTime(9, 30));
    QStringList searched;
    // The callback stands in for the window's search, so queries are collected here and not sent.
    // The sheet is a local with the view as its parent; it is destroyed at the end of the test,
    // before the view could delete it as a child.
    AdvancedSearchSheet sheet(
        *session, [&](const QString& query) { searched.append(query); }, view.get(), [&] { return opened; });
    EXPECT_FALSE(sheet.afterPicker()->isEnabled());
    EXPECT_EQ(sheet.afterPicker()->date(), opened.date());
    sheet.afterToggle()->click();
    EXPECT_TRUE(sheet.afterPicker()->isEnabled());
    EXPECT_EQ(sheet.query(), "after:2026-12-17");
    EXPECT_TRUE(sheet.searchButton()->isEnabled());

    // The before date is set first, yet after: comes first in the query, so the order of the parts
    // is fixed and not that of the clicks. Single digits are padded: 5 January gives 01-05.
    sheet.beforeToggle()->click();
    sheet.beforePicker()->setDate(QDate(2027, 2, 1));
    sheet.afterPicker()->setDate(QDate(2026, 1, 5));
    EXPECT_EQ(sheet.query(), "after:2026-01-05 before:2027-02-01");
    // Off drops the part, though the chosen date stays while the sheet is open.
    sheet.afterToggle()->click();
    EXPECT_FALSE(sheet.afterPicker()->isEnabled());
    EXPECT_EQ(sheet.query(), "before:2027-02-01");
    sheet.afterToggle()->click();
    EXPECT_EQ(sheet.query(), "after:2026-01-05 before:2027-02-01");
    sheet.searchButton()->click();
    EXPECT_EQ(searched, QStringList({ "after:2026-01-05 before:2027-02-01" }));
    // The toggles have a set width, which keeps the pickers beside them in line.
    EXPECT_EQ(sheet.afterToggle()->width(), AdvancedSearchSheet::dateToggleWidth);
}

TEST_F(AdvancedSearchSheetTest, TheFolderMenuFollowsTheSessionsFolders)
{
    sheets().advancedSearchAction()->trigger();
    AdvancedSearchSheet* sheet = sheets().advancedSearchSheet();
    ASSERT_NE(sheet, nullptr);
    // Arrives while the sheet is open. The user's folders go together with the separator above
    // them, so eight rows become five.
    event({ { "type", "folderList" }, { "folders", QJsonArray {} } });
    EXPECT_EQ(searchFolderTitles(sheet->folderPicker()),
        QStringList({ "All Folders", "--", "Inbox", "Sent", "Trash" }));
    // The data is "trash" and the label "Trash"; the query takes the data.
    sheet->folderPicker()->setCurrentIndex(sheet->folderPicker()->findData("trash"));
    emit sheet->folderPicker()->activated(sheet->folderPicker()->currentIndex());
    EXPECT_EQ(sheet->query(), "in:trash");
    // Row 0 is All Folders, which adds no in: part, so with nothing else filled in the query is
    // empty again.
    sheet->folderPicker()->setCurrentIndex(0);
    emit sheet->folderPicker()->activated(0);
    EXPECT_EQ(sheet->query(), "");
}
