// The sidebar offscreen: rows and badges, folder selection, drops with synthesized drop events, the
// folder menus and confirmations, New Folder, the access row; and the data a drag out of the list offers.

#include "MailWindowFixture.h"

#include "mail/ui/MailDragData.h"
#include "mail/ui/MailSidebarView.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

using namespace tavren;
using namespace tavren::test;

namespace {

// Drives a mail view wired to a scripted transport and checks both ends: what the sidebar shows
// and which frames go out to the board. The helpers flatten rows, menus and dialog buttons to
// plain text, so a test can compare a whole list at once. The fixture connects and delivers a
// folder list and an inbox before each of its tests. A test then usually calls forgetSent, acts,
// and reads sentTypes or sentOf, so that frames from the setup do not count; the board's answers
// are fed back in through event. The symbol and colour tests need no connection and build a bare
// MailSidebarView.
QStringList sidebarRows(const MailSidebarView& sidebar)
{
    QStringList rows;
    for (int row = 0; row < sidebar.count(); ++row) {
        const QListWidgetItem* item = sidebar.item(row);
        QString text = item->text();
        // The badge lives in its own role and not in the item's text, so it is added here in
        // brackets: "Inbox" with the badge "2" reads "Inbox [2]", and an empty badge adds nothing.
        const QString badge = item->data(MailSidebarView::badgeRole).toString();
        if (!badge.isEmpty())
            text += " [" + badge + "]";
        // Headers never get the mark, whatever their flags, so "(off)" tells only of ordinary rows
        // that are disabled, as in "Pending (off)".
        if (!(item->flags() & Qt::ItemIsEnabled) && !item->data(MailSidebarView::headerRole).toBool())
            text += " (off)";
        rows.append(text);
    }
    return rows;
}

// Texts are compared as they stand, in menu order and with any '&' kept, and a separator would
// count as an entry too. An equality check on the result therefore also proves that the menu
// offers nothing else.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}

// The '&' of a mnemonic is removed before comparing, because a style may add one to a button. The
// result is null when no button has the text or the match is not a QPushButton.
QPushButton* sidebarButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove(u'&') == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

} // namespace

// Adds three custom folders and the means to drop messages on them to the common mail window
// fixture. Tests that need no custom folders use MailWindowTest directly.
class MailSidebarTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        // The view and the connection come first, because the folder list and the inbox below
        // arrive as events over that connection.
        makeView();
        connectFully();
        // The names arrive as Work, Play, Trip but are shown as Play, Trip, Work, so the row test
        // covers the sorting too. Play has a count of zero and so shows no badge.
        event({ { "type", "folderList" },
            { "folders",
                QJsonArray { QJsonObject { { "name", "Work" }, { "count", 3 } },
                    QJsonObject { { "name", "Play" }, { "count", 0 } },
                    QJsonObject { { "name", "Trip" }, { "count", 1 } } } } });
        // The drop tests take messages 101 to 103 from this list.
        showInbox(3);
    }
    MailSidebarView& sidebar() { return *view->sidebar(); }

    // Drops `data` on the row of `folder`, as the platform would at the end of a drag.
    bool dropOn(const QString& folder, QMimeData* data)
    {
        QListWidgetItem* item = sidebar().itemForFolder(folder);
        // EXPECT only records the failure and goes on, and ASSERT cannot be used in a function
        // that returns a value, so the null item needs its own return below.
        EXPECT_NE(item, nullptr) << folder.toStdString();
        if (!item)
            return false;
        // visualItemRect answers in viewport coordinates, which is why the three events go to the
        // viewport and not to the list itself.
        const QPoint at = sidebar().visualItemRect(item).center();
        // Enter, move and drop follow in the order a real drag has. sendEvent delivers at once, so
        // acceptance can be read straight afterwards. The events only borrow `data`; the caller
        // keeps it.
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sidebar().viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sidebar().viewport(), &move);
        // A platform delivers no drop where the last move was refused, so the helper stops here
        // and reports the refusal.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sidebar().viewport(), &drop);
        return drop.isAccepted();
    }
    // Builds the drag from the listed entries, so each id has to be in the model. With a null
    // session no readRaw request goes out, and a drop test sees only the frames that the drop
    // itself caused.
    std::unique_ptr<MailDragData> dragOf(const QList<qint64>& ids)
    {
        QList<ClientEmail> emails;
        for (qint64 id : ids)
            emails.append(view->model()->email(view->model()->rowOf(id)));
        return std::make_unique<MailDragData>(nullptr, emails);
    }
};

