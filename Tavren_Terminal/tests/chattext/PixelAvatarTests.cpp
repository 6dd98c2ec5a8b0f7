#include "chat/ui/AvatarPickerView.h"
#include "chat/ui/PixelAvatar.h"
#include "chat/ui/UserAvatar.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavren {
namespace {

TEST(PixelAvatar, DrawsTheKnightOnARoundedSquare)
{
    const PixelSprite& knight = *PixelSprite::named("knight");
    // At 80 pixels a sprite pixel is 4 pixels: the first painted one (row 0, column 7) spans 36..40, 8..12.
    const QImage image = PixelAvatar::render(knight, 80);
    EXPECT_EQ(image.pixel(38, 10), QColor(0xB13E53).rgba());
    EXPECT_EQ(image.pixel(10, 40), QColor(0x29366F).rgba()); // background between the pixels
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // outside the rounded corner
    EXPECT_EQ(qAlpha(image.pixel(79, 79)), 0);
    EXPECT_EQ(qAlpha(image.pixel(40, 0)), 255); // the middle of an edge is inside
}

TEST(PixelAvatar, UnknownBackgroundLetterShowsGray)
{
    const PixelSprite odd { "odd", "Odd", "Classic", '?', {} };
    const QImage image = PixelAvatar::render(odd, 40);
    EXPECT_EQ(image.pixel(20, 20), QColor::fromRgb(PixelAvatarLayout::grayRgb).rgba());
}

TEST(UserAvatar, LabelIsTheSpriteNameOrTheUserName)
{
    EXPECT_EQ(UserAvatar("sysop", 36, false, QStringLiteral("cards")).accessibleName(), "Ace");
    EXPECT_EQ(UserAvatar("sysop", 36, false, QStringLiteral("Cards")).accessibleName(), "sysop");
    EXPECT_EQ(UserAvatar("sysop", 36).accessibleName(), "sysop");
    EXPECT_EQ(PixelAvatar(*PixelSprite::named("chest")).accessibleName(), "Treasure");
}

TEST(UserAvatar, Initials)
{
    const std::pair<const char*, const char*> cases[] = { { "sysop", "SY" }, { "Dark Knight", "DK" },
        { "dark_knight", "DK" }, { "x", "X" }, { "  ", "?" }, { "", "?" } };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(UserAvatar::initials(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
    EXPECT_EQ(UserAvatar::colour("SysOp"), UserAvatar::colour("sysop"));
}

TEST(AvatarPickerView, APickIsStoredAndClosesTheSheet)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("tavren-terminal.conf"));
    defaults.setValue("myAvatar", "owl");
    AvatarPickerView picker("sysop", defaults);
    EXPECT_EQ(picker.findChildren<QToolButton*>().size(), 46);
    EXPECT_TRUE(picker.findChild<QToolButton*>("owl")->isChecked());
    EXPECT_FALSE(picker.findChild<QToolButton*>("cat")->isChecked());
    picker.open();
    picker.findChild<QToolButton*>("cards")->click();
    EXPECT_EQ(defaults.value("myAvatar").toString(), "cards");
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_FALSE(picker.isVisible());
    picker.pick("nonsense"); // only built-in identifiers are stored
    EXPECT_EQ(defaults.value("myAvatar").toString(), "cards");
}

} // namespace
} // namespace tavren
