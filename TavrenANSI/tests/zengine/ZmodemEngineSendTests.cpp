// The send role against a scripted receiver.
#include "ZmodemEngineTestSupport.h"

#include "TavrenANSI/zmodem/ZmodemCRC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace tavren;
using namespace tavren::test;
using Kind = ZmodemState::Kind;

namespace {

// Makes an offer whose size is taken from its data, so the two agree, and which has no
// modification date.
ZmodemFileOffer memoryOffer(std::string name, const Bytes& data)
{
    return ZmodemFileOffer(std::move(name), static_cast<int64_t>(data.size()), std::nullopt, data);
}

// A sender that has offered its files to a receiver announcing CRC-32 (or not).
struct Sender {
    // Goes through the opening of a session. The actions of start() are dropped, and those that
    // answer the receiver's ZRINIT are kept in `offer`. Of the two flag values, 0x23 has the bit
    // 0x20 that announces CRC-32 and 0x03 lacks it. With an empty list there is nothing to offer,
    // and the ZRINIT takes the engine to the end of the session.
    explicit Sender(
        std::vector<ZmodemFileOffer> files, bool crc32 = true, ZmodemFileReaderFactory readers = {})
        : engine(ZmodemRole::send, false, clock.clock())
    {
        engine.start(std::move(files), std::move(readers));
        offer = engine.receive(RemotePeer::hexFlags(ZFrameType::ZRINIT, crc32 ? 0x23 : 0x03));
    }
    ZmodemActions zrpos(int64_t position)
    {
        return engine.receive(RemotePeer::hex(ZFrameType::ZRPOS, position));
    }
    ZmodemActions zack(int64_t position)
    {
        return engine.receive(RemotePeer::hex(ZFrameType::ZACK, position));
    }
    // The receiver takes the header of a resend and rejects the data behind it.
    ZmodemActions refuseResend(int64_t position)
    {
        // The ZACK has its own statement because the order in which function arguments are
        // evaluated is not specified, and the request must come after it.
        ZmodemActions data = zack(position);
        return join(std::move(data), zrpos(position));
    }

