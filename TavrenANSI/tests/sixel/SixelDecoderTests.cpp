#include "SixelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavren;
using namespace tavren::sixel_testing;

namespace {

const std::uint32_t red = painted(255, 0, 0);
const std::uint32_t green = painted(0, 255, 0);
const std::uint32_t blue = painted(0, 0, 255);

TEST(SixelDecoder, OneSixelPaintsOneColumnOfSixPixels)
{
    std::optional<SixelBitmap> bitmap = decode("#1;2;100;0;0~");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 1);
    EXPECT_EQ(bitmap->height, 6);
    EXPECT_EQ(bitmap->pixels, std::vector<std::uint32_t>(6, red));
    EXPECT_FALSE(bitmap->hasTransparency);
}

TEST(SixelDecoder, RasterSizeWinsForWidthAndHeight)
{
    std::optional<SixelBitmap> bitmap = decode("\"1;1;20;12#1;2;100;0;0~");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 20);
    EXPECT_EQ(bitmap->height, 12);
    // The rest is the opaque background, register 0.
    EXPECT_EQ(pixel(*bitmap, 0, 5), red);
    EXPECT_EQ(pixel(*bitmap, 0, 6), painted(0, 0, 0));
    EXPECT_EQ(pixel(*bitmap, 19, 11), painted(0, 0, 0));
    EXPECT_FALSE(bitmap->hasTransparency);
}

TEST(SixelDecoder, RasterHeightCutsTheSixels)
{
    std::optional<SixelBitmap> bitmap = decode("\"1;1;2;3#1;2;100;0;0~~-~~");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 2);
    EXPECT_EQ(bitmap->height, 3);
    EXPECT_EQ(bitmap->pixels, std::vector<std::uint32_t>(6, red));
}

TEST(SixelDecoder, DrawingCommandsMeasureThePicture)
{
    struct Case {
        const char* data;
        int width;
        int height;
    };
    const Case cases[] = {
        { "~", 1, 6 },
        { "!3~", 3, 6 },
        { "!0~", 1, 6 },
        { "!~", 1, 6 },
        { "~~-~", 2, 12 },
        { "~~$~", 2, 6 },
        { "~-?", 1, 6 }, // a band of only "?" adds no height
        { "~!7?", 8, 6 }, // but "?" adds width
        { "-~", 1, 12 },
        { "!5$~", 1, 6 }, // "!" without a sixel byte is skipped
        { "\"1;1;3~", 1, 6 }, // raster attributes need four numbers
        { "\"1;1;3;0~", 3, 6 }, // a raster height of 0 leaves the measured one
        { " ~\x1b\r\n\x7f~", 2, 6 }, // other bytes are skipped
        { "#12;2;1;2;3!2~", 2, 6 },
    };
    for (const Case& c : cases) {
        std::optional<SixelBitmap> bitmap = decode(c.data);
        ASSERT_TRUE(bitmap) << c.data;
        EXPECT_EQ(bitmap->width, c.width) << c.data;
        EXPECT_EQ(bitmap->height, c.height) << c.data;
    }
}

TEST(SixelDecoder, RepeatsPaintLikeSingleSixels)
{
    EXPECT_EQ(decode("#1;2;100;0;0!3~"), decode("#1;2;100;0;0~~~"));
    EXPECT_EQ(decode("#1;2;100;0;0!0~"), decode("#1;2;100;0;0!1~"));
    EXPECT_EQ(decode("#1;2;100;0;0!1~"), decode("#1;2;100;0;0~"));
    EXPECT_EQ(decode("#1;2;100;0;0!2@!3A"), decode("#1;2;100;0;0@@AAA"));
}

TEST(SixelDecoder, BitsPaintFromTheTopAndBandsStackDown)
{
    // "A" is bit 1 (the second row); "$" returns to column 0 to overlay another colour.
    std::optional<SixelBitmap> bitmap
        = decode("#1;2;100;0;0A$#2;2;0;100;0@-#3;2;0;0;100_", ANSIParams { 0, 1 });
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->height, 12);
    EXPECT_EQ(pixel(*bitmap, 0, 0), green);
    EXPECT_EQ(pixel(*bitmap, 0, 1), red);
    EXPECT_EQ(pixel(*bitmap, 0, 2), 0u);
    EXPECT_EQ(pixel(*bitmap, 0, 6), 0u);
    EXPECT_EQ(pixel(*bitmap, 0, 11), blue); // "_" is bit 5
    EXPECT_TRUE(bitmap->hasTransparency);
}

