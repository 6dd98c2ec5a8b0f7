/*
 * Checks how an ANSITerminalView draws its screen, by changing the screen and then comparing
 * pixels, child widgets or paint counts. The drawing tests render into an image through the
 * fixture's image(), which needs no visible window. The badge, find bar and frame tests show the
 * view and wait until it is exposed, since visibility and real paint events depend on that. The
 * frame tests also swap in a ManualViewClock, so they decide when time passes.
 */
#include "TermViewTestSupport.h"

#include "TavrenANSI/view/ANSITerminalView.h"
#include "TavrenANSI/view/FindBarView.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::testing;

// Gives each test a fresh screen of 10 columns by 6 rows and a view of 96 by 112 pixels, which is
// cells of 8 by 16 inside a margin of 8. The screen is declared before the view, so the view,
// which draws from it, is destroyed first.
class TerminalViewTest : public ::testing::Test {
protected:
    ANSIScreen screen { 10, 6, 100 };
    ANSITerminalView view { screen, vgaFont(), PaletteColors::tavren(), TerminalProfile::bbsClassic };

    void SetUp() override { view.resize(10 * 8 + 16, 6 * 16 + 16); }

    QImage image(QImage::Format format = QImage::Format_RGB32)
    {
        // Screen changes may still be waiting for the next frame; without the flush the image
        // could show an older state.
        view.flushPendingFrame();
        QImage result(view.size(), format);
        result.fill(format == QImage::Format_ARGB32 ? QColor(Qt::transparent) : QColor(surface));
        // DrawChildren without DrawWindowBackground keeps Qt from filling the background, so
        // pixels the view does not paint keep the fill above. With a transparent fill, alpha then
        // tells what the view itself painted.
        view.render(&result, QPoint(), QRegion(), QWidget::DrawChildren);
        return result;
    }
    // Rows and columns count from 0: centre(3, 3) is x = 8 + 24 + 4 = 36, y = 8 + 48 + 8 = 64.
    static QPointF centre(int row, int col) { return QPointF(8 + 8 * col + 4, 8 + 16 * row + 8); }
    static QRectF cell(int row, int col) { return QRectF(8 + 8 * col, 8 + 16 * row, 8, 16); }
};