    // Must stay ahead of the engine: members are constructed in this order, and the engine is
    // given clock.clock().
    FakeClock clock;
    ZmodemEngine engine;
    ZmodemActions offer;
};

TEST(ZmodemSendOffer, ZfileCarriesTheLowerCasedNameAndSizeAsBinary)
{
    for (bool crc32 : { false, true }) {
        SCOPED_TRACE(crc32);
        Sender s({ ZmodemFileOffer("Ärger MIT Daten.TXT", 1234, std::nullopt, pattern(1234)) }, crc32);
        // The action keeps the name as it was offered; the lower-cased form appears on the wire
        // alone.
        EXPECT_EQ(describe(s.offer), "sendBytes fileStarted(Ärger MIT Daten.TXT, 1234)");
        auto wire = parseWire(sentBytes(s.offer), crc32);
        ASSERT_EQ(wire.frames.size(), 1u);
        const Frame& zfile = wire.frames[0];
        EXPECT_EQ(zfile.header.type, ZFrameType::ZFILE);
        EXPECT_EQ(zfile.header.encoding, crc32 ? ZHeaderEncoding::ZBIN32 : ZHeaderEncoding::ZBIN);
        // The flags are sent in reverse order, so the last of the four bytes is ZF0, and the value
        // 1 there asks for a binary transfer.
        std::array<uint8_t, 4> flags { 0, 0, 0, 1 };
        EXPECT_EQ(zfile.header.data, flags);
        ASSERT_EQ(zfile.subpackets.size(), 1u);
        EXPECT_EQ(zfile.subpackets[0].end, ZSubpacketEnd::ZCRCW);
        // The "Ä" is lower-cased too, not just the ASCII letters. It takes two bytes in UTF-8,
        // which makes the name 20 bytes; with "1234" and two NULs that is 26.
        EXPECT_EQ(zfile.subpackets[0].data,
            bytes(std::string("ärger mit daten.txt\0"
                              "1234\0",
                26)));
        EXPECT_EQ(s.engine.state().kind, Kind::fileNegotiation);
    }
}

// The time follows the size in octal seconds since 1970, the fraction dropped; an offer without one,
// or with one before 1970, ends at the size.
TEST(ZmodemSendOffer, TheModificationTimeFollowsTheSizeInOctal)
{
    using namespace std::chrono;
    using Date = ZmodemFileOffer::Date;
    // 1700000000 seconds are 14524770400 in octal, and the 999 milliseconds do not round it up.
    // Second 0 is a valid time and is written as " 0", while one second earlier is left out like a
    // missing date.
    const struct {
        std::optional<Date> date;
        std::string after;
    } cases[] = {
        { std::nullopt, "" },
        { Date(seconds(0)), " 0" },
        { Date(seconds(1700000000) + milliseconds(999)), " 14524770400" },
        { Date(seconds(-1)), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        Sender s({ ZmodemFileOffer("f", 3, c.date, bytes("abc")) });
        auto wire = parseWire(sentBytes(s.offer), true);
        ASSERT_EQ(wire.frames.size(), 1u);
        std::string expected = "f";
        // Appended as a character, since a NUL inside a literal would end it. The third case
        // expects "f", NUL, "3 14524770400", NUL.
        expected += '\0';
        expected += "3" + c.after;
        expected += '\0';
        EXPECT_EQ(wire.frames[0].subpackets.at(0).data, bytes(expected));
    }
}

TEST(ZmodemSendOffer, ARepeatedRequestRepeatsTheOfferWithoutASecondStart)
{
    Sender s({ memoryOffer("a", bytes("abc")) });
    // Both requests mean that the receiver has not taken the offer yet. The ZFILE goes out again,
    // but the file was already reported as started.
    for (ZFrameType request : { ZFrameType::ZRINIT, ZFrameType::ZNAK }) {
        auto actions = s.engine.receive(RemotePeer::hexFlags(request, 0x23));
        EXPECT_EQ(describe(actions), "sendBytes");
        EXPECT_EQ(sentHeaders(actions).at(0).type, ZFrameType::ZFILE);
    }
}

// rz sends a ZRINIT when it starts and another in answer to our ZRQINIT, so the first offer goes out
// twice and is answered twice.  The second answer is about the same file.
TEST(ZmodemSendOffer, TheAnswerToARepeatedOfferIsNotTakenForTheNextFile)
{
    {
        Sender s({ memoryOffer("old", bytes("abc")), memoryOffer("new", bytes("defg")) });
        s.engine.receive(RemotePeer::hexFlags(ZFrameType::ZRINIT, 0x23)); // the offer again
        // The first ZSKIP moves on to "new". The second one answers the other copy of the offer
        // for "old", and taking it at face value would skip "new" without the receiver having seen
        // it.
        auto skipped = s.engine.receive(RemotePeer::hex(ZFrameType::ZSKIP));
        EXPECT_EQ(describe(skipped), "sendBytes fileStarted(new, 4)");
        EXPECT_TRUE(s.engine.receive(RemotePeer::hex(ZFrameType::ZSKIP)).empty());
        EXPECT_EQ(s.engine.state().kind, Kind::fileNegotiation);
        // The request for position 0 is then taken for "new": its data and a ZEOF make two frames.
        auto data = parseWire(sentBytes(s.zrpos(0)), true);
        ASSERT_EQ(data.frames.size(), 2u);
        EXPECT_EQ(data.frames[0].subpackets.at(0).data, bytes("defg"));
    }
    {
        Sender s({ memoryOffer("big", pattern(100000)) });
        s.engine.receive(RemotePeer::hexFlags(ZFrameType::ZRINIT, 0x23));
        s.zrpos(0);
        s.engine.sendMore();
        EXPECT_TRUE(s.zrpos(0).empty()); // the same answer again: the stream goes on
        // A real resend request halves the block size, so 8192 shows that this one was not counted
        // as an error.
        EXPECT_EQ(s.engine.blockSize(), 8192);
        EXPECT_EQ(sentHeaders(s.zrpos(0)).at(0).type, ZFrameType::ZDATA); // a real request restarts it
    }
}

TEST(ZmodemSendOffer, InitiatingAnswersChallengesAndRefusesOtherFrames)
{
    ZmodemEngine engine(ZmodemRole::send);
    // No ZRINIT has arrived yet, so the engine is still initiating and the list of files does not
    // matter.
    engine.start({});
    auto challenge = ZmodemFrameEncoder::encodeHexHeader(
        ZmodemHeader(ZFrameType::ZCHALLENGE, { 1, 2, 3, 4 }, ZHeaderEncoding::ZHEX));
    // A challenge is answered by sending its four bytes back unchanged in a ZACK.
    auto answer = sentHeaders(engine.receive(challenge));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].type, ZFrameType::ZACK);
    EXPECT_EQ(answer[0].data, (std::array<uint8_t, 4> { 1, 2, 3, 4 }));
    // Even ZABORT gets a ZNAK here and does not end the session, unlike in the later states.
    for (ZFrameType other : { ZFrameType::ZRQINIT, ZFrameType::ZNAK, ZFrameType::ZABORT, ZFrameType::ZDATA })
        EXPECT_EQ(sentHeaders(engine.receive(RemotePeer::hex(other))).at(0).type, ZFrameType::ZNAK);
    EXPECT_EQ(engine.state().kind, Kind::initiating);
}

