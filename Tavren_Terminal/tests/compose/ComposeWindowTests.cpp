// The compose window and its form, offscreen, against the scripted mail board and the upload sink.

#include "ComposeSendFixture.h"

#include "mail/AddressCompletion.h"
#include "mail/ComposeBuilders.h"
#include "mail/ContactsHelper.h"
#include "mail/ui/AutocompleteField.h"
#include "mail/ui/ComposeEmailView.h"
#include "mail/ui/ComposeWindow.h"
#include "mail/ui/RichTextEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <unistd.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// Opens real compose windows over the fixture's session and keeps track of them. The windows of a
// test share one defaults and one contacts object, which is how a setting changed in one reaches
// the others.
class ComposeWindowTest : public ComposeSendTest {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base class's one, so it has to call it; otherwise there would be
        // no certificate for connectToBoard.
        ComposeSendTest::SetUpTestSuite();
        // The Chromium sandbox behind Qt WebEngine does not start for root. The variable has to be
        // set before the first rich editor brings the engine up.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    ComposeWindowTest()
    {
        defaults.setValue(ContactsHelper::sourceKey, QString()); // decided: no address book, nothing asks
    }
    ~ComposeWindowTest() override
    {
        // A window that closed and deleted itself has left a null pointer here, and deleting null
        // does nothing. The rest must go now, before contacts and the base class's session and
        // defaults, which they use.
        for (const QPointer<ComposeWindow>& window : windows)
            delete window.data();
    }

    ComposeWindow* open(ComposeEmailState state = ComposeEmailState::blank())
    {
        ComposeWindow* window = ComposeWindow::open(*session, std::move(state), { &defaults, &contacts });
        windows.append(window);
        return window;
    }
    static ComposeEmailView& form(ComposeWindow* window) { return *window->form(); }
    // Types through key events, so that the form's own change handling runs as it does for a user.
    // The text goes in at the cursor and does not replace what is there.
    static void type(ComposeWindow* window, const QString& to, const QString& subject)
    {
        QTest::keyClicks(form(window).toField()->editor(), to);
        QTest::keyClicks(form(window).subjectEdit(), subject);
    }
    // Needed before a shortcut or pasteAsQuotationInActiveWindow, since both go to the window that
    // is active. Activation can take some turns of the event loop, hence the wait.
    void activate(QWidget* window)
    {
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    }
    QString sizedFile(const QString& name, qint64 size)
    {
        // Created empty, then stretched to the wanted size below.
        const QString path = file(name, {});
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::ReadWrite));
        EXPECT_TRUE(out.resize(size)); // sparse: no bytes written
        return path;
    }
    // Returns the remove buttons of the chips now on show, which the tests index in the order of
    // the attachments. Without handling the deferred deletions first, buttons of chips already
    // replaced would still be found.
    QList<QToolButton*> removeButtons(ComposeWindow* window)
    {
        // Replaced chips go on the next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form(window).chipStrip()->findChildren<QToolButton*>("remove");
    }

    ContactsHelper contacts { defaults };
    QList<QPointer<ComposeWindow>> windows;
};

