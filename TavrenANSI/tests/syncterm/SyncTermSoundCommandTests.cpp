/*
 * Feeds command text straight to SyncTermSoundCommand and checks what it makes of it, with no
 * mixer or sound output. The first test compares the verb, options, flags and body a text is split
 * into. The others cover reading an option as a whole number, turning a level text into decibels,
 * and turning decibels into a gain. The last two steps chain, level text to decibels to gain.
 */
#include "TavrenANSI/syncterm/SyncTermSoundCommand.h"

#include <gtest/gtest.h>

using tavren::SyncTermSoundCommand;

namespace {

// One command text and the parts it must split into; a case passes only if all four parts match.
struct ParseCase {
    std::string text;
    std::string verb;
    std::map<std::string, std::string, std::less<>> options;
    std::set<std::string, std::less<>> flags;
    // Absent and empty differ: "Queue;C=2" has no body, while the trailing semicolon in
    // "Queue;C=2;" gives an empty one.
    std::optional<std::string> body;
};

} // namespace

TEST(SyncTermSoundCommand, ParsesOptionsFlagsAndBody)
{
    // For Queue, an empty token starts the body, which runs from there to the end, so
    // "C=2;;rest;of" leaves ";rest;of" with its first semicolon. For Load and LoadBlob, the first
    // token that is not an uppercase key with "=" starts it, and later semicolons belong to it.
    const ParseCase cases[] = {
        { "Flush", "Flush", {}, {}, std::nullopt },
        { "Queue;C=2;S=3", "Queue", { { "C", "2" }, { "S", "3" } }, {}, std::nullopt },
        { "Queue;C=2;S=3;L;V=50", "Queue", { { "C", "2" }, { "S", "3" }, { "V", "50" } }, { "L" },
            std::nullopt },
        { "Queue;C=2;C=4", "Queue", { { "C", "4" } }, {}, std::nullopt }, // a later key wins
        { "Queue;=7;C=2", "Queue", { { "", "7" }, { "C", "2" } }, {},
            std::nullopt }, // an empty key is uppercase enough
        { "Queue;C=a=b", "Queue", { { "C", "a=b" } }, {}, std::nullopt },
        { "Queue;C=2;lower;S=3", "Queue", { { "C", "2" } }, {}, std::nullopt }, // stops at a foreign token
        { "Queue;C=2;;rest;of", "Queue", { { "C", "2" } }, {}, std::string(";rest;of") },
        { "Queue;C=2;", "Queue", { { "C", "2" } }, {}, std::string("") },
        { "Load;S=0;ding.wav", "Load", { { "S", "0" } }, {}, std::string("ding.wav") },
        { "Load;S=0;a;b.wav", "Load", { { "S", "0" } }, {}, std::string("a;b.wav") },
        { "Load;S=0;L;x", "Load", { { "S", "0" } }, {}, std::string("L;x") }, // no flags for Load
        { "Load;S=0;x=1.wav", "Load", { { "S", "0" } }, {}, std::string("x=1.wav") },
        { "LoadBlob;S=3;UklG;RkY=", "LoadBlob", { { "S", "3" } }, {}, std::string("UklG;RkY=") },
        { "LoadBlob;S=3;QUJD=", "LoadBlob", { { "S", "3" }, { "QUJD", "" } }, {},
            std::nullopt }, // looks like an option
        { "load;S=0;x", "load", { { "S", "0" } }, {}, std::nullopt }, // only the exact verbs take a body
        { "Volume;C=2;VL=100;VR=50", "Volume", { { "C", "2" }, { "VL", "100" }, { "VR", "50" } }, {},
            std::nullopt },
    };
    for (const ParseCase& c : cases) {
        SyncTermSoundCommand command = SyncTermSoundCommand::parse(c.text);
        EXPECT_EQ(command.verb, c.verb) << c.text;
        EXPECT_EQ(command.options, c.options) << c.text;
        EXPECT_EQ(command.flags, c.flags) << c.text;
        EXPECT_EQ(command.body, c.body) << c.text;
    }
}

TEST(SyncTermSoundCommand, NumbersAreWholeDecimalIntegers)
{
    // The whole text must be one number: spaces, trailing letters and fractions give no value. The
    // last case is beyond the int64_t range and must be refused, not wrapped or clamped.
    const std::pair<std::string, std::optional<int64_t>> cases[] = {
        { "3", 3 },
        { "-1", -1 },
        { "+7", 7 },
        { "007", 7 },
        { "255", 255 },
        { "", std::nullopt },
        { " 3", std::nullopt },
        { "3 ", std::nullopt },
        { "3x", std::nullopt },
        { "1.5", std::nullopt },
        { "+", std::nullopt },
        { "+-3", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        // An empty text still makes the option "S" with an empty value; the check after the loop
        // covers the option missing altogether. Both give no number.
        SyncTermSoundCommand command = SyncTermSoundCommand::parse("Queue;S=" + text);
        EXPECT_EQ(command.number("S"), expected) << "'" << text << "'";
    }
    EXPECT_EQ(SyncTermSoundCommand::parse("Queue").number("S"), std::nullopt);
}

TEST(SyncTermSoundCommand, LevelsInDecibelsOrPercent)
{
    // A plain number is a percentage, converted as 20 * log10(p / 100), so 50 gives -6.0206. Zero
    // and below have no finite logarithm and give -60. A dB suffix in any case is taken as it
    // stands, even above 0, and unreadable text means 0 dB, full level.
    const std::pair<std::string, double> cases[] = {
        { "100", 0.0 },
        { "50", -6.0206 },
        { "25.5", -11.8692 },
        { "150", 0.0 }, // above 100 counts as 100
        { "0", -60.0 },
        { "-20", -60.0 },
        { "-3dB", -3.0 },
        { "-3DB", -3.0 },
        { "-3db", -3.0 },
        { "+6dB", 6.0 },
        { "0dB", 0.0 },
        { "-0.5Db", -0.5 },
        { "loud", 0.0 }, // unreadable
        { "", 0.0 },
        { "dB", 0.0 },
        { " 50", 0.0 }, // no leading white space
        { "50%", 0.0 },
        { "nan", 0.0 }, // non-finite levels would poison every sample
        { "infdB", 0.0 },
    };
    // The tolerance allows for the table's decibels being rounded to four places.
    for (const auto& [text, decibels] : cases)
        EXPECT_NEAR(SyncTermSoundCommand::levelDecibels(text), decibels, 1e-4) << "'" << text << "'";
}

TEST(SyncTermSoundCommand, GainFromDecibels)
{
    // The gain is 10^(dB / 20): -12 / 20 = -0.6, and 10^-0.6 is about 0.2512.
    EXPECT_NEAR(SyncTermSoundCommand::gainForDecibels(-12.0), 0.25118864, 1e-8);
    EXPECT_EQ(SyncTermSoundCommand::gainForDecibels(0.0), 1.0); // exactly: no scaling at all
    // Percent to decibels to gain must come back to the fraction: 50 to -6.0206 dB to 0.5.
    EXPECT_NEAR(SyncTermSoundCommand::gainForDecibels(SyncTermSoundCommand::levelDecibels("50")), 0.5, 1e-9);
    EXPECT_NEAR(SyncTermSoundCommand::gainForDecibels(-60.0), 0.001, 1e-12);
}
