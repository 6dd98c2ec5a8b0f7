// The mail window's rows offscreen: the context menu in both forms, the "Move to" submenu, and the hover
// buttons at the rows' edges, each acting through the window's MailActions.

#include "MailWindowFixture.h"

#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ChatMenu.h"
#include "mail/MailActions.h"
#include "mail/ui/EmailRowView.h"
#include "mail/ui/MailActionsHost.h"
#include "mail/ui/MailMessageRow.h"
#include "mail/ui/MailMoreDialog.h"
#include "mail/ui/MailMoveMenu.h"
#include "mail/ui/MailRowButton.h"
#include "mail/ui/MailRowControls.h"
#include "mail/ui/MoveMessageSheet.h"

#include <QAction>
#include <QListView>
#include <QMenu>

using namespace tavren;
using namespace tavren::test;

namespace {

// Each action of a menu as its text, destructive ones marked "!", separators "--", submenus "Title ▸".
QStringList menuTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        // A submenu's action has text and could pass for a plain item, so the submenu test must
        // come before the last branch. "!" is added after the text, so "Trash" marked destructive
        // reads "Trash!".
        if (action->isSeparator())
            out.append(QStringLiteral("--"));
        else if (action->menu())
            out.append(action->text() + QString::fromUtf8(" \u25B8"));
        else
            out.append(action->text() + (ChatMenu::isDestructive(action) ? "!" : ""));
    }
    return out;
}

// Matches the bare text without the marks menuTexts adds: a lookup asks for "Move to" or "Trash",
// not "Move to ▸" or "Trash!". The first match wins, and null means there is none.
QAction* menuAction(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Chooses the item of that text; false when the menu has none.
bool chooseMenuItem(const QMenu* menu, const QString& text)
{
    // A null menu counts as a menu without the item, so the caller gets false instead of a crash.
    QAction* action = menu ? menuAction(menu, text) : nullptr;
    if (action)
        action->trigger();
    // True says the item was found, not that it did anything: trigger() has no effect on a
    // disabled action. That is why the tests check the session and the sent messages afterwards.
    return action != nullptr;
}

QStringList buttonTextsOf(const QList<MailRowButton*>& buttons)
{
    QStringList out;
    for (const MailRowButton* button : buttons)
        out.append(button->text());
    return out;
}

class MailRowWidgetTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        makeView();
        connectFully();
        // The folders arrive as Work, Archive, out of alphabetical order, so the submenu test can
        // tell a sorted list from one in order of arrival.
        event({ { "type", "folderList" },
            { "folders",
                QJsonArray { QJsonObject { { "name", "Work" } }, QJsonObject { { "name", "Archive" } } } } });
        showInbox(3); // 101 (unread), 102, 103 from bob
        // This is a copy, so the changed sender ids reach the session only through setEmailList
        // below.
        QList<ClientEmail> list = session->emailList();
        for (ClientEmail& email : list)
            email.fromUserId = 4; // a board user
        session->setEmailList(list);
    }

    // Looks the row up by id on each call, so a test need not keep an index across a deletion that
    // shifts the rows.
    QModelIndex indexOf(qint64 id) const { return view->model()->index(view->model()->rowOf(id)); }

    // The caller owns the menu. An index without a message row gives a null pointer. The
    // MailMessageRow is a local that is gone on return, so the menu's actions have to work without
    // it.
    std::unique_ptr<QMenu> menuOf(qint64 id) const
    {
        const std::optional<MailMessageRow> row = view->messageRow(indexOf(id));
        return std::unique_ptr<QMenu>(row ? row->contextMenu() : nullptr);
    }

    // Keeps the session's order, so comparing with this list checks the order of the mails as well
    // as which ones are left.
    QList<qint64> listedIds() const
    {
        QList<qint64> ids;
        for (const ClientEmail& email : session->emailList())
            ids.append(email.id);
        return ids;
    }
};

} // namespace

