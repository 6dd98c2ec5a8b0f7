#include "shell/ui/AppIcon.h"
#include "shell/ui/AppIconEngine.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace tavren {
namespace {

QImage premultiplied(const QPixmap& picture)
{
    return picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The bundled icon is drawn by an engine of ours rather than Qt's SVG icon plug-in, which a launch no longer
// loads: it must be the picture the plug-in draws from the same file, at the window manager's, the tray's
// and a badge's sizes, in every mode and at both pixel ratios, a size of another shape included.
TEST(AppIcon, TheBundledDrawingIsQtsOwnSvgIconAtEverySizeModeAndRatio)
{
    const QIcon ours = bundledAppIcon();
    const QIcon qts(u":/icons/tavren-terminal.svg"_s);
    ASSERT_FALSE(qts.isNull());
    EXPECT_FALSE(ours.isNull());
    for (const QSize size : { QSize(16, 16), QSize(22, 22), QSize(32, 32), QSize(48, 48), QSize(64, 64),
             QSize(128, 128), QSize(256, 256), QSize(100, 60) })
        for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled })
            for (const qreal ratio : { 1.0, 2.0 }) {
                SCOPED_TRACE(testing::Message()
                    << size.width() << "x" << size.height() << " mode " << mode << " ratio " << ratio);
                EXPECT_EQ(ours.actualSize(size, mode), qts.actualSize(size, mode));
                const QPixmap expected = qts.pixmap(size, ratio, mode);
                const QPixmap drawn = ours.pixmap(size, ratio, mode);
                ASSERT_FALSE(drawn.isNull());
                EXPECT_EQ(drawn.size(), expected.size());
                EXPECT_EQ(drawn.devicePixelRatio(), expected.devicePixelRatio());
                EXPECT_EQ(premultiplied(drawn), premultiplied(expected));
            }
}

TEST(AppIcon, ADrawingThatIsNotThereIsANullIcon)
{
    const QIcon missing(new AppIconEngine(u":/icons/no-such-icon.svg"_s));
    EXPECT_TRUE(missing.isNull());
    EXPECT_TRUE(missing.pixmap(32).isNull());
}

} // namespace
} // namespace tavren