// The three shapes of a stream: several chunks, exactly one block, and nothing at all.
TEST(ZmodemSendData, StreamsBlocksAndEndsWithZcrceAndZeof)
{
    struct Case {
        size_t size;
        std::vector<size_t> chunks; // data bytes per sendBytes, the first with its ZDATA header
    };
    // 20000 bytes are two full blocks and 3616 more. Exactly 8192 bytes must end with ZCRCE on
    // that one block, without an empty subpacket after it. An empty file has no ZDATA frame at
    // all, just the ZEOF.
    for (const Case& c : { Case { 20000, { 8192, 8192, 3616 } }, Case { 8192, { 8192 } }, Case { 0, {} } }) {
        SCOPED_TRACE(c.size);
        Bytes data = pattern(c.size);
        Sender s({ memoryOffer("f.bin", data) });
        ZmodemActions all = s.zrpos(0);
        // Parsed before the loop adds to `all`, so it shows what the request alone produced.
        ParsedWire first = parseWire(sentBytes(all), true);
        while (s.engine.hasPendingSend())
            all = join(all, s.engine.sendMore());
        ParsedWire wire = parseWire(sentBytes(all), true);

        // One ZDATA frame holds the whole file however many calls produced it, because the later
        // chunks continue it without a header. The ZEOF is the other frame.
        ASSERT_EQ(wire.frames.size(), c.chunks.empty() ? 1u : 2u);
        const Frame& eof = wire.frames.back();
        EXPECT_EQ(eof.header.type, ZFrameType::ZEOF);
        EXPECT_EQ(eof.header.position(), static_cast<int64_t>(c.size));
        EXPECT_EQ(eof.header.encoding, ZHeaderEncoding::ZBIN32);
        if (!c.chunks.empty()) {
            const Frame& zdata = wire.frames[0];
            EXPECT_EQ(zdata.header.type, ZFrameType::ZDATA);
            EXPECT_EQ(zdata.header.position(), 0);
            ASSERT_EQ(zdata.subpackets.size(), c.chunks.size());
            Bytes joined;
            for (size_t i = 0; i < c.chunks.size(); ++i) {
                EXPECT_EQ(zdata.subpackets[i].data.size(), c.chunks[i]);
                // ZCRCG says that more follows in this frame, and ZCRCE closes it. The receiver
                // expects a header after ZCRCE, so it may stand on the last subpacket alone.
                EXPECT_EQ(zdata.subpackets[i].end,
                    i + 1 == c.chunks.size() ? ZSubpacketEnd::ZCRCE : ZSubpacketEnd::ZCRCG);
                joined.insert(joined.end(), zdata.subpackets[i].data.begin(), zdata.subpackets[i].data.end());
            }
            EXPECT_EQ(joined, data);
            EXPECT_EQ(first.frames[0].subpackets.size(), 1u); // one chunk per call
        }
        // The last chunk and ZEOF are separate sendBytes, then the end-of-file progress.
        if (c.size == 0) {
            EXPECT_EQ(describe(all), "sendBytes");
        } else {
            ASSERT_GE(all.size(), 3u);
            // The range leaves out the last action, which is checked on its own below. The clock
            // has not moved, so this final progress does not depend on time having passed.
            EXPECT_EQ(describe({ all.end() - 3, all.end() - 1 }), "sendBytes sendBytes");
            ASSERT_TRUE(all.back().is<ZmodemAction::Progress>());
            const ZmodemProgress* last = &all.back().get<ZmodemAction::Progress>()->progress;
            EXPECT_EQ(last->bytesTransferred, static_cast<int64_t>(c.size));
            EXPECT_EQ(last->totalBytes, static_cast<int64_t>(c.size));
            EXPECT_EQ(last->fileCount, 1);
        }
        EXPECT_FALSE(s.engine.hasPendingSend());
    }
}

TEST(ZmodemSendData, Crc16ReceiverGetsCrc16FramesThroughout)
{
    Sender s({ memoryOffer("f", pattern(100)) }, false);
    // The second argument makes the parser expect 16-bit CRCs. The 100 bytes fit into one block,
    // so ZDATA and ZEOF both come out of this one call.
    ParsedWire wire = parseWire(sentBytes(s.zrpos(0)), false);
    ASSERT_EQ(wire.frames.size(), 2u);
    EXPECT_EQ(wire.frames[0].header.encoding, ZHeaderEncoding::ZBIN);
    EXPECT_EQ(wire.frames[0].subpackets.at(0).data, pattern(100));
    EXPECT_EQ(wire.frames[1].header.encoding, ZHeaderEncoding::ZBIN);
}

TEST(ZmodemSendData, ZrposHalvesTheBlockAndThirtyTwoGoodChunksDoubleIt)
{
    Sender s({ memoryOffer("f", pattern(1 << 20)) });
    s.zrpos(0);
    s.engine.sendMore();
    // The first request answered the offer and left the block at 8192; this one asks for a resend
    // and halves it to 4096. The data follows once the header has been acknowledged.
    s.zrpos(4096);
    ParsedWire resent = parseWire(sentBytes(s.zack(4096)), true);
    ASSERT_EQ(resent.frames.size(), 1u);
    EXPECT_EQ(resent.frames[0].header.type, ZFrameType::ZDATA);
    EXPECT_EQ(resent.frames[0].header.position(), 4096);
    EXPECT_EQ(resent.frames[0].subpackets.at(0).data.size(), 4096u);
    // The chunk sent after the ZACK was the first good one, so 31 more make 32, and the chunk
    // after them is back at 8192. These chunks have no header of their own, which is why they are
    // read as loose subpackets.
    for (int i = 1; i <= 31; ++i) {
        ParsedWire chunk = parseWire(sentBytes(s.engine.sendMore()), true, true);
        ASSERT_EQ(chunk.loose.size(), 1u);
        EXPECT_EQ(chunk.loose[0].data.size(), 4096u) << i;
    }
    EXPECT_EQ(parseWire(sentBytes(s.engine.sendMore()), true, true).loose.at(0).data.size(), 8192u);

    // Five halvings take the block from 8192 to 256, and the remaining three leave it there. The
    // positions differ so that none is taken for a repeat, and they rise so that the retry limit
    // is not reached.
    for (int i = 0; i < 8; ++i)
        s.zrpos(8192 * (i + 1));
    EXPECT_EQ(s.engine.blockSize(), 256);
}

