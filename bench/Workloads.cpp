/*
 * Builds the byte streams that terminal parsers are timed on and keeps them as files.
 * makeWorkload() picks a generator, which appends text and escape sequences to a byte vector until
 * the wanted size is reached or, for repeated lines, nearly so. writeWorkloads() stores the
 * streams a folder lacks, and readWorkload() loads one back through the same fileOf() path; it
 * makes nothing itself, so the files have to be written first. Generators that need chance start a
 * Random of their own, so no stream depends on which others were made before.
 */
#include "Workloads.h"

#include <fstream>
#include <random>
#include <string>

namespace tavren::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// The numbers the streams are made of come from one fixed seed, so that every run writes the same bytes.
class Random {
public:
    // Both ends are included. The engine's sequence is fixed by the C++ standard but the
    // distribution's method is not, so another standard library may give other streams from the
    // same seed.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    double fraction() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937 engine_ { 42 };
};

// Whole screens: each starts at home and gives every cell a character and colours of its own.
Bytes denseCells(std::size_t target)
{
    Bytes out;
    // The size is tested between frames, so the last frame may overshoot. A cell takes 27 bytes
    // and a frame 8000 * 27 + 3 = 216003, well inside the 64 bytes a cell reserved here.
    out.reserve(target + 64 * workloadColumns * workloadRows);
    for (int frame = 0; out.size() < target; ++frame) {
        append(out, "\x1b[H");
        const char character = static_cast<char>('A' + frame % 26);
        // No line breaks are sent: the text relies on the terminal wrapping at 160 columns, and
        // line and column serve just to shift the colours.
        for (int line = 1; line <= workloadRows; ++line) {
            for (int column = 1; column <= workloadColumns; ++column) {
                const int i = line + column + frame;
                append(out,
                    "\x1b[38;5;" + std::to_string(i % 156 + 100) + ";48;5;"
                        + std::to_string(255 - i % 156 + 100) + ";1;3;4m");
                out.push_back(static_cast<std::uint8_t>(character));
            }
        }
    }
    return out;
}

Bytes repeatedLine(std::string_view head, std::string_view line, std::string_view tail, std::size_t target)
{
    Bytes out;
    out.reserve(target + head.size() + tail.size());
    append(out, head);
    // Division rounds down, so the repeated part may fall short of the target by less than one
    // line: 16777216 / 81 gives 207126 lines of scrolling(), or 16777206 bytes. An empty line
    // would divide by zero.
    for (std::size_t count = target / line.size(); count > 0; --count)
        append(out, line);
    append(out, tail);
    return out;
}

Bytes scrolling(std::size_t target)
{
    return repeatedLine({}, std::string(79, 'y') + "\r\n", {}, target);
}

Bytes scrollRegion(std::size_t target)
{
    // Gives ESC[25;50r ESC[50;1H. Setting the margins moves the cursor, so the jump to the bottom
    // row comes after; from there each line feed scrolls rows 25 to 50. The tail ESC[r restores
    // the full-screen margins.
    const std::string head = "\x1b[" + std::to_string(workloadRows / 2) + ";" + std::to_string(workloadRows)
        + "r\x1b[" + std::to_string(workloadRows) + ";1H";
    return repeatedLine(
        head, "\x1b[32mregion line of text\x1b[0m \x1b[1mbold\x1b[0m more text here\r\n", "\x1b[r", target);
}

