// Pictures made by libsixel's encoder (img2sixel) decode to the same pixels as libsixel's own decoder
// (sixel2png) gives.  The test draws its own PNGs, so nothing outside it decides the input.
#include "SixelTestSupport.h"

#include "TavrenANSI/parser/ANSIParser.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace tavren;
using namespace tavren::sixel_testing;

namespace {

namespace fs = std::filesystem;

// Shared layout for both PNGs that are read back, so one comparison function serves the peer's
// output and the drawing alike.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; // R, G, B, A per pixel
};

using Painter = std::function<void(int x, int y, std::uint8_t* rgb)>;

// Calls paint once per pixel with a pointer to that pixel's three bytes, then lets libpng's
// simplified API write the file. Returns false if libpng fails.
bool writePng(const fs::path& path, int width, int height, const Painter& paint)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paint(x, y, &rgb[static_cast<std::size_t>((y * width + x) * 3)]);
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding, as the buffer above
    // is.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::optional<Rgba> readPng(const fs::path& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    // Setting the format between the two read calls makes libpng convert whatever the file holds
    // to RGBA. It must come before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    Rgba result { static_cast<int>(image.width), static_cast<int>(image.height), {} };
    result.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.bytes.data(), 0, nullptr))
        return std::nullopt;
    return result;
}

// True only if the shell ran and exited with 0, so a missing program counts as failure.
bool run(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// Keeps a path as one shell word, which "wide stripes" needs because of its space. The path must
// not contain a single quote itself.
std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// The one sixel action in the encoder's output, as the terminal's parser delivers it.
std::optional<ANSIAction::Sixel> parseSixel(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ANSIParser parser;
    std::optional<ANSIAction::Sixel> found;
    for (const ANSIAction& action : parser.feed(std::string_view(text))) {
        // Other actions are passed over. If there were several sixel actions the last would win,
        // and with none the result stays empty.
        if (const ANSIAction::Sixel* sixel = action.get<ANSIAction::Sixel>())
            found = *sixel;
    }
    return found;
}

// Gives each test its own temporary directory and runs pictures through both decoders. Without the
// libsixel tools the test is skipped instead of failing.
class SixelPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run("command -v img2sixel >/dev/null && command -v sixel2png >/dev/null"))
            GTEST_SKIP() << "img2sixel and sixel2png (libsixel-bin) are not installed";
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tavren-sixel-peer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs after a skip or a failed mkdtemp, and then dir_ is still empty and
        // there is nothing to remove.
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    struct Decoded {
        Rgba original;
        Rgba peer;
        SixelBitmap ours;
    };

    // Draws a PNG, encodes it with img2sixel, then decodes that one sixel file twice: with
    // sixel2png and with our parser and decoder. Any step that fails gives nullopt, so the caller
    // sees one failure whatever the cause. The name becomes part of three file names, so it must
    // be unique within a test.
    std::optional<Decoded> roundTrip(const std::string& name, int width, int height, const Painter& paint)
    {
        fs::path png = dir_ / (name + ".png");
        fs::path six = dir_ / (name + ".six");
        fs::path back = dir_ / (name + ".back.png");
        if (!writePng(png, width, height, paint))
            return std::nullopt;
        if (!run("img2sixel -o " + quoted(six) + " " + quoted(png))
            || !run("sixel2png -i " + quoted(six) + " -o " + quoted(back)))
            return std::nullopt;
        std::optional<ANSIAction::Sixel> sixel = parseSixel(six);
        // The drawing is read back from its PNG rather than kept from the painter, which gives it
        // the same RGBA layout as the peer's result.
        std::optional<Rgba> original = readPng(png);
        std::optional<Rgba> peer = readPng(back);
        if (!sixel || !original || !peer)
            return std::nullopt;
        // Fresh registers for every picture, so colours set by an earlier one cannot hide a
        // missing colour definition.
        std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
        std::optional<SixelBitmap> ours = SixelDecoder::decode(sixel->params, sixel->data, registers);
        if (!ours)
            return std::nullopt;
        return Decoded { std::move(*original), std::move(*peer), std::move(*ours) };
    }

    fs::path dir_;
};

