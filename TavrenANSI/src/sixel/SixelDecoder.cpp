/*
 * Decodes sixel picture data into a bitmap in two passes over the same bytes. measure() finds the
 * size, which decode() checks before Painter allocates its pixels; the second pass then runs the
 * commands. Colours come from registers that belong to the caller and are changed in place. Both
 * passes must read repeat counts and number lists alike, or the measured size would not fit what
 * is painted. Registers hold colours without the opaque top byte, which is added when a colour is
 * picked for painting.
 */
#include "TavrenANSI/sixel/SixelDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavren {
namespace {

struct Percentages {
    int red, green, blue;
};

// The VT340's sixteen colours, as percentages.
constexpr std::array<Percentages, 16> vt340Colors = { {
    { 0, 0, 0 },
    { 20, 20, 80 },
    { 80, 13, 13 },
    { 20, 80, 20 },
    { 80, 20, 80 },
    { 20, 80, 80 },
    { 80, 80, 20 },
    { 53, 53, 53 },
    { 26, 26, 26 },
    { 33, 33, 60 },
    { 60, 26, 26 },
    { 33, 60, 33 },
    { 60, 33, 60 },
    { 33, 60, 60 },
    { 60, 60, 33 },
    { 80, 80, 80 },
} };

constexpr std::uint32_t opaque = 0xFF000000u;
constexpr int maxNumber = 1000000;

// Adding 50 before the division rounds to the nearest value: 50 percent gives 12800 / 100 = 128. A
// percentage above 100 would spill into the neighbouring channel, so numbers from the data are
// clamped first.
constexpr std::uint32_t channel(int percent)
{
    return static_cast<std::uint32_t>((percent * 255 + 50) / 100);
}

// Red goes in the lowest byte: 20, 20 and 80 percent become 0x33, 0x33 and 0xCC, together
// 0x00CC3333.
constexpr std::uint32_t registerValue(int red, int green, int blue)
{
    return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

constexpr int clampPercent(int value)
{
    return std::clamp(value, 0, 100);
}

constexpr bool isSixelByte(std::uint8_t b)
{
    return b >= '?' && b <= '~';
}

// A number list after "!", '"' or "#".  Only the first few numbers are ever used; the count says how many
// there were.
struct NumberList {
    static constexpr int kept = 5;
    std::array<int, kept> values {};
    int count = 0;

    int operator[](int i) const
    {
        // Numbers that are absent, or were counted but not kept, read as zero.
        return i < std::min(count, kept) ? values[static_cast<std::size_t>(i)] : 0;
    }
    void push(int value)
    {
        if (count < kept)
            values[static_cast<std::size_t>(count)] = value;
        ++count;
    }
};

// Reads digits and ";" from `pos`, leaving `pos` at the first byte that is neither.
NumberList readNumbers(std::span<const std::uint8_t> data, std::size_t& pos)
{
    NumberList list;
    int current = 0;
    bool any = false;
    for (; pos < data.size(); ++pos) {
        std::uint8_t b = data[pos];
        if (b >= '0' && b <= '9') {
            // Capping at each digit keeps the multiplication within an int, however long the
            // number is.
            current = std::min(current * 10 + (b - '0'), maxNumber);
            any = true;
        } else if (b == ';') {
            list.push(current);
            current = 0;
            any = true;
        } else {
            break;
        }
    }
    // Separators imply zeros: "2;;40" gives 2, 0 and 40, and ";" alone gives two zeros. Only a
    // list with neither digits nor separators has a count of 0.
    if (any)
        list.push(current);
    return list;
}

int repeatCount(const NumberList& list)
{
    return list.count == 0 ? 1 : std::max(list[0], 1);
}

struct Size {
    long long width = 0;
    long long height = 0;
};

// Pass 1: how far the drawing commands reach, or the raster attributes where they say more.  Columns
// are held just past the largest accepted width: beyond it the picture is refused either way.
Size measure(std::span<const std::uint8_t> data)
{
    constexpr long long columnLimit = SixelDecoder::maxDimension + 1;
    long long x = 0, y = 0, maxX = 0, maxY = 0;
    long long rasterWidth = 0, rasterHeight = 0;
    auto advance = [&](long long n) {
        x = std::min(x + n, columnLimit);
        maxX = std::max(maxX, x);
    };
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::uint8_t b = data[pos++];
        if (b == '!') {
            NumberList list = readNumbers(data, pos);
            // A repeat without a sixel byte after it draws nothing, and the byte found there is
            // left for the main loop: in "!5-" the "-" still starts a new band.
            if (pos < data.size() && isSixelByte(data[pos])) {
                advance(repeatCount(list));
                // '?' has no bits set, so it widens the picture without making it taller.
                if (data[pos] != '?')
                    maxY = std::max(maxY, y + 6);
                ++pos;
            }
        } else if (b == '"') {
            NumberList list = readNumbers(data, pos);
            if (list.count >= 4) {
                rasterWidth = list[2];
                rasterHeight = list[3];
            }
        } else if (b == '#') {
            readNumbers(data, pos);
        } else if (b == '$') {
            x = 0;
        } else if (b == '-') {
            x = 0;
            y += 6;
        } else if (b == '?') {
            advance(1);
        } else if (isSixelByte(b)) {
            maxY = std::max(maxY, y + 6);
            advance(1);
        }
    }
    // A raster height of at least 1 replaces the drawn height even when it is smaller: with a
    // height of 10 and two painted bands, 12 rows, the bitmap has 10 rows. The width is the larger
    // of the two.
    return Size { std::max(maxX, rasterWidth), rasterHeight >= 1 ? rasterHeight : maxY };
}

// Pass 2 state: the bitmap being painted, the position and the current colour.
class Painter {
public:
    // A background of 0 means transparent. Painted colours carry the opaque byte, so a pixel that
    // is still 0 has not been painted, which lets painted_ count each pixel once.
    Painter(int width, int height, std::uint32_t background, std::uint32_t color)
        : width_(width)
        , height_(height)
        , pixels_(static_cast<std::size_t>(width) * height, background)
        , color_(color)
        , transparent_(background == 0)
    {
    }

