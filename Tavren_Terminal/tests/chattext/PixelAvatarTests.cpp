/*
 * Checks how avatars are drawn and how the user's own choice of one is kept. The drawing tests
 * render at sizes that give whole numbers and sample single pixels at places worked out from the
 * layout, while the hash and initials tests run tables of names against known results. The tests
 * of the choice share a fixture with a private settings file and a list of announced events. The
 * picker writes its picks to that file and takes its marked tile from it, so a test can change
 * either side and look at the other. One value runs through all of this: an empty id means the
 * initials and counts as stored, unlike no value at all.
 */
#include "chat/ui/AvatarPickerView.h"
#include "chat/ui/PixelAvatar.h"
#include "chat/ui/UserAvatar.h"
#include "platform/Defaults.h"
#include "settings/AvatarFace.h"
#include "settings/MyAvatar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// The sprite grid starts 8 pixels in from the left and the top, so column 7 begins at 8 + 7 × 4 =
// 36. Samples are taken inside a sprite pixel, away from its edges, so that a neighbour's colour
// cannot be picked up.
TEST(PixelAvatar, DrawsTheKnightOnARoundedSquare)
{
    const PixelSprite& knight = *PixelSprite::named("knight");
    // At 80 pixels a sprite pixel is 4 pixels: the first painted one (row 0, column 7) spans 36..40, 8..12.
    const QImage image = PixelAvatar::render(knight, 80);
    EXPECT_EQ(image.pixel(38, 10), QColor(0xB13E53).rgba());
    // Column (10 - 8) / 4 = 0 of row (40 - 8) / 4 = 8, which the knight leaves unpainted.
    EXPECT_EQ(image.pixel(10, 40), QColor(0x29366F).rgba()); // background between the pixels
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // outside the rounded corner
    EXPECT_EQ(qAlpha(image.pixel(79, 79)), 0);
    EXPECT_EQ(qAlpha(image.pixel(40, 0)), 255); // the middle of an edge is inside
}

TEST(PixelAvatar, UnknownBackgroundLetterShowsGray)
{
    // With no sprite pixels listed, the whole square is background, so the centre shows the
    // fallback colour and nothing covers it.
    const PixelSprite odd { "odd", "Odd", "Classic", '?', {} };
    const QImage image = PixelAvatar::render(odd, 40);
    EXPECT_EQ(image.pixel(20, 20), QColor::fromRgb(PixelAvatarLayout::grayRgb).rgba());
}

// Ids are matched by exact case: "cards" finds the sprite named Ace, while "Cards" finds none and
// the label falls back to the user name.
TEST(UserAvatar, LabelIsTheSpriteNameOrTheUserName)
{
    EXPECT_EQ(UserAvatar("sysop", 36, false, QStringLiteral("cards")).accessibleName(), "Ace");
    EXPECT_EQ(UserAvatar("sysop", 36, false, QStringLiteral("Cards")).accessibleName(), "sysop");
    EXPECT_EQ(UserAvatar("sysop", 36).accessibleName(), "sysop");
    EXPECT_EQ(PixelAvatar(*PixelSprite::named("chest")).accessibleName(), "Treasure");
}

TEST(AvatarFace, HashPicksTheColourPairWhateverTheLetterCase)
{
    // The second number is the hash modulo 10, an index into the palette. For the empty name the
    // hash is 0x811C9DC5 = 2166136261, which leaves 1.
    const std::pair<const char*, std::uint32_t> pairs[]
        = { { "", 1 }, { "Aa", 7 }, { "sysop", 5 }, { "Alice", 9 }, { "bob", 4 } };
    for (const auto& [name, pair] : pairs)
        EXPECT_EQ(AvatarFace::nameHash(QString::fromUtf8(name)) % 10, pair) << name;
    // With no bytes to mix in, the start value comes back unchanged.
    EXPECT_EQ(AvatarFace::nameHash(""), 0x811C9DC5u);
    // FNV-1a runs over UTF-8 bytes, not UTF-16 units: "é" is 0xC3 0xA9.
    const std::uint32_t overUtf8 = ((0x811C9DC5u ^ 0xC3u) * 0x01000193u ^ 0xA9u) * 0x01000193u;
    // The input is É, bytes 0xC3 0x89, and the expected value is built from é, so the test fails
    // if lower-casing is skipped or done for ASCII letters only. In the sum above, each byte is
    // xored in before the multiplication, and the 32-bit unsigned product wraps.
    EXPECT_EQ(AvatarFace::nameHash(QString::fromUtf8("\xC3\x89")), overUtf8) << "É is lower-cased first";
    EXPECT_EQ(AvatarFace::nameHash("SysOp"), AvatarFace::nameHash("sysop"));
    EXPECT_EQ(UserAvatar::colour("SysOp"), AvatarFace::palette()[5].top);
    EXPECT_EQ(AvatarFace::palette()[7].top, QColor::fromRgbF(0.75f, 0.50f, 0.95f));
    EXPECT_EQ(AvatarFace::palette()[0].bottom, QColor::fromRgbF(0.87f, 0.27f, 0.27f));
    EXPECT_EQ(AvatarFace::palette()[9].bottom, QColor::fromRgbF(0.45f, 0.48f, 0.55f));
}

