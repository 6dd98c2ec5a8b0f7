#include "forums/ANSIBodyRenderer.h"

#include "forums/ForumBodyReader.h"

#include "TavrenANSI/screen/ANSIPalette.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using BodyRun = ANSIBodyRenderer::Run;

// A run of the ANSI path: palette indices, -1 for no background.
struct PaintedRun {
    QString text;
    int foreground = 7;
    int background = -1;
    bool bold = false;
};

BodyRun paintedRun(const PaintedRun& run)
{
    BodyRun made;
    made.text = run.text;
    made.foreground = ANSIBodyRenderer::paletteColour(run.foreground);
    if (run.background >= 0)
        made.background = ANSIBodyRenderer::paletteColour(run.background);
    made.bold = run.bold;
    return made;
}

std::string describeRuns(const std::vector<BodyRun>& runs)
{
    std::string out;
    for (const BodyRun& run : runs) {
        out += "[" + run.text.toStdString()
            + " fg=" + (run.foreground ? run.foreground->name().toStdString() : "-")
            + " bg=" + (run.background ? run.background->name().toStdString() : "-")
            + (run.bold ? " bold" : "") + (run.link.isEmpty() ? "" : " link=" + run.link.toStdString()) + "]";
    }
    return out;
}

TEST(ANSIBodyRenderer, ColourRunsFollowTheBoardsSixteenColours)
{
    struct Case {
        const char* body;
        std::vector<PaintedRun> runs;
        bool hadANSI = true;
    };
    const Case cases[] = {
        { "\x1b[1;31mRed", { { u"Red"_s, 9, -1, true } } },
        { "\x1b[31mA\x1b[1mB", { { u"A"_s, 1 }, { u"B"_s, 9, -1, true } } },
        { "Hi\x1b[32mx", { { u"Hi"_s, 7 }, { u"x"_s, 2 } } },
        { "\x1b[1mX", { { u"X"_s, 15, -1, true } } },
        { "\x1b[44mX", { { u"X"_s, 7, 4 } } },
        { "\x1b[1;44mX", { { u"X"_s, 15, 4, true } } }, // bold never brightens a background
        { "\x1b[94mA\x1b[104mB\x1b[39mC\x1b[49mD",
            { { u"A"_s, 12 }, { u"B"_s, 12, 12 }, { u"C"_s, 7, 12 }, { u"D"_s, 7 } } },
        { "\x1b[1;94mX", { { u"X"_s, 12, -1, true } } }, // bright stays bright
        { "\x1b[31ma\x1b[mb", { { u"a"_s, 1 }, { u"b"_s, 7 } } },
        { "\x1b[31ma\x1b[;mb", { { u"ab"_s, 1 } } }, // no code at all, still an SGR
        { "\x1b[1;31ma\x1b[22mb\x1b[1mc\x1b[21md",
            { { u"a"_s, 9, -1, true }, { u"b"_s, 1 }, { u"c"_s, 9, -1, true }, { u"d"_s, 1 } } },
        { "a\x1b[2Jb\x1b[32mc", { { u"ab"_s, 7 }, { u"c"_s, 2 } } }, // other sequences split no run
        { "\x1b[31mab\x1b[", { { u"ab"_s, 1 } } },
        { "\x1b[31mab\x1b[12", { { u"ab"_s, 1 } } },
        { "\x1b[31m", {} },
        { "\x1b[31mline\r\nnext", { { u"line\r\nnext"_s, 1 } } }, // no CR LF rewriting here
        // Changed: the extended colours are one code without effect, not 38, 5 and 31 read one by one.
        { "\x1b[38;5;31mX", { { u"X"_s, 7 } } },
        { "\x1b[38;5;1mX", { { u"X"_s, 7 } } },
        { "\x1b[48;5;1mX", { { u"X"_s, 7 } } },
        { "\x1b[38;2;1;2;3;31mX", { { u"X"_s, 1 } } },
        { "\x1b[38:5:1;1mX", { { u"X"_s, 15, -1, true } } },
        { "\x1b[99999999999999999999;31mX", { { u"X"_s, 1 } } }, // beyond 64 bits: dropped
        // Without a complete SGR the text still takes the default foreground.
        { "a\x1b[2Jb", { { u"ab"_s, 7 } }, false },
        { "a\x1b", { { u"a"_s, 7 } }, false },
        { "a\x1bxb", { { u"axb"_s, 7 } }, false },
        // Changed: sequences the terminal knows vanish whole instead of leaving "(B" or "25h".
        { "\x1b(Bok", { { u"ok"_s, 7 } }, false },
        { "\x1b[?25hok", { { u"ok"_s, 7 } }, false },
    };
    for (const Case& c : cases) {
        const ANSIBodyRenderer::Rendered rendered = ANSIBodyRenderer::render(QString::fromUtf8(c.body));
        std::vector<BodyRun> expected;
        for (const PaintedRun& run : c.runs)
            expected.push_back(paintedRun(run));
        EXPECT_EQ(describeRuns(rendered.runs), describeRuns(expected)) << c.body;
        EXPECT_EQ(rendered.hadANSI, c.hadANSI) << c.body;
        EXPECT_FALSE(rendered.isArt) << c.body;
    }
}

