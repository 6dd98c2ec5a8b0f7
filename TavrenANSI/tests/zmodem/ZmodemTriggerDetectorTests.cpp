/*
 * Feeds terminal output to the trigger detector and checks how it splits each chunk into bytes to
 * show and bytes that start a transfer. The detector keeps a tail between calls when a chunk ends
 * in what may be the beginning of a start sequence, so most checks look at the terminal bytes, the
 * trigger and the tail after each feed. Fixed tables cover known sequences, and a randomised test
 * then compares many ways of cutting the same stream.
 */
#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include "ZmodemTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace tavren;
using namespace tavren::test;
using Kind = ZmodemTriggerDetector::Kind;

namespace {

// The first six bytes of a hex ZRQINIT and ZRINIT. The last two are the digits of the frame type
// and decide between download and upload.
const Bytes zrqinit = { '*', '*', 0x18, 'B', '0', '0' };
const Bytes zrinit = { '*', '*', 0x18, 'B', '0', '1' };

// What one feed call gave, copied into plain vectors so that it can be compared after later calls.
// Without a trigger, kind is empty and so is trigger.
struct Step {
    Bytes terminal;
    std::optional<Kind> kind;
    Bytes trigger;
};

Step feed(ZmodemTriggerDetector& detector, const Bytes& chunk)
{
    auto result = detector.feed(chunk);
    Step step { result.terminal.toVector(), std::nullopt, {} };
    if (result.trigger) {
        step.kind = result.trigger->kind;
        step.trigger = result.trigger->bytes.toVector();
    }
    return step;
}

Bytes tail(const ZmodemTriggerDetector& detector)
{
    return Bytes(detector.tail().begin(), detector.tail().end());
}

} // namespace

TEST(ZmodemTriggerDetector, PlainTextPassesAndLeavesNothingHeld)
{
    ZmodemTriggerDetector detector;
    Step s = feed(detector, bytes("hello"));
    EXPECT_EQ(s.terminal, bytes("hello"));
    EXPECT_FALSE(s.kind);
    EXPECT_TRUE(tail(detector).empty());
}

TEST(ZmodemTriggerDetector, FindsDownloadAndUploadStartsInOneChunk)
{
    for (auto [pattern, kind] :
        { std::pair { zrqinit, Kind::download }, std::pair { zrinit, Kind::upload } }) {
        ZmodemTriggerDetector detector;
        // The literal is split because a hex escape takes all hex digits that follow, and "\x18C"
        // would read as one number. The rest holds the lead of a binary header, which must travel
        // with the trigger untouched.
        Bytes rest = bytes("0000000000\r\x8a\x11*\x18"
                           "C\x04");
        Step s = feed(detector, cat({ bytes("rz\r"), pattern, rest }));
        EXPECT_EQ(s.terminal, bytes("rz\r"));
        EXPECT_EQ(s.kind, kind);
        EXPECT_EQ(s.trigger, cat({ pattern, rest }));
        // Once a start is found its chunk is handed over to the end, so nothing is held.
        EXPECT_TRUE(tail(detector).empty());
    }
}

TEST(ZmodemTriggerDetector, OnlyHexZrqinitAndZrinitTrigger)
{
    const std::vector<Bytes> nonTriggers = {
        { '*', '*', 0x18, 'B', '0', '2' },
        { '*', '*', 0x18, 'B', '0', 'A' },
        { '*', '*', 0x18, 'B', '1', '0' },
        { 0xAA, 0xAA, 0x18, 'B', '0', '0' }, // pads with bit 7
        { '*', 0x18, 'B', '0', '0', '0' }, // a single pad
        { '*', 0x18, 'A', 0x00, 0, 0, 0, 0, 0, 0 }, // a binary header
        { '*', '*', 0x18, 'C', '0', '0' },
    };
    for (const Bytes& input : nonTriggers) {
        ZmodemTriggerDetector detector;
        // The added text rules out a start for good, so all bytes must come out in the same call
        // with none held.
        Step s = feed(detector, cat({ input, bytes(" ok") }));
        EXPECT_FALSE(s.kind) << hex(input);
        EXPECT_EQ(s.terminal, cat({ input, bytes(" ok") })) << hex(input);
    }
}