// Requests that follow progress start the count again; requests that do not still run out.
TEST(ZmodemSendData, RetryLimitCountsOnlyRequestsWithoutProgress)
{
    {
        Sender s({ memoryOffer("f", pattern(1 << 20)) });
        s.zrpos(0);
        // Each request lies 1000 bytes beyond the one before, so the count starts again and ends
        // at 1, for the latest request.
        for (int i = 1; i <= 40; ++i)
            EXPECT_EQ(failure(s.zrpos(1000 * i)), std::nullopt) << i;
        EXPECT_EQ(s.engine.retryCount(), 1);
        EXPECT_EQ(s.engine.state().kind, Kind::transferring);
    }
    {
        Sender s({ memoryOffer("f", pattern(1 << 20)) });
        s.zrpos(0);
        EXPECT_EQ(failure(s.zrpos(5000)), std::nullopt);
        // The request for 5000 is the first, and nine refusals bring the count to 10, which is
        // still allowed. The eleventh fails.
        for (int i = 2; i <= 10; ++i)
            EXPECT_EQ(failure(s.refuseResend(5000)), std::nullopt) << i;
        EXPECT_EQ(failure(s.refuseResend(5000)), ZmodemError::tooManyErrors());
        EXPECT_EQ(s.engine.state(), ZmodemState::failed(ZmodemError::tooManyErrors()));
    }
    {
        // Going back is no progress either.
        Sender s({ memoryOffer("f", pattern(1 << 20)) });
        s.zrpos(0);
        s.zrpos(100000);
        // These positions all lie below 100000, so they add to its count of 1 until it is 10. The
        // request for 50 is the eleventh, although no position was asked for twice.
        for (int i = 1; i < 10; ++i)
            EXPECT_EQ(failure(s.zrpos(100000 - i)), std::nullopt) << i;
        EXPECT_EQ(failure(s.zrpos(50)), ZmodemError::tooManyErrors());
    }
    {
        // The ZACK of a resend header is no progress; a request beyond it is.
        Sender s({ memoryOffer("f", pattern(1 << 20)) });
        s.zrpos(0);
        s.zrpos(5000);
        for (int i = 2; i <= 10; ++i)
            s.refuseResend(5000);
        EXPECT_EQ(s.engine.retryCount(), 10);
        // The count is at its limit here. If the ZACK did not matter and neither did the new
        // position, the next request would end the transfer; because 9000 is beyond 5000 it starts
        // again at 1.
        s.zack(5000);
        EXPECT_EQ(failure(s.zrpos(9000)), std::nullopt);
        EXPECT_EQ(s.engine.retryCount(), 1);
    }
}