TEST(SixelDecoder, TransparencyOnlyWithTheSecondParameterOne)
{
    struct Case {
        ANSIParams params;
        bool transparent;
    };
    const Case cases[] = {
        { {}, false },
        { { 0 }, false },
        { { 0, 0 }, false },
        { { 0, 2 }, false },
        { { 0, 1 }, true },
        { { 9, 1, 5 }, true },
    };
    for (const Case& c : cases) {
        std::optional<SixelBitmap> bitmap = decode("\"1;1;2;6#1;2;100;0;0~", c.params);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(pixel(*bitmap, 1, 0), c.transparent ? 0u : painted(0, 0, 0)) << c.params.size();
        EXPECT_EQ(bitmap->hasTransparency, c.transparent);
    }
    // Every pixel painted: nothing shows through even on a transparent background.
    std::optional<SixelBitmap> full = decode("~~", ANSIParams { 0, 1 });
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->hasTransparency);
}

TEST(SixelDecoder, BackgroundIsRegisterZeroAsDecodingBegan)
{
    std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
    registers[0] = rgb(10, 20, 30);
    std::optional<SixelBitmap> bitmap = decode("\"1;1;2;6#0;2;0;0;100~", registers);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(pixel(*bitmap, 0, 0), blue);
    EXPECT_EQ(pixel(*bitmap, 1, 0), painted(10, 20, 30));
    EXPECT_EQ(registers[0], rgb(0, 0, 255));
    // Before any "#", sixels paint in register 0.
    std::optional<SixelBitmap> plain = decode("~", registers);
    ASSERT_TRUE(plain);
    EXPECT_EQ(pixel(*plain, 0, 0), blue);
}

TEST(SixelDecoder, ColourCommandsSetAndSelectRegisters)
{
    const std::vector<std::uint32_t> defaults = SixelDecoder::defaultRegisters();
    struct Case {
        const char* data;
        int index; // register that must hold `value` afterwards
        std::uint32_t value;
        std::uint32_t paintedWith;
    };
    const Case cases[] = {
        { "#5;1;0;50;100~", 5, rgb(0, 0, 255), blue }, // hue 0 is blue
        { "#5;1;120;50;100~", 5, rgb(255, 0, 0), red }, // 120 is red
        { "#5;1;240;50;100~", 5, rgb(0, 255, 0), green }, // 240 is green
        { "#5;1;600;50;100~", 5, rgb(0, 255, 0), green }, // hues wrap at 360
        { "#5;1;0;50;0~", 5, rgb(128, 128, 128), painted(128, 128, 128) }, // no saturation: grey
        { "#5;1;0;100;100~", 5, rgb(255, 255, 255), painted(255, 255, 255) },
        { "#5;1;30;40;60~", 5, rgb(102, 41, 163), painted(102, 41, 163) }, // 40%, 16%, 64%
        { "#5;2;50;25;75~", 5, rgb(128, 64, 191), painted(128, 64, 191) },
        { "#5;2;300;1000000;100~", 5, rgb(255, 255, 255), painted(255, 255, 255) }, // clamped to 100
        { "#5;2;99999999999999;0;0~", 5, rgb(255, 0, 0), red }, // digits held at 1000000
        { "#300~", 255, defaults[255], defaults[255] | opaque }, // index clamped to 255
        { "#2;3;1;2;3~", 2, defaults[2], defaults[2] | opaque }, // unknown colour space: selected only
        { "#2;2;1;2~", 2, defaults[2], defaults[2] | opaque }, // too few numbers: selected only
        { "#~", 0, defaults[0], defaults[0] | opaque }, // empty list: register 0
        { "#;2;100;0;0~", 0, rgb(255, 0, 0), red }, // empty field is 0
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> registers = defaults;
        std::optional<SixelBitmap> bitmap = decode(c.data, registers);
        ASSERT_TRUE(bitmap) << c.data;
        EXPECT_EQ(registers[static_cast<std::size_t>(c.index)], c.value) << c.data;
        EXPECT_EQ(pixel(*bitmap, 0, 0), c.paintedWith) << c.data;
    }
}