// Space, hyphen, dot and underscore part the words, runs of them count once, and words after the
// second are ignored: "x.y.z" gives XY. A tab is no separator, so "tab\tname" is one word and
// gives T, not TN. A name without any word gives a question mark.
TEST(AvatarFace, InitialsAreTheFirstPerceivedCharactersOfTwoWords)
{
    // A hex escape in a literal runs on through every hex digit after it. Here the next letters
    // are m, Z and S, which end it; a name going on with a letter from a to f would need its
    // literal split in two.
    const std::pair<const char*, const char*> cases[] = { { "john doe", "JD" }, { "mary-ann smith", "MA" },
        { "x.y.z", "XY" }, { "alice", "A" }, { "Aa", "A" }, { "", "?" }, { "--", "?" }, { " _-. ", "?" },
        { "dark__knight", "DK" }, { "e\xCC\x81mile zola", "E\xCC\x81Z" }, // a decomposed é stays whole
        { "\xF0\x9F\x98\x80 smile", "\xF0\x9F\x98\x80S" }, { "tab\tname", "T" } };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(AvatarFace::initials(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
    EXPECT_EQ(UserAvatar::initials("john doe"), "JD");
    // One character is drawn at 0.45 of the size (40 × 0.45 = 18) and two at 0.38 (15.2). An E
    // with a combining accent is two UTF-16 units but still counts as one character.
    EXPECT_DOUBLE_EQ(AvatarFace::initialsFontSize("A", 40), 18.0);
    EXPECT_DOUBLE_EQ(AvatarFace::initialsFontSize(QString::fromUtf8("E\xCC\x81"), 40), 18.0);
    EXPECT_DOUBLE_EQ(AvatarFace::initialsFontSize("JD", 40), 15.2);
}

QRgb pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

// Compares red, green and blue each on its own. Alpha takes no part, since a QRgb turned into a
// QColor loses it; a test that cares about transparency has to check qAlpha itself. With the
// default tolerance, a red of 0xAF = 175 matches 167 to 183.
bool near(QColor a, QColor b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(UserAvatar, DrawsTheSpriteOnlyForItsExactIdElseTheGradientCircle)
{
    const QImage dragon = UserAvatar::render("sysop", 80, false, QStringLiteral("dragon"));
    EXPECT_EQ(dragon, PixelAvatar::render(*PixelSprite::named("dragon"), 80));
    // A wrong letter case, an empty id and no id at all must each end in the same initials
    // picture.
    for (const std::optional<QString>& avatar :
        { std::optional<QString>("Dragon"), std::optional<QString>(""), std::optional<QString>() }) {
        const QImage initials = UserAvatar::render("Alice", 80, false, avatar);
        SCOPED_TRACE(avatar.value_or("(none)").toStdString());
        // The point (2, 2) is more than 50 pixels from the centre at (40, 40), well past the
        // radius of 40.
        EXPECT_EQ(qAlpha(pixel(initials, 2, 2)), 0) << "outside the circle";
        // Top and bottom of the circle, away from the letter: pair 9's two colours.
        EXPECT_TRUE(near(pixel(initials, 40, 2), AvatarFace::palette()[9].top));
        // Three rows above the lower end the gradient is about 97% of the way to its second
        // colour; the tolerance in near() takes up the rest, as it does at the top.
        EXPECT_TRUE(near(pixel(initials, 40, 77), AvatarFace::palette()[9].bottom));
    }
    // The letter is white in the middle of the picture.
    const QImage letter = UserAvatar::render("I", 80, false, std::nullopt);
    int white = 0;
    for (int y = 20; y < 60; ++y)
        white += QColor(pixel(letter, 40, y)).lightness() > 240 ? 1 : 0;
    EXPECT_GT(white, 10);
}

TEST(UserAvatar, ABotGetsThePurpleBadgePastTheCornerOverSpritesAndInitials)
{
    for (const std::optional<QString>& avatar :
        { std::optional<QString>("dragon"), std::optional<QString>() }) {
        SCOPED_TRACE(avatar.value_or("(none)").toStdString());
        const QImage bot = UserAvatar::render("helper", 100, true, avatar);
        EXPECT_EQ(bot.size(), QSize(108, 108)) << "room for the badge, 0.08 of the size past each edge";
        // The badge circle: 0.28 + 2 × 0.08 of the size wide, its bottom-right corner 8 past the square's.
        const QPointF centre(100 - 44 + 8 + 22, 100 - 44 + 8 + 22);
        // The badge is 28 + 16 = 44 wide, running from 64 to 108 with its centre at 86. A point 20
        // to the right of the centre is still within the radius of 22 and clear of the sparkle.
        const QColor rim(pixel(bot, int(centre.x()) + 20, int(centre.y())));
        EXPECT_TRUE(near(rim, QColor(0xAF, 0x52, 0xDE))) << rim.name().toStdString();
        EXPECT_EQ(QColor(pixel(bot, int(centre.x()), int(centre.y()) + 4)).lightness(), 255) << "the sparkle";
        const QImage person = UserAvatar::render("helper", 100, false, avatar);
        EXPECT_EQ(person.size(), QSize(100, 100));
    }
    // 36 × 0.08 is 2.88, and 38.88 comes to 39 whole pixels.
    EXPECT_EQ(UserAvatar("helper", 36, true).size(), QSize(39, 39));
}

TEST(UserAvatar, PaintingUsesOneRenderingPerNameSizeSpriteAndBotFlag)
{
    // Renderings are shared by the whole process, so those left by earlier tests are dropped
    // first.
    UserAvatar::clearRenderings();
    // QImage counts pictures of different formats as unequal, so the canvas needs the format that
    // render() gives. It starts transparent so that painting over it leaves the avatar's own pixel
    // values, and the copies below can be compared exactly.
    QImage canvas(200, 50, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    UserAvatar::paint(painter, { 0, 0 }, "Alice", 40, false, std::nullopt);
    UserAvatar::paint(painter, { 50, 0 }, "Alice", 40, false, QStringLiteral("owl"));
    UserAvatar::paint(painter, { 100, 0 }, "bob", 40, false, QStringLiteral("owl"));
    UserAvatar::paint(painter, { 150, 0 }, "bob", 40, false, std::nullopt);
    painter.end();
    EXPECT_EQ(canvas.copy(0, 0, 40, 40), UserAvatar::render("Alice", 40, false, std::nullopt));
    EXPECT_EQ(canvas.copy(50, 0, 40, 40), canvas.copy(100, 0, 40, 40)) << "the sprite hides the name";
    EXPECT_EQ(canvas.copy(150, 0, 40, 40), UserAvatar::render("bob", 40, false, std::nullopt))
        << "a different name is not served another's rendering";
}

// A private settings file, and the broadcasts the application would send, recorded.
class MyAvatarTest : public testing::Test {
protected:
    // The announcer is set in the constructor's body, when the list it appends to already exists.
    MyAvatarTest()
    {
        MyAvatar::setAnnouncer([this](const QString& event) { announced.append(event); });
    }
    // The announcer is static and holds a pointer to this fixture, so it has to be taken out
    // before the fixture goes; otherwise a later announcement would write to a dead object.
    ~MyAvatarTest() override { MyAvatar::setAnnouncer({}); }

    // The directory is declared before the settings because their path is made from it. Members
    // are destroyed in reverse, so the settings are gone before the directory is removed.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath("tavren-terminal.conf") };
    QStringList announced;
};

TEST_F(MyAvatarTest, ChoosingStoresEvenTheInitialsAndAnnouncesIt)
{
    EXPECT_EQ(MyAvatar::stored(defaults), std::nullopt);
    MyAvatar::setMyAvatar(defaults, "");
    EXPECT_EQ(MyAvatar::stored(defaults), QString(""));
    EXPECT_TRUE(defaults.contains("myAvatar")) << "the initials are a choice, not an absence";
    EXPECT_EQ(announced, QStringList { "TavrenMyAvatarChanged" });
}

TEST_F(MyAvatarTest, ABoardsPictureIsAdoptedOnlyWhileNothingIsStoredAndOnlyASprite)
{
    // The last one differs from a real id only in its first letter. All three must leave the key
    // absent, or the adoption after the loop would be refused.
    for (const char* refused : { "", "nonsense", "Cat" }) {
        MyAvatar::adoptBoardAvatarIfUnset(defaults, refused);
        EXPECT_FALSE(defaults.contains("myAvatar")) << refused;
    }
    MyAvatar::adoptBoardAvatarIfUnset(defaults, "cat");
    EXPECT_EQ(MyAvatar::stored(defaults), QString("cat"));
    MyAvatar::adoptBoardAvatarIfUnset(defaults, "owl");
    EXPECT_EQ(MyAvatar::stored(defaults), QString("cat")) << "the first board's stays";
    EXPECT_TRUE(announced.isEmpty()) << "adopting announces nothing";

    defaults.setValue("myAvatar", "");
    MyAvatar::adoptBoardAvatarIfUnset(defaults, "cat");
    EXPECT_EQ(MyAvatar::stored(defaults), QString(""))
        << "after choosing the initials, boards change nothing";
}

// Two kinds of nothing are kept apart: with no stored choice the initials tile is marked, given as
// an empty id, but with a stored id that fits no sprite no tile is marked, given as nullopt.
TEST_F(MyAvatarTest, TheMarkedTileFollowsTheStoredChoice)
{
    EXPECT_EQ(MyAvatar::selectedTile(std::nullopt), QString(""));
    EXPECT_EQ(MyAvatar::selectedTile(QString("")), QString(""));
    EXPECT_EQ(MyAvatar::selectedTile(QString("owl")), QString("owl"));
    EXPECT_EQ(MyAvatar::selectedTile(QString("Owl")), std::nullopt);
}

// Gives the object names of all marked tiles, so comparing with a list of one also shows that no
// second tile is marked. The Done button is not checkable and drops out. The initials tile is
// found by the id "" but has the object name "initials".
QStringList checkedTiles(const AvatarPickerView& picker)
{
    QStringList checked;
    for (QAbstractButton* tile : picker.findChildren<QAbstractButton*>())
        if (tile->isCheckable() && tile->isChecked())
            checked << tile->objectName();
    return checked;
}

TEST_F(MyAvatarTest, ThePickerStoresAChoiceAndStaysOpenUntilDone)
{
    defaults.setValue("myAvatar", "owl");
    AvatarPickerView picker("sysop", defaults);
    EXPECT_EQ(picker.windowTitle(), "Your Picture");
    EXPECT_EQ(picker.size(), QSize(520, 600));
    EXPECT_EQ(picker.findChildren<QAbstractButton*>().size(), 46 + 1 + 1) << "the sprites, Initials and Done";
    EXPECT_EQ(checkedTiles(picker), QStringList { "owl" });
    EXPECT_EQ(picker.tile("")->accessibleName(), "Initials");
    EXPECT_EQ(picker.tile("chest")->accessibleName(), "Treasure");
    // The call returns while the picker is up, so the test can press the tiles itself.
    picker.open();
    picker.tile("cards")->click();
    EXPECT_EQ(MyAvatar::stored(defaults), QString("cards"));
    EXPECT_EQ(checkedTiles(picker), QStringList { "cards" });
    EXPECT_TRUE(picker.isVisible()) << "a pick does not close the picker";
    // A click on a checkable button normally toggles it, so the mark must survive a second click
    // on the same tile.
    picker.tile("cards")->click();
    EXPECT_EQ(checkedTiles(picker), QStringList { "cards" }) << "a second click does not unmark it";
    picker.tile("")->click();
    EXPECT_EQ(MyAvatar::stored(defaults), QString(""));
    EXPECT_EQ(checkedTiles(picker), QStringList { "initials" });
    // Three clicks, three announcements: picking the tile that is already chosen announces again.
    EXPECT_EQ(announced,
        (QStringList { "TavrenMyAvatarChanged", "TavrenMyAvatarChanged", "TavrenMyAvatarChanged" }));
    picker.pick("nonsense"); // only the tiles' ids are stored
    EXPECT_EQ(MyAvatar::stored(defaults), QString(""));

    // Written straight to the settings, past the picker. The marks are read with no event loop run
    // in between, so the picker has to follow the change at once.
    defaults.setValue("myAvatar", "Owl"); // changed elsewhere, to an id of no sprite
    EXPECT_TRUE(checkedTiles(picker).isEmpty());
    defaults.setValue("myAvatar", "fox");
    EXPECT_EQ(checkedTiles(picker), QStringList { "fox" });

    QPushButton* done = nullptr;
    for (QPushButton* button : picker.findChildren<QPushButton*>())
        if (button->text() == "Done")
            done = button;
    // An ASSERT leaves the test here, so that a missing button is not dereferenced below.
    ASSERT_NE(done, nullptr);
    done->click();
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(MyAvatarTest, ThePickerListsTheCategoriesInOrderAndTheSpritesInCatalogueOrder)
{
    AvatarPickerView picker("", defaults);
    EXPECT_EQ(checkedTiles(picker), QStringList { "initials" }) << "nothing stored: the initials";
    QStringList headings;
    for (QLabel* label : picker.findChildren<QLabel*>())
        headings << label->text();
    QStringList categories;
    for (const std::string& category : PixelSprite::categories())
        categories << QString::fromStdString(category);
    // Only the first six labels are compared; the picker may have other labels after the headings.
    // The catalogue must have exactly six categories for this to hold.
    EXPECT_EQ(headings.mid(0, 6), categories);
    QStringList order;
    for (QAbstractButton* tile : picker.findChildren<QAbstractButton*>())
        if (tile->isCheckable())
            order << tile->objectName();
    // The initials come first, then the sprites category by category, each category keeping the
    // order of the catalogue.
    QStringList expected { "initials" };
    for (const std::string& category : PixelSprite::categories())
        for (const PixelSprite& sprite : PixelSprite::all())
            if (sprite.category == category)
                expected << QString::fromStdString(sprite.id);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(AvatarPickerView::columnCount(64), 1);
    EXPECT_EQ(AvatarPickerView::columnCount(139), 1);
    // Two columns of 64 with 12 between them take exactly 140.
    EXPECT_EQ(AvatarPickerView::columnCount(140), 2);
}

// The marked picture is 56 plus a border of 3 on each side, 62 in all, centred in its tile.
// Samples are taken on its middle column, left + 31: row 1 falls inside the border and row 6 just
// inside the top of the circle. The coordinates assume one device pixel per unit.
TEST_F(MyAvatarTest, TheInitialsTileShowsTheBoardNameOrAaAndItsMarkIsTheAccentBorder)
{
    defaults.setValue("myAvatar", "");
    AvatarPickerView picker("", defaults);
    QAbstractButton* initials = picker.tile("");
    const QImage drawn = initials->grab().toImage();
    const int left = (initials->width() - 62) / 2;
    // The accent border, 3 wide, drawn inside the padded picture's edge.
    EXPECT_TRUE(near(drawn.pixel(left + 31, 1), picker.palette().color(QPalette::Highlight), 30));
    // The picture inside is "Aa" at 56: pair 7 at the top of its circle.
    EXPECT_TRUE(near(drawn.pixel(left + 31, 3 + 3), AvatarFace::palette()[7].top, 30));
    picker.tile("owl")->click();
    const QImage unmarked = initials->grab().toImage();
    EXPECT_FALSE(near(unmarked.pixel(left + 31, 1), picker.palette().color(QPalette::Highlight), 30))
        << "no border when not selected";
    // The offset measured on the initials tile is used again here, so both tiles need the same
    // width.
    EXPECT_TRUE(near(picker.tile("owl")->grab().toImage().pixel(left + 31, 1),
        picker.palette().color(QPalette::Highlight), 30));
}

} // namespace
} // namespace tavren
