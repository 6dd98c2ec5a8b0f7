/*
 * Checks a proxy style against the real Fusion style it wraps. The first test asks both for the
 * same icons and compares sizes first and rendered images second, so a mismatch is reported at the
 * coarsest level. The second test works on the application-wide style, which stays replaced after
 * it ends.
 */
#include "shell/ui/ShellStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace tavren {
namespace {

// The arrows ShellStyle reads itself must be the very pictures the style it stands over would give: every
// size at both pixel ratios, pixel for pixel, in both directions.
TEST(ShellStyle, ExtensionArrowsAreTheBaseStylesOwnPictures)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ShellStyle shell(QStringLiteral("Fusion"));
    struct Case {
        QStyle::StandardPixmap pixmap;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        { QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight },
        { QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft },
        { QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixmap " << c.pixmap << " direction " << c.direction);
        QStyleOption option;
        option.direction = c.direction;
        const QIcon expected = fusion->standardIcon(c.pixmap, &option);
        const QIcon ours = shell.standardIcon(c.pixmap, &option);
        // Without this guard an empty size list on both sides would pass: the sizes would match
        // and the loop below would compare nothing.
        ASSERT_FALSE(expected.availableSizes().isEmpty());
        ASSERT_EQ(ours.availableSizes(), expected.availableSizes());
        for (const QSize& size : expected.availableSizes())
            for (const qreal ratio : { 1.0, 2.0 })
                EXPECT_EQ(ours.pixmap(size, ratio).toImage(), expected.pixmap(size, ratio).toImage())
                    << size.width() << " at " << ratio;
    }
    // Everything else is the base style's.
    EXPECT_EQ(shell.standardIcon(QStyle::SP_DialogOkButton).availableSizes(),
        fusion->standardIcon(QStyle::SP_DialogOkButton).availableSizes());
}

TEST(ShellStyle, InstallsOnceOverTheCurrentStyle)
{
    QStyle* before = QApplication::style();
    // The name is copied before the install, since QApplication may delete a style it replaces;
    // `before` is not used afterwards.
    const QString name = before->name();
    ShellStyle::install();
    auto* installed = qobject_cast<ShellStyle*>(QApplication::style());
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->baseStyle()->name(), name);
    // Comparing the pointer, not just the type, shows that a second call neither wraps the wrapper
    // again nor swaps in a new one.
    ShellStyle::install();
    EXPECT_EQ(QApplication::style(), installed);
}

} // namespace
} // namespace tavren