TEST(ANSIBodyRenderer, ColoursComeFromTheNamedSixteenDirectly)
{
    const ANSIPalette::Named16& named = ANSIPalette::tavren().named16();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ANSIBodyRenderer::paletteColour(i), QColor(named[i].r, named[i].g, named[i].b));
    EXPECT_EQ(ANSIBodyRenderer::paletteColour(1), QColor(160, 0, 0));
    EXPECT_EQ(ANSIBodyRenderer::paletteColour(4), QColor(85, 85, 255)); // not the terminal's blue background
    EXPECT_EQ(ANSIBodyRenderer::paletteColour(7), QColor(192, 192, 192));
}

TEST(ANSIBodyRenderer, PlainBodiesAreArtKeptAsIsOrProseJoinedWithoutColours)
{
    const QString wrapped = QString(60, u'a') + u"\r\n"_s + QString(50, u'b') + u"\r\nend"_s;
    const ANSIBodyRenderer::Rendered prose = ANSIBodyRenderer::render(wrapped);
    ASSERT_EQ(prose.runs.size(), 1u);
    EXPECT_EQ(prose.runs[0].text, QString(60, u'a') + u" "_s + QString(50, u'b') + u" end"_s);
    EXPECT_FALSE(prose.runs[0].foreground);
    EXPECT_FALSE(prose.hadANSI);
    EXPECT_FALSE(prose.isArt);

    const QString art = u"\u250C\u2500\u2500\u2510\r\n\u2502hi\u2502  "_s + QString(60, u'x')
        + u"\r\n\u2514\u2500\u2500\u2518"_s;
    const ANSIBodyRenderer::Rendered drawn = ANSIBodyRenderer::render(art);
    ASSERT_EQ(drawn.runs.size(), 1u);
    EXPECT_EQ(drawn.text(), QString(art).replace(u"\r\n"_s, u"\n"_s));
    EXPECT_TRUE(drawn.isArt);
    EXPECT_FALSE(drawn.hadANSI);

    const ANSIBodyRenderer::Rendered empty = ANSIBodyRenderer::render({});
    EXPECT_TRUE(empty.runs.empty());
    EXPECT_FALSE(empty.hadANSI);
    EXPECT_FALSE(empty.isArt);
}

TEST(ANSIBodyRenderer, OnlyAllowedWebLinksGetTheirUrlOnExactlyTheirCharacters)
{
    const ANSIBodyRenderer::Rendered plain = ANSIBodyRenderer::render(
        u"see https://example.org/a, or www.example.com. \u00E9 file:///etc/passwd"_s);
    std::vector<std::pair<QString, QString>> pieces;
    for (const BodyRun& run : plain.runs)
        pieces.emplace_back(run.text, run.link);
    const std::vector<std::pair<QString, QString>> expected { { u"see "_s, {} },
        { u"https://example.org/a"_s, u"https://example.org/a"_s }, { u", or "_s, {} },
        { u"www.example.com"_s, u"http://www.example.com"_s }, { u". \u00E9 file:///etc/passwd"_s, {} } };
    EXPECT_EQ(pieces, expected);

    // A link across a colour change keeps both colours; the emoji before it shifts UTF-16 offsets by two.
    const ANSIBodyRenderer::Rendered coloured
        = ANSIBodyRenderer::render(u"\U0001F600 \x1b[31mhttp://exa\x1b[32mmple.org x"_s);
    std::vector<PaintedRun> runs { { u"\U0001F600 "_s, 7 }, { u"http://exa"_s, 1 }, { u"mple.org"_s, 2 },
        { u" x"_s, 2 } };
    std::vector<BodyRun> wanted;
    for (const PaintedRun& run : runs)
        wanted.push_back(paintedRun(run));
    wanted[1].link = wanted[2].link = u"http://example.org"_s;
    EXPECT_EQ(describeRuns(coloured.runs), describeRuns(wanted));
    EXPECT_TRUE(coloured.hadANSI);

    // Mail addresses and other schemes the detector reports stay text.
    const ANSIBodyRenderer::Rendered mail = ANSIBodyRenderer::render(u"write to sysop@example.org"_s);
    for (const BodyRun& run : mail.runs)
        EXPECT_TRUE(run.link.isEmpty()) << run.text.toStdString();
}