TEST_F(MailRowWidgetTest, TheFullMenuOfARowAndWhatItsItemsDo)
{
    const std::unique_ptr<QMenu> menu = menuOf(101);
    ASSERT_TRUE(menu);
    // Mail 101 is unread, hence "Mark as Read". With its three separators the full form has 11
    // entries, the number the on-demand test at the end counts on.
    EXPECT_EQ(menuTexts(menu.get()),
        QStringList({ "Reply", "Reply All", "Forward", "--", "Mark as Read", "Move to \u25B8", "--",
            "Report…", "Block bob…!", "--", "Trash!" }));
    EXPECT_FALSE(menuAction(menu.get(), "Reply")->icon().isNull());

    EXPECT_TRUE(chooseMenuItem(menu.get(), "Mark as Read"));
    EXPECT_FALSE(session->emailList()[0].isUnread);
    // Marking as read also goes out under the type "markUnread", so that is the type to look for
    // here.
    EXPECT_EQ(sentOf("markUnread").size(), 1);

    // Choosing Block puts up a confirmation first. It is rejected so that the test can go on with
    // the same menu, whose Trash must still work after the mail's read state has changed.
    EXPECT_TRUE(chooseMenuItem(menu.get(), "Block bob…"));
    ASSERT_TRUE(view->actionsHost()->blockConfirmation());
    view->actionsHost()->blockConfirmation()->reject();

    EXPECT_TRUE(chooseMenuItem(menu.get(), "Trash"));
    EXPECT_EQ(listedIds(), QList<qint64>({ 102, 103 }));
    // Trash is sent as a "delete" message, not as a "move" with a folder name.
    EXPECT_EQ(idsOf(sentOf("delete")), QList<qint64>({ 101 }));
}

TEST_F(MailRowWidgetTest, TheMoveSubmenuListsTheBoardsFoldersAndMoves)
{
    const std::unique_ptr<QMenu> menu = menuOf(102);
    // The cast gives null if "Move to" opens some other kind of menu, and the assertion then stops
    // the test before the pointer is used.
    const auto* move = qobject_cast<MailMoveMenu*>(menuAction(menu.get(), "Move to")->menu());
    ASSERT_TRUE(move);
    // The session keeps its custom folders sorted by name.
    EXPECT_EQ(menuTexts(move), QStringList({ "Junk", "Trash", "Archive", "Work" }));
    EXPECT_TRUE(chooseMenuItem(move, "Work"));
    // The test delivers no board event after the choice: 102 has to leave the list through the
    // choice itself.
    EXPECT_EQ(listedIds(), QList<qint64>({ 101, 103 }));
    ASSERT_EQ(sentOf("move").size(), 1);
    EXPECT_EQ(sentOf("move")[0], (QJsonObject { { "type", "move" }, { "id", 102 }, { "folder", "Work" } }));
}

TEST_F(MailRowWidgetTest, WithoutALiveSessionTheSubmenuOffersTheStandardFoldersAlone)
{
    MailTarget target = MailTarget::inSession(*session, session->emailList()[0]);
    // Replaces the lookup of a running session with one that finds none. The cast gives the lambda
    // the return type MailSession* instead of nullptr_t.
    target.existing = [] { return static_cast<MailSession*>(nullptr); };
    // Built directly from the altered target, since menuOf would take the view's own row with its
    // live session.
    MailMoveMenu move(target, &view->actions());
    EXPECT_EQ(menuTexts(&move), QStringList({ "Junk", "Trash" }));
}

TEST_F(MailRowWidgetTest, ASelectionOfTwoOffersOneDeleteForBoth)
{
    view->setSelectedIds({ 101, 103 });
    const std::unique_ptr<QMenu> selected = menuOf(103);
    EXPECT_EQ(menuTexts(selected.get()), QStringList({ "Delete 2 Messages!" }));
    EXPECT_GT(menuTexts(menuOf(102).get()).size(), 1); // a row outside the selection: its own menu
    // One selected mail is not enough for the delete form: the row keeps its full menu, and the
    // form changes at two.
    view->setSelectedIds({ 101 });
    EXPECT_GT(menuTexts(menuOf(101).get()).size(), 1);

    // The menu in `selected` was built before the selection shrank to 101. The two ids are put
    // back so that the selection again matches the "2" in its label.
    view->setSelectedIds({ 101, 103 });
    EXPECT_TRUE(chooseMenuItem(selected.get(), "Delete 2 Messages"));
    EXPECT_EQ(listedIds(), QList<qint64>({ 102 }));
    // The deleted ids must not stay selected, or the selection would name rows that no longer
    // exist.
    EXPECT_TRUE(view->selectedIds().isEmpty());
    EXPECT_EQ(idsOf(sentOf("delete")), QList<qint64>({ 101, 103 }));
}

