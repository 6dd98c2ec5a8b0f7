// The attachment and link-preview cards and the hover button, offscreen.  Thumbnail state comes from the
// per-message store; pictures are put in its cache, or fetched from a port where nothing listens.
#include "TransferTestSupport.h"

#include "chat/AttachmentThumbnails.h"
#include "chat/LinkPreviewPictures.h"
#include "chat/ThumbnailCache.h"
#include "chat/ui/AttachmentCardView.h"
#include "chat/ui/ChatAttachment.h"
#include "chat/ui/ChatCardFrame.h"
#include "chat/ui/HoverButton.h"
#include "chat/ui/LinkPreviewCardView.h"
#include "chat/ui/ThumbnailDecoder.h"
#include "platform/Scheduler.h"
#include "platform/ui/Symbols.h"
#include "transfers/FileTransferManager.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavren {
namespace {

using namespace std::chrono_literals;

// Builds the cards as widgets over the thumbnail and picture stores and compares their faces,
// sizes, menus, drag data and signals with what those stores hold. Showing a card starts its load:
// bytes come from the cache or from a fetch, and are decoded some time later. Tests therefore run
// the event loop through settle() before they look at a decoded or failed picture. Checks of the
// hover button, the chat symbols and the emoji font follow.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop in steps of 5 ms until the condition holds, for at least 10 s before it
// gives up. The condition is asked once more at the end, so the result tells whether it holds now
// and not just that time has passed.
bool settle(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        QTest::qWait(5);
    return condition();
}

// Nothing listens on port 1 of the loopback address: a fetch there fails at once.
const QString unreachable = "http://127.0.0.1:1/f/1";

class CardTest : public testing::Test {
protected:
    CardTest() { manager.setConnectedHost("127.0.0.1"); }

    // Each message gets a new id, and the thumbnail state is kept by id, so it starts blank
    // although all share one dbMessageId. Pass std::nullopt as url for an attachment that has no
    // address; leaving it out gives the unreachable one.
    ClientChatMessage message(
        const QString& body, std::optional<QString> url = unreachable, std::optional<qint64> size = 20480)
    {
        ClientChatMessage m;
        m.id = QUuid::createUuid();
        m.type = "attachment";
        m.username = "bob";
        m.body = body;
        m.dbMessageId = 812;
        if (url)
            m.attachmentURL = QUrl(*url);
        m.attachmentSize = size;
        return m;
    }

    std::unique_ptr<AttachmentCardView> card(const ClientChatMessage& m, AttachmentCardActions actions = {})
    {
        return std::make_unique<AttachmentCardView>(m, &manager, &thumbnails, 12, std::move(actions));
    }