TEST_F(MailSidebarTest, RowsBadgesAndTheAccessRow)
{
    // Comparing the whole list fixes the order of the sections as well as the texts. No account
    // status has arrived yet, and no access row is shown.
    EXPECT_EQ(sidebarRows(sidebar()),
        QStringList({ "Mailbox", "Inbox [2]", "Sent", "Trash", "Junk", "Folders", "Play", "Trip [1]",
            "Work [3]", "New Folder", "Account" }));
    // The row above Account, where the access row goes.
    const auto accessRow
        = [this] { return sidebarRows(sidebar()).sliced(sidebarRows(sidebar()).size() - 2, 1); };
    // A count of zero removes the badge altogether: row 1 goes from "Inbox [2]" to "Inbox", not to
    // "Inbox [0]".
    event({ { "type", "unreadCount" }, { "count", 0 } });
    event({ { "type", "accountStatus" }, { "hasInternetEmail", false }, { "canRequestAccess", true } });
    EXPECT_EQ(sidebarRows(sidebar()).mid(1, 1), QStringList({ "Inbox" }));
    // The access row makes twelve rows out of eleven, and the last but one is then index 10.
    // Without it that place belongs to New Folder, which is what the final check relies on.
    EXPECT_EQ(accessRow(), QStringList({ "Get Verified" }));
    transport->forgetSent();
    QListWidgetItem* verify = sidebar().itemForAction("getVerified");
    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, sidebar().visualItemRect(verify).center());
    EXPECT_EQ(sentTypes(), QStringList({ "requestEmailAccess" }));
    // A successful answer alone turns the offer into a disabled waiting row; no new account status
    // is needed.
    event({ { "type", "emailAccessRequestResult" }, { "success", true } });
    EXPECT_EQ(accessRow(), QStringList({ "Pending (off)" }));
    // Neither able to ask nor waiting: the access section is empty.
    event({ { "type", "accountStatus" }, { "hasInternetEmail", false }, { "canRequestAccess", false },
        { "emailAccessRequested", false } });
    EXPECT_EQ(accessRow(), QStringList({ "New Folder" }));
}

// A symbol that neither our drawings nor the theme know is drawn as its first letter: Sent showed a "P".
TEST(MailSidebarSymbols, EveryRowShowsADrawingOrAThemeIcon)
{
    MailSidebarView sidebar;
    const auto drawn = [](const QString& symbol) {
        if (hasBundledSymbol(symbol))
            return true;
        symbolIcon(symbol); // the theme in use without a desktop is chosen on first use
        const QStringList names = symbolThemeNames(symbol);
        // One name known to the theme is enough, since a symbol can list several to choose from.
        return std::any_of(
            names.begin(), names.end(), [](const QString& name) { return QIcon::hasThemeIcon(name); });
    };
    // Asking for access and waiting for it exclude each other, so two states are needed to check
    // both access rows. "Old" is among the folders and also being deleted, which brings the
    // deleting row's symbol into the check.
    MailSidebarState asking;
    asking.customFolders = { { "Work", 3 }, { "Old", 0 } };
    asking.deletingFolders = { "Old" };
    asking.hasInternetEmail = false;
    asking.canRequestAccess = true;
    MailSidebarState pending = asking;
    pending.canRequestAccess = false;
    pending.accessRequestPending = true;
    for (const MailSidebarState& state : { asking, pending }) {
        sidebar.setState(state);
        for (int row = 0; row < sidebar.count(); ++row) {
            const QListWidgetItem* item = sidebar.item(row);
            if (item->data(MailSidebarView::headerRole).toBool())
                continue;
            const QString symbol = item->data(MailSidebarView::symbolRole).toString();
            EXPECT_TRUE(drawn(symbol)) << item->text().toStdString() << ": " << symbol.toStdString();
        }
    }
}

// The desktop going dark after the window opened: the accent colours are the new palette's.
TEST(MailSidebarSymbols, ColoursFollowAPaletteChange)
{
    MailSidebarView sidebar;
    QPalette dark = sidebar.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    // If both palettes gave the same accent, the last check would pass even when nothing was
    // recoloured.
    ASSERT_NE(namedColor(NamedColor::accent, dark), namedColor(NamedColor::accent, sidebar.palette()));
    // The palette change reaches the widget within this call, so the row's colour can be read
    // without running the event loop.
    sidebar.setPalette(dark);
    const QListWidgetItem* newFolder = sidebar.itemForAction("newFolder");
    ASSERT_TRUE(newFolder);
    EXPECT_EQ(newFolder->foreground().color(), namedColor(NamedColor::accent, dark));
}