TEST_F(ComposeWindowTest, TheWindowIsTitledOnceAfterItsDraftAndStartsWithoutCopyFields)
{
    makeSession(1);
    ClientEmailDetail message;
    // inReplyTo outranks this prefix, so the reply below is titled Reply while the forward of the
    // same message is titled Forward.
    message.id = 9;
    message.fromUsername = "bob";
    message.subject = "Fwd: plans";
    message.isExternal = true;
    message.externalFrom = "carol@x.org";
    message.externalTo = "list@x.org";
    ComposeWindow* reply = open(makeReplyAll(message, { "alice" }));
    EXPECT_EQ(reply->windowTitle(), "Reply");
    EXPECT_EQ(reply->size(), QSize(560, 480));
    EXPECT_EQ(reply->form()->minimumSize(), QSize(500, 400));
    // The cast from a plain QWidget only works if the window class has its own meta-object, which
    // code looking for compose windows among other widgets depends on.
    EXPECT_TRUE(qobject_cast<ComposeWindow*>(static_cast<QWidget*>(reply)));
    EXPECT_EQ(form(reply).toField()->text(), "carol@x.org");
    EXPECT_EQ(form(reply).ccEdit()->text(), "list@x.org");
    // Cc is filled in but still hidden: a prefilled copy does not open the field by itself.
    EXPECT_FALSE(form(reply).ccEdit()->isVisible());
    EXPECT_FALSE(form(reply).bccEdit()->isVisible());

    ComposeWindow* forward = open(makeForward(message));
    EXPECT_EQ(forward->windowTitle(), "Forward");
    // The title is set at opening and does not follow the subject, even when the forward prefix is
    // gone.
    QTest::keyClicks(form(forward).subjectEdit(), " and more");
    form(forward).subjectEdit()->setText("Another subject");
    EXPECT_EQ(forward->windowTitle(), "Forward");
    EXPECT_EQ(open()->windowTitle(), "New Message");
}

// The hairlines between the fields took the palette's Mid shade, which a dark palette may make the window's
// own colour: they are seen in light and dark palettes alike.
TEST_F(ComposeWindowTest, TheFieldDividersShowInLightAndDarkPalettes)
{
    makeSession(1);
    ComposeWindow* window = open();
    // The two colours are those of buttons and of the window, in that order. Mid is then set to
    // the window's colour, so a line drawn in Mid would vanish.
    QPalette dark(QColor(45, 45, 48), QColor(30, 30, 32));
    dark.setColor(QPalette::Mid, QColor(30, 30, 32));
    const std::pair<const char*, QPalette> palettes[]
        = { { "light", QApplication::style()->standardPalette() }, { "dark", dark } };
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        window->setPalette(palette);
        ComposeEmailView& view = form(window);
        const QImage picture = view.grab().toImage();
        const QColor back = palette.color(QPalette::Window);
        int lines = 0;
        for (const QFrame* frame : view.findChildren<QFrame*>()) {
            // Labels and other widgets are frames too; the dividers are the visible ones just one
            // pixel high.
            if (frame->height() != 1 || !frame->isVisible())
                continue;
            ++lines;
            // The picture is in device pixels while widget positions are in logical ones, so the
            // point is scaled by the ratio. It lies near the right end of the line.
            const QPoint at = frame->mapTo(&view, QPoint(frame->width() - 4, 0)) * picture.devicePixelRatio();
            const QColor seen = picture.pixelColor(at);
            // The two grey values, each from 0 to 255, must be at least 40 apart, whichever is the
            // lighter.
            EXPECT_GE(std::abs(qGray(seen.rgb()) - qGray(back.rgb())), 40) << frame->y();
        }
        // Makes sure that lines were found at all; with none the loop would check nothing.
        EXPECT_GE(lines, 2);
    }
}

// The action is checked after each edit, so it has to follow the fields as they change, in both
// directions.
TEST_F(ComposeWindowTest, SendWaitsForRecipientsAndASubjectBeyondBlanks)
{
    makeSession(1);
    ComposeWindow* window = open();
    QAction* send = form(window).sendAction();
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->toolTip(), "Send (Ctrl+Return)");
    EXPECT_TRUE(send->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));
    // Key_Enter is the key on the numeric keypad, which Qt tells apart from Return.
    EXPECT_TRUE(send->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Enter)));
    type(window, "  \t", "Subject");
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClicks(form(window).toField()->editor(), "bob");
    EXPECT_TRUE(send->isEnabled());
    form(window).subjectEdit()->selectAll();
    // Typing over the selection replaces the whole subject with blanks, which turns the action off
    // again.
    QTest::keyClicks(form(window).subjectEdit(), "   ");
    EXPECT_FALSE(send->isEnabled());
}