// What the receiver says after a resend request, and what the sender does about it.  The stream has gone
// well past the position asked for, as on a deep line, and a receiver that reads what was on its way asks
// for the same position again, any number of times, before it gets to the resend.
TEST(ZmodemSendData, ARepeatedRequestIsAnsweredByTheResendOnItsWay)
{
    // What the receiver does next: asks again for the same position, acknowledges the resend
    // header, acknowledges another position, says nothing until the time-out, or asks for another
    // position.
    enum class Step { repeat, ack, ackOther, silence, requestOther };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int64_t> dataBlocks; // the positions of the data sent after the first request
        std::optional<ZmodemError> error;
        int64_t retryCount;
    };
    // One block from the request and eight from the loop put the stream at 73728, so both
    // positions lie in data that has already been sent.
    constexpr int64_t asked = 16384;
    constexpr int64_t other = 30000;
    std::vector<Step> echoesThenAck(40, Step::repeat); // far more than the error limit
    echoesThenAck.push_back(Step::ack);
    // Each pair accepts the header and then refuses the data. The first request has made the count
    // 1, so the tenth pair brings it to 11 and the transfer fails.
    std::vector<Step> tenRefusals;
    for (int i = 0; i < 10; ++i)
        tenRefusals.insert(tenRefusals.end(), { Step::ack, Step::repeat });
    // The retry count starts at 1 for the first request. A refusal after the ZACK and a time-out
    // add one each, while a repeat before the ZACK adds nothing. In the last row the request for
    // 30000 goes beyond 16384, so it starts the count again, and no data is sent because its own
    // header has not been acknowledged.
    const Case cases[] = {
        { "the ZACK of the resend header lets the data follow", { Step::ack }, { asked }, {}, 1 },
        { "repeats before the ZACK send nothing and count nothing", echoesThenAck, { asked }, {}, 1 },
        { "a request after the ZACK is about the data and counts", { Step::ack, Step::repeat }, { asked }, {},
            2 },
        { "a receiver that refuses the data every time runs out of tries", tenRefusals,
            std::vector<int64_t>(10, asked), ZmodemError::tooManyErrors(), 11 },
        { "silence: the header again, as a time-out", { Step::silence, Step::ack }, { asked }, {}, 2 },
        { "a repeat and then silence: the header again, counted", { Step::repeat, Step::silence, Step::ack },
            { asked }, {}, 2 },
        { "a ZACK for another position leaves the resend waiting", { Step::ackOther }, {}, {}, 1 },
        { "a request for another position is a request of its own", { Step::repeat, Step::requestOther }, {},
            {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sender s({ memoryOffer("f", pattern(1 << 20)) });
        s.zrpos(0);
        for (int i = 0; i < 8; ++i)
            s.engine.sendMore();
        ZmodemActions all = s.zrpos(asked);
        std::vector<int64_t> dataBlocks;
        // Notes the frames that carry file data. A resend header also comes as ZDATA, but with an
        // empty subpacket, so it is left out. The actions are collected as well, for the check of
        // the error at the end.
        auto noteDataBlocks = [&](const ZmodemActions& actions) {
            // Each answer starts with a header: a receiver that asked for a resend looks for one.
            for (const Frame& frame : parseWire(sentBytes(actions), true).frames)
                if (frame.header.type == ZFrameType::ZDATA && !frame.subpackets.at(0).data.empty())
                    dataBlocks.push_back(frame.header.position());
            all = join(std::move(all), actions);
        };
        // The resend begins with an empty subpacket ending in ZCRCW, which obliges the receiver to
        // answer. Until that ZACK arrives, a repeated request can only come from a receiver still
        // reading older data; after it, the same request is about the new data.
        const ParsedWire resend = parseWire(sentBytes(all), true);
        ASSERT_EQ(resend.frames.size(), 1u);
        EXPECT_EQ(resend.frames[0].header.position(), asked);
        ASSERT_EQ(resend.frames[0].subpackets.size(), 1u);
        EXPECT_TRUE(resend.frames[0].subpackets[0].data.empty());
        EXPECT_EQ(resend.frames[0].subpackets[0].end, ZSubpacketEnd::ZCRCW);
        EXPECT_FALSE(s.engine.hasPendingSend()); // nothing follows the header until its ZACK
        for (Step step : c.steps) {
            switch (step) {
            case Step::repeat:
                noteDataBlocks(s.zrpos(asked));
                break;
            case Step::ack:
                noteDataBlocks(s.zack(asked));
                break;
            // One byte off is enough: the ZACK must name the position of the resend, or it may
            // belong to something sent earlier.
            case Step::ackOther:
                noteDataBlocks(s.zack(asked + 1));
                break;
            case Step::silence:
                noteDataBlocks(s.engine.timeout());
                break;
            case Step::requestOther:
                noteDataBlocks(s.zrpos(other));
                break;
            }
        }
        EXPECT_EQ(dataBlocks, c.dataBlocks);
        EXPECT_EQ(failure(all), c.error);
        EXPECT_EQ(s.engine.retryCount(), c.retryCount);
    }
}

TEST(ZmodemSendData, ZrposBeyondTheDataEndsTheFile)
{
    Sender s({ memoryOffer("f", pattern(100)) });
    auto headers = sentHeaders(s.zrpos(500));
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].type, ZFrameType::ZEOF);
    // The ZEOF carries the position asked for and not the file's size of 100, as a receiver
    // accepts the end of a file only at the position it has reached itself.
    EXPECT_EQ(headers[0].position(), 500);
}

TEST(ZmodemSendBatch, ZskipAndZrinitMoveOnAndTheEndIsZfinThenOO)
{
    Sender s({ memoryOffer("one", pattern(50000)), memoryOffer("two", bytes("xyz")),
        memoryOffer("three", bytes("3")) });
    s.zrpos(0);
    // One block of the 50000 bytes has gone, so the skip arrives in the middle of the stream and
    // must drop the rest.
    ASSERT_TRUE(s.engine.hasPendingSend());
    auto skipped = s.engine.receive(RemotePeer::hex(ZFrameType::ZSKIP));
    EXPECT_FALSE(s.engine.hasPendingSend());
    EXPECT_EQ(describe(skipped), "sendBytes fileStarted(two, 3)");

    // "two" fits into one block and is sent whole, so the ZRINIT that follows is the receiver's
    // sign that it is ready for the next file.
    s.zrpos(0);
    auto next = s.engine.receive(RemotePeer::hexFlags(ZFrameType::ZRINIT, 0x23));
    EXPECT_EQ(describe(next), "sendBytes fileStarted(three, 1)");
    // This skip comes before any data of the last file. With nothing left to offer, the engine
    // goes straight to ZFIN.
    auto skippedInNegotiation = s.engine.receive(RemotePeer::hex(ZFrameType::ZSKIP));
    EXPECT_EQ(sentHeaders(skippedInNegotiation).at(0).type, ZFrameType::ZFIN);
    EXPECT_EQ(s.engine.state().kind, Kind::finishing);

    EXPECT_TRUE(s.engine.receive(RemotePeer::hex(ZFrameType::ZCAN)).empty()); // ignored while finishing
    auto end = s.engine.receive(RemotePeer::hex(ZFrameType::ZFIN));
    EXPECT_EQ(describe(end), "sendBytes completed");
    EXPECT_EQ(end[0].get<ZmodemAction::SendBytes>()->bytes, bytes("OO"));
    EXPECT_EQ(s.engine.state().kind, Kind::completed);
}