// The headers take no click; drawn as greyed-out rows they were barely legible on a dark sidebar.
TEST(MailSidebarSymbols, HeadersAreNotDrawnInTheDisabledColours)
{
    MailSidebarView sidebar;
    QPalette dark = sidebar.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(22, 22, 24));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    // The disabled grey is set far below the normal text, about 84 against 235, so a header
    // painted in it would fail the brightness check clearly.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(84, 84, 88));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(84, 84, 88));
    sidebar.setPalette(dark);
    // The sidebar is never shown, so it gets a size here for the rows to be laid out in; grab then
    // renders it offscreen.
    sidebar.resize(200, 300);
    const QImage picture = sidebar.grab().toImage();
    const QRect header = sidebar.visualItemRect(sidebar.item(0));
    // The measurement means something only if row 0 really is a header.
    ASSERT_TRUE(sidebar.item(0)->data(MailSidebarView::headerRole).toBool());
    int brightest = 0;
    // The brightest pixel stands for the text colour, because most of the row is background and
    // glyph edges are blended. QRect's bottom and right are the last pixels inside, hence the
    // inclusive bounds. Positions are scaled because the grabbed image is in device pixels.
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x <= header.right(); ++x)
            brightest = std::max(brightest, qGray(picture.pixel(QPoint(x, y) * picture.devicePixelRatio())));
    // At least the secondary colour: far brighter than the disabled grey.
    EXPECT_GE(brightest, qGray(namedColor(NamedColor::secondary, dark).rgb()) - 10);
}

TEST_F(MailSidebarTest, OneSelectedFolderLoadsItSeveralLoadNothing)
{
    transport->forgetSent();
    view->setSelectedSidebarFolders({ "Work" });
    // A custom folder is requested with a "folder" frame that carries its name, while trash
    // further down has a frame type of its own and needs no name.
    ASSERT_EQ(sentTypes(), QStringList({ "folder" }));
    EXPECT_EQ(transport->sentFrames()[0].value("name").toString(), "Work");
    transport->forgetSent();
    // A selection of several folders is for acting on them, so the list stays where it was:
    // nothing is requested and the session still has Work open.
    view->setSelectedSidebarFolders({ "inbox", "Work" });
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    EXPECT_EQ(session->emailFolder(), "Work");
    view->setSelectedSidebarFolders({ "trash" });
    EXPECT_EQ(sentTypes(), QStringList({ "trash" }));
}

