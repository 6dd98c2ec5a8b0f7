// The share sheet offscreen, in each state of its model, and the program's controller around it.
#include "ShareFrontFakes.h"

#include "shareui/AttachmentThumb.h"
#include "shareui/ShareDestinationListModel.h"
#include "shareui/ShareProgram.h"
#include "shareui/ShareView.h"
#include "shareui/SharedItemLoader.h"

#include "chat/ui/ChatAttachment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tavren {
namespace {

using Kind = ShareDestination::Kind;

// bob is in both "dms" and "people" on purpose: the sheet must list him once, under Direct
// Messages, even when a search brings up More People.
const char* const targets = R"({"ok":true,"rooms":[{"room":"lobby","topic":"Say hello"},{"room":"games"}],
    "dms":["bob"],"people":["bob","carol"]})";

// Requests wait in fakes_.exchanges until a test calls answer() or fail(), which takes the request
// out again. A test can therefore look at the sheet while a request is pending, and a size of 1
// after an earlier answer means that a new request was sent.
class ShareSheet : public testing::Test {
protected:
    // The program over stand-in boards, its window shown offscreen.
    void start(const QList<ShareBoard>& boards, QList<SharedItem> items = {})
    {
        // Boards and passwords are stored before the program is built, and the callbacks are set
        // before start(), so the program finds its boards and no early report is lost.
        fakes_.publish(boards);
        for (const ShareBoard& board : boards)
            fakes_.savePassword(board.name);
        program_ = std::make_unique<ShareProgram>(
            std::move(items), fakes_.services(ChatAttachment::temporaryDirectory()));
        program_->onFinished = [this](int code) { exitCodes_.append(code); };
        program_->onProblem = [this](const QString& line) { problems_.append(line); };
        program_->start();
        // A failing ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program_->window()));
    }
    void finishLoading()
    {
        // Without this check, a loader that has already finished would never emit batchDone again,
        // and the wait would run into its 60 second limit.
        if (program_->loader().isIdle())
            return;
        QSignalSpy done(&program_->loader(), &SharedItemLoader::batchDone);
        ASSERT_TRUE(done.wait(60000));
    }
    // These references are valid only while program_ lives, so fetch them again after a reset or a
    // second start().
    ShareView& view() { return program_->view(); }
    ShareModel& model() { return program_->model(); }

    // The rows of the destination list, headers as "#Title".
    QStringList rows()
    {
        QStringList out;
        const ShareDestinationListModel& list = *view().destinationModel();
        for (int row = 0; row < list.rowCount(); ++row)
            out.append((list.isHeader(row) ? "#" : "") + list.data(list.index(row)).toString());
        return out;
    }
    void clickRow(int row)
    {
        QListView* list = view().destinationList();
        // visualRect gives viewport coordinates, and an item view takes its mouse events on the
        // viewport, so the click must go there and not to the list itself.
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Declared before program_ and so destroyed after it: the program never outlives the services
    // it was given.
    test::FakeShareServices fakes_;
    std::unique_ptr<ShareProgram> program_;
    // Every finish is appended, so comparing with a one-element list also proves that the program
    // finished just once.
    QList<int> exitCodes_;
    QStringList problems_;
};

TEST_F(ShareSheet, NoBoardsShowsTheEmptyStateAndCancelEndsWithOne)
{
    start({});
    EXPECT_EQ(program_->window().size(), QSize(420, 520));
    EXPECT_EQ(program_->window().minimumSize(), QSize(380, 440));
    EXPECT_EQ(view().title()->text(), "Share to Chat");
    // Page 0 of the main area is the state without boards; page 1 holds the destinations, with
    // their own progress, error and list pages inside.
    EXPECT_EQ(view().mainArea()->currentIndex(), 0);
    EXPECT_FALSE(view().searchField()->isVisible());
    const QList<QLabel*> labels = view().mainArea()->currentWidget()->findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* label : labels)
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("No Boards"));
    EXPECT_TRUE(
        texts.contains("Add a Tavren BBS board and log in to it in Tavren Terminal, then share to it here."));
    EXPECT_TRUE(view().cancelButton()->isEnabled());
    EXPECT_FALSE(view().postButton()->isEnabled());
    // Without a board there is nothing to ask, so no request may be sent.
    EXPECT_TRUE(fakes_.exchanges.isEmpty());

    QTest::mouseClick(view().cancelButton(), Qt::LeftButton);
    EXPECT_EQ(exitCodes_, QList<int> { 1 });
}