    FileTransferManager manager;
    ManualScheduler clock;
    ThumbnailCache cache;
    // Declared last because it holds pointers to the three members above: it is built after them
    // and destroyed before them.
    AttachmentThumbnails thumbnails { &manager, &clock, &cache };
};

TEST_F(CardTest, FacesByState)
{
    // Loaded: the picture fitted into 360 × 300, decoded at that size, not at its own.
    const ClientChatMessage cat = message("cat.png");
    // Put in the cache before the card is shown, so that the card finds the bytes there and no
    // fetch starts.
    cache.insert(thumbnailCacheKey(cat), pngOf({ 1600, 1200 }));
    auto loaded = card(cat);
    loaded->show();
    EXPECT_TRUE(thumbnails.state(cat.id).thumbnailData);
    // The bytes are in the state as soon as the card is shown, but the face changes only when the
    // decoded picture is there.
    EXPECT_EQ(loaded->face(), AttachmentFace::loading) << "until decoded";
    ASSERT_TRUE(settle([&] { return loaded->hasDecodedPicture(); }));
    EXPECT_EQ(loaded->face(), AttachmentFace::picture);
    // 360 / 1600 = 0.225 is smaller than 300 / 1200 = 0.25, so the width decides: 1600 × 1200
    // becomes 360 × 270.
    EXPECT_EQ(loaded->sizeHint(), QSize(360, 270));
    // The hint is in logical pixels and the decoded picture in device pixels, hence the factor.
    EXPECT_EQ(loaded->decodedPixelSize(), QSize(360, 270) * loaded->devicePixelRatioF());

    // Bytes that are no picture: the stand-in symbol in the picture face; the bytes stay.
    const ClientChatMessage broken = message("broken.jpg");
    cache.insert(thumbnailCacheKey(broken), "not a picture");
    auto standIn = card(broken);
    standIn->show();
    // Waits for the end of decoding and not for a picture, which never comes for these bytes.
    ASSERT_TRUE(settle([&] { return !standIn->isDecoding(); }));
    EXPECT_EQ(standIn->face(), AttachmentFace::picture);
    EXPECT_FALSE(standIn->hasDecodedPicture());
    EXPECT_EQ(standIn->sizeHint(), QSize(300, 300));

    // Loading, then failed (nothing answers): the file face with its download button.
    const ClientChatMessage dog = message("dog.png");
    auto fetching = card(dog);
    fetching->show();
    EXPECT_EQ(fetching->face(), AttachmentFace::loading);
    EXPECT_EQ(fetching->sizeHint(), QSize(200, 150));
    // Waits on the store and not on the card; the card must have followed the change by the time
    // the store reports it.
    ASSERT_TRUE(settle([&] { return thumbnails.state(dog.id).thumbnailFailed; }));
    EXPECT_EQ(fetching->face(), AttachmentFace::file);
    auto* button = fetching->findChild<HoverButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->toolTip(), "Download file");
    EXPECT_EQ(button->symbol(), "arrow.down.circle");
    EXPECT_EQ(fetching->sizeHint().width(), 360);

    // A document without a URL: the file face without a button, and no fetch.
    auto document = card(message("notes.txt", std::nullopt));
    document->show();
    EXPECT_EQ(document->face(), AttachmentFace::file);
    EXPECT_FALSE(document->findChild<HoverButton*>()->isVisible());
    // Only dog.png was fetched: the first two came from the cache and the document has no address.
    EXPECT_EQ(thumbnails.requestCount(), 1);
}

// The list keeps the state by message id: a card made again shows what the first fetched, and a card that
// is gone while its fetch runs leaves the state filled (and nothing touches the deleted widget).
TEST_F(CardTest, StateOutlivesTheCard)
{
    const ClientChatMessage dog = message("dog.png");
    auto first = card(dog);
    first->show();
    EXPECT_TRUE(thumbnails.state(dog.id).isLoadingThumbnail);
    // Deletes the card while its fetch is still running; the store must finish without it.
    first.reset();
    ASSERT_TRUE(settle([&] { return thumbnails.state(dog.id).thumbnailFailed; }));

    const ClientChatMessage cat = message("cat.png");
    cache.insert(thumbnailCacheKey(cat), pngOf({ 40, 30 }));
    // This card lives only to the end of the statement, which is enough for show() to bring the
    // cached bytes into the state.
    card(cat)->show();
    // With the cache empty the next card can have the bytes only from the state kept by message
    // id.
    cache.clear();
    auto again = card(cat);
    EXPECT_EQ(again->thumbnailState().thumbnailData, pngOf({ 40, 30 }));
    again->show();
    // The one request is dog.png's; the second cat card asked for nothing.
    EXPECT_EQ(thumbnails.requestCount(), 1);
}

