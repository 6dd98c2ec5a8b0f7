/*
 * Checks the conversion between coloured text runs and ANSI text in both directions. A run is a
 * piece of text with an optional colour index from 0 to 15, where no value means the default
 * colour. Fixed tables pin down what encode writes, what decode makes of foreign input and which
 * input losesCodes reports. A seeded random test then ties the three together: whatever encode
 * writes must decode to the same runs and count as lossless.
 */
#include "forums/ANSIComposerCodec.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using ComposerRun = ANSIComposerCodec::Run;

// Bright colours are the base colour plus 8: yellow is 3 + 8 = 11, which encode writes as bold
// with code 33.
constexpr int codecRed = 1;
constexpr int codecGreen = 2;
constexpr int codecYellow = 11;

// A coloured run starts with code 0, so the bold of a bright colour cannot leak into the next run.
// Going back to the default is a bare reset, and the closing reset appears just when a colour is
// still on, so "plain" gets no sequence at all.
TEST(ANSIComposerCodec, EncodesEachColourFromAResetAndEndsItOnce)
{
    struct Case {
        const char* name;
        std::vector<ComposerRun> runs;
        QString ansi;
    };
    const Case cases[] = {
        { "nothing", {}, u""_s },
        { "plain", { { u"plain"_s, {} } }, u"plain"_s },
        { "then red", { { u"Hi "_s, {} }, { u"there"_s, codecRed } }, u"Hi \x1b[0;31mthere\x1b[0m"_s },
        { "red then yellow", { { u"ab"_s, codecRed }, { u"cd"_s, codecYellow } },
            u"\x1b[0;31mab\x1b[0;1;33mcd\x1b[0m"_s },
        { "red, default, red", { { u"ab"_s, codecRed }, { u"cd"_s, {} }, { u"ef"_s, codecRed } },
            u"\x1b[0;31mab\x1b[0mcd\x1b[0;31mef\x1b[0m"_s },
        { "no reset at a line feed", { { u"a\nb"_s, codecGreen } }, u"\x1b[0;32ma\nb\x1b[0m"_s },
        { "neighbours of one colour", { { u"a"_s, codecGreen }, { u"b"_s, codecGreen } },
            u"\x1b[0;32mab\x1b[0m"_s },
        { "black", { { u"x"_s, 0 } }, u"\x1b[0;30mx\x1b[0m"_s },
        { "dark gray", { { u"x"_s, 8 } }, u"\x1b[0;1;30mx\x1b[0m"_s },
        { "white", { { u"x"_s, 15 } }, u"\x1b[0;1;37mx\x1b[0m"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ANSIComposerCodec::encode(c.runs), c.ansi) << c.name;
}

// Bold and the 90 range both lead to the bright half without adding up: 1;31, 91 and 1;91 all give
// 9. Bold without a colour brightens the default 7 to 15, yet an unbolded default stays without a
// value instead of becoming 7. A list of empty codes leaves red standing. An unfinished sequence
// at the end is dropped, while a stray escape before "x" loses just itself.
TEST(ANSIComposerCodec, DecodesForegroundColoursAndDropsEverythingElse)
{
    struct Case {
        const char* ansi;
        std::vector<ComposerRun> runs;
    };
    const Case cases[] = {
        { "\x1b[31mred", { { u"red"_s, 1 } } },
        { "\x1b[1;31mX", { { u"X"_s, 9 } } },
        { "\x1b[91mX", { { u"X"_s, 9 } } },
        { "\x1b[1;91mX", { { u"X"_s, 9 } } },
        { "\x1b[1mX", { { u"X"_s, 15 } } },
        { "\x1b[1;39mX", { { u"X"_s, 15 } } },
        { "\x1b[mX", { { u"X"_s, {} } } },
        { "\x1b[31m\x1b[;mX", { { u"X"_s, 1 } } },
        { "\x1b[1m\x1b[22;31mX", { { u"X"_s, 1 } } },
        { "a\x1b[2Jb", { { u"ab"_s, {} } } },
        { "\x1b[44mX", { { u"X"_s, {} } } },
        { "ab\x1b[31", { { u"ab"_s, {} } } },
        { "a\x1bxb", { { u"axb"_s, {} } } },
        { "\x1b[30mx", { { u"x"_s, 0 } } },
        { "\x1b[31ma\x1b[0mb\x1b[32mc\x1b[39md",
            { { u"a"_s, 1 }, { u"b"_s, {} }, { u"c"_s, 2 }, { u"d"_s, {} } } },
        // Changed: a private sequence vanishes whole instead of leaving "25h".
        { "\x1b[?25hok", { { u"ok"_s, {} } } },
        // Changed: an extended colour is one code without effect, not 38, 5 and 31 read one by one.
        { "\x1b[38;5;31mX", { { u"X"_s, {} } } },
        { "\x1b[38;5;1;32mX", { { u"X"_s, 2 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ANSIComposerCodec::decode(QString::fromUtf8(c.ansi)), c.runs) << c.ansi;
}

TEST(ANSIComposerCodec, DecodingTheEncodingGivesTheColoursBack)
{
    // The fixed seed gives the same runs on each execution, so a failure can be repeated.
    QRandomGenerator random(49);
    // The letters "[", ";", "m" and "0" are there because text that resembles a sequence, but has
    // no escape in front, must come back as text.
    const QString alphabet = u"ab \n\u00E9\u2500\U0001F600;[m0"_s;
    for (int round = 0; round < 300; ++round) {
        std::vector<ComposerRun> runs;
        const int count = int(random.bounded(6));
        for (int r = 0; r < count; ++r) {
            QString text;
            // At least one character, because an empty run would leave no trace in the encoded
            // text and could not come back.
            const int length = 1 + int(random.bounded(5));
            for (int i = 0; i < length; ++i) {
                const qsizetype at = random.bounded(int(alphabet.size()));
                // Take a whole surrogate pair.
                if (alphabet[at].isLowSurrogate())
                    text += alphabet.sliced(at - 1, 2);
                else if (alphabet[at].isHighSurrogate())
                    text += alphabet.sliced(at, 2);
                else
                    text += alphabet[at];
            }
            // 0 to 16 minus 1 gives -1 to 15, with -1 standing for the default colour.
            const int colour = int(random.bounded(17)) - 1;
            const std::optional<int> index = colour < 0 ? std::nullopt : std::optional<int>(colour);
            // Neighbours of one colour are joined here because encode writes nothing between them
            // and decode therefore returns a single run; unjoined input would fail the comparison.
            if (!runs.empty() && runs.back().colour == index)
                runs.back().text += text;
            else
                runs.push_back({ text, index });
        }
        const QString ansi = ANSIComposerCodec::encode(runs);
        EXPECT_EQ(ANSIComposerCodec::decode(ansi), runs) << ansi.toStdString();
        EXPECT_FALSE(ANSIComposerCodec::losesCodes(ansi)) << ansi.toStdString();
    }
}

// Loss means that decoding and encoding again would drop something: a background, blinking, an
// extended colour, a cursor or title sequence, or a lone escape. Empty codes change nothing and so
// do not count.
TEST(ANSIComposerCodec, TellsWhenAnEditWouldLoseCodes)
{
    const std::pair<const char*, bool> cases[] = {
        { "plain", false },
        { "\x1b[1;31mred\x1b[m", false },
        { "\x1b[31m\x1b[;mx", false },
        { "\x1b[44mblue ground", true },
        { "\x1b[5mblink", true },
        { "\x1b[38;5;196mextended", true },
        { "\x1b[31;38:5:1mcolon", true },
        { "a\x1b[2Jb", true },
        { "a\x1bxb", true },
        { "\x1b]0;title\x07x", true },
    };
    for (const auto& [ansi, loses] : cases)
        EXPECT_EQ(ANSIComposerCodec::losesCodes(QString::fromUtf8(ansi)), loses) << ansi;
}

TEST(ANSIComposerCodec, NamesTheSixteenColours)
{
    EXPECT_EQ(ANSIComposerCodec::colourName(3), u"Brown"_s);
    EXPECT_EQ(ANSIComposerCodec::colourName(7), u"Light Gray"_s);
    EXPECT_EQ(ANSIComposerCodec::colourName(8), u"Dark Gray"_s);
    EXPECT_EQ(ANSIComposerCodec::colourName(15), u"White"_s);
}

} // namespace
} // namespace tavren