TEST_F(ComposeWindowTest, SendingUploadsSendsAndClosesTheFormsOwnWindowOnly)
{
    connectToBoard();
    ComposeWindow* sender = open();
    // A second window of the same session shows that only the one that sent is closed.
    ComposeWindow* other = open();
    type(sender, " bob", "Files");
    form(sender).handleImportedFiles({ file("one.txt"), file("two.txt") });
    activate(sender);
    // Becomes null when the window is deleted, which is what the wait below looks for.
    QPointer<ComposeWindow> watched(sender);
    // The shortcut is pressed in a text field, which must let it through to the window's action.
    QTest::keyClick(form(sender).subjectEdit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(form(sender).isSending());
    // The action is hidden while the send runs, so it cannot be started twice from there.
    EXPECT_FALSE(form(sender).sendAction()->isVisible());
    // Another window comes to the front while the files go up: the sender still closes, the other stays.
    activate(other);
    ASSERT_TRUE(waitUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(other->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !framesOf("send").isEmpty(); }));
    const QJsonObject request = framesOf("send").first();
    // The board gets the entries of the field, trimmed.
    EXPECT_EQ(request.value("to"), "bob");
    EXPECT_EQ(request.value("attachmentIds"), QJsonArray({ 101, 102 }));
    // The draft was written in plain mode, so there is no HTML part.
    EXPECT_FALSE(request.contains("htmlBody"));
}

// A failed send must leave the draft usable: the window stays, the sentence appears in the banner,
// and the send action comes back for another try.
TEST_F(ComposeWindowTest, WithoutTheBoardTheWindowStaysAndSaysSo)
{
    makeSession(1);
    ComposeWindow* window = open();
    type(window, "bob", "Offline");
    form(window).send();
    ASSERT_TRUE(waitUntil([&] { return form(window).sendError().has_value(); }));
    EXPECT_EQ(form(window).sendError(), "Not connected to the board. The message was not sent.");
    EXPECT_TRUE(form(window).banner()->isVisible());
    EXPECT_EQ(form(window).bannerText()->text(), "Not connected to the board. The message was not sent.");
    EXPECT_FALSE(form(window).isSending());
    EXPECT_TRUE(form(window).sendAction()->isVisible());
    EXPECT_TRUE(window->isVisible());
    // Dismissing hides the banner only after the user has had the reason; it does not send again.
    form(window).dismissError();
    EXPECT_FALSE(form(window).banner()->isVisible());
}

TEST_F(ComposeWindowTest, FilesOverTheLimitsAreRefusedWithTheirSentence)
{
    makeSession(1);
    ComposeWindow* window = open();
    ComposeEmailView& view = form(window);
    constexpr qint64 limit = 26214400;
    // Each file is judged by itself: the first is one byte too large, the directory is passed over
    // without a sentence, and the last fits exactly. The refusal still shows although a later file
    // was accepted.
    view.handleImportedFiles({ sizedFile("huge.bin", limit + 1), dir.path(), sizedFile("exact.bin", limit) });
    EXPECT_EQ(view.sendError(), "huge.bin exceeds 25 MB limit");
    ASSERT_EQ(view.state().attachments.size(), 1);
    EXPECT_EQ(view.state().attachments[0].filename, "exact.bin");

    // The file just accepted fills the draft to its limit, so it has to go before another can be
    // added.
    view.removeAttachment(view.state().attachments[0].id);
    view.handleImportedFiles({ sizedFile("first.bin", 20 * 1024 * 1024) });
    // Clears the earlier sentence, so that the next check reads a new one.
    view.dismissError();
    // 20 MB and another 20 MB make 40 MB, over the total of 25 MB, though each file alone is
    // within its limit.
    view.addDroppedFile(sizedFile("second.bin", 20 * 1024 * 1024));
    EXPECT_EQ(view.sendError(), "Total attachments exceed 25 MB limit");
    ASSERT_EQ(view.state().attachments.size(), 1);
    view.removeAttachment(view.state().attachments[0].id);
    // The same file that was just refused fits once the other has left the draft, so the total is
    // worked out from what is attached at the time.
    view.addDroppedFile(dir.filePath("second.bin"));
    ASSERT_EQ(view.state().attachments.size(), 1);
    EXPECT_EQ(view.state().attachments[0].filename, "second.bin");
    EXPECT_TRUE(view.chipStrip()->isVisible());
    EXPECT_EQ(removeButtons(window).size(), 1);
}