TEST_F(CardTest, MenuItemsFollowTheActionsGivenAndAct)
{
    QStringList called;
    // The order is preview, delete, report, block. An action left empty takes its menu item away,
    // which the shorter lists below rely on.
    const AttachmentCardActions all { [&](const QByteArray&, const QString& name) {
                                         called << "preview " + name;
                                     },
        [&] { called << "delete"; }, [&] { called << "report"; }, [&] { called << "block"; } };
    // Takes over the menu: the caller of makeContextMenu() owns it, so it is deleted once its
    // texts are copied.
    const auto titles = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QString("--") : action->text());
        delete menu;
        return list;
    };
    const ClientChatMessage cat = message("cat.png");
    cache.insert(thumbnailCacheKey(cat), pngOf({ 40, 30 }));
    auto loaded = card(cat, all);
    loaded->show();
    EXPECT_EQ(titles(loaded->makeContextMenu()),
        QStringList({ "Download", "Preview", "Copy Filename", "--", "Delete Message", "--", "Report\u2026",
            "Block bob\u2026" }));
    // No address means no "Download", and "Preview" is missing although its action is given, since
    // no picture is loaded. The card is a temporary that lives until the whole expression ends, so
    // it is still there while its menu is listed.
    EXPECT_EQ(
        titles(
            card(message("a.pdf", std::nullopt), { all.onPreview, {}, {}, all.onBlock })->makeContextMenu()),
        QStringList({ "Copy Filename", "--", "Block bob\u2026" }));
    // Without report and block their whole group goes, including the separator before it.
    EXPECT_EQ(titles(card(message("a.pdf"), { all.onPreview, all.onDelete, {}, {} })->makeContextMenu()),
        QStringList({ "Download", "Copy Filename", "--", "Delete Message" }));

    QMenu* menu = loaded->makeContextMenu();
    for (QAction* action : menu->actions()) {
        // "Download" is left out because triggering it would start a transfer. "Copy Filename" has
        // no callback and shows up in the clipboard instead.
        if (!action->isSeparator() && action->text() != "Download")
            action->trigger();
    }
    delete menu;
    EXPECT_EQ(called, QStringList({ "preview cat.png", "delete", "report", "block" }));
    EXPECT_EQ(QApplication::clipboard()->text(), "cat.png");
}

TEST_F(CardTest, ClickPreviewsALoadedPictureElseDownloads)
{
    QList<std::pair<QByteArray, QString>> previews;
    AttachmentCardActions actions;
    actions.onPreview = [&](const QByteArray& bytes, const QString& name) {
        previews.append({ bytes, name });
    };
    const ClientChatMessage cat = message("cat.png");
    const QByteArray bytes = pngOf({ 40, 30 });
    cache.insert(thumbnailCacheKey(cat), bytes);
    auto loaded = card(cat, actions);
    loaded->show();
    // A click previews only once the picture is loaded, so the test waits for the decoded one
    // first.
    ASSERT_TRUE(settle([&] { return loaded->hasDecodedPicture(); }));
    QTest::mouseClick(loaded.get(), Qt::LeftButton, {}, QPoint(10, 10));
    // The preview receives the bytes as they were cached, not the scaled picture on the card.
    EXPECT_EQ(previews, (QList<std::pair<QByteArray, QString>> { { bytes, "cat.png" } }));

    auto document = card(message("a.pdf"), actions);
    document->show();
    QTest::mouseClick(document.get(), Qt::LeftButton, {}, QPoint(10, 10));
    // The transfer is listed as soon as the click returns, whether or not its address ever
    // answers.
    ASSERT_EQ(manager.transfers().size(), 1);
    EXPECT_EQ(manager.transfers().first().filename, "a.pdf");
    // With neither a picture nor an address the click does nothing: the transfer count stays at 1
    // and the previews at 1.
    card(message("b.pdf", std::nullopt), actions)->click();
    EXPECT_EQ(manager.transfers().size(), 1);
    EXPECT_EQ(previews.size(), 1);
}