TEST(ANSIBodyRenderer, HostileBodiesAreReadToTheEndAndActedOnInNoWay)
{
    // An OSC that never ends swallows what follows; nothing of it is shown or run.
    const ANSIBodyRenderer::Rendered osc
        = ANSIBodyRenderer::render(u"before\x1b]777;open;file:///bin/sh "_s + QString(100000, u'z'));
    EXPECT_EQ(osc.text(), u"before"_s);

    QString many = u"\x1b["_s;
    for (int i = 0; i < 100; ++i)
        many += QString::number(30 + i % 8) + u';';
    many += u"1mX"_s;
    const ANSIBodyRenderer::Rendered hundred = ANSIBodyRenderer::render(many);
    ASSERT_EQ(hundred.runs.size(), 1u);
    EXPECT_EQ(hundred.runs[0].foreground, ANSIBodyRenderer::paletteColour(11)); // the 100th code is 33

    const QString artLine = QString(1 << 20, u'\u2588');
    const ANSIBodyRenderer::Rendered art = ANSIBodyRenderer::render(artLine);
    EXPECT_TRUE(art.isArt);
    EXPECT_EQ(art.text().size(), artLine.size());

    const QString longParameter = u"a\x1b["_s + QString(1 << 20, u'1') + u"mb"_s;
    EXPECT_EQ(ANSIBodyRenderer::render(longParameter).text(), u"ab"_s);
}