// c is 0 for red, 1 for green and 2 for blue, matching the byte order of the packed pixels.
int channel(std::uint32_t pixel, int c)
{
    return static_cast<int>((pixel >> (8 * c)) & 0xFF);
}

// Largest difference of any colour channel between our pixels and an RGBA image of the same size.
int largestDifference(const SixelBitmap& ours, const Rgba& image)
{
    int largest = 0;
    // Only our pixel count bounds the loop, so the image must be at least as large. Alpha is left
    // out of the comparison.
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            int difference
                = std::abs(channel(ours.pixels[i], c) - image.bytes[i * 4 + static_cast<std::size_t>(c)]);
            largest = std::max(largest, difference);
        }
    }
    return largest;
}

struct PeerPicture {
    const char* name;
    int width;
    int height;
    Painter paint;
    bool fewColours = false; // the encoder then keeps every colour as its own register
};

// None of the heights is a multiple of six, so the last band reaches below the picture and the
// size matches only if the decoder cuts it. For example, 23 rows are three full bands and five
// rows of a fourth.
TEST_F(SixelPeer, DecodesLikeLibsixel)
{
    const PeerPicture pictures[] = {
        { "gradient", 37, 23,
            [](int x, int y, std::uint8_t* p) {
                p[0] = static_cast<std::uint8_t>(x * 7);
                p[1] = static_cast<std::uint8_t>(y * 11);
                // The cast wraps: at the bottom right corner (36 + 22) * 5 = 290 becomes 34, which
                // puts a sharp edge into the gradient.
                p[2] = static_cast<std::uint8_t>((x + y) * 5);
            } },
        { "wide stripes", 301, 7,
            [](int x, int, std::uint8_t* p) {
                p[0] = (x / 10) % 2 ? 255 : 0;
                p[1] = (x / 25) % 2 ? 200 : 30;
                p[2] = 90;
            } },
        { "noise", 64, 64,
            [](int x, int y, std::uint8_t* p) {
                unsigned v = static_cast<unsigned>(x * 73856093) ^ static_cast<unsigned>(y * 19349663);
                p[0] = static_cast<std::uint8_t>(v);
                p[1] = static_cast<std::uint8_t>(v >> 8);
                p[2] = static_cast<std::uint8_t>(v >> 16);
            } },
        // Few colours: whole-band runs, overlays after "$" and bands cut by the height.
        { "blocks", 48, 50,
            [](int x, int y, std::uint8_t* p) {
                static const std::uint8_t colours[6][3] = { { 255, 0, 0 }, { 0, 128, 0 }, { 10, 20, 250 },
                    { 200, 200, 200 }, { 0, 0, 0 }, { 123, 45, 67 } };
                // Blocks are 8 x 10 pixels, so their edges fall inside the six-row bands. At x =
                // 40, y = 20 the index is (5 + 2) % 6 = 1, the dark green.
                const std::uint8_t* c = colours[(x / 8 + y / 10) % 6];
                std::copy(c, c + 3, p);
            },
            true },
    };
    for (const PeerPicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        std::optional<Decoded> decoded
            = roundTrip(picture.name, picture.width, picture.height, picture.paint);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->ours.width, picture.width);
        EXPECT_EQ(decoded->ours.height, picture.height);
        // These two are fatal because the comparison below indexes the peer's bytes by our pixel
        // positions.
        ASSERT_EQ(decoded->peer.width, decoded->ours.width);
        ASSERT_EQ(decoded->peer.height, decoded->ours.height);
        EXPECT_FALSE(decoded->ours.hasTransparency);
        // Both decoders turn the register percentages into bytes by the same rounding, (x * 255 + 50) / 100,
        // so not even that rounding separates them.
        EXPECT_EQ(largestDifference(decoded->ours, decoded->peer), 0);
        // With few colours only the encoder's own rounding to percentages separates us from the drawing.
        if (picture.fewColours) {
            // The limit is 1020 / 100 = 10 steps of 255, about four percentage points per channel.
            EXPECT_LE(largestDifference(decoded->ours, decoded->original), 255 * 4 / 100);
        }
    }
}

} // namespace