// X11 drags carry the picture's bytes under their type and a private file of them; else the address.
TEST_F(CardTest, DragOffersBytesAndAFileOrTheAddress)
{
    struct Case {
        const char* body;
        const char* type;
        const char* fileName;
    };
    // The file name is what follows the last slash, and the type goes by the extension in either
    // case. An extension without a known picture type is offered as plain bytes.
    const Case cases[]
        = { { "cat.png", "image/png", "cat.png" }, { "a/b/Photo.JPG", "image/jpeg", "Photo.JPG" },
              { "scan.bmp", "application/octet-stream", "scan.bmp" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const ClientChatMessage m = message(c.body);
        // The bytes are PNG in every case, so the type in the drag data can come only from the
        // name.
        const QByteArray bytes = pngOf({ 8, 8 });
        cache.insert(thumbnailCacheKey(m), bytes);
        auto view = card(m);
        view->show();
        std::unique_ptr<QMimeData> data(view->makeDragData());
        EXPECT_EQ(data->data(c.type), bytes);
        ASSERT_EQ(data->urls().size(), 1);
        const QString file = data->urls().first().toLocalFile();
        EXPECT_EQ(QFileInfo(file).fileName(), c.fileName);
        EXPECT_TRUE(ChatAttachment::isInTemporaryDirectory(file));
        QFile copy(file);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bytes);
        struct stat info { };
        // The directory that holds the copy is open to its owner alone, as the picture may come
        // from a private chat.
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // Nothing is cached for this message, so the drag offers its address. The caller owns the
    // data, which outlives the temporary card.
    std::unique_ptr<QMimeData> address(card(message("README", "https://bbs.example/f/9"))->makeDragData());
    EXPECT_EQ(address->urls(), QList<QUrl> { QUrl("https://bbs.example/f/9") });
    std::unique_ptr<QMimeData> nothing(card(message("README", std::nullopt))->makeDragData());
    EXPECT_TRUE(nothing->urls().isEmpty());
}

TEST(LinkPreviewCard, LinesSizesAndPictureArea)
{
    ManualScheduler clock;
    LinkPreviewPictures pictures("127.0.0.1", &clock);
    ClientLinkPreview full { QUuid::createUuid(), "https://example.org/a", "A title", "What the page says",
        "Example", QString(unreachable), "Ann Author" };
    LinkPreviewCardView card(full, &pictures, 10);
    QStringList texts;
    QList<qreal> sizes;
    for (QLabel* line : card.textLines()) {
        texts << line->text();
        sizes << line->font().pointSizeF();
    }
    // The site name is shown first although the title and the description come before it in the
    // structure.
    EXPECT_EQ(texts, QStringList({ "Example", "A title", "What the page says", "Ann Author" }));
    // At 14 the site and author lines are two points smaller and the description one. At 10 two
    // points less would be 8, but those lines stay at 9.
    EXPECT_EQ(sizes, (QList<qreal> { 9, 10, 9, 9 }));
    EXPECT_TRUE(card.textLines()[1]->font().bold());
    EXPECT_EQ(LinkPreviewCardView::lineSizes(14), (QList<qreal> { 12, 14, 13, 12 }));
    // Building the card starts no fetch; the picture area appears when the card is shown.
    EXPECT_EQ(card.pictureArea(), LinkPreviewCardView::PictureArea::none);
    card.show();
    EXPECT_EQ(card.pictureArea(), LinkPreviewCardView::PictureArea::loading);
    // Once the fetch has failed the area is taken away again instead of staying as an empty box.
    ASSERT_TRUE(settle([&] { return !pictures.state(full.id).isLoadingThumbnail; }));
    EXPECT_EQ(card.pictureArea(), LinkPreviewCardView::PictureArea::none);
    EXPECT_LE(card.sizeHint().width(), 360);

    ClientLinkPreview bare { QUuid::createUuid(), "https://example.org/b", {}, {}, {}, {}, {} };
    LinkPreviewCardView empty(bare, &pictures, 12);
    empty.show();
    EXPECT_TRUE(empty.textLines().isEmpty());
    EXPECT_EQ(empty.pictureArea(), LinkPreviewCardView::PictureArea::none);
    // With no lines and no picture only the frame is left, 20 high.
    EXPECT_EQ(empty.heightForWidth(360), 20);
    // In a list it keeps its frame.
    QWidget list;
    auto* rows = new QVBoxLayout(&list);
    auto* inList = new LinkPreviewCardView(bare, &pictures, 12);
    rows->addWidget(inList);
    // The stretch takes the spare height of the list; without it the layout could hand the card
    // more than its own 20.
    rows->addStretch(1);
    list.resize(400, 300);
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(inList->height(), 20);
}

// Small, wide and tall pictures, decoded while their card is out of sight as a small one quickly is: the
// height the card gives for its width holds the whole picture at its fitted size inside the padding, so the
// list that places the card at that height keeps the picture out of the next line.
TEST(LinkPreviewCard, ItsHeightCoversThePictureOfAnyShape)
{
    QTemporaryDir folder;
    test::BoardHttpServer server;
    ASSERT_TRUE(server.start(folder.path())) << server.output().toStdString();
    const quint16 port = server.port();
    ManualScheduler clock;
    LinkPreviewPictures pictures("127.0.0.1", &clock);
    // 1200 × 300 is limited by its width and 200 × 2000 by its height, while 24 × 16 is smaller
    // than the frame.
    const QList<QSize> sizes { { 24, 16 }, { 8, 40 }, { 1200, 300 }, { 200, 2000 }, { 320, 180 } };
    for (const QSize& size : sizes) {
        const QString name = QString("p%1x%2.png").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pngOf(size)) > 0);
        // Closed before the card asks for it, so that the server reads the whole picture and not
        // what was flushed so far.
        file.close();
        const ClientLinkPreview preview { QUuid::createUuid(), "https://example.org/a", "A title", {},
            "Example", QString("http://127.0.0.1:%1/file/%2").arg(port).arg(name), {} };
        QWidget list;
        auto* card = new LinkPreviewCardView(preview, &pictures, 12, &list);
        list.show();
        // Showing the list starts the fetch and hiding it at once makes the picture arrive while
        // the card is out of sight.
        list.hide();
        ASSERT_TRUE(settle([&] { return card->pictureArea() == LinkPreviewCardView::PictureArea::picture; }));
        list.show();
        const int width = ChatCardFrame::maxWidth;
        // Places the card as the list does, at exactly the height it gives for this width.
        card->setGeometry(0, 0, width, card->heightForWidth(width));
        // Applies the layout now; otherwise the children would keep their old places until the
        // event loop ran.
        card->layout()->activate();
        QWidget* picture = nullptr;
        // The text lines are labels, so the direct child that is not a label is the picture.
        for (QWidget* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<QLabel*>(child))
                picture = child;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size(), ThumbnailDecoder::fittedSize(size, LinkPreviewCardView::pictureFrame));
        // QRect::bottom() is the last row inside the rectangle, so a card 100 high ends at row 99.
        // The picture and the padding under it must both end there or earlier.
        EXPECT_LE(picture->geometry().bottom() + ChatCardFrame::padding, card->height() - 1)
            << "picture " << picture->geometry().top() << "–" << picture->geometry().bottom() << ", card "
            << card->height();
        // A list may use either value, so both must include the picture.
        EXPECT_EQ(card->heightForWidth(width), card->sizeHint().height());
    }
}