// A send that fails halfway gives a draft with one uploaded file and one that was not, and the
// window stays open to remove both.
TEST_F(ComposeWindowTest, RemovingAnUploadedChipHasTheBoardDropItsFile)
{
    connectToBoard();
    ComposeWindow* window = open();
    ComposeEmailView& view = form(window);
    type(window, "bob", "Chips");
    view.handleImportedFiles({ file("kept.txt"), file("gone.txt") });
    // kept.txt goes up and gets id 101; gone.txt then has no file to read, which ends the send.
    QFile::remove(dir.filePath("gone.txt"));
    view.send();
    ASSERT_TRUE(waitUntil([&] { return view.sendError().has_value(); }));
    EXPECT_TRUE(view.sendError()->startsWith("Upload failed: "));
    ASSERT_TRUE(waitUntil([&] { return view.chipStrip()->findChildren<QLabel*>("uploaded").size() == 1; }));

    removeButtons(window).value(1)->click(); // never uploaded: nothing to tell the board
    // Removed second on purpose. A request for the other chip would have reached the board
    // earlier, so once this one has arrived, a count of one shows that the other sent nothing.
    removeButtons(window).value(0)->click();
    ASSERT_TRUE(waitUntil([&] { return !framesOf("deleteComposeAttachment").isEmpty(); }));
    EXPECT_EQ(framesOf("deleteComposeAttachment").size(), 1);
    EXPECT_EQ(framesOf("deleteComposeAttachment").first().value("fileEntryId").toInteger(), 101);
    EXPECT_TRUE(view.state().attachments.isEmpty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ComposeWindowTest, PasteAsQuotationWritesIntoTheActiveDraftOnly)
{
    makeSession(1);
    ComposeWindow* first = open();
    ComposeWindow* second = open();
    // The clipboard takes ownership of the data, so it is not deleted here.
    auto* clipboard = new QMimeData;
    clipboard->setHtml("<p>Top secret words</p><blockquote>quoted</blockquote>");
    // Both forms are offered. The quote mark in the result can only come from the HTML, so that
    // form is preferred over the text.
    clipboard->setText("Top secret words quoted");
    QApplication::clipboard()->setMimeData(clipboard);

    activate(second);
    // The window's own Edit menu has the command and its shortcut.
    ASSERT_NE(second->pasteAsQuotationAction(), nullptr);
    EXPECT_EQ(second->pasteAsQuotationAction()->text(), "Paste as Quotation");
    EXPECT_EQ(second->pasteAsQuotationAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    QTest::keyClick(form(second).plainEditor(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // The block quote becomes a "> " line with a blank line before it, and the draft and its
    // editor hold the same text.
    EXPECT_EQ(form(second).state().body, "Top secret words\n\n> quoted\n");
    EXPECT_EQ(form(second).plainEditor()->toPlainText(), "Top secret words\n\n> quoted\n");
    EXPECT_TRUE(form(first).state().body.isEmpty());

    QFile log(dir.filePath("debug.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The length is that of the result: 16 letters and spaces, two line feeds, 8 for "> quoted"
    // and a last line feed make 27.
    EXPECT_TRUE(text.contains("[Compose] Converted HTML to quoted plain: 27 chars"));
    // The log records how much was pasted but none of the words, even with debug logging on.
    EXPECT_FALSE(text.contains("secret"));

    auto* plain = new QMimeData;
    plain->setText("just words");
    QApplication::clipboard()->setMimeData(plain);
    activate(first);
    // The same command without the shortcut. It finds its target by the active window, which is
    // now the first one.
    ComposeWindow::pasteAsQuotationInActiveWindow();
    // Without HTML there is nothing to tell a quotation by, so the text goes in unchanged.
    EXPECT_EQ(form(first).state().body, "just words");
}

TEST_F(ComposeWindowTest, PastingIntoTheRichEditorAppendsCleanedHtml)
{
    makeSession(1);
    // Set before the window is opened, so that it starts with the rich editor.
    defaults.setValue(ComposeEmailView::richTextKey, true);
    ComposeWindow* window = open();
    ASSERT_TRUE(form(window).richEditor());
    auto* clipboard = new QMimeData;
    clipboard->setHtml(
        "<b>pasted</b><script>document.title = 'ran'</script><img src=x onerror=\"alert(1)\">");
    QApplication::clipboard()->setMimeData(clipboard);
    activate(window);
    ComposeWindow::pasteAsQuotationInActiveWindow();
    // The page runs apart from the widget and reports its content later, so the result has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return form(window).editorContent().htmlBody.contains("pasted"); }));
    const QString html = form(window).editorContent().htmlBody;
    EXPECT_TRUE(html.startsWith("<b>pasted</b>")) << html.toStdString();
    EXPECT_FALSE(html.contains("script"));
    EXPECT_FALSE(html.contains("onerror"));
    EXPECT_EQ(form(window).editorContent().plainBodyFromHTML, "pasted");

    auto* plain = new QMimeData;
    plain->setText("a < b\nc");
    QApplication::clipboard()->setMimeData(plain);
    ComposeWindow::pasteAsQuotationInActiveWindow();
    ASSERT_TRUE(waitUntil([&] { return form(window).editorContent().htmlBody.contains("<br>c"); }));
    // Plain text is escaped before it enters the page, and its line feed becomes a break. It
    // follows what was pasted before, so the check looks for it inside the content and not at its
    // start.
    EXPECT_TRUE(form(window).editorContent().htmlBody.contains("a &lt; b<br>c"));
}

TEST_F(ComposeWindowTest, RecipientsCompleteFromTheBoardsUsers)
{
    connectToBoard();
    ComposeWindow* window = open();
    activate(window);
    // The form asks for the board's users when it has none.
    ASSERT_TRUE(waitUntil([&] { return session->knownUsers().size() == 3; }));
    AutocompleteField* to = form(window).toField();
    to->editor()->setFocus();
    // Only the part after the last comma is completed: "b" finds bob, and alice is left as it is.
    QTest::keyClicks(to->editor(), "alice, b");
    ASSERT_TRUE(to->isPanelShown());
    EXPECT_EQ(to->suggestions(), QStringList { "bob" });
    const QRect panel = to->panel()->geometry();
    // The panel is as wide as the editor and sized for the single suggestion.
    EXPECT_EQ(panel.size(), AddressCompletion::panelSize(to->editor()->width(), 1));
    // Its top left corner lies at the bottom left of the editor, in the window's coordinates.
    EXPECT_EQ(panel.topLeft(), to->editor()->mapTo(window, QPoint(0, to->editor()->height())));
    // No row was picked with the arrows, so Return takes the first. It replaces the unfinished "b"
    // and adds a comma and a space.
    QTest::keyClick(to->editor(), Qt::Key_Return);
    // Ready for the next name.
    EXPECT_EQ(to->text(), "alice, bob, ");
    EXPECT_EQ(form(window).state().to, "alice, bob, ");
    EXPECT_FALSE(to->isPanelShown());

    // Up from the first row takes the highlight away; Return then takes the first row.
    QTest::keyClicks(to->editor(), "c");
    ASSERT_TRUE(to->isPanelShown());
    QTest::keyClick(to->editor(), Qt::Key_Down);
    // Rows count from 0, and -1 means that none is highlighted.
    EXPECT_EQ(to->selectedIndex(), 0);
    QTest::keyClick(to->editor(), Qt::Key_Up);
    EXPECT_EQ(to->selectedIndex(), -1);
    // Escape only closes the list; the typed "c" stays in the field.
    QTest::keyClick(to->editor(), Qt::Key_Escape);
    EXPECT_FALSE(to->isPanelShown());

    // A click elsewhere hides the list and still does its own work.
    QTest::keyClicks(to->editor(), "a");
    ASSERT_TRUE(to->isPanelShown());
    QTest::mouseClick(form(window).subjectEdit(), Qt::LeftButton);
    EXPECT_FALSE(to->isPanelShown());
    EXPECT_EQ(to->text(), "alice, bob, ca");

    // Pasted lines become entries; Tab without the list only moves on.
    to->editor()->setFocus();
    to->editor()->selectAll();
    // The line feed between the pasted addresses turns into a comma and a space, so the field
    // stays on one line.
    to->editor()->insertPlainText("x@y.org\nz@y.org");
    EXPECT_EQ(to->text(), "x@y.org, z@y.org");
}

// The mode is one shared setting: toggling it in one window switches the other too, and each
// window carries its own body across.
TEST_F(ComposeWindowTest, TheEditingModeIsEveryWindowsAndCarriesTheBody)
{
    makeSession(1);
    ComposeWindow* first = open();
    ComposeWindow* second = open();
    form(first).plainEditor()->setPlainText("a < b & c\nnext");
    form(first).toggleRichText();
    EXPECT_TRUE(defaults.boolValue(ComposeEmailView::richTextKey));
    for (ComposeWindow* window : { first, second }) {
        EXPECT_TRUE(form(window).isRichText());
        ASSERT_TRUE(form(window).richEditor());
        EXPECT_EQ(form(window).richTextAction()->toolTip(), "Switch to plain text");
    }
    // The converted body can be read at once, before the page has loaded; the wait below is for
    // the scripts that follow.
    EXPECT_EQ(form(first).editorContent().htmlBody, "a &lt; b &amp; c<br>next");
    auto* editor = qobject_cast<RichTextEditor*>(form(first).richEditor());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->isLoaded(); }));

    // A picture dropped in rich mode goes into the text and onto the chips.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==");
    // The dropped picture has to do both: show in the page under its file name and count as an
    // attachment.
    form(first).addDroppedFile(file("dot.png", png));
    ASSERT_TRUE(waitUntil([&] { return form(first).editorContent().htmlBody.contains("<img"); }));
    EXPECT_TRUE(form(first).editorContent().htmlBody.contains("alt=\"dot.png\""));
    EXPECT_EQ(form(first).state().attachments.size(), 1);

    // Dropped on the page itself, a file goes the same way, never into the engine.
    QWidget* page = editor->view()->focusProxy() ? editor->view()->focusProxy() : editor->view();
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(file("notes.txt")) });
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    ASSERT_EQ(form(first).state().attachments.size(), 2);
    EXPECT_EQ(form(first).state().attachments[1].filename, "notes.txt");

    // Replaces the whole content, the picture included, and then reports the change as typing
    // would.
    editor->runScript("setContent('<p>Hello</p><blockquote>quoted</blockquote>'); notifyChange()");
    ASSERT_TRUE(waitUntil([&] { return form(first).editorContent().htmlBody.startsWith("<p>Hello"); }));
    form(first).toggleRichText();
    EXPECT_FALSE(form(first).isRichText());
    EXPECT_FALSE(form(second).isRichText());
    // Going back to plain text turns the block quote into a "> " line, as pasting a quotation
    // does.
    EXPECT_EQ(form(first).state().body, "Hello\n\n> quoted\n");
    EXPECT_EQ(form(first).plainEditor()->toPlainText(), "Hello\n\n> quoted\n");
    // The second window's editor was never touched: its body stays as it was.
    EXPECT_TRUE(form(second).state().body.isEmpty());
}

// A drop belongs to the window it lands on, so the other open window stays empty. The enter event
// comes first, as in a real drag, and its acceptance is what lets a drop follow.
TEST_F(ComposeWindowTest, FilesDroppedOnTheWindowJoinItsDraftAndOtherDragsAreRefused)
{
    makeSession(1);
    ComposeWindow* window = open();
    ComposeWindow* other = open();
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(file("a.txt")), QUrl::fromLocalFile(file("b.txt")) });
    QDragEnterEvent enter(QPoint(20, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    ASSERT_EQ(form(window).state().attachments.size(), 2);
    EXPECT_EQ(form(window).state().attachments[1].filename, "b.txt");
    EXPECT_TRUE(form(other).state().attachments.isEmpty());

    QMimeData link;
    link.setText("https://example.org/");
    // One address that is not a local file is enough to refuse the whole drag, though a real file
    // comes with it.
    link.setUrls({ QUrl("https://example.org/"), QUrl::fromLocalFile(file("c.txt")) });
    QDragEnterEvent refused(QPoint(20, 200), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// The fields that take text drops take a file as an attachment, never as its file: address.
TEST_F(ComposeWindowTest, FilesDroppedOnTheFieldsJoinTheDraftAsAttachments)
{
    makeSession(1);
    ComposeWindow* window = open();
    ComposeEmailView& view = form(window);
    // A plain text editor gets its drops on the viewport, not on the widget itself. The Cc field
    // is hidden in a new window but still handles events sent to it directly.
    const QList<QWidget*> fields
        = { view.toField()->editor(), view.subjectEdit(), view.plainEditor()->viewport(), view.ccEdit() };
    for (int i = 0; i < fields.size(); ++i) {
        QMimeData files;
        const QString name = QStringLiteral("f%1.txt").arg(i);
        files.setUrls({ QUrl::fromLocalFile(file(name)) });
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fields[i], &enter);
        EXPECT_TRUE(enter.isAccepted()) << i;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fields[i], &drop);
        // Each field adds exactly one file, so a drop handled twice, by the field and by the form,
        // would show up here.
        ASSERT_EQ(view.state().attachments.size(), i + 1) << i;
        EXPECT_EQ(view.state().attachments.last().filename, name);
    }
    // None of the fields may have put the path or address of a dropped file into its own text.
    EXPECT_TRUE(view.state().to.isEmpty());
    EXPECT_TRUE(view.state().subject.isEmpty());
    EXPECT_TRUE(view.state().body.isEmpty());
    EXPECT_FALSE(view.plainEditor()->toPlainText().contains("file:"));
}

// Windows whose address book is still undecided.
class UndecidedBookTest : public ComposeWindowTest {
protected:
    // Runs after the base constructor, which stored a choice, and takes it away again: the book is
    // undecided as long as the key is absent.
    UndecidedBookTest() { defaults.remove(ContactsHelper::sourceKey); }
    // Looks through the widgets of the whole application and not just one window, so a second
    // question would be found wherever it was opened. Hidden boxes do not count.
    static QList<QMessageBox*> questions()
    {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                boxes.append(box);
        return boxes;
    }
};

TEST_F(UndecidedBookTest, TheFirstWindowAsksOnceAndTheAnswerStands)
{
    makeSession(1);
    // The mail window that opens the composer is active first; the question is the new window's.
    QWidget mailWindow;
    mailWindow.show();
    activate(&mailWindow);
    ComposeWindow* first = open();
    // Opened while the first question is still pending; it must not bring up one of its own.
    open();
    ASSERT_TRUE(waitUntil([&] { return !questions().isEmpty(); }));
    ASSERT_EQ(questions().size(), 1);
    QMessageBox* box = questions().first();
    // Hung on the compose window, not on the mail window that was active when it was opened.
    EXPECT_EQ(box->parentWidget(), first);
    EXPECT_EQ(box->text(), "Complete addresses from a vCard address book?");
    // Blocks the window it belongs to, not the whole application.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QAbstractButton* decline = nullptr;
    QStringList names;
    for (QAbstractButton* button : box->buttons()) {
        names.append(button->text());
        if (button->text() == "Don't Use")
            decline = button;
    }
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains("Choose…"));
    ASSERT_TRUE(decline);
    decline->click();
    // Declining is stored as a decision too, and it is this entry that keeps later windows from
    // asking.
    ASSERT_TRUE(waitUntil([&] { return defaults.contains(ContactsHelper::sourceKey); }));
    EXPECT_EQ(contacts.status(), ContactsHelper::Status::denied);
    open();
    // Gives a question that was put off to the event loop the chance to appear before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(questions().isEmpty());
}

} // namespace