TEST(ZmodemSendBatch, OOInsteadOfZfinAlsoCompletes)
{
    // In the second case the first "O" arrives alone, so the engine has to remember it until the
    // next call.
    for (const std::vector<Bytes>& chunks :
        std::vector<std::vector<Bytes>> { { bytes("OO") }, { bytes("O"), bytes("O") } }) {
        Sender s({});
        ZmodemActions last;
        for (const Bytes& chunk : chunks)
            last = s.engine.receive(chunk);
        // No "OO" goes back here, unlike after a ZFIN: the peer has already left the session.
        EXPECT_EQ(describe(last), "completed");
    }
}

TEST(ZmodemSendBatch, AbortsDuringNegotiationAndTransfer)
{
    for (ZFrameType abort : { ZFrameType::ZABORT, ZFrameType::ZCAN }) {
        Sender negotiating({ memoryOffer("f", pattern(100000)) });
        EXPECT_EQ(failure(negotiating.engine.receive(RemotePeer::hex(abort))), ZmodemError::remoteAborted());
        // 100000 bytes take many blocks, so data is still pending when the abort comes, and it
        // must not be sent afterwards.
        Sender streaming({ memoryOffer("f", pattern(100000)) });
        streaming.zrpos(0);
        EXPECT_EQ(failure(streaming.engine.receive(RemotePeer::hex(abort))), ZmodemError::remoteAborted());
        EXPECT_FALSE(streaming.engine.hasPendingSend());
    }
}

TEST(ZmodemSendBatch, ZcrcIsAnsweredWithTheCrcOfTheFirstBytes)
{
    Bytes data = pattern(100000);
    Sender s({ memoryOffer("f", data) });
    for (int64_t count : { int64_t { 70000 }, int64_t { 0 } }) {
        auto headers = sentHeaders(s.engine.receive(RemotePeer::hex(ZFrameType::ZCRC, count)));
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].type, ZFrameType::ZCRC);
        // A count of 0 stands for the whole file, here 100000 bytes, and any other count for that
        // many bytes from its start.
        size_t covered = count > 0 ? static_cast<size_t>(count) : data.size();
        uint32_t expected = ZmodemCRC::finalizeCRC32(ZmodemCRC::crc32(std::span(data).first(covered)));
        // The CRC fills the same four header bytes that otherwise hold a position, so it is read
        // back through position().
        EXPECT_EQ(headers[0].position(), expected);
    }
}

TEST(ZmodemSendLimits, AFileOf4GiBOrMoreIsRefusedBeforeItIsOffered)
{
    ZmodemEngine engine(ZmodemRole::send);
    // The sizes of the whole batch are checked at the start, so "small" is not offered either
    // although it comes first. 1 << 32 is one more than the 32 bits of a position can hold. The
    // data is empty, which shows that the offered size decides.
    auto actions = engine.start({ ZmodemFileOffer("small", 10, std::nullopt, pattern(10)),
        ZmodemFileOffer("huge.iso", int64_t { 1 } << 32, std::nullopt, Bytes {}) });
    EXPECT_EQ(describe(actions), "sendBytes failed(protocolError(\"File too large for ZMODEM: huge.iso\"))");
    EXPECT_EQ(actions[0].get<ZmodemAction::SendBytes>()->bytes, ZmodemEngine::cancelSequence());
    EXPECT_EQ(engine.state().kind, Kind::failed);

    // The largest position is itself a permitted size, so the limit is tested on both sides.
    ZmodemEngine largest(ZmodemRole::send);
    EXPECT_EQ(describe(largest.start(
                  { ZmodemFileOffer("max", ZmodemEngine::maxPosition, std::nullopt, Bytes {}) })),
        "sendBytes");
}

// A reader with endless data, and a count of how often readers were opened and closed.
struct EndlessReader : ZmodemFileReader {
    // Counts itself in the caller's variable, and the destructor takes it out again. That variable
    // must outlive the reader, so the tests declare it before the Sender that owns the engine.
    explicit EndlessReader(int& open)
        : open_(open)
    {
        ++open_;
    }
    ~EndlessReader() override { --open_; }
    // Fills the whole buffer at whatever offset, so it never reports an end. Each byte is the low
    // eight bits of its own position: offset 255 gives 255 and offset 256 gives 0.
    std::optional<size_t> read(int64_t offset, std::span<uint8_t> into) override
    {
        ++reads;
        for (size_t i = 0; i < into.size(); ++i)
            into[i] = static_cast<uint8_t>(offset + static_cast<int64_t>(i));
        return into.size();
    }
    int& open_;
    int reads = 0;
};