// Only web links go to the browser and "tavren:" links into the application; other schemes do nothing.
TEST(LinkPreviewCard, ClicksOpenOnlyWebAndApplicationLinks)
{
    // The expected number of signals of each kind after one click; 0 and 0 means that the link is
    // ignored.
    struct Case {
        const char* url;
        int browser;
        int application;
    };
    const Case cases[] = { { "https://example.org/a", 1, 0 }, { "http://example.org", 1, 0 },
        { "tavren://chat/lobby", 0, 1 }, { "file:///etc/passwd", 0, 0 }, { "javascript:alert(1)", 0, 0 },
        { "ssh://host", 0, 0 }, { "not a url", 0, 0 }, { "", 0, 0 } };
    for (const Case& c : cases) {
        // These previews have no picture address, so the card is built without a picture store.
        LinkPreviewCardView card({ QUuid::createUuid(), c.url, "T", {}, {}, {}, {} }, nullptr, 12);
        QSignalSpy browser(&card, &LinkPreviewCardView::openInBrowser);
        QSignalSpy application(&card, &LinkPreviewCardView::openInApplication);
        card.show();
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(browser.size(), c.browser) << c.url;
        EXPECT_EQ(application.size(), c.application) << c.url;
    }
}

// The widget keeps a held state of its own beside Qt's down state. The test presses inside, moves
// out and releases there, and checks after each step which of the two still holds.
TEST(HoverButton, HighlightByStateAndPressHeldOutside)
{
    // When the first argument is true the second makes no difference; only without it does the
    // second give the weaker 0.1.
    EXPECT_EQ(HoverButton::highlightOpacity(true, true), 0.18);
    EXPECT_EQ(HoverButton::highlightOpacity(true, false), 0.18);
    EXPECT_EQ(HoverButton::highlightOpacity(false, true), 0.1);
    EXPECT_EQ(HoverButton::highlightOpacity(false, false), 0);
    EXPECT_EQ(HoverButton::cornerRadius, 5);

    HoverButton button("face.smiling");
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    button.show();
    // The enter, move and leave events are sent by hand, as no real pointer moves over the widget
    // here.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovering());
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(button.isHeldDown());
    // The left button is given as still held, so this is a drag out of the button and not a plain
    // move.
    QMouseEvent away(
        QEvent::MouseMove, QPointF(200, 200), QPointF(200, 200), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&button, &away);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovering());
    EXPECT_FALSE(button.isDown()) << "Qt's own down state is gone";
    EXPECT_TRUE(button.isHeldDown()) << "ours holds until release";
    // Released outside, the press ends without a click.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_FALSE(button.isHeldDown());
    EXPECT_EQ(clicks, 0);
    // A full click afterwards shows that the abandoned press left nothing behind that blocks the
    // next one.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(clicks, 1);
}