    void setColor(std::uint32_t color) { color_ = color; }
    void carriageReturn() { x_ = 0; }
    void nextBand()
    {
        x_ = 0;
        y_ += 6;
    }

    // Paints `count` columns of the sixel `b` from the current column, then moves past them.
    void sixel(std::uint8_t b, int count)
    {
        if (b != '?' && x_ < width_ && y_ < height_) {
            int from = static_cast<int>(x_);
            int to = static_cast<int>(std::min<long long>(width_, x_ + count));
            // The lowest bit is the top row of the band: 'A' is 65 - 63 = 2 and paints only the
            // second row.
            int bits = b - 63;
            for (int bit = 0; bit < 6; ++bit) {
                if ((bits & (1 << bit)) == 0)
                    continue;
                long long row = y_ + bit;
                if (row >= height_)
                    break;
                paintRow(static_cast<int>(row), from, to);
            }
        }
        // Columns past the width paint nothing, so there is no need to count further.
        x_ = std::min<long long>(x_ + count, width_);
    }

    // The painting budget is spent: the picture is dropped.
    bool isExhausted() const { return spent_ > SixelDecoder::maxPaintedPixels; }

    SixelBitmap finish() &&
    {
        // Worked out before pixels_ is moved from, because its size cannot be relied on
        // afterwards.
        bool unpainted = transparent_ && painted_ < pixels_.size();
        return SixelBitmap { width_, height_, std::move(pixels_), unpainted };
    }

private:
    void paintRow(int row, int from, int to)
    {
        std::uint32_t* line
            = pixels_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        // Overpainting counts again, so strokes repeated over the same few rows use up the budget
        // however small the bitmap is.
        spent_ += static_cast<std::size_t>(to - from);
        for (int col = from; col < to; ++col) {
            if (transparent_ && line[col] == 0)
                ++painted_;
            line[col] = color_;
        }
    }

    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
    std::uint32_t color_;
    bool transparent_;
    std::size_t painted_ = 0;
    std::size_t spent_ = 0;
    long long x_ = 0;
    long long y_ = 0;
};

std::uint32_t registerAt(std::span<const std::uint32_t> registers, std::size_t index)
{
    return index < registers.size() ? registers[index] : 0;
}

// A "#" command: selects a register and, with a colour space and three values, defines it first.
std::uint32_t applyColorCommand(const NumberList& list, std::span<std::uint32_t> registers)
{
    // A number past the end selects the last register. The span may be shorter than registerCount,
    // so its size is checked as well; a register outside it reads as opaque black.
    std::size_t index = static_cast<std::size_t>(std::clamp(list[0], 0, SixelDecoder::registerCount - 1));
    // "#1;2;100;0;0" stores 0x000000FF in register 1 and returns 0xFF0000FF, while "#1" only
    // selects. A colour space other than 1 or 2 leaves the register unchanged.
    if (list.count >= 5 && index < registers.size()) {
        if (list[1] == 2)
            registers[index] = SixelDecoder::rgbPercentColor(list[2], list[3], list[4]);
        else if (list[1] == 1)
            registers[index] = SixelDecoder::hlsColor(list[2], list[3], list[4]);
    }
    return registerAt(registers, index) | opaque;
}

// Gives one channel for `t`, a fraction of a turn: it rises from p to q in the first sixth, holds
// q up to one half, falls back to p by two thirds and stays there. Wrapping once is enough, since
// callers go at most a third of a turn outside the circle.
double hueComponent(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int componentPercent(double p, double q, double t)
{
    return clampPercent(static_cast<int>(std::lround(100 * hueComponent(p, q, t))));
}

} // namespace

std::vector<std::uint32_t> SixelDecoder::defaultRegisters()
{
    std::vector<std::uint32_t> registers(registerCount);
    for (int i = 0; i < registerCount; ++i) {
        if (i < 16) {
            const Percentages& c = vt340Colors[static_cast<std::size_t>(i)];
            registers[static_cast<std::size_t>(i)] = registerValue(c.red, c.green, c.blue);
        } else {
            // The grey ramp runs from 6 percent at register 16 towards 99 percent at register 255.
            int grey = i * 100 / 256;
            registers[static_cast<std::size_t>(i)] = registerValue(grey, grey, grey);
        }
    }
    return registers;
}

std::uint32_t SixelDecoder::rgbPercentColor(int red, int green, int blue)
{
    return registerValue(clampPercent(red), clampPercent(green), clampPercent(blue));
}

// Sixel hues put blue at 0 degrees, red at 120 and green at 240.
std::uint32_t SixelDecoder::hlsColor(int hue, int lightness, int saturation)
{
    double l = clampPercent(lightness) / 100.0;
    double s = clampPercent(saturation) / 100.0;
    if (s == 0) {
        int grey = clampPercent(static_cast<int>(std::lround(l * 100)));
        return registerValue(grey, grey, grey);
    }
    // Adding 240 gives the usual hue with red at 0: 120 becomes 360 % 360 = 0. With lightness 50
    // and saturation 100, q is 1 and p is 0, so red comes out at 100 percent and the other two at
    // 0.
    double h = ((std::max(hue, 0) + 240) % 360) / 360.0;
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    return registerValue(
        componentPercent(p, q, h + 1.0 / 3), componentPercent(p, q, h), componentPercent(p, q, h - 1.0 / 3));
}

std::optional<SixelBitmap> SixelDecoder::decode(
    const ANSIParams& params, std::span<const std::uint8_t> data, std::span<std::uint32_t> registers)
{
    Size size = measure(data);
    // Refusing here comes before the bitmap is allocated and before a register can change.
    if (size.width < 1 || size.width > maxDimension || size.height < 1 || size.height > maxDimension)
        return std::nullopt;

    // Read before the commands run, so the background keeps the colour register 0 has on entry
    // even if the data redefines it. With the opaque byte set it cannot be 0, which Painter takes
    // as transparent.
    const std::uint32_t firstRegister = registerAt(registers, 0) | opaque;
    const bool transparentBackground = params.size() >= 2 && params[1] == 1;
    Painter painter(static_cast<int>(size.width), static_cast<int>(size.height),
        transparentBackground ? 0 : firstRegister, firstRegister);

    // A dropped picture leaves the registers as they were.
    const std::vector<std::uint32_t> savedRegisters(registers.begin(), registers.end());
    std::size_t pos = 0;
    while (pos < data.size()) {
        // Tested between commands: a single one adds at most six rows of the picture's width, so
        // the overrun stays small.
        if (painter.isExhausted()) {
            std::copy(savedRegisters.begin(), savedRegisters.end(), registers.begin());
            return std::nullopt;
        }
        std::uint8_t b = data[pos++];
        if (b == '!') {
            NumberList list = readNumbers(data, pos);
            if (pos < data.size() && isSixelByte(data[pos]))
                painter.sixel(data[pos++], repeatCount(list));
        } else if (b == '#') {
            painter.setColor(applyColorCommand(readNumbers(data, pos), registers));
        } else if (b == '"') {
            // measure() has already used these numbers, so they are only stepped over.
            readNumbers(data, pos);
        } else if (b == '$') {
            painter.carriageReturn();
        } else if (b == '-') {
            painter.nextBand();
        } else if (isSixelByte(b)) {
            painter.sixel(b, 1);
        }
    }
    return std::move(painter).finish();
}

} // namespace tavren
