/*
 * Checks the text box in which a chat message is written: its keys, its wanted height, its focus
 * requests and its handling of pasted pictures. The box calls handlers set by its owner for
 * sending, typing, Tab, Escape and pictures, and some of their answers decide whether the key is
 * used up. Height and focus are dealt with later, on the event loop, so a test changes something,
 * calls settle() and only then looks at the result. Keys and pastes take effect at once.
 */
#include "chat/ui/ChatTextView.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tavren {
namespace {

void settle()
{
    // The deferred steps run on the next turn of the event loop.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(ChatTextHeight, ClampedAndReportedOnlyForRealChanges)
{
    // The composer's font: chatFontSize 12 + 1.
    EXPECT_DOUBLE_EQ(ChatTextHeight::wanted(0, 13), 33);
    EXPECT_DOUBLE_EQ(ChatTextHeight::wanted(17, 13), 33); // 17 + 16 is not above 33
    EXPECT_DOUBLE_EQ(ChatTextHeight::wanted(40, 13), 56);
    EXPECT_DOUBLE_EQ(ChatTextHeight::wanted(400, 13), 91);
    // A difference of 1 is too small to report and 1.5 is enough, in either direction.
    EXPECT_FALSE(ChatTextHeight::isWorthReporting(33, 34));
    EXPECT_TRUE(ChatTextHeight::isWorthReporting(33, 34.5));
    EXPECT_TRUE(ChatTextHeight::isWorthReporting(56, 33));
}

struct Counters {
    int submits = 0;
    int typing = 0;
};

// Sending and typing are counted for every test; the handlers for Tab, Escape and pictures stay
// unset until a test needs them.
struct ChatTextViewTest : ::testing::Test {
    ChatTextView view { 13 };
    Counters counts;
    void SetUp() override
    {
        view.resize(300, 40);
        view.onSubmit = [this] { ++counts.submits; };
        view.onTyping = [this] { ++counts.typing; };
    }
};

TEST_F(ChatTextViewTest, ReturnSendsAndShiftReturnBreaksTheLine)
{
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(counts.submits, 1); // an empty box still submits; the composer decides
    QTest::keyClicks(&view, "ab");
    QTest::keyClick(&view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(&view, "c");
    EXPECT_EQ(view.text(), "ab\n\nc");
    EXPECT_EQ(counts.submits, 1);
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_EQ(counts.submits, 2);
    // Five changes by key: a, b, the two line breaks and c. The keys that submit don't count as
    // typing.
    EXPECT_EQ(counts.typing, 5);
}

TEST_F(ChatTextViewTest, TabAndEscapeGoToTheComposerFirst)
{
    bool suggestionsOpen = false;
    // The handler's answer decides: false lets the Tab into the text, true uses it up, so the text
    // stays at one tab.
    view.onTab = [&] { return suggestionsOpen; };
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.text(), "\t");
    suggestionsOpen = true;
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.text(), "\t");

    // Built by hand so that its accepted flag can be read after delivery. A key event starts out
    // accepted, so false means that the view passed it on.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &escape);
    EXPECT_FALSE(escape.isAccepted()); // no handler: the window's cancel applies
    view.onEscape = [] { return true; };
    QKeyEvent taken(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &taken);
    EXPECT_TRUE(taken.isAccepted());
}

TEST_F(ChatTextViewTest, HeightFollowsTheTextWithinItsLimits)
{
    QSignalSpy heights(&view, &ChatTextView::heightWanted);
    view.setText("one\ntwo\nthree");
    EXPECT_EQ(heights.count(), 0); // never during the update itself
    settle();
    ASSERT_EQ(heights.count(), 1);
    // Taking the entry out empties the spy, so each later step expects a count of 1 again.
    const double grown = heights.takeFirst().front().toDouble();
    EXPECT_GT(grown, 33);
    EXPECT_LE(grown, 91);

    view.setText(QString("line\n").repeated(40));
    settle();
    ASSERT_EQ(heights.count(), 1);
    EXPECT_DOUBLE_EQ(heights.takeFirst().front().toDouble(), 91);

    view.setText(""); // after sending: back to the lowest height, and no typing
    settle();
    ASSERT_EQ(heights.count(), 1);
    EXPECT_DOUBLE_EQ(heights.takeFirst().front().toDouble(), 33);
    // Text set by the program is not typing, so no setText() above has called the handler.
    EXPECT_EQ(counts.typing, 0);

    view.setText("x");
    settle();
    // Whatever the change to x reported is thrown away, so the count below belongs to y alone.
    heights.clear();
    view.setText("y"); // the same height: nothing to report
    settle();
    EXPECT_EQ(heights.count(), 0);

    view.setFontSize(30); // the font is applied again and the height recomputed
    settle();
    ASSERT_EQ(heights.count(), 1);
    EXPECT_EQ(view.font().pixelSize(), 30);
    EXPECT_DOUBLE_EQ(
        heights.takeFirst().front().toDouble(), ChatTextHeight::wanted(view.document()->size().height(), 30));
    EXPECT_GE(view.dynamicHeight(), 50);
}

TEST_F(ChatTextViewTest, FocusRequestsAreCarriedOutOncePerNewValue)
{
    // The second argument is the focus request the view starts with.
    ChatTextView fresh(13, 5);
    fresh.setFocusRequest(5);
    settle();
    EXPECT_EQ(fresh.focusRequestsCarriedOut(), 0); // the starting value counts as done
    fresh.setText("hello");
    fresh.setFocusRequest(6);
    // The same value again before the event loop runs: one request is carried out, not two, and
    // the cursor goes to the end of the text, position 5 in hello.
    fresh.setFocusRequest(6);
    settle();
    EXPECT_EQ(fresh.focusRequestsCarriedOut(), 1);
    EXPECT_EQ(fresh.textCursor().position(), 5);
}

// The picture as the bytes of a file in the given format. The result of save() is not looked at,
// so a format that can't be written gives no picture.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

TEST_F(ChatTextViewTest, PastedPicturesAreHandedOverAsPng)
{
    std::vector<std::pair<QByteArray, QString>> pasted;
    view.onPasteImage
        = [&](const QByteArray& data, const QString& extension) { pasted.emplace_back(data, extension); };
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // The clipboard takes ownership of the data it is given, so these objects are not deleted
    // here.
    auto* png = new QMimeData;
    png->setData("image/png", encoded(picture, "PNG"));
    clipboard->setMimeData(png);
    view.paste();
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].second, "png");
    EXPECT_EQ(QImage::fromData(pasted[0].first, "PNG").size(), QSize(8, 6));

    auto* bmp = new QMimeData; // another picture format is converted first
    bmp->setData("image/bmp", encoded(picture, "BMP"));
    clipboard->setMimeData(bmp);
    view.paste();
    ASSERT_EQ(pasted.size(), 2u);
    // The extension alone would not show a conversion; the first bytes must be the PNG signature.
    EXPECT_TRUE(pasted[1].first.startsWith("\x89PNG"));

    if (QImageReader::supportedImageFormats().contains("tiff")) { // qt6-image-formats-plugins
        auto* tiff = new QMimeData;
        tiff->setData("image/tiff", encoded(picture, "TIFF"));
        clipboard->setMimeData(tiff);
        view.paste();
        ASSERT_EQ(pasted.size(), 3u);
        EXPECT_EQ(QImage::fromData(pasted[2].first, "PNG").size(), QSize(8, 6));
        // Takes the TIFF result off again, so the counts of 2 below hold with or without that
        // plugin.
        pasted.pop_back();
    }

    auto* both = new QMimeData; // text wins
    both->setText("words");
    both->setData("image/png", encoded(picture, "PNG"));
    clipboard->setMimeData(both);
    view.paste();
    EXPECT_EQ(pasted.size(), 2u);
    EXPECT_EQ(view.text(), "words");

    auto* broken = new QMimeData; // not a readable picture: pasted normally, which here is nothing
    broken->setData("image/tiff", "not a picture");
    clipboard->setMimeData(broken);
    view.paste();
    EXPECT_EQ(pasted.size(), 2u);
    EXPECT_EQ(view.text(), "words");
}

} // namespace
} // namespace tavren