// Every symbol the chat pieces name has a drawing of our own, so no letter in a circle stands in.
TEST(ChatSymbols, EveryChatSymbolIsDrawn)
{
    for (const char* name : { "photo", "doc", "doc.richtext", "doc.plaintext", "archivebox",
             "rectangle.on.rectangle.angled", "arrow.down.circle", "bell", "bell.slash", "pencil", "trash",
             "face.smiling", "arrowshape.turn.up.left", "square.and.pencil", "ellipsis", "xmark",
             "hand.raised", "exclamationmark.bubble" }) {
        EXPECT_TRUE(hasBundledSymbol(name)) << name;
        EXPECT_TRUE(knownSymbols().contains(name)) << name;
        EXPECT_FALSE(symbolPixmap(name, 16, Qt::black).isNull()) << name;
    }
}

// The reactions are drawn by the colour emoji font (Debian fonts-noto-color-emoji).
TEST(ChatReactionFont, TheTwelveEmojiHaveGlyphs)
{
    // Checked first because Qt silently takes another font when a family is missing, and the glyph
    // checks would then test the wrong one.
    ASSERT_TRUE(QFontDatabase::families().contains("Noto Color Emoji"))
        << "fonts-noto-color-emoji (scripts/debian-packages.txt) is not installed";
    const QRawFont font = QRawFont::fromFont(QFont("Noto Color Emoji"));
    ASSERT_TRUE(font.isValid());
    for (const char32_t point : { 0x1F44D, 0x1F44E, 0x1F606, 0x2764, 0x1F525, 0x1F440, 0x1F389, 0x1F914,
             0x1F4AF, 0x1F44B, 0x1F480, 0x1F64F })
        EXPECT_TRUE(font.supportsCharacter(static_cast<uint>(point))) << std::hex << static_cast<uint>(point);
}

} // namespace
} // namespace tavren