TEST_F(MailSidebarTest, DropsOnTrashDeleteAndOnOtherFoldersMove)
{
    transport->forgetSent();
    auto toTrash = dragOf({ 101, 102 });
    EXPECT_TRUE(dropOn("trash", toTrash.get()));
    // Each dragged message gets its own delete frame, in the order of the drag, and trash is never
    // the target of a move.
    EXPECT_EQ(idsOf(sentOf("delete")), QList<qint64>({ 101, 102 }));
    EXPECT_TRUE(sentOf("move").isEmpty());
    // Message 103 can be dragged three times because a move leaves it in the list. The inbox is
    // among the targets although the messages are listed there.
    for (const char* folder : { "inbox", "junk", "Work" }) {
        transport->forgetSent();
        auto drag = dragOf({ 103 });
        EXPECT_TRUE(dropOn(folder, drag.get()));
        ASSERT_EQ(sentTypes(), QStringList({ "move" })) << folder;
        EXPECT_EQ(sentOf("move")[0].value("folder").toString(), folder);
        EXPECT_EQ(sentOf("move")[0].value("id").toInteger(), 103);
    }
    // Neither changes the list until the board says so.
    EXPECT_EQ(view->model()->rowCount(), 3);

    // Text from elsewhere is no message of ours, whatever it says.
    transport->forgetSent();
    QMimeData foreign;
    // 101 is a listed message and the format is the right one, so the refusal cannot be put down
    // to an unknown id.
    foreign.setData(MailDragData::idType, "101");
    EXPECT_FALSE(dropOn("trash", &foreign));
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

TEST_F(MailSidebarTest, AFolderBeingDeletedIsGreyedAndTakesNoDrops)
{
    transport->forgetSent();
    // The menu belongs to the caller, who deletes it after use. Triggering an action returns with
    // the alert still open, so the alert has to outlive the menu.
    QMenu* menu = view->folderMenu("Work");
    ASSERT_EQ(menuTexts(menu), QStringList({ "Delete Folder" }));
    menu->actions()[0]->trigger();
    delete menu;
    ASSERT_TRUE(view->deleteFolderAlert());
    EXPECT_EQ(view->deleteFolderAlert()->text(),
        "Delete the folder \"Work\" and all its messages? This cannot be undone.");
    sidebarButton(view->deleteFolderAlert(), "Delete")->click();
    ASSERT_EQ(sentTypes(), QStringList({ "deleteFolder" }));
    // The row is greyed as soon as the deletion is confirmed and sent; it disappears only when the
    // board reports folderDeleted.
    EXPECT_TRUE(sidebarRows(sidebar()).contains("Work [Deleting...] (off)"));
    transport->forgetSent();
    auto drag = dragOf({ 101 });
    // The same kind of drop on Work succeeds in the test above, so it is the pending deletion that
    // refuses it here.
    EXPECT_FALSE(dropOn("Work", drag.get()));
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    event({ { "type", "folderDeleted" }, { "folder", "Work" } });
    EXPECT_FALSE(sidebar().itemForFolder("Work"));
}

TEST_F(MailSidebarTest, MultiFolderDeleteCountsOnlyCustomFolders)
{
    view->setSelectedSidebarFolders({ "inbox", "Work" });
    QMenu* menu = view->folderMenu("Work");
    // The inbox is selected but cannot be deleted, so one of the two folders counts. The menu text
    // keeps its plural even for one, while the alert names that single folder.
    ASSERT_EQ(menuTexts(menu), QStringList({ "Delete 1 Folders" }));
    menu->actions()[0]->trigger();
    delete menu;
    EXPECT_EQ(view->deleteFolderAlert()->text(),
        "Delete the folder \"Work\" and all its messages? This cannot be undone.");
    sidebarButton(view->deleteFolderAlert(), "Cancel")->click();
    EXPECT_TRUE(sentOf("deleteFolder").isEmpty());

    // A folder outside the selection offers itself alone.
    menu = view->folderMenu("Trip");
    EXPECT_EQ(menuTexts(menu), QStringList({ "Delete Folder" }));
    delete menu;

    transport->forgetSent();
    // With the whole selection made of custom folders, the menu opened on any one of them acts on
    // all three, and the alert gives their number in place of a name.
    view->setSelectedSidebarFolders({ "Play", "Trip", "Work" });
    menu = view->folderMenu("Trip");
    ASSERT_EQ(menuTexts(menu), QStringList({ "Delete 3 Folders" }));
    menu->actions()[0]->trigger();
    delete menu;
    EXPECT_EQ(
        view->deleteFolderAlert()->text(), "Delete 3 folders and all their messages? This cannot be undone.");
    sidebarButton(view->deleteFolderAlert(), "Delete")->click();
    QStringList names;
    for (const QJsonObject& frame : sentOf("deleteFolder"))
        names.append(frame.value("name").toString());
    // There is one frame per folder, not one for the batch.
    EXPECT_EQ(names, QStringList({ "Play", "Trip", "Work" }));
    // The selection must not keep the names of folders that are going away.
    EXPECT_TRUE(view->selectedSidebarFolders().isEmpty());
}

TEST_F(MailSidebarTest, FolderDeletionAskedOfflineWaitsForTheBoard)
{
    // The connection is lost before the deletion is asked for, so nothing can be sent yet.
    transport->lose();
    QMenu* menu = view->folderMenu("Play");
    menu->actions()[0]->trigger();
    delete menu;
    sidebarButton(view->deleteFolderAlert(), "Delete")->click();
    EXPECT_FALSE(sidebarRows(sidebar()).contains("Play [Deleting...] (off)")); // not greyed for nothing
    // Moves the clock on by the delay of the first reconnect attempt; only then can the transport
    // come up again.
    advance(MailSession::reconnectDelay(1));
    transport->comeUp();
    transport->deliver("Welcome\r\n" + mailMarker);
    // Forgetting the frames after the marker shows that the waiting deletion goes out on the first
    // event that follows, and the size check shows that it goes out once.
    transport->forgetSent();
    event({ { "type", "unreadCount" }, { "count", 0 } });
    ASSERT_EQ(sentOf("deleteFolder").size(), 1);
    EXPECT_EQ(sentOf("deleteFolder")[0].value("name").toString(), "Play");
    // The row turns grey now that the request has really been sent.
    EXPECT_TRUE(sidebarRows(sidebar()).contains("Play [Deleting...] (off)"));
}

TEST_F(MailSidebarTest, EmptyTrashAsksFirst)
{
    transport->forgetSent();
    QMenu* menu = view->folderMenu("trash");
    ASSERT_EQ(menuTexts(menu), QStringList({ "Empty Trash" }));
    menu->actions()[0]->trigger();
    delete menu;
    ASSERT_TRUE(view->emptyTrashAlert());
    EXPECT_EQ(view->emptyTrashAlert()->windowTitle(), "Empty Trash");
    EXPECT_EQ(
        view->emptyTrashAlert()->text(), "Permanently delete all messages in Trash? This cannot be undone.");
    sidebarButton(view->emptyTrashAlert(), "Cancel")->click();
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    // Opens the same alert without the menu, since the first one was closed by Cancel.
    view->confirmEmptyTrash();
    sidebarButton(view->emptyTrashAlert(), "Empty Trash")->click();
    EXPECT_EQ(sentTypes(), QStringList({ "emptyTrash" }));
}

TEST_F(MailSidebarTest, NewFolderIsCreatedTrimmedAndOpened)
{
    QListWidgetItem* add = sidebar().itemForAction("newFolder");
    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, sidebar().visualItemRect(add).center());
    QInputDialog* prompt = view->newFolderPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->windowTitle(), "New Folder");
    EXPECT_EQ(prompt->labelText(), "Enter a name for the new folder.");
    EXPECT_EQ(prompt->findChild<QLineEdit*>()->placeholderText(), "Folder name");
    transport->forgetSent();
    prompt->setTextValue("  Receipts \n");
    prompt->accept();
    // The new folder is shown before the board has answered. No separate frame creates it: the one
    // frame sent is the request to open it.
    EXPECT_TRUE(sidebar().itemForFolder("Receipts"));
    ASSERT_EQ(sentTypes(), QStringList({ "folder" }));
    EXPECT_EQ(transport->sentFrames()[0].value("name").toString(), "Receipts");

    view->promptNewFolder();
    transport->forgetSent();
    // A name of blanks is empty once trimmed, and accepting it sends nothing.
    view->newFolderPrompt()->setTextValue("   ");
    view->newFolderPrompt()->accept();
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

