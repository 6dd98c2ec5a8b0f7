/*
 * Holds the built-in sprite table, and the avatar layout worked out from it, to literal values
 * written out here. The table tests compare palette, ids, backgrounds, category order and grid
 * size, so a change to the sprite data has to be repeated in these lists. The layout tests turn
 * sprites into coloured squares and check place, size, colour and number, first for a built-in
 * sprite, then for a malformed one.
 */
#include "TavrenANSI/richtext/PixelSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tavren {
namespace {

TEST(PixelSprite, PaletteHasTheNineteenColours)
{
    const std::map<char, std::uint32_t> expected
        = { { 'k', 0x1A1C2C }, { 'p', 0x5D275D }, { 'r', 0xB13E53 }, { 'o', 0xEF7D57 }, { 'y', 0xFFCD75 },
              { 'l', 0xA7F070 }, { 'g', 0x38B764 }, { 't', 0x257179 }, { 'n', 0x29366F }, { 'b', 0x3B5DC9 },
              { 'c', 0x41A6F6 }, { 'a', 0x73EFF7 }, { 'w', 0xF4F4F4 }, { 's', 0x94B0C2 }, { 'm', 0x566C86 },
              { 'd', 0x333C57 }, { 'e', 0x8B5A2B }, { 'f', 0xE8B796 }, { 'q', 0xE86A92 } };
    EXPECT_EQ(PixelSprite::palette(), expected);
}

TEST(PixelSprite, TableOfBuiltInSprites)
{
    const char* ids[] = { "knight", "mage", "ranger", "bard", "paladin", "rogue", "dragon", "skeleton", "orc",
        "slime", "chest", "potion", "ankh", "castle", "ship", "sword", "shield", "invader", "ghost",
        "toadstool", "joystick", "dice", "chess", "cards", "blocks", "floppy", "computer", "modem", "phone",
        "cassette", "cat", "dog", "owl", "frog", "fox", "bat", "rocket", "ufo", "planet", "alien",
        "astronaut", "robot", "skull", "heart", "smiley", "coffee" };
    // Parallel to ids: letter i is the background of ids[i]. The first, 'n', belongs to the knight
    // and is 0x29366F in the palette.
    const std::string backgrounds = "ndtpcknpedtdncbgkkkctrsgnybtopclntgonkkpntpqbe";
    const auto& all = PixelSprite::all();
    // Must stop the test on a mismatch, since the loop below uses the table's index on ids and
    // backgrounds, which hold 46 entries.
    ASSERT_EQ(all.size(), 46u);
    const std::vector<std::string> categories = { "Quest", "Arcade", "BBS", "Creatures", "Space", "Classic" };
    EXPECT_EQ(PixelSprite::categories(), categories);
    std::size_t lastCategory = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const PixelSprite& sprite = all[i];
        EXPECT_EQ(sprite.id, ids[i]);
        EXPECT_EQ(sprite.background, backgrounds[i]) << sprite.id;
        const auto category = std::find(categories.begin(), categories.end(), sprite.category);
        ASSERT_NE(category, categories.end()) << sprite.id;
        const auto index = static_cast<std::size_t>(category - categories.begin());
        // The index may stay or rise but not fall: a Quest sprite (0) after an Arcade one (1)
        // fails.
        EXPECT_GE(index, lastCategory) << sprite.id << " is listed out of its category's order";
        lastCategory = index;
        ASSERT_EQ(sprite.rows.size(), 16u) << sprite.id;
        std::size_t painted = 0;
        for (const std::string& row : sprite.rows) {
            ASSERT_EQ(row.size(), 16u) << sprite.id;
            for (char c : row) {
                EXPECT_TRUE(c == '.' || PixelSprite::palette().contains(c)) << sprite.id << ": " << c;
                painted += c != '.';
            }
        }
        EXPECT_GE(painted, 40u) << sprite.id << " is almost empty";
    }
    EXPECT_EQ(PixelSprite::named("chest")->name, "Treasure");
    EXPECT_EQ(PixelSprite::named("cards")->name, "Ace");
    EXPECT_EQ(PixelSprite::named("chess")->name, "Chess Knight");
    EXPECT_EQ(PixelSprite::named("ufo")->name, "UFO");
}

TEST(PixelSprite, NamedIsExact)
{
    // Compares addresses: a lookup has to hand out the table's own element, not a copy.
    EXPECT_EQ(PixelSprite::named("knight"), &PixelSprite::all().front());
    EXPECT_EQ(PixelSprite::named("Knight"), nullptr);
    EXPECT_EQ(PixelSprite::named(""), nullptr);
    EXPECT_EQ(PixelSprite::named(std::nullopt), nullptr);
    EXPECT_EQ(PixelSprite::named("knight "), nullptr);
}

TEST(PixelAvatarLayout, KnightAtThirtySixPoints)
{
    const PixelSprite& knight = *PixelSprite::named("knight");
    // The side is cut into 20 cells, 16 for the sprite and 2 of margin at each edge: 36 / 20 =
    // 1.8.
    EXPECT_DOUBLE_EQ(PixelAvatarLayout::cellSide(36), 1.8);
    EXPECT_DOUBLE_EQ(PixelAvatarLayout::cornerRadius(36), 7.92);
    const std::vector<PixelAvatarCell> cells = PixelAvatarLayout::cells(knight);
    ASSERT_FALSE(cells.empty());
    // Column 7 of row 0, both counted from 0: (7 + 2) * 1.8 = 16.2 and 2 * 1.8 = 3.6. The side of
    // 2.2 is 0.4 more than the cell, so neighbouring squares overlap.
    EXPECT_DOUBLE_EQ(cells.front().x, 16.2);
    EXPECT_DOUBLE_EQ(cells.front().y, 3.6);
    EXPECT_DOUBLE_EQ(cells.front().side, 2.2);
    EXPECT_EQ(cells.front().rgb, 0xB13E53u);
    EXPECT_EQ(PixelAvatarLayout::backgroundRgb(knight), 0x29366Fu);
    // The last pixel: row 16, column 12 (the right boot).
    EXPECT_DOUBLE_EQ(cells.back().x, 13 * 1.8);
    EXPECT_DOUBLE_EQ(cells.back().y, 17 * 1.8);
}

TEST(PixelAvatarLayout, OddSpritesDrawWhatTheyHold)
{
    PixelSprite odd { "odd", "Odd", "Classic", 'Z', { "w", std::string(40, 'r'), "x.W", "" } };
    EXPECT_EQ(PixelAvatarLayout::backgroundRgb(odd), PixelAvatarLayout::grayRgb);
    const std::vector<PixelAvatarCell> cells = PixelAvatarLayout::cells(odd, 20);
    // One pixel of the short row, sixteen of the long one; "x" and upper-case "W" are not palette letters.
    ASSERT_EQ(cells.size(), 17u);
    // At size 20 a cell is 1 wide, so x is the column plus the margin of 2: column 0 gives 2,
    // column 15 gives 17.
    EXPECT_DOUBLE_EQ(cells[0].x, 2.0);
    EXPECT_DOUBLE_EQ(cells[16].x, 17.0);
    // Rows and columns past the sixteenth are ignored: 40 by 40 painted pixels still give 16 * 16
    // = 256 cells.
    odd.rows.assign(40, std::string(40, 'k'));
    EXPECT_EQ(PixelAvatarLayout::cells(odd).size(), 256u);
}

} // namespace
} // namespace tavren