// Walk-throughs of held-back tails, one table row per sequence of chunks.
TEST(ZmodemTriggerDetector, HeldBackTailsAcrossChunks)
{
    // What one feed must give and leave behind. tailShown counts how many bytes at the front of
    // the tail the terminal has already received.
    struct Chunk {
        Bytes input;
        Bytes terminal;
        Bytes tail;
        size_t tailShown;
        std::optional<Kind> kind = std::nullopt;
        Bytes trigger = {};
    };
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
    };
    // A chunk that ends in bare pads shows them at once but remembers up to two; from the ZDLE on,
    // bytes are held. After "a**", a lone ZDLE makes the tail "**" ZDLE with 2 shown, so a
    // following x releases just ZDLE and x. If "**" ZDLE arrives in one chunk, none is shown and x
    // releases all four. A trigger has both pads in either case.
    const std::vector<Case> cases = {
        { "** shown, then the rest",
            { { bytes("text**"), bytes("text**"), bytes("**"), 2 },
                { { 0x18, 'B', '0', '0' }, {}, {}, 0, Kind::download, zrqinit } } },
        { "**ZDLE held, then x",
            { { { 't', '*', '*', 0x18 }, bytes("t"), { '*', '*', 0x18 }, 0 },
                { bytes("x"), { '*', '*', 0x18, 'x' }, {}, 0 } } },
        { "** shown, ZDLE alone, then x",
            { { bytes("a**"), bytes("a**"), bytes("**"), 2 }, { { 0x18 }, {}, { '*', '*', 0x18 }, 2 },
                { bytes("x"), { 0x18, 'x' }, {}, 0 } } },
        { "five held, a wrong digit follows",
            { { { 'a', '*', '*', 0x18, 'B', '0' }, bytes("a"), { '*', '*', 0x18, 'B', '0' }, 0 },
                { bytes("9zz"), { '*', '*', 0x18, 'B', '0', '9', 'z', 'z' }, {}, 0 } } },
        { "five held, upload follows",
            { { { 'a', '*', '*', 0x18, 'B', '0' }, bytes("a"), { '*', '*', 0x18, 'B', '0' }, 0 },
                { bytes("1rest"), {}, {}, 0, Kind::upload, cat({ zrinit, bytes("rest") }) } } },
        { "any hex digit is held in the fifth place",
            { { { '*', '*', 0x18, 'B', 'f' }, {}, { '*', '*', 0x18, 'B', 'f' }, 0 },
                { bytes("f"), { '*', '*', 0x18, 'B', 'f', 'f' }, {}, 0 } } },
        { "*** keeps the last two",
            { { bytes("***"), bytes("***"), bytes("**"), 2 },
                { { 0x18, 'B', '0', '0' }, {}, {}, 0, Kind::download, zrqinit } } },
        { "one * at a time",
            { { bytes("x*"), bytes("x*"), bytes("*"), 1 }, { bytes("*"), bytes("*"), bytes("**"), 2 },
                { { 0x18, 'B' }, {}, { '*', '*', 0x18, 'B' }, 2 },
                { bytes("0"), {}, { '*', '*', 0x18, 'B', '0' }, 2 },
                { bytes("0"), {}, {}, 0, Kind::download, zrqinit } } },
        { "binary header start is text", { { { '*', 0x18, 'A' }, { '*', 0x18, 'A' }, {}, 0 } } },
        { "empty chunk keeps the state",
            { { bytes("**"), bytes("**"), bytes("**"), 2 }, { {}, {}, bytes("**"), 2 } } },
    };
    // Both ways of searching must pass the same table, row for row.
    for (bool anchorsOnZDLE : { true, false }) {
        for (const Case& c : cases) {
            // One detector per row, kept over its chunks, since the held tail is what the row
            // tests.
            ZmodemTriggerDetector detector;
            detector.anchorsOnZDLE = anchorsOnZDLE;
            for (size_t i = 0; i < c.chunks.size(); ++i) {
                const Chunk& chunk = c.chunks[i];
                Step s = feed(detector, chunk.input);
                SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(i)
                    + (anchorsOnZDLE ? "" : ", '*' search"));
                EXPECT_EQ(s.terminal, chunk.terminal) << hex(s.terminal);
                EXPECT_EQ(s.kind, chunk.kind);
                EXPECT_EQ(s.trigger, chunk.trigger);
                EXPECT_EQ(tail(detector), chunk.tail);
                EXPECT_EQ(detector.tailShown(), chunk.tailShown);
            }
        }
    }
}

TEST(ZmodemTriggerDetector, FlushAndReset)
{
    ZmodemTriggerDetector detector;
    EXPECT_TRUE(feed(detector, { '*', '*', 0x18, 'B' }).terminal.empty());
    auto flushed = detector.flush();
    // flush gives up the held bytes that were not shown and empties the tail, so the next part of
    // the test starts clean.
    EXPECT_EQ(Bytes(flushed.begin(), flushed.end()), (Bytes { '*', '*', 0x18, 'B' }));
    EXPECT_TRUE(tail(detector).empty());

    feed(detector, bytes("ab**"));
    EXPECT_TRUE(detector.flush().empty()); // the "**" was shown already

    feed(detector, { '*', '*', 0x18 });
    // Unlike flush, reset throws the held bytes away.
    detector.reset();
    EXPECT_EQ(feed(detector, bytes("x")).terminal, bytes("x")); // the held bytes are never shown
}