TEST_F(MailWindowTest, ADragOffersIdsBytesAndFilesWhenAsked)
{
    makeView();
    connectFully();
    showInbox(2);
    ClientEmail entry = view->model()->email(view->model()->rowOf(101));
    // With a session, building the drag requests the raw source at once, so the bytes may be there
    // by the time the drop happens.
    MailDragData drag(session.get(), { entry });
    EXPECT_EQ(idsOf(sentOf("readRaw")), QList<qint64>({ 101 }));
    EXPECT_EQ(drag.data(MailDragData::idType), "101");
    // Before the board answers: the header block, and no bytes for plain data.
    const QByteArray block = drag.data(MailDragData::messageType);
    EXPECT_TRUE(block.startsWith(
        "Subject: Message 101\r\nFrom: bob\r\nTo: alice\r\nDate: 2026-01-02 23:59:00 +0000"));
    EXPECT_TRUE(block.endsWith("\r\n\r\n"));
    EXPECT_TRUE(drag.data(MailDragData::dataType).isEmpty());

    // The source comes in two steps: the event names the message, and the frame after it carries
    // the bytes. The order matters, as the frame is not given the id here.
    event({ { "type", "rawSource" }, { "id", 101 } });
    transport->deliver(ScriptedTransport::frame(2, "From: bob\r\n\r\nBody\r\n"));
    // The drag looks its data up when asked, so the object made before the answer now gives the
    // real source in place of the header block.
    EXPECT_EQ(drag.data(MailDragData::messageType), "From: bob\r\n\r\nBody\r\n");
    EXPECT_EQ(drag.data(MailDragData::dataType), "From: bob\r\n\r\nBody\r\n");

    const QList<QUrl> urls = drag.urls();
    ASSERT_EQ(urls.size(), 1);
    const QString path = urls[0].toLocalFile();
    // The file takes its name from the subject, not from the id, and it exists on disk by the time
    // its URL is returned.
    EXPECT_EQ(QFileInfo(path).fileName(), "Message 101.eml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "From: bob\r\n\r\nBody\r\n");
    // The folder of dragged messages is the user's alone.
    const QFileInfo folder(QFileInfo(path).dir().absolutePath() + "/..");
    // The folder checked is the parent of the one that holds the file. The mask picks the read and
    // write bits of group and others, and none of them may be set.
    EXPECT_EQ(
        folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
}