Bytes cursorMotion(std::size_t target)
{
    Random random;
    Bytes out;
    out.reserve(target + 16);
    while (out.size() < target) {
        const int row = random.between(1, workloadRows);
        const int column = random.between(1, workloadColumns);
        append(out, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
        out.push_back(static_cast<std::uint8_t>(random.between(33, 126)));
    }
    return out;
}

// One line of random box-drawing, block, Greek and symbol glyphs (the CP437 repertoire), repeated.
Bytes unicode(std::size_t target)
{
    static constexpr std::u32string_view glyphs
        = U"│─┌┐└┘├┤┬┴┼═║╔╗╚╝░▒▓█▄▀■αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²✓★☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    Random random;
    std::string line;
    for (int column = 0; column < workloadColumns - 1; ++column) {
        const char32_t c = glyphs[static_cast<std::size_t>(random.between(0, int(glyphs.size()) - 1))];
        // The table holds no ASCII and nothing above U+FFFF, so two or three bytes suffice: α
        // (U+03B1) becomes CE B1 and ░ (U+2591) becomes E2 96 91. A glyph outside that range would
        // need a branch of its own.
        if (c < 0x800) {
            line.push_back(static_cast<char>(0xC0 | (c >> 6)));
            line.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            line.push_back(static_cast<char>(0xE0 | (c >> 12)));
            line.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            line.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    line += "\r\n";
    return repeatedLine({}, line, {}, target);
}

// Board art: 80 columns of shaded blocks in runs, 16-colour SGR (bold for the bright half) before some
// runs, and cursor-forward gaps where the artist left the background.
Bytes ansiArt(std::size_t target)
{
    static constexpr std::string_view glyphs[] = { "░", "▒", "▓", "█", "▄", "▀", "▌", "▐", "■", " " };
    Random random;
    Bytes out;
    out.reserve(target + 1024);
    append(out, "\x1b[0m\x1b[2J\x1b[H");
    while (out.size() < target) {
        for (int column = 0; column < 80;) {
            // About 15% of the rolls make a gap and draw nothing, 30% change the colours and then
            // draw, and 55% draw in the colours already set.
            const double roll = random.fraction();
            if (roll < 0.15) {
                const int gap = random.between(1, 6);
                append(out, "\x1b[" + std::to_string(gap) + "C");
                column += gap;
                continue;
            }
            if (roll < 0.45) {
                const int foreground = 30 + random.between(0, 7);
                const int background = 40 + random.between(0, 7);
                append(out,
                    "\x1b[" + std::to_string(foreground) + ";" + std::to_string(background)
                        + (random.fraction() < 0.5 ? ";1" : "") + "m");
            }
            const int run = random.between(1, 8);
            const std::string_view glyph = glyphs[random.between(0, int(std::size(glyphs)) - 1)];
            // The run is cut at column 80, while column still advances by the full run and so ends
            // the row: at column 77 a run of 8 draws 3 glyphs and moves column to 85.
            for (int i = 0; i < std::min(run, 80 - column); ++i)
                append(out, glyph);
            column += run;
        }
        append(out, "\x1b[0m\r\n");
    }
    return out;
}

std::filesystem::path fileOf(const std::filesystem::path& dir, Workload workload)
{
    return dir / (std::string(workloadName(workload)) + ".bin");
}

} // namespace

std::string_view workloadName(Workload workload)
{
    switch (workload) {
    case Workload::denseCells:
        return "dense_cells";
    case Workload::scrolling:
        return "scrolling";
    case Workload::scrollRegion:
        return "scroll_region";
    case Workload::cursorMotion:
        return "cursor_motion";
    case Workload::unicode:
        return "unicode";
    case Workload::ansiArt:
        return "ansi_art";
    }
    return "unknown";
}

std::vector<std::uint8_t> makeWorkload(Workload workload, std::size_t bytes)
{
    switch (workload) {
    case Workload::denseCells:
        return denseCells(bytes);
    case Workload::scrolling:
        return scrolling(bytes);
    case Workload::scrollRegion:
        return scrollRegion(bytes);
    case Workload::cursorMotion:
        return cursorMotion(bytes);
    case Workload::unicode:
        return unicode(bytes);
    case Workload::ansiArt:
        return ansiArt(bytes);
    }
    return {};
}

bool writeWorkloads(const std::filesystem::path& dir, std::size_t bytes)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    for (Workload workload : allWorkloads) {
        const std::filesystem::path path = fileOf(dir, workload);
        // A file already there is kept whatever its size, so a new byte count takes effect once
        // the old files are deleted.
        if (std::filesystem::exists(path, error))
            continue;
        const Bytes data = makeWorkload(workload, bytes);
        const std::filesystem::path partial = path.string() + ".partial";
        {
            // The inner block ends the stream's life, and so closes the file, before the rename.
            // Truncation clears what an interrupted run left.
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            if (!out)
                return false;
        }
        // Renamed into place, so that a benchmark started at the same time never reads half a file.
        std::filesystem::rename(partial, path, error);
        if (error)
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> readWorkload(const std::filesystem::path& dir, Workload workload)
{
    const std::filesystem::path path = fileOf(dir, workload);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    Bytes bytes(size);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that ends before the size just asked for sets the fail bit, so a partial read is not
    // returned.
    if (!in)
        return std::nullopt;
    return bytes;
}

} // namespace tavren::bench
