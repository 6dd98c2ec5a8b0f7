/*
 * Turns a grid of screen cells into a stream of text and SGR sequences that draws it again, in
 * code page 437 or UTF-8. Each cell's colours are first reduced to the chosen depth and passed
 * through the iCE rule; the result is compared with the attributes last written, and a sequence
 * goes out only when they differ. The Writer collects the bytes and encodes the characters, while
 * the row loop decides where line breaks are needed. The report counts cells that lost colour or
 * whose character has no byte in code page 437. normalizedGrid applies the same attribute
 * reduction to a grid without writing anything.
 */
#include "TavrenANSI/art/ANSISerializer.h"

#include "TavrenANSI/art/CP437.h"

#include "TavrenANSI/UTF8.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace tavren {

namespace {

using RGB = ANSIPalette::RGB;

// Channel levels of the xterm 6x6x6 colour cube.
constexpr std::array<int, 6> cubeLevels = { 0, 95, 135, 175, 215, 255 };

int squaredDistance(int r, int g, int b, int r2, int g2, int b2)
{
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

// The RGB value of a 256-colour index from 16 up, in the standard xterm layout.
RGB xtermRGB(std::uint8_t index)
{
    if (index >= 232) {
        // The 24 grays run from 8 to 238 in steps of 10; index 244 gives 8 + 10 * 12 = 128.
        auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return RGB(v, v, v);
    }
    // The offset in the cube is 36 * red + 6 * green + blue, taken apart here as base-six digits:
    // index 208 leaves 192, which is 5, 2, 0 or the colour 255, 135, 0.
    const int k = index - 16;
    return RGB(static_cast<std::uint8_t>(cubeLevels[std::size_t(k / 36 % 6)]),
        static_cast<std::uint8_t>(cubeLevels[std::size_t(k / 6 % 6)]),
        static_cast<std::uint8_t>(cubeLevels[std::size_t(k % 6)]));
}

// Index of the nearest cube level; the lower level wins a tie.
int nearestLevel(int channel)
{
    int best = 0;
    for (int i = 1; i < int(cubeLevels.size()); ++i)
        if (std::abs(channel - cubeLevels[std::size_t(i)])
            < std::abs(channel - cubeLevels[std::size_t(best)]))
            best = i;
    return best;
}

// Picks the better of two candidates, the nearest cube colour and the nearest gray. For 128, 128,
// 128 the cube offers 135 three times at distance 147, while gray step 12 is exactly 128, so the
// result is 244. On a tie the cube wins, so pure white becomes 231.
std::uint8_t nearest256(int r, int g, int b)
{
    const int ri = nearestLevel(r), gi = nearestLevel(g), bi = nearestLevel(b);
    const int cubeDistance = squaredDistance(
        r, g, b, cubeLevels[std::size_t(ri)], cubeLevels[std::size_t(gi)], cubeLevels[std::size_t(bi)]);
    const int average = (r + g + b) / 3;
    // Subtracting 3 rounds to the nearest gray: averages 13 to 22 give step 1, which is gray 18.
    // Below 3 the division truncates to 0, so the step is never negative; the upper limit keeps it
    // within the 24 grays.
    const int step = std::min((average - 3) / 10, 23);
    const int gray = 8 + 10 * step;
    if (squaredDistance(r, g, b, gray, gray, gray) < cubeDistance)
        return static_cast<std::uint8_t>(232 + step);
    return static_cast<std::uint8_t>(16 + 36 * ri + 6 * gi + bi);
}

// The entry of the palette's sixteen nearest to the colour; the lower index wins a tie.
std::uint8_t nearest16(const ANSIPalette& palette, RGB colour)
{
    std::uint8_t best = 0;
    int bestDistance = -1;
    for (std::uint8_t i = 0; i < 16; ++i) {
        const RGB& entry = palette.named16()[i];
        int d = squaredDistance(colour.r, colour.g, colour.b, entry.r, entry.g, entry.b);
        if (bestDistance < 0 || d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

// The default colour passes through at every depth, since it belongs to the terminal and has no
// RGB value here. At 256 colours only RGB changes; at 16, palette entries from 16 up are also
// matched, by way of their xterm RGB value.
TerminalColor reduced(TerminalColor colour, const ANSISerializer::Options& options)
{
    switch (options.colorDepth) {
    case ANSISerializer::ColorDepth::trueColor:
        return colour;
    case ANSISerializer::ColorDepth::colors256:
        if (colour.isRGB())
            return TerminalColor::palette(nearest256(colour.red(), colour.green(), colour.blue()));
        return colour;
    case ANSISerializer::ColorDepth::colors16:
        if (colour.isRGB())
            return TerminalColor::palette(
                nearest16(options.palette, RGB(colour.red(), colour.green(), colour.blue())));
        if (colour.isPalette() && colour.index() >= 16)
            return TerminalColor::palette(nearest16(options.palette, xtermRGB(colour.index())));
        return colour;
    }
    return colour;
}

struct ReducedAttributes {
    TextAttributes attributes;
    bool downgraded = false;
};

// The cell's colours reduced for the options, then the iCE colour rule.
ReducedAttributes reduce(const TextAttributes& original, const ANSISerializer::Options& options)
{
    ReducedAttributes out { original, false };
    out.attributes.foreground = reduced(original.foreground, options);
    out.attributes.background = reduced(original.background, options);
    // Compared before the iCE rule runs, so moving a bright background into the blink flag does
    // not count as a loss of colour.
    out.downgraded = out.attributes.foreground != original.foreground
        || out.attributes.background != original.background;
    const TerminalColor& bg = out.attributes.background;
    // With iCE colours the blink flag selects the bright backgrounds, so index 12 is written as
    // background 4 plus blink. The test uses the reduced colour, so an RGB background that was
    // matched to a bright entry is covered too.
    if (options.iceColors && bg.isPalette() && bg.index() >= 8 && bg.index() <= 15) {
        out.attributes.background = TerminalColor::palette(static_cast<std::uint8_t>(bg.index() - 8));
        out.attributes.blink = true;
    }
    return out;
}

void appendCode(std::string& codes, int code)
{
    if (!codes.empty())
        codes += ';';
    codes += std::to_string(code);
}

// Foreground 12 gives 30 + 60 + 12 - 8 = 94, background 3 gives 43, and foreground 200 gives
// 38;5;200. Default and RGB are tested first, so that index() is read only for palette colours.
void appendColorCodes(std::string& codes, TerminalColor colour, bool background)
{
    const int base = background ? 40 : 30;
    if (colour.isDefault()) {
        appendCode(codes, base + 9);
    } else if (colour.isRGB()) {
        appendCode(codes, base + 8);
        appendCode(codes, 2);
        appendCode(codes, colour.red());
        appendCode(codes, colour.green());
        appendCode(codes, colour.blue());
    } else if (colour.index() < 8) {
        appendCode(codes, base + colour.index());
    } else if (colour.index() < 16) {
        appendCode(codes, base + 60 + colour.index() - 8);
    } else {
        appendCode(codes, base + 8);
        appendCode(codes, 5);
        appendCode(codes, colour.index());
    }
}

// The shortest SGR from the current attributes to the next ones: a reset only when a flag goes off.
std::string transition(TextAttributes current, const TextAttributes& next)
{
    std::string codes;
    const bool flagGoesOff = (current.bold && !next.bold) || (current.dim && !next.dim)
        || (current.italic && !next.italic) || (current.underline && !next.underline)
        || (current.blink && !next.blink) || (current.reverse && !next.reverse)
        || (current.strikethrough && !next.strikethrough) || (current.hidden && !next.hidden);
    // The 0 clears the colours as well, so current falls back to the defaults and whatever next
    // still needs is written again. Going from bold underlined red to underlined red gives 0;4;31.
    if (flagGoesOff) {
        appendCode(codes, 0);
        current = TextAttributes::defaults();
    }
    // wanted, had and flagCodes share one order, and the loop relies on it.
    const bool wanted[] = { next.bold, next.dim, next.italic, next.underline, next.blink, next.reverse,
        next.hidden, next.strikethrough };
    const bool had[] = { current.bold, current.dim, current.italic, current.underline, current.blink,
        current.reverse, current.hidden, current.strikethrough };
    const int flagCodes[] = { 1, 2, 3, 4, 5, 7, 8, 9 };
    for (std::size_t i = 0; i < std::size(flagCodes); ++i)
        if (wanted[i] && !had[i])
            appendCode(codes, flagCodes[i]);
    if (next.foreground != current.foreground)
        appendColorCodes(codes, next.foreground, false);
    if (next.background != current.background)
        appendColorCodes(codes, next.background, true);
    // With no codes this would be ESC [ m, which terminals read as a full reset, so call it only
    // when the attributes differ.
    return "\x1b[" + codes + "m";
}

// The output as it is written: escape sequences and line breaks are ASCII in both encodings; the
// characters of the cells are encoded as they come.
class Writer {
public:
    explicit Writer(ANSISerializer::Encoding encoding)
        : encoding_(encoding)
    {
        bytes_.reserve(4096);
    }

    void ascii(std::string_view text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        // A joiner in the last cell joins nothing across our own sequences and line breaks, so
        // that it can never swallow the ESC or CR that follows it.
        encoder_.interrupt();
    }

    void character(char32_t c)
    {
        if (encoding_ == ANSISerializer::Encoding::cp437) {
            encoder_.append(c, bytes_);
        } else {
            std::string utf8;
            utf8::append(utf8, c);
            bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
        }
    }

    // Moves the bytes out, so it is the last call on a Writer.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    ANSISerializer::Encoding encoding_;
    CP437::Encoder encoder_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace

ANSISerializer::Result ANSISerializer::serializeWithReport(const CellGrid& grid, const Options& options) const
{
    Result result;
    Writer out(options.encoding);
    // This reset makes the terminal match current, which starts at the defaults; without it the
    // first transition would build on unknown attributes.
    out.ascii("\x1b[0m");
    TextAttributes current = TextAttributes::defaults();
    auto writeBreaks = [&] {
        for (int i = 0; i < options.trailingLineBreaks; ++i)
            out.ascii("\r\n");
    };
    const auto lastRow = grid.lastMeaningfulRow();
    // A grid with nothing meaningful in it still yields the reset and the requested trailing
    // breaks.
    if (!lastRow) {
        writeBreaks();
        result.bytes = out.take();
        return result;
    }
    const int width = grid.width();
    // A row filled to its last column gets no line break, because the next character wraps by
    // itself. The output therefore needs a display as wide as the grid.
    bool rowWasFull = false;
    for (int r = 0; r <= *lastRow; ++r) {
        const auto lastColumn = grid.lastMeaningfulColumn(r);
        if (!lastColumn) {
            if (rowWasFull) {
                // The wrap after a full row is still pending: a blank in default attributes takes it.
                if (current != TextAttributes::defaults()) {
                    out.ascii(transition(current, TextAttributes::defaults()));
                    current = TextAttributes::defaults();
                }
                // A bare CR LF would only take the cursor to the start of this blank row, and the
                // next row would be drawn here, one row too high.
                out.ascii(" \r\n");
            } else {
                // The row above already ended in its own break, so the cursor stands at the start
                // of this row and one more break skips it.
                out.ascii("\r\n");
            }
            rowWasFull = false;
            continue;
        }
        // Cells after the last meaningful one are not written; blanks before it are, as they move
        // the cursor along.
        for (int c = 0; c <= *lastColumn; ++c) {
            const ScreenCell& cell = grid(r, c);
            const ReducedAttributes attributes = reduce(cell.attributes, options);
            // Counts cells, not colours: a cell whose foreground and background both change adds
            // one.
            if (attributes.downgraded)
                ++result.report.downgradedColorCells;
            if (attributes.attributes != current) {
                out.ascii(transition(current, attributes.attributes));
                current = attributes.attributes;
            }
            // Values below 0x80 have a byte of their own, which spares the lookup for plain text.
            // A character that has a replacement text still counts as substituted.
            if (options.encoding == Encoding::cp437 && cell.character >= 0x80
                && !CP437::isRepresentable(cell.character))
                ++result.report.substitutedCharacters;
            out.character(cell.character);
            // Code page 437 has no combining marks: there the base character stands alone.
            if (options.encoding == Encoding::utf8) {
                for (char32_t mark : grid.rows()[static_cast<std::size_t>(r)].marks(c))
                    out.character(mark);
            }
        }
        if (*lastColumn == width - 1) {
            rowWasFull = true;
        } else {
            // The last row gets no break here; what follows it is up to trailingLineBreaks alone.
            if (r < *lastRow)
                out.ascii("\r\n");
            rowWasFull = false;
        }
    }
    writeBreaks();
    result.bytes = out.take();
    return result;
}

std::vector<std::uint8_t> ANSISerializer::serialize(const CellGrid& grid, const Options& options) const
{
    return serializeWithReport(grid, options).bytes;
}

std::vector<std::uint8_t> ANSISerializer::serialize(const CellGrid& grid) const
{
    return serialize(grid, Options());
}

ANSISerializer::Result ANSISerializer::serializeWithReport(const CellGrid& grid) const
{
    return serializeWithReport(grid, Options());
}

CellGrid ANSISerializer::normalizedGrid(const CellGrid& grid)
{
    return normalizedGrid(grid, Options());
}

// Gives the grid the attributes that serializeWithReport would write under the same options; the
// characters stay as they are, even those code page 437 cannot hold.
CellGrid ANSISerializer::normalizedGrid(const CellGrid& grid, const Options& options)
{
    CellGrid out = grid;
    for (int r = 0; r < out.height(); ++r)
        for (int c = 0; c < out.width(); ++c) {
            ScreenCell cell = out(r, c);
            cell.attributes = reduce(cell.attributes, options).attributes;
            cell.imageSlot = 0; // the tile is handed over by value; a slot means something only in its row
            out.set(r, c, cell, out.image(r, c));
        }
    return out;
}

} // namespace tavren