TEST(ZmodemSendLimits, PositionsStopAtTheLastOneAHeaderCanCarry)
{
    int open = 0;
    auto readers = [&](const ZmodemFileOffer&) { return std::make_unique<EndlessReader>(open); };
    // The offer claims more than its data, which is endless; the stream must still stop at the limit.
    Sender s({ ZmodemFileOffer("grows", ZmodemEngine::maxPosition, std::nullopt, Bytes {}) }, true, readers);
    // Starting 100 bytes before the limit, a full block would run past it. The reader would
    // deliver one, so the cut to 100 bytes is the engine's doing.
    ParsedWire wire = parseWire(sentBytes(s.zrpos(ZmodemEngine::maxPosition - 100)), true);
    ASSERT_EQ(wire.frames.size(), 2u);
    EXPECT_EQ(wire.frames[0].header.position(), ZmodemEngine::maxPosition - 100);
    EXPECT_EQ(wire.frames[0].subpackets.at(0).data.size(), 100u);
    EXPECT_EQ(wire.frames[0].subpackets.at(0).end, ZSubpacketEnd::ZCRCE);
    EXPECT_EQ(wire.frames[1].header.type, ZFrameType::ZEOF);
    EXPECT_EQ(wire.frames[1].header.position(), ZmodemEngine::maxPosition);

    Sender lowered({ ZmodemFileOffer("grows", 1000, std::nullopt, Bytes {}) }, true, readers);
    lowered.engine.setPositionLimit(1000);
    // At the limit itself there is no room for data, and the ZEOF comes at once without a ZDATA
    // frame.
    auto again = sentHeaders(lowered.zrpos(1000));
    EXPECT_EQ(again.at(0).type, ZFrameType::ZEOF);
    EXPECT_EQ(again.at(0).position(), 1000);
}

TEST(ZmodemSendReader, OneReaderPerFileKeptForTheWholeFile)
{
    int open = 0;
    int opened = 0;
    // A plain pointer to a reader the engine owns, good for as long as that file is the current
    // one. It is therefore read before the ZRINIT that closes the reader.
    EndlessReader* current = nullptr;
    auto readers = [&](const ZmodemFileOffer&) {
        ++opened;
        auto reader = std::make_unique<EndlessReader>(open);
        current = reader.get();
        return reader;
    };
    Sender s({ ZmodemFileOffer("a", 100000, std::nullopt, Bytes {}),
                 ZmodemFileOffer("b", 10, std::nullopt, Bytes {}) },
        true, readers);
    EXPECT_EQ(opened, 0); // nothing is opened for the offer alone
    s.zrpos(0);
    while (s.engine.hasPendingSend())
        s.engine.sendMore();
    // The stream has already reached its end, but the receiver may still ask for an earlier part.
    // The reader has to stay open until the receiver moves on.
    s.zrpos(5000);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(open, 1);
    EXPECT_GT(current->reads, 10);
    s.engine.receive(RemotePeer::hexFlags(ZFrameType::ZRINIT, 0x23)); // next file: the first reader goes
    EXPECT_EQ(open, 0);
    // The second file is opened by the request for its data, not by its offer, just like the
    // first.
    s.zrpos(0);
    EXPECT_EQ(opened, 2);
    // Cancelling in the middle of a file must release the reader as well, without waiting for the
    // engine to be destroyed.
    s.engine.cancel();
    EXPECT_EQ(open, 0);
}

// A reader that gives `good` bytes, then an error or (when `shrunk`) the end of the file.
struct FailingReader : ZmodemFileReader {
    FailingReader(int64_t good, bool shrunk)
        : good_(good)
        , shrunk_(shrunk)
    {
    }
    std::optional<size_t> read(int64_t offset, std::span<uint8_t> into) override
    {
        // An error is an empty optional and the end of the file is a count of 0, and the engine
        // reports them with different sentences. Testing the offset first also keeps the
        // subtraction below from going negative, which would wrap when converted to size_t.
        if (offset >= good_)
            return shrunk_ ? std::optional<size_t>(0) : std::nullopt;
        // With 30000 good bytes, a read of 8192 at 24576 gives 5424. This short read is no
        // failure; the next one, at 30000, meets the error or the end.
        const size_t count = std::min(into.size(), static_cast<size_t>(good_ - offset));
        std::fill_n(into.begin(), count, uint8_t { 'a' });
        return count;
    }
    int64_t good_;
    bool shrunk_;
};