TEST_F(MailRowWidgetTest, TheSelectionsDeleteUsesTheLiveSessionOnlyAndAlwaysEmptiesTheSelection)
{
    QSet<qint64> selected { 101, 102 };
    MailMessageRow row;
    // The row is put together by hand so that its target and its selection can disagree with the
    // view: the session is there, but `existing` denies it.
    row.target = MailTarget::inSession(*session, session->emailList()[0]);
    row.target.existing = [] { return static_cast<MailSession*>(nullptr); }; // `open` would still give one
    row.actions = &view->actions();
    // The row reads the selection through the first function and replaces it through the second.
    // Both refer to `selected`, which is declared before the menu and so outlives it.
    row.selection = MailMessageRow::Selection { [&] { return selected; },
        [&](const QSet<qint64>& ids) { selected = ids; } };
    const std::unique_ptr<QMenu> menu(row.contextMenu());
    EXPECT_TRUE(chooseMenuItem(menu.get(), "Delete 2 Messages"));
    // The selection is emptied although nothing was deleted: the three mails are still listed and
    // no delete was sent.
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(listedIds(), QList<qint64>({ 101, 102, 103 }));
    EXPECT_TRUE(sentOf("delete").isEmpty());
}

TEST_F(MailRowWidgetTest, InSentTheMenuNeitherMarksNorReports)
{
    session->loadSent();
    event(inboxPage(2, 2, "sent", 201));
    // Checked before the menu, so that a page that failed to switch the folder shows up here and
    // not as a puzzling difference in the menu texts.
    ASSERT_EQ(session->emailFolder(), "sent");
    // Against the inbox's 11 entries, the mark, report and block items are missing along with one
    // separator, which leaves 7.
    EXPECT_EQ(menuTexts(menuOf(201).get()),
        QStringList({ "Reply", "Reply All", "Forward", "--", "Move to \u25B8", "--", "Trash!" }));
}

TEST_F(MailRowWidgetTest, HoveringARowShowsItsButtonsAtItsEdges)
{
    const QRect rect = view->list()->visualRect(indexOf(102));
    // visualRect answers in viewport coordinates, so the move and the later leave event both go to
    // the viewport, not to the list itself.
    QTest::mouseMove(view->list()->viewport(), rect.center());
    EXPECT_EQ(QModelIndex(view->rowControls()->hoveredIndex()), indexOf(102));
    QWidget* leading = view->rowControls()->leadingButtons();
    QWidget* trailing = view->rowControls()->trailingButtons();
    ASSERT_TRUE(leading->isVisible());
    ASSERT_TRUE(trailing->isVisible());
    // Mail 102 is already read, so the first button offers "Unread"; for 101 it would be "Read".
    EXPECT_EQ(
        buttonTextsOf(view->rowControls()->buttons()), QStringList({ "Unread", "Trash", "Move", "More" }));
    EXPECT_GE(leading->geometry().left(), rect.left());
    EXPECT_LE(trailing->geometry().right(), rect.right());
    // The left and right bounds say nothing about height; the centres prove that the buttons sit
    // on this row and not on a neighbour.
    EXPECT_TRUE(rect.contains(leading->geometry().center()));
    EXPECT_TRUE(rect.contains(trailing->geometry().center()));
    EXPECT_LT(leading->geometry().right(), trailing->geometry().left());

    QEvent leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, so the buttons must be hidden without a turn
    // of the event loop.
    QCoreApplication::sendEvent(view->list()->viewport(), &leave);
    EXPECT_FALSE(leading->isVisible());
    EXPECT_FALSE(trailing->isVisible());
}

