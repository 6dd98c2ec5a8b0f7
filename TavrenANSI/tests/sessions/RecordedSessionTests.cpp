// Real programs, recorded with script(1) in an 80 x 24 terminal (record-sessions.sh), replayed into the
// screen under `modern` and into libvterm: after every chunk of the recording both must show the same
// text (each cell's whole grapheme cluster), the same bold, italic, underline and reverse flags and the
// same cursor.  These recordings need no exception under `modern`: the profile's rules for shell programs
// (zero-width characters joined to their cell with the host's wcwidth rule, DEC line drawing, origin mode
// homing) are what libvterm does too.  The prescribed differences are those of `bbsClassic`, which keeps
// the board rules on the same recordings; the second test shows them with their reasons.

#include "TavrenANSI/UTF8.h"
#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <gtest/gtest.h>

#include <vterm.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tavren {
namespace {

constexpr int width = 80;
constexpr int height = 24;

std::string readRecording(const std::string& name)
{
    std::ifstream in(std::filesystem::path(TAVREN_RECORDINGS_DIR) / (name + ".bin"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void appendUtf8(std::string& out, char32_t c)
{
    tavren::utf8::append(out, c);
}

// One screenful as text: each line its cells' clusters with trailing blanks cut, then a line of flags
// (b bold, i italic, u underline, r reverse, "." none) for the cells that have any, then the cursor.
struct Picture {
    std::vector<std::string> lines;
    std::vector<std::string> flags;
    int cursorRow = 0;
    int cursorCol = 0;
    bool operator==(const Picture&) const = default;
};

void PrintTo(const Picture& p, std::ostream* out)
{
    *out << "cursor " << p.cursorRow << "," << p.cursorCol << "\n";
    for (std::size_t r = 0; r < p.lines.size(); ++r)
        *out << "|" << p.lines[r] << "|  " << p.flags[r] << "\n";
}

std::string flagText(bool bold, bool italic, bool underline, bool reverse)
{
    std::string text;
    if (bold)
        text += 'b';
    if (italic)
        text += 'i';
    if (underline)
        text += 'u';
    if (reverse)
        text += 'r';
    return text.empty() ? "." : text;
}

void trimLine(std::string& line, std::string& flags)
{
    line.erase(line.find_last_not_of(' ') + 1);
    while (flags.size() >= 2 && flags.compare(flags.size() - 2, 2, ".,") == 0)
        flags.erase(flags.size() - 2);
}

class OurTerminal {
public:
    explicit OurTerminal(TerminalProfile profile)
        : screen_(width, height, 100, profile)
    {
    }

    void feed(std::string_view bytes)
    {
        actions_.clear();
        parser_.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), actions_);
        screen_.processActions(actions_);
        (void)screen_.drainHostResponses();
    }

    Picture picture() const
    {
        Picture p;
        for (int r = 0; r < height; ++r) {
            const ScreenRow& row = screen_.row(r);
            std::string line;
            std::string flags;
            for (int c = 0; c < width; ++c) {
                for (char32_t ch : row.text(c))
                    appendUtf8(line, ch);
                const TextAttributes& a = row[c].attributes;
                flags += flagText(a.bold, a.italic, a.underline, a.reverse) + ",";
            }
            trimLine(line, flags);
            p.lines.push_back(line);
            p.flags.push_back(flags);
        }
        p.cursorRow = screen_.cursorRow();
        p.cursorCol = screen_.cursorCol();
        return p;
    }

private:
    ANSIScreen screen_;
    ANSIParser parser_;
    std::vector<ANSIAction> actions_;
};

class VTermReference {
public:
    VTermReference()
        : vterm_(vterm_new(height, width), vterm_free)
    {
        vterm_set_utf8(vterm_.get(), 1);
        screen_ = vterm_obtain_screen(vterm_.get());
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }

    void feed(std::string_view bytes) { vterm_input_write(vterm_.get(), bytes.data(), bytes.size()); }

    Picture picture() const
    {
        Picture p;
        for (int r = 0; r < height; ++r) {
            std::string line;
            std::string flags;
            for (int c = 0; c < width; ++c) {
                VTermScreenCell cell {};
                vterm_screen_get_cell(screen_, VTermPos { r, c }, &cell);
                if (cell.chars[0] == 0 || cell.chars[0] == 0xFFFFFFFF)
                    line += ' ';
                for (int i = 0;
                     i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0 && cell.chars[i] != 0xFFFFFFFF; ++i)
                    appendUtf8(line, static_cast<char32_t>(cell.chars[i]));
                flags += flagText(cell.attrs.bold, cell.attrs.italic, cell.attrs.underline != 0,
                             cell.attrs.reverse)
                    + ",";
            }
            trimLine(line, flags);
            p.lines.push_back(line);
            p.flags.push_back(flags);
        }
        VTermPos cursor {};
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_.get()), &cursor);
        p.cursorRow = cursor.row;
        p.cursorCol = cursor.col;
        return p;
    }

private:
    std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
    VTermScreen* screen_ = nullptr;
};

// Small enough that every screen a program draws is looked at several times on its way.
constexpr std::size_t chunk = 64;

class AgainstLibvterm : public ::testing::TestWithParam<const char*> { };

TEST_P(AgainstLibvterm, ShowsTheSameScreenAfterEveryChunk)
{
    const std::string bytes = readRecording(GetParam());
    ASSERT_GT(bytes.size(), 100u) << "recording missing: run record-sessions.sh";
    OurTerminal ours(TerminalProfile::modern);
    VTermReference reference;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        std::string_view piece = std::string_view(bytes).substr(at, chunk);
        ours.feed(piece);
        reference.feed(piece);
        ASSERT_EQ(ours.picture(), reference.picture()) << "after byte " << at + piece.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, AgainstLibvterm, ::testing::Values("dialog", "readline", "less", "vim"),
    [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// The board profile keeps the board rules on the same programs: the line-drawing set is not read (the
// box is drawn in letters) and every character, a combining mark too, takes a cell of its own, so that
// readline's edits land one column off.
TEST(ClassicProfileOnRecordedSessions, KeepsTheBoardRules)
{
    struct Case {
        const char* recording;
        std::size_t bytes; // fed before looking
        int row;
        const char* line;
    };
    const std::string dialog = readRecording("dialog");
    const Case cases[] = {
        { "dialog", dialog.rfind("\x1b[?1049l"), 7,
            "                   lqqqqqqqqqqqqqqqTavrenqqqqqqqqqqqqqqqqqk" },
        // The mark took a cell, so readline's "!" at the end of the line lands on the "k".
        { "readline", std::string::npos, 0, "$ echo cYfe\xCC\x81X o!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        const std::string bytes = readRecording(c.recording).substr(0, c.bytes);
        OurTerminal classic(TerminalProfile::bbsClassic);
        classic.feed(bytes);
        OurTerminal modern(TerminalProfile::modern);
        modern.feed(bytes);
        EXPECT_EQ(classic.picture().lines.at(static_cast<std::size_t>(c.row)), c.line);
        EXPECT_NE(classic.picture(), modern.picture());
    }
}

} // namespace
} // namespace tavren