// The coloured runs written plainly from the reader's whole text and colour changes, one run per stretch
// between changes, joined when the colours are the same.
std::vector<BodyRun> referenceRuns(const QString& body, bool& hadANSI)
{
    const QByteArray utf8 = body.toUtf8();
    const ForumBody read
        = ForumBodyReader::read(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    hadANSI = !read.colours.empty();
    int foreground = -1; // default
    int background = -1;
    bool bold = false;
    std::vector<BodyRun> runs;
    std::size_t from = 0;
    const auto flush = [&](std::size_t to) {
        if (to == from)
            return;
        const int index = foreground < 0 ? (bold ? 15 : 7)
            : bold && foreground < 8     ? foreground + 8
                                         : foreground;
        BodyRun run = paintedRun(
            { QString::fromUcs4(read.text.data() + from, qsizetype(to - from)), index, background, bold });
        from = to;
        if (!runs.empty() && runs.back().foreground == run.foreground
            && runs.back().background == run.background && runs.back().bold == run.bold)
            runs.back().text += run.text;
        else
            runs.push_back(run);
    };
    for (const ForumBody::ColourChange& change : read.colours) {
        flush(change.at);
        for (std::int64_t code : change.parameters) {
            if (code == 0)
                foreground = background = -1, bold = false;
            else if (code == 1)
                bold = true;
            else if (code == 21 || code == 22)
                bold = false;
            else if (code >= 30 && code <= 37)
                foreground = int(code - 30);
            else if (code == 39)
                foreground = -1;
            else if (code >= 40 && code <= 47)
                background = int(code - 40);
            else if (code == 49)
                background = -1;
            else if (code >= 90 && code <= 97)
                foreground = int(code - 82);
            else if (code >= 100 && code <= 107)
                background = int(code - 92);
        }
    }
    flush(read.text.size());
    return runs;
}

// Pieces of coloured bodies, chosen to fall on every side of a colour change: astral characters and
// unpaired surrogates, controls, line ends, sequences that are no SGR, escapes that start nothing.  No
// "." or ":", so that no link splits a run.
QString generatedBody(QRandomGenerator& random)
{
    static const QString pieces[] = { u"\x1b[31m"_s, u"\x1b[1;33m"_s, u"\x1b[0m"_s, u"\x1b[m"_s, u"\x1b[;m"_s,
        u"\x1b[44;97m"_s, u"\x1b[22m"_s, u"\x1b[39;49m"_s, u"\x1b[38;5;1m"_s, u"\x1b[48;2;1;2;3;105m"_s,
        u"\x1b[2J"_s, u"\x1b[?25h"_s, u"\x1b(B"_s, u"\x1bx"_s, u"\x1b"_s, u"\x1b[12"_s, u"ab"_s, u"Z"_s,
        u"\U0001F600"_s, u"\u2588\u2593"_s, u"\r\n"_s, u"\t"_s, u"\a"_s, u" "_s, QString(QChar(0xD800)),
        QString(QChar(0xDC00)), u"\u00E9"_s };
    QString body;
    const int count = 1 + int(random.bounded(40));
    for (int i = 0; i < count; ++i)
        body += pieces[random.bounded(int(std::size(pieces)))];
    return body;
}

TEST(ANSIBodyRenderer, ColouredRunsMatchTheReadersTextAndCodesOnGeneratedBodies)
{
    QRandomGenerator random(108);
    for (int i = 0; i < 3000; ++i) {
        const QString body = u"\x1b[m"_s + generatedBody(random);
        bool hadANSI = false;
        const std::vector<BodyRun> expected = referenceRuns(body, hadANSI);
        const ANSIBodyRenderer::Rendered rendered = ANSIBodyRenderer::render(body);
        ASSERT_EQ(describeRuns(rendered.runs), describeRuns(expected)) << body.toStdString();
        ASSERT_EQ(rendered.hadANSI, hadANSI) << body.toStdString();
        for (const BodyRun& run : rendered.runs)
            ASSERT_TRUE(run.text.isValidUtf16()) << body.toStdString();
    }
}

TEST(ANSIBodyRenderer, AstralCharactersKeepBothHalvesAcrossAColourChange)
{
    const ANSIBodyRenderer::Rendered rendered
        = ANSIBodyRenderer::render(u"\U0001F600\x1b[31m\U0001F601\x1b[1m\U00010348"_s);
    std::vector<BodyRun> expected;
    for (const PaintedRun& run : std::vector<PaintedRun> {
             { u"\U0001F600"_s, 7 }, { u"\U0001F601"_s, 1 }, { u"\U00010348"_s, 9, -1, true } })
        expected.push_back(paintedRun(run));
    EXPECT_EQ(describeRuns(rendered.runs), describeRuns(expected));
}

// Whatever a post holds, its text never comes out light on the light card: a body drawn in the board's
// palette (every run with a palette colour, light grey by default) always gets the dark panel, and a body
// without one keeps the card's own text colour.
TEST(ANSIBodyRenderer, ABodyInThePalettesColoursAlwaysGetsTheDarkPanel)
{
    struct Case {
        const char* name;
        QString body;
        bool onPanel;
    };
    const Case cases[] = {
        { "prose", u"Hello there, how are you?"_s, false },
        { "box art", u"\u2554\u2550\u2557\n\u255a\u2550\u255d"_s, false },
        { "a colour code", u"\x1b[1;31mRed"_s, true },
        { "a reset only", u"\x1b[0mplain words"_s, true },
        { "a cursor code and no colour code", u"\x1b[2JCleared screen text"_s, true },
        { "a character set switch", u"\x1b(Bwords"_s, true },
        { "an unfinished sequence after text", u"words\x1b[12"_s, true },
        { "a lone escape at the end", u"words\x1b"_s, true },
        { "a colour code and no text", u"\x1b[31m"_s, false },
        { "empty", QString(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ANSIBodyRenderer::Rendered rendered = ANSIBodyRenderer::render(c.body);
        EXPECT_EQ(ANSIBodyRenderer::drawsOnPanel(rendered), c.onPanel);
        for (const BodyRun& run : rendered.runs) {
            // A palette colour is only ever drawn on the panel; off it the card's colour applies.
            if (!ANSIBodyRenderer::drawsOnPanel(rendered))
                EXPECT_FALSE(run.foreground.has_value()) << run.text.toStdString();
            else
                EXPECT_TRUE(run.foreground.has_value()) << run.text.toStdString();
        }
    }
}

} // namespace
} // namespace tavren