TEST_F(TerminalViewTest, PaintsPaletteZeroBehindTheCellsOrLeavesItClearForABackdrop)
{
    screen.setCursorVisible(false);
    QImage opaque = image(QImage::Format_ARGB32);
    // (2, 2) lies in the margin, so the black must reach beyond the cells.
    EXPECT_EQ(opaque.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(pixelAt(opaque, centre(3, 3)), qRgb(0, 0, 0));

    screen.setBackdrop(ANSIScreen::Backdrop { 0x123456, 0x654321 });
    setModes(screen, [](TerminalModes& m) { m.fitScreen = true; });
    TextAttributes red;
    red.background = TerminalColor::palette(1);
    screen.setCurrentAttributes(red);
    writeText(screen, U" ");
    QImage clear = image(QImage::Format_ARGB32);
    // With a backdrop, a cell without a background of its own stays transparent, while the red one
    // is still painted.
    EXPECT_EQ(qAlpha(pixelAt(clear, centre(3, 3))), 0);
    EXPECT_EQ(pixelAt(clear, centre(0, 0)), qRgb(160, 0, 0));
}

TEST_F(TerminalViewTest, SelectionAndMatchesAreTintedOverTheBackground)
{
    screen.setCursorVisible(false);
    writeText(screen, U"\n\n\n\nabc abc\nxyz");
    screen.setSelection(TextSelection { { 5, 1 }, { 5, 2 } });
    QImage selected = image();
    EXPECT_TRUE(near(pixelAt(selected, centre(5, 1)), overBlack(0, 122, 255, 0.4)));
    EXPECT_EQ(countPixels(selected, cell(5, 3), qRgb(0, 0, 0)), 8 * 16);

    screen.setSelection(std::nullopt);
    screen.setSearchQuery("abc");
    screen.performSearch();
    // Hidden find bar: no highlight.
    EXPECT_EQ(countPixels(image(), QRectF(8 + 24, 8 + 64, 8, 16), qRgb(0, 0, 0)), 8 * 16);

    screen.setFindBarVisible(true);
    ASSERT_EQ(screen.searchMatches().size(), 2u);
    ASSERT_TRUE(screen.currentMatchIndex());
    // Which match is current is left open, so the loop picks the tint by index: orange at 60% over
    // black is about (153, 89, 0), yellow at 40% about (102, 82, 0).
    const int current = *screen.currentMatchIndex();
    QImage found = image();
    for (int i = 0; i < 2; ++i) {
        // The space between the matches has no glyph, so its neighbour's tint is checked on glyph-free
        // pixels.
        QRgb expected = i == current ? overBlack(255, 149, 0, 0.6) : overBlack(255, 204, 0, 0.4);
        int col = i == 0 ? 0 : 4;
        EXPECT_GT(countPixels(found, cell(4, col), expected), 40) << i;
    }
    EXPECT_EQ(countPixels(found, cell(4, 3), qRgb(0, 0, 0)), 8 * 16);
}

TEST_F(TerminalViewTest, PicturesCoverTheirCells)
{
    screen.setCursorVisible(false);
    screen.setCursorPosition(1, 2);
    // Colour 1 is defined as RGB 100%, 0, 0. "!16~" repeats a full column of six pixels 16 times
    // and "-" starts the next band, so the picture is 16 by 12 pixels: two cells wide and three
    // quarters of a cell high.
    const std::string sixel = "#1;2;100;0;0!16~-!16~";
    screen.handleSixel({}, std::span(reinterpret_cast<const std::uint8_t*>(sixel.data()), sixel.size()));
    ASSERT_TRUE(screen.row(1).hasImages());
    QImage img = image();
    // Twelve rows of red pixels in both cells of the strip, nothing beside them.
    EXPECT_EQ(countPixels(img, cell(1, 2), qRgb(255, 0, 0)), 8 * 12);
    EXPECT_EQ(countPixels(img, cell(1, 3), qRgb(255, 0, 0)), 8 * 12);
    EXPECT_EQ(countPixels(img, cell(1, 1), qRgb(255, 0, 0)), 0);
    EXPECT_EQ(countPixels(img, cell(1, 4), qRgb(255, 0, 0)), 0);
}

TEST_F(TerminalViewTest, CursorShapesAndTheBlinkPhase)
{
    screen.setCursorPosition(2, 3);
    struct Case {
        CursorStyle style;
        bool phase;
        int whitePixels;
    };
    // A block fills 8 * 16 = 128 pixels, an underline 8 * 2 = 16 and a bar 2 * 16 = 32. The steady
    // underline is tried in the off phase because steady shapes must ignore it; blinking ones must
    // vanish.
    const Case cases[] = {
        { CursorStyle::steadyBlock, true, 128 },
        { CursorStyle::blinkingBlock, false, 0 },
        { CursorStyle::steadyUnderline, false, 16 },
        { CursorStyle::blinkingUnderline, true, 16 },
        { CursorStyle::steadyBar, true, 32 },
        { CursorStyle::blinkingBar, false, 0 },
    };
    for (const Case& c : cases) {
        screen.setCursorStyle(c.style);
        view.setBlinkPhase(c.phase);
        QImage img = image();
        EXPECT_EQ(countPixels(img, cell(2, 3), qRgb(255, 255, 255)), c.whitePixels) << int(c.style);
        if (c.whitePixels == 16) {
            EXPECT_EQ(countPixels(img, QRectF(8 + 24, 8 + 32 + 14, 8, 2), qRgb(255, 255, 255)), 16);
        }
        if (c.whitePixels == 32) {
            EXPECT_EQ(countPixels(img, QRectF(8 + 24, 8 + 32, 2, 16), qRgb(255, 255, 255)), 32);
        }
    }
    // Never while scrolled back.
    screen.setCursorStyle(CursorStyle::steadyBlock);
    // From row 2, three line feeds reach the bottom row and the other five scroll, which leaves
    // enough history for an offset of 2.
    writeText(screen, U"\n\n\n\n\n\n\n\n");
    screen.setScrollOffset(2);
    QImage back = image();
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 10; ++c)
            ASSERT_LT(countPixels(back, cell(r, c), qRgb(255, 255, 255)), 128);
}