TEST_F(ShareSheet, OneBoardListsItsDestinationsWithoutAPicker)
{
    start({ test::shareBoard("Dune", 1) }, { SharedItem::fromText("look") });
    finishLoading();
    EXPECT_FALSE(view().boardRow()->isVisible());
    EXPECT_EQ(view().mainArea()->currentIndex(), 1);
    // The pages of listState are 0 for progress, 1 for a load error and 2 for the list. The
    // request from start() is still unanswered here, so page 0 shows.
    EXPECT_EQ(view().listState()->currentIndex(), 0); // the progress while the fetch runs
    EXPECT_TRUE(view().searchField()->isVisible());
    EXPECT_EQ(view().searchField()->placeholderText(), "Search rooms and people");
    EXPECT_EQ(view().messageField()->placeholderText(), "Add a message");
    EXPECT_EQ(view().messageField()->toPlainText(), "look");
    EXPECT_FALSE(view().strip()->isVisible()) << "no strip without files";

    fakes_.answer(test::jsonObject(targets));
    EXPECT_EQ(view().listState()->currentIndex(), 2);
    EXPECT_EQ(rows(), (QStringList { "#Rooms", "lobby", "games", "#Direct Messages", "bob" }));
    // "o" matches lobby, bob and carol but not games. carol appears only now, because people who
    // are not in a conversation stay hidden until there is a search.
    QTest::keyClicks(view().searchField(), "o");
    EXPECT_EQ(
        rows(), (QStringList { "#Rooms", "lobby", "#Direct Messages", "bob", "#More People", "carol" }));

    // The message already holds "look", but without a destination it cannot be posted.
    EXPECT_FALSE(view().postButton()->isEnabled());
    // Headers take up rows: 0 "Rooms", 1 lobby, 2 "Direct Messages", 3 bob, 4 "More People", 5
    // carol.
    clickRow(5); // carol
    EXPECT_EQ(model().destination(), (ShareDestination { Kind::person, "carol", std::nullopt }));
    // A second click must not switch the choice off.
    clickRow(5);
    EXPECT_EQ(model().destination(), (ShareDestination { Kind::person, "carol", std::nullopt }))
        << "stays chosen";
    clickRow(0); // a header chooses nothing
    EXPECT_EQ(model().destination()->name, "carol");
    EXPECT_TRUE(view().postButton()->isEnabled());
}

TEST_F(ShareSheet, TwoBoardsOfferThePickerAndSwitchingFetchesAgain)
{
    start({ test::shareBoard("Dune", 1), test::shareBoard("Arrakis", 2) });
    EXPECT_TRUE(view().boardRow()->isVisible());
    ASSERT_EQ(view().boardPicker()->count(), 2);
    EXPECT_EQ(view().boardPicker()->itemText(0), "Dune");
    EXPECT_EQ(view().boardPicker()->itemText(1), "Arrakis");
    EXPECT_EQ(view().boardPicker()->currentIndex(), 0);
    // The first board's request is answered here, so the one exchange left at the end can only be
    // the fetch for the second board.
    fakes_.answer(test::jsonObject(targets));
    clickRow(1);
    ASSERT_TRUE(model().destination());

    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it by hand.
    view().boardPicker()->setCurrentIndex(1);
    emit view().boardPicker()->activated(1);
    EXPECT_EQ(model().board()->name, "Arrakis");
    // The chosen room belonged to the first board, so switching drops it and the list goes back to
    // progress until the new fetch is answered.
    EXPECT_FALSE(model().destination());
    EXPECT_EQ(view().listState()->currentIndex(), 0);
    EXPECT_EQ(fakes_.exchanges.size(), 1);
}

TEST_F(ShareSheet, ALoadErrorOffersTryAgain)
{
    start({ test::shareBoard("Dune", 1) });
    fakes_.fail(ShareFailure::of(ShareFailure::Kind::unreachable));
    EXPECT_EQ(view().listState()->currentIndex(), 1);
    EXPECT_EQ(view().loadErrorLabel()->text(), ShareFailure::unreachableText());
    EXPECT_EQ(view().tryAgainButton()->text(), "Try Again");
    // Trying again goes back to the progress page and sends a new request; the failed one has
    // already left exchanges.
    QTest::mouseClick(view().tryAgainButton(), Qt::LeftButton);
    EXPECT_EQ(view().listState()->currentIndex(), 0);
    EXPECT_EQ(fakes_.exchanges.size(), 1);
}