TEST_F(MailRowWidgetTest, TheHoverButtonsActOnTheirRow)
{
    // Finds the button anew at every use, because its text changes with the row: the one clicked
    // as "Read" is found as "Unread" afterwards.
    auto buttonNamed = [this](const QString& text) -> MailRowButton* {
        for (MailRowButton* button : view->rowControls()->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    view->rowControls()->hover(indexOf(101));
    QTest::mouseClick(buttonNamed("Read"), Qt::LeftButton);
    EXPECT_FALSE(session->emailList()[0].isUnread);
    EXPECT_EQ(buttonNamed("Unread")->item().symbol, "envelope.badge"); // the buttons follow the row

    QTest::mouseClick(buttonNamed("Move"), Qt::LeftButton);
    ASSERT_TRUE(view->actionsHost()->moveSheet());
    view->actionsHost()->moveSheet()->reject();
    // Rejecting the sheet must also clear the pending move in MailActions, not just close the
    // window.
    EXPECT_FALSE(view->actions().move());

    QTest::mouseClick(buttonNamed("More"), Qt::LeftButton);
    ASSERT_TRUE(view->actionsHost()->moreDialog());
    EXPECT_EQ(view->actionsHost()->moreDialog()->windowTitle(), "Message 101");
    view->actionsHost()->moreDialog()->reject();

    QTest::mouseClick(buttonNamed("Trash"), Qt::LeftButton);
    // Checked before events are processed, so the row has to go within the click itself.
    EXPECT_EQ(listedIds(), QList<qint64>({ 102, 103 }));
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(sentOf("delete")), QList<qint64>({ 101 }));
}

TEST_F(MailRowWidgetTest, InSentTheLeadingButtonIsNotShown)
{
    session->loadSent();
    event(inboxPage(2, 2, "sent", 201));
    view->rowControls()->hover(indexOf(201));
    EXPECT_FALSE(view->rowControls()->leadingButtons()->isVisible());
    EXPECT_TRUE(view->rowControls()->trailingButtons()->isVisible());
    // The inbox row's list without its first entry: the hidden leading side is the one that holds
    // the read and unread button.
    EXPECT_EQ(buttonTextsOf(view->rowControls()->buttons()), QStringList({ "Trash", "Move", "More" }));
}

TEST_F(MailRowWidgetTest, ARightClickOpensTheRowsMenu)
{
    const QRect rect = view->list()->visualRect(indexOf(103));
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, rect.center(), view->list()->viewport()->mapToGlobal(rect.center()));
    QCoreApplication::sendEvent(view->list()->viewport(), &click);
    // sendEvent has returned while the menu is still open, so the menu is shown without blocking
    // in an event loop of its own.
    QMenu* menu = view->rowControls()->lastMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menuTexts(menu).first(), "Reply");
    menu->close();
}

// As the home window's inbox uses the rows: a list of its own without a multiple selection, targets whose
// session is started on demand, and a tap.
TEST_F(MailRowWidgetTest, ARowOfAListWithoutSelectionTapsAndStartsItsSessionOnDemand)
{
    MailListModel model;
    model.setEmails(session->emailList());
    QListView list;
    list.setModel(&model);
    EmailRowView rowView;
    list.setItemDelegate(&rowView);
    list.resize(360, 300);
    list.show();
    int opens = 0;
    QList<qint64> tapped;
    MailSession* live = nullptr; // no session until a row action asks for one
    // Makes the row for an index when the controls ask for it. The lambda refers to locals
    // declared above `controls`, which are therefore destroyed after it.
    MailRowControls controls(list, [&](const QModelIndex& index) -> std::optional<MailMessageRow> {
        MailMessageRow row;
        // The first function is `existing`, which reports a session without starting one; the
        // second is `open`, which starts it and counts the call. After the first `open`,
        // `existing` finds the session too.
        row.target = MailTarget { model.email(index.row()), "inbox", session->favorite().id, "alice",
            [&] { return live; },
            [&] {
                ++opens;
                live = session.get();
                return live;
            } };
        row.actions = &view->actions();
        row.board = "Tavren";
        // The id is copied into the lambda because `row` is a local; a reference to it would
        // dangle by the time of the tap.
        row.onTap = [&tapped, id = row.target.email.id] { tapped.append(id); };
        return row;
    });

    // Row 1 is the second mail, 102.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(model.index(1, 0)).center());
    EXPECT_EQ(tapped, QList<qint64>({ 102 }));

    controls.hover(model.index(1, 0));
    std::unique_ptr<QMenu> menu(controls.showContextMenu(model.index(1, 0), QPoint(10, 10)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTexts(menu.get()).size(), 11); // the full form: no selection to delete
    const auto* move = qobject_cast<MailMoveMenu*>(menuAction(menu.get(), "Move to")->menu());
    ASSERT_TRUE(move);
    EXPECT_EQ(menuTexts(move), QStringList({ "Junk", "Trash" })); // the submenu never starts the session
    EXPECT_EQ(opens, 0);

    EXPECT_TRUE(chooseMenuItem(menu.get(), "Trash"));
    // Building and showing the menu left the count at 0; carrying out Trash asks for the session
    // exactly once, and the delete goes out through it.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(listedIds(), QList<qint64>({ 101, 103 }));
    EXPECT_EQ(idsOf(sentOf("delete")), QList<qint64>({ 102 }));
}
