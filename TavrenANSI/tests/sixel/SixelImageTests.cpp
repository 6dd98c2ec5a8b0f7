/*
 * Feeds sixel data to an ANSIScreen and checks the QImage that the view code builds from the
 * stored picture. handleSixel stores a picture, and sixelPicture and sixelImage then look it up by
 * id, with the first picture on a fresh screen expected under id 1. The last test skips the screen
 * and calls makeSixelImage directly.
 */
#include "SixelTestSupport.h"

#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/view/SixelImage.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::sixel_testing;

namespace {

TEST(SixelImage, ShowsThePictureAsStraightRGBA)
{
    ANSIScreen screen(10, 5, 10);
    // Red on the top six rows of a 9-pixel-wide picture, transparent elsewhere: two 8 x 16 cells.
    screen.handleSixel(ANSIParams { 0, 1 }, bytes("\"1;1;9;6#1;2;100;0;0!8~#2;2;0;0;50~"));
    std::optional<SixelPictureImage> picture = sixelPicture(screen, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->cellWidth, 8);
    EXPECT_EQ(picture->cellHeight, 16);
    const QImage& image = picture->image;
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0, 255));
    // Column 8 comes after the eight red columns, and 50 percent blue becomes (50 * 255 + 50) /
    // 100 = 128.
    EXPECT_EQ(image.pixelColor(8, 5), QColor(0, 0, 128, 255));
    EXPECT_EQ(image.pixelColor(9, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 6).alpha(), 0);
}

TEST(SixelImage, IsMadeOncePerPicture)
{
    ANSIScreen screen(10, 5, 10);
    screen.handleSixel({}, bytes("~"));
    std::optional<QImage> first = sixelImage(screen, 1);
    std::optional<QImage> second = sixelImage(screen, 1);
    ASSERT_TRUE(first && second);
    // Copies of a QImage share one cache key, while a second conversion would produce a new one.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
}

TEST(SixelImage, NoneForUnknownAndDroppedPictures)
{
    ANSIScreen screen(10, 5, 10);
    EXPECT_FALSE(sixelImage(screen, 1));
    screen.handleSixel({}, bytes("~"));
    screen.setCursorPosition(0, 0);
    screen.writeCharacter(U'x');
    // The picture is one pixel wide, so this single character covers its only cell and pruning can
    // drop it.
    screen.pruneSixelImages();
    EXPECT_FALSE(sixelImage(screen, 1));
    EXPECT_FALSE(sixelPicture(screen, 1));
}

TEST(SixelImage, EmptyPictureMakesNoImage)
{
    EXPECT_TRUE(makeSixelImage(SixelPicture(0, 0, 8, 16, {})).isNull());
    // A 2 x 1 picture needs two pixels, so three are refused.
    EXPECT_TRUE(makeSixelImage(SixelPicture(2, 1, 8, 16, std::vector<std::uint32_t>(3))).isNull());
}

} // namespace