TEST_F(ShareSheet, PostingShowsTheIndicatorAndAFailureTheAlert)
{
    start({ test::shareBoard("Dune", 1) }, { SharedItem::fromText("hello") });
    finishLoading();
    fakes_.answer(test::jsonObject(targets));
    clickRow(1);
    ASSERT_TRUE(view().postButton()->isEnabled());
    // The key goes to the search field, so Return has to reach the button from a field that is not
    // the message.
    QTest::keyClick(view().searchField(), Qt::Key_Return); // Return is "Post" while enabled
    ASSERT_EQ(fakes_.exchanges.size(), 1);
    EXPECT_EQ(fakes_.exchanges[0].request.value("body"), "hello");
    // The indicator takes the button's place while the post runs, and Cancel stays usable.
    EXPECT_FALSE(view().postButton()->isVisible());
    EXPECT_TRUE(view().postingIndicator()->isVisible());
    EXPECT_EQ(view().postingIndicator()->width(), 60);
    EXPECT_TRUE(view().cancelButton()->isEnabled());
    QTest::keyClick(view().searchField(), Qt::Key_Return);
    EXPECT_EQ(fakes_.exchanges.size(), 1) << "no second post while one runs";

    // A refused post does not end the program: the sheet stays open with its text and destination,
    // and the reason is kept in the model's postError, which the alert shows.
    fakes_.fail(ShareFailure::of(ShareFailure::Kind::refused, "room is read-only"));
    ASSERT_TRUE(view().alert()->isVisible());
    EXPECT_EQ(view().alert()->windowTitle(), "Couldn't Share");
    EXPECT_EQ(view().alert()->text(), "Couldn't Share");
    EXPECT_EQ(view().alert()->informativeText(), model().postError().value());
    EXPECT_TRUE(view().postButton()->isVisible());
    // Closing the alert must also clear the error in the model, or the two would disagree about
    // whether a problem is still showing.
    QTest::mouseClick(view().alert()->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(model().postError());
    EXPECT_FALSE(view().alert()->isVisible());

    // Return inside the message field posts too; Shift+Return starts a line.
    view().messageField()->setFocus();
    // Keys are typed at the cursor, so it is moved to the end first; otherwise the new line could
    // land before "hello".
    view().messageField()->moveCursor(QTextCursor::End);
    QTest::keyClick(view().messageField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(view().messageField(), "again");
    EXPECT_EQ(model().text(), "hello\nagain");
    QTest::keyClick(view().messageField(), Qt::Key_Return);
    // The refused request is gone, so this single exchange is the second post, sent with the
    // edited text and the same destination.
    ASSERT_EQ(fakes_.exchanges.size(), 1);
    EXPECT_EQ(fakes_.exchanges[0].request.value("body"), "hello\nagain");
    fakes_.answer(test::jsonObject(R"({"ok":true})"));
    // Success ends the program with 0, while cancelling ends it with 1.
    EXPECT_EQ(exitCodes_, QList<int> { 0 });
}

TEST_F(ShareSheet, EscapeAndClosingTheWindowCancel)
{
    start({ test::shareBoard("Dune", 1) });
    // No destination is chosen yet, so Return must neither post nor close the sheet.
    QTest::keyClick(view().searchField(), Qt::Key_Return); // disabled "Post": nothing
    EXPECT_TRUE(exitCodes_.isEmpty());
    QTest::keyClick(view().searchField(), Qt::Key_Escape);
    EXPECT_EQ(exitCodes_, QList<int> { 1 });

    // The first program is destroyed before the next one is built over the same fakes. The codes
    // are cleared after that, so anything reported during destruction is not counted for the
    // second run.
    program_.reset();
    exitCodes_.clear();
    start({ test::shareBoard("Dune", 1) });
    // Closing the window counts as a cancel and reports 1 exactly once.
    program_->window().close();
    EXPECT_EQ(exitCodes_, QList<int> { 1 });
}

TEST_F(ShareSheet, TheMessageFieldGrowsFromOneToSixLines)
{
    start({ test::shareBoard("Dune", 1) });
    QPlainTextEdit* field = view().messageField();
    const int one = field->height();
    // The text is set on the model, so this also checks that the field follows it. Heights are
    // compared with each other because the pixels per line depend on the font.
    model().setText("1\n2\n3");
    const int three = field->height();
    model().setText("1\n2\n3\n4\n5\n6");
    const int six = field->height();
    model().setText("1\n2\n3\n4\n5\n6\n7\n8\n9");
    EXPECT_LT(one, three);
    EXPECT_LT(three, six);
    // Nine lines are as high as six. messageLines keeps the count between 1 and 6, so 0 gives 1
    // and 9 gives 6.
    EXPECT_EQ(field->height(), six);
    EXPECT_EQ(ShareView::messageLines(0), 1);
    EXPECT_EQ(ShareView::messageLines(9), 6);
}

TEST_F(ShareSheet, TheStripShowsPictureAndDocumentTilesInOrder)
{
    QTemporaryDir user;
    // Four times as wide as high, so a square tile can be filled only by cropping or distorting
    // it.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    wide.save(user.filePath("wide.png"));
    QFile paper(user.filePath("A rather long report name.pdf"));
    ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
    paper.write("%PDF-1.4\n");
    paper.close();
    // The document comes before the picture, so the tiles must follow the order of the arguments
    // and not group pictures first.
    start({ test::shareBoard("Dune", 1) },
        { SharedItem::fromArgument(user.filePath("A rather long report name.pdf")),
            SharedItem::fromArgument(user.filePath("wide.png")) });
    finishLoading();
    ASSERT_TRUE(view().strip()->isVisible());
    const QList<AttachmentThumb*> tiles = view().strip()->widget()->findChildren<AttachmentThumb*>();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_FALSE(tiles[0]->isPicture());
    EXPECT_EQ(tiles[0]->size(), QSize(80, 64));
    EXPECT_TRUE(tiles[1]->isPicture());
    EXPECT_EQ(tiles[1]->size(), QSize(64, 64));
    // The picture tile points at a file with a new name and not at the user's wide.png.
    EXPECT_EQ(QFileInfo(tiles[1]->path()).fileName(), "wide-shared.png");

    // A later file adds a tile; the tiles there are kept, not decoded again.
    model().addFile(user.filePath("A rather long report name.pdf"));
    // The pointers are compared, so the earlier widgets themselves must survive. The same document
    // given a second time gets a tile of its own, which makes three.
    const QList<AttachmentThumb*> after = view().strip()->widget()->findChildren<AttachmentThumb*>();
    ASSERT_EQ(after.size(), 3);
    EXPECT_TRUE(after.contains(tiles[0]) && after.contains(tiles[1]));

    const QPixmap cropped = AttachmentThumb::decodeCropped(user.filePath("wide.png"), 64);
    EXPECT_EQ(cropped.size(), QSize(64, 64));
    // A file that is not a picture gives a null pixmap, so a caller can tell the two apart by
    // isNull().
    EXPECT_TRUE(AttachmentThumb::decodeCropped(user.filePath("A rather long report name.pdf"), 64).isNull());
}

TEST_F(ShareSheet, ADropAddsItsFilesAndText)
{
    QTemporaryDir user;
    QFile notes(user.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("words");
    notes.close();
    start({ test::shareBoard("Dune", 1) }, { SharedItem::fromText("first") });
    finishLoading();
    QMimeData mime;
    // One local file and one web address, because a drop treats them differently: the file becomes
    // an attachment and the address goes on a new line of the message.
    mime.setUrls({ QUrl::fromLocalFile(user.filePath("notes.txt")), QUrl("https://example.org/") });
    // A drag enter comes before a drop, as in a real drag. Both events keep only a pointer to
    // mime, so it has to live until they have been delivered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&view(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&view(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Dropped items go through the loader like those from the command line, so the text and files
    // are checked only once it is idle.
    finishLoading();
    EXPECT_EQ(model().text(), "first\nhttps://example.org/");
    ASSERT_EQ(model().files().size(), 1);
    EXPECT_EQ(QFileInfo(model().files()[0]).fileName(), "notes.txt");
}

TEST(ShareDesktopEntry, ValidatesAndStartsTheProgramWithItsFiles)
{
    const QString entry = TAVREN_SHARE_DESKTOP_ENTRY;
    QProcess validate;
    // This needs the desktop-file-validate tool on the test machine; if it cannot be started,
    // waitForFinished returns false and the test fails.
    validate.start("desktop-file-validate", { entry });
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The newline on both sides makes it match a whole line, so "Exec=tavren-share %U" followed by
    // more arguments would not pass.
    for (const char* line : { "Name=Tavren Share", "NoDisplay=true", "Exec=tavren-share %U" })
        EXPECT_TRUE(text.contains(QString("\n") + line + "\n")) << line;
    // Takes what follows the first "MimeType=" up to the end of that line. Splitting at ";" then
    // compares whole types, so a longer type that merely contains "image/png" does not count.
    const QString types = text.section("MimeType=", 1).section('\n', 0, 0);
    for (const char* type :
        { "image/jpeg", "image/png", "image/heic", "text/plain", "application/octet-stream" })
        EXPECT_TRUE(types.split(';').contains(type)) << type;
}

} // namespace
} // namespace tavren