// A file that cannot be opened or read, or that has become shorter than offered, must not end as a sent
// file: the session is cancelled with a sentence, wherever in the file it happens.
TEST(ZmodemSendReader, AFileThatCannotBeReadFailsTheTransfer)
{
    struct Row {
        const char* name;
        ZmodemFileReaderFactory readers;
        const char* error;
    };
    // The failures lie at three points: before there is a reader, at the first read, and after
    // 30000 of the 50000 bytes offered, when several blocks have already gone out.
    const Row rows[] = {
        { "cannot be opened", [](const ZmodemFileOffer&) { return std::unique_ptr<ZmodemFileReader>(); },
            "protocolError(\"File could not be read: file\")" },
        { "read error at the start",
            [](const ZmodemFileOffer&) { return std::make_unique<FailingReader>(0, false); },
            "protocolError(\"File could not be read: file\")" },
        { "read error later",
            [](const ZmodemFileOffer&) { return std::make_unique<FailingReader>(30000, false); },
            "protocolError(\"File could not be read: file\")" },
        { "shrunk", [](const ZmodemFileOffer&) { return std::make_unique<FailingReader>(30000, true); },
            "protocolError(\"File shorter than offered: file\")" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sender s({ ZmodemFileOffer("file", 50000, std::nullopt, Bytes {}) }, true, row.readers);
        ZmodemActions actions = s.zrpos(0);
        // The state is tested along with the pending data, so the loop ends as soon as a read has
        // failed.
        while (s.engine.hasPendingSend() && s.engine.state().kind != Kind::failed)
            for (ZmodemAction& action : s.engine.sendMore())
                actions.push_back(std::move(action));
        ASSERT_EQ(s.engine.state().kind, Kind::failed);
        const ZmodemAction::Failed* failed = actions.back().get<ZmodemAction::Failed>();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->error.text(), row.error);
        ASSERT_GE(actions.size(), 2u);
        // The peer is told first and the failure is reported last, so the cancel sequence is the
        // action before the final one.
        EXPECT_EQ(actions[actions.size() - 2].get<ZmodemAction::SendBytes>()->bytes,
            ZmodemEngine::cancelSequence());
        for (const ZmodemAction& action : actions) {
            const auto* sent = action.get<ZmodemAction::SendBytes>();
            // The cancel sequence is not a frame and has no header to look at.
            if (!sent || sent->bytes == ZmodemEngine::cancelSequence())
                continue;
            for (const ZmodemHeader& header : sentHeaders({ action }))
                EXPECT_NE(header.type, ZFrameType::ZEOF); // nothing claims the file ended
        }
    }
}

// A file on disk is opened once for its transfer: removing it while it is being sent changes nothing,
// while a file that cannot be read (here a folder) fails.
TEST(ZmodemSendReader, OfferReaderKeepsItsFileOpen)
{
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tavren-reader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "file.bin";
    {
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are on disk before the reader starts.
        std::ofstream(path, std::ios::binary) << std::string(1000, 'q');
    }
    ZmodemOfferReader reader(ZmodemFileOffer("file.bin", 1000, std::nullopt, path));
    std::vector<uint8_t> into(600);
    // This read comes before the removal, so the file is open by then whether the reader opens it
    // when constructed or when first used.
    EXPECT_EQ(reader.read(0, into), std::optional<size_t>(600));
    std::filesystem::remove(path);
    // On POSIX systems an open file stays readable after its name is gone. The buffer has room for
    // 600 bytes, but 400 are left.
    EXPECT_EQ(reader.read(600, into), std::optional<size_t>(400));
    // The end of the file gives 0, which is distinct from the empty optional of the failures
    // below.
    EXPECT_EQ(reader.read(1000, into), std::optional<size_t>(0));

    ZmodemOfferReader folder(ZmodemFileOffer("dir", 1000, std::nullopt, dir));
    EXPECT_EQ(folder.read(0, into), std::nullopt);
    // The same path as above, but this reader comes after the removal and has no open file to fall
    // back on.
    ZmodemOfferReader gone(ZmodemFileOffer("gone", 1000, std::nullopt, path));
    EXPECT_EQ(gone.read(0, into), std::nullopt);
    std::filesystem::remove_all(dir);
}

TEST(ZmodemSendProgress, ReportsTheBatchPositionAndTheRate)
{
    // The first file is sent whole in one block, so the figures below can show whether its 10
    // bytes leak into those of the second.
    Sender s({ memoryOffer("a", pattern(10)), memoryOffer("B", pattern(40000)) });
    s.zrpos(0);
    s.engine.receive(RemotePeer::hexFlags(ZFrameType::ZRINIT, 0x23));
    // The clock moves after the second offer and before its data, so the first block of 8192 bytes
    // falls one second later and the rate is 8192 a second. With the first file's bytes included
    // it would be 8202.
    s.clock.advance(1000ms);
    auto actions = s.zrpos(0);
    EXPECT_EQ(describe(actions), "sendBytes progress(8192/40000)");
    const ZmodemProgress& p = actions[1].get<ZmodemAction::Progress>()->progress;
    // The index counts from 0, so the second of two files is 1.
    EXPECT_EQ(p.fileIndex, 1);
    EXPECT_EQ(p.fileCount, 2);
    EXPECT_EQ(p.cps, 8192);
    // Progress names the file as it was offered, with its capital letter, not in the lower-cased
    // form sent to the receiver.
    EXPECT_EQ(p.currentFile, ZmodemFileInfo("B", 40000));
    EXPECT_EQ(describe(s.engine.sendMore()), "sendBytes"); // no time has passed
}

} // namespace