TEST_F(TerminalViewTest, NewOutputBadgeReturnsToTheLiveScreen)
{
    // Nine lines on six rows push three into the scrollback, so an offset of 2 is in range.
    writeText(screen, U"1\n2\n3\n4\n5\n6\n7\n8\n9");
    screen.setScrollOffset(2);
    screen.setHasNewOutputBelow(true);
    view.resize(240, 112);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QPushButton* badge = view.badge();
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("New output below \u2193"));
    // Centred at the bottom, 6 above the edge, on blue.
    EXPECT_NEAR(badge->geometry().center().x(), view.width() / 2, 1);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1.
    EXPECT_EQ(badge->geometry().bottom() + 1, view.height() - 6);
    QImage img = view.grab().toImage();
    QRgb middle = img.pixel(badge->geometry().left() + 4, badge->geometry().center().y());
    EXPECT_GT(qBlue(middle), 150);
    EXPECT_LT(qRed(middle), 60);

    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_EQ(screen.scrollOffset(), 0);
    EXPECT_FALSE(screen.hasNewOutputBelow());
    EXPECT_FALSE(badge->isVisible());
}

// Frames are stepped by hand, so that a busy machine neither merges two frames nor delays one.
TEST_F(TerminalViewTest, ManyChangesBetweenFramesMakeOnePaint)
{
    auto owned = std::make_unique<ManualViewClock>();
    // The view takes ownership of the clock below, so this reference is kept for stepping it.
    ManualViewClock& clock = *owned;
    view.setFrameClock(std::move(owned));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Drains the paints caused by showing the window, so that the counts below start from a
    // settled view.
    view.flushPendingFrame();
    QCoreApplication::processEvents();
    const long long before = view.framesPainted();
    const int startsBefore = clock.starts;

    for (int i = 0; i < 2000; ++i)
        writeText(screen, U"x");
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.starts, startsBefore + 1); // one frame asked for, however many changes
    EXPECT_EQ(view.framesPainted(), before); // nothing is painted while the output arrives

    clock.advance(std::chrono::milliseconds(ANSITerminalView::frameInterval - 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.framesPainted(), before); // not before the frame is due
    clock.advance(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.framesPainted(), before + 1);
}

// A change long after the last frame is shown at once, not a frame interval later.
TEST_F(TerminalViewTest, AChangeAfterAQuietSpellIsShownAtOnce)
{
    auto owned = std::make_unique<ManualViewClock>();
    ManualViewClock& clock = *owned;
    view.setFrameClock(std::move(owned));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flushPendingFrame();
    QCoreApplication::processEvents();
    clock.advance(std::chrono::seconds(1));
    const long long before = view.framesPainted();
    writeText(screen, U"x");
    // Time moves on by zero, so the paint cannot be owed to a further wait.
    clock.advance(std::chrono::milliseconds(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.framesPainted(), before + 1);
}

TEST_F(TerminalViewTest, ShowsTheFindBarWhileTheScreenSaysSo)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_FALSE(view.findBar()->isVisible());
    screen.showFindBar();
    // No events are processed between the call and this check, so the bar must follow the screen
    // at once.
    EXPECT_TRUE(view.findBar()->isVisible());
    EXPECT_EQ(view.findBar()->geometry().top(), 0);
    EXPECT_EQ(view.findBar()->width(), view.width());
    screen.hideFindBar();
    EXPECT_FALSE(view.findBar()->isVisible());
}

} // namespace
} // namespace tavren