TEST(ZmodemTriggerDetector, TheFirstOfTwoStartsWinsAndTheSecondRidesAlong)
{
    ZmodemTriggerDetector detector;
    Step s = feed(detector, cat({ bytes("a"), zrinit, bytes("b"), zrqinit }));
    EXPECT_EQ(s.kind, Kind::upload);
    // The trigger runs from the first start to the end of the chunk; the later one is part of its
    // bytes and is not reported separately.
    EXPECT_EQ(s.trigger, cat({ zrinit, bytes("b"), zrqinit }));
}

// However a stream is cut into chunks, the bytes before the start reach the terminal once, in order, and
// the trigger carries the start and everything after it; only a "*" or "**" may be both shown and in
// the trigger.  A stream without a start reaches the terminal whole.  The ZDLE-anchored search and the
// plain '*' search give the same results for every chunk.
TEST(ZmodemTriggerDetector, EverySplitOfAStreamAgrees)
{
    // A fixed seed gives the same streams in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // '*' is listed three times to make pads, and so partial starts, frequent.
    const Bytes alphabet = { '*', '*', '*', 0x18, 'B', '0', '1', 'a', '\r', 0xAA };
    for (int round = 0; round < 400; ++round) {
        Bytes stream(rng() % 40);
        for (uint8_t& b : stream)
            b = alphabet[rng() % alphabet.size()];
        // Even rounds get a start appended, ZRQINIT when the round divides by 4 and ZRINIT
        // otherwise. Odd rounds stay random, though a start may still arise by chance.
        if (round % 2 == 0)
            stream = cat({ stream, round % 4 == 0 ? zrqinit : zrinit, bytes("data") });

        ZmodemTriggerDetector whole;
        // The same stream fed in one piece is the reference. Its kind is not derived from the
        // round number, because the random part may hold an earlier start.
        Step reference = feed(whole, stream);
        for (int split = 0; split < 20; ++split) {
            ZmodemTriggerDetector detector;
            ZmodemTriggerDetector padSearch;
            padSearch.anchorsOnZDLE = false;
            Bytes shown;
            std::optional<Kind> kind;
            Bytes trigger;
            // Feeds chunks of 1 to 7 bytes and stops at the first start, as everything after it
            // belongs to the trigger.
            for (size_t at = 0; at < stream.size() && !kind;) {
                size_t length = std::min<size_t>(1 + rng() % 7, stream.size() - at);
                Bytes chunk(
                    stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + length));
                Step s = feed(detector, chunk);
                Step p = feed(padSearch, chunk);
                EXPECT_EQ(s.terminal, p.terminal);
                EXPECT_EQ(s.kind, p.kind);
                EXPECT_EQ(s.trigger, p.trigger);
                shown.insert(shown.end(), s.terminal.begin(), s.terminal.end());
                // A start is six bytes long and the sixth settles the matter, so five is the most
                // that can be pending.
                EXPECT_LE(detector.tail().size(), 5u);
                // Must come before the block below, which takes the unread rest of the stream from
                // this position.
                at += length;
                if (s.kind) {
                    kind = s.kind;
                    trigger = s.trigger;
                    // The detector's trigger ends with its own chunk. Adding the bytes not yet fed
                    // makes it comparable with the reference, which had them all.
                    trigger.insert(trigger.end(), stream.begin() + static_cast<long>(at), stream.end());
                }
            }
            if (!kind) {
                // Without a start the stream may end in a held tail, which has to be released
                // before shown is complete.
                auto rest = detector.flush();
                shown.insert(shown.end(), rest.begin(), rest.end());
            }
            ASSERT_EQ(kind, reference.kind) << hex(stream);
            // Stops the test if too much was shown, since the prefix built below would then run
            // past the stream.
            ASSERT_LE(shown.size(), stream.size());
            EXPECT_EQ(shown, Bytes(stream.begin(), stream.begin() + static_cast<long>(shown.size())))
                << hex(stream);
            if (!kind) {
                EXPECT_EQ(shown.size(), stream.size()) << hex(stream);
                continue;
            }
            EXPECT_EQ(trigger, reference.trigger) << hex(stream);
            // The reference trigger reaches to the end of the stream, so the difference is where
            // the start begins: 20 bytes with a trigger of 10 put it at 10. Between 10 and 12
            // bytes may then have been shown, the extra two being pads that ended an earlier
            // chunk.
            size_t start = stream.size() - reference.trigger.size();
            EXPECT_GE(shown.size(), start) << hex(stream);
            EXPECT_LE(shown.size(), start + 2) << hex(stream);
        }
    }
}