TEST(SixelDecoder, RegistersCarryOverToTheNextPicture)
{
    std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
    ASSERT_TRUE(decode("#9;2;0;0;100~", registers));
    std::optional<SixelBitmap> next = decode("#9~", registers);
    ASSERT_TRUE(next);
    EXPECT_EQ(pixel(*next, 0, 0), blue);
}

// Overdrawing one band again and again is work without a bigger picture: past the painting budget the
// picture is dropped like an oversized one, registers untouched; a picture within it still decodes.
TEST(SixelDecoder, PaintingBudgetDropsEndlessOverdraw)
{
    const std::size_t perBand = 4096 * 6;
    const std::size_t withinBudget = SixelDecoder::maxPaintedPixels / perBand;
    struct Row {
        std::size_t repeats;
        bool decoded;
    };
    for (Row row :
        { Row { withinBudget, true }, Row { withinBudget + 1, false }, Row { 20 * withinBudget, false } }) {
        std::string data = "#1;2;100;0;0";
        for (std::size_t i = 0; i < row.repeats; ++i)
            data += "!4096~$";
        data += "#2;2;0;100;0"; // changes a register only if the picture is kept
        std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
        const std::vector<std::uint32_t> before = registers;
        std::optional<SixelBitmap> bitmap = decode(data, registers);
        EXPECT_EQ(bitmap.has_value(), row.decoded) << row.repeats;
        EXPECT_EQ(registers == before, !row.decoded) << row.repeats;
    }
}

TEST(SixelDecoder, RefusesEmptyAndOversizedPicturesWithoutTouchingRegisters)
{
    const char* refused[] = {
        "",
        "#1;2;100;0;0", // colours only
        "???", // width but no height
        "\"1;1;4097;6~",
        "\"1;1;6;4097~",
        "#1;2;100;0;0!4097~",
        "!1000000~!1000000~",
        "\"1;1;5000;5000#1;2;0;100;0~",
    };
    for (const char* data : refused) {
        std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
        EXPECT_FALSE(decode(data, registers)) << data;
        EXPECT_EQ(registers, SixelDecoder::defaultRegisters()) << data;
    }
    std::string tall;
    for (int band = 0; band < 683; ++band)
        tall += "~-";
    EXPECT_FALSE(decode(tall)); // 4098 rows
}

TEST(SixelDecoder, AcceptsTheLargestSize)
{
    std::optional<SixelBitmap> bitmap = decode("\"1;1;4096;4096!4096~");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 4096);
    EXPECT_EQ(bitmap->height, 4096);
    EXPECT_EQ(bitmap->pixels.size(), 4096u * 4096u);
}

// Bands far below the raster height must stay outside the bitmap, and "?" repeats past the width too.
TEST(SixelDecoder, PaintsNothingOutsideTheRaster)
{
    std::string data = "\"1;1;4;4#1;2;100;0;0";
    for (int i = 0; i < 2000; ++i)
        data += "!4~$!3?~-";
    std::optional<SixelBitmap> bitmap = decode(data, ANSIParams { 0, 1 });
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 4);
    EXPECT_EQ(bitmap->height, 4);
    EXPECT_EQ(bitmap->pixels, std::vector<std::uint32_t>(16, red));
    EXPECT_FALSE(bitmap->hasTransparency);
}

TEST(SixelDecoder, DefaultRegisters)
{
    std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
    ASSERT_EQ(registers.size(), 256u);
    EXPECT_EQ(registers[1], rgb(51, 51, 204));
    EXPECT_EQ(registers[16], rgb(15, 15, 15));
    EXPECT_EQ(registers[255], rgb(252, 252, 252));
}

} // namespace
