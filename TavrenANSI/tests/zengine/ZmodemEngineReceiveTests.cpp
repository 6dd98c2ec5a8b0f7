// The receive role against a scripted sender.
#include "ZmodemEngineTestSupport.h"

#include "TavrenANSI/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

using namespace tavren;
using namespace tavren::test;
using Kind = ZmodemState::Kind;

namespace {

// Builds the text of an offer's subpacket: the name, a NUL, the size in decimal, more fields after
// it and a closing NUL. For "a.txt" and 42 the second part is "42 14616434016 100644 0 1 42". The
// fields behind the size show that the parser takes the first number and stops there.
std::string info(std::string_view name, int64_t size)
{
    // The NULs are appended as characters: a string literal holding "\0" would be cut at that
    // point when added to a std::string.
    return std::string(name) + '\0' + std::to_string(size) + " 14616434016 100644 0 1 " + std::to_string(size)
        + '\0';
}

// An engine in the receive role with a scripted sender beside it. The short constructor leaves it
// waiting for an offer; the longer one builds on it and goes on until a file is open at position
// 0.
struct Receiver {
    Receiver()
        : engine(ZmodemRole::receive, false, clock.clock())
    {
        // The actions of the start are dropped, so a test sees nothing but the answers to what it
        // feeds in.
        engine.startReceive();
    }
    // A receiver that has accepted `name` and waits for its data.
    Receiver(std::string_view name, int64_t size, bool crc32 = true)
        : Receiver()
    {
        // The peer is replaced before it builds the offer, so the offer and the later data frames
        // use the same CRC width.
        peer = RemotePeer(crc32);
        accepted = engine.receive(peer.fileOffer(info(name, size)));
    }

    // Declared before the engine because members are constructed in this order and the engine's
    // constructor takes clock.clock().
    FakeClock clock;
    ZmodemEngine engine;
    RemotePeer peer;
    ZmodemActions accepted;
};

TEST(ZmodemReceiveOffer, AGoodOfferStartsTheFileAtZero)
{
    Receiver r("report.pdf", 1234);
    EXPECT_EQ(describe(r.accepted), "fileStarted(report.pdf, 1234) sendBytes");
    auto headers = sentHeaders(r.accepted);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].type, ZFrameType::ZRPOS);
    EXPECT_EQ(headers[0].position(), 0);
    EXPECT_EQ(headers[0].encoding, ZHeaderEncoding::ZHEX);
    EXPECT_EQ(r.engine.state().kind, Kind::transferring);
    // The offer did carry more fields after its size, but the engine reports no modification date
    // for them.
    EXPECT_FALSE(r.accepted[0].get<ZmodemAction::FileStarted>()->info.modificationDate);
}

TEST(ZmodemReceiveOffer, ABadOrCancelledOfferSubpacketIsRefusedWithZnak)
{
    RemotePeer peer;
    Bytes good = peer.fileOffer(info("a", 1));
    Bytes corrupt = good;
    // The header comes first in the offer, so its length is the index of the subpacket's first
    // byte. Flipping the lowest bit turns 'a' (0x61) into 0x60, and the CRC no longer matches.
    corrupt[peer.binFlags(ZFrameType::ZFILE, 1).size()] ^= 0x01; // the name's first byte
    // Four bytes of offer text and then five 0x18 bytes where the subpacket's end should be. The
    // literal is split after "a\0" because "\01" would be read as one octal escape, and the length
    // 9 keeps the NULs in the string.
    Bytes cut = cat({ peer.binFlags(ZFrameType::ZFILE, 1),
        bytes(std::string("a\0"
                          "1\0\x18\x18\x18\x18\x18",
            9)) });
    for (const Bytes& offer : { corrupt, cut }) {
        Receiver r;
        auto actions = r.engine.receive(offer);
        auto headers = sentHeaders(actions);
        ASSERT_EQ(headers.size(), 1u) << describe(actions) << " " << offer.size();
        EXPECT_EQ(headers[0].type, ZFrameType::ZNAK);
        // A refused offer opens no file: the engine still waits, so the sender can answer the ZNAK
        // with the same offer again.
        EXPECT_EQ(r.engine.state().kind, Kind::initiating);
    }
}

TEST(ZmodemReceiveOffer, AnOfferArrivingInPiecesIsDecodedWhole)
{
    RemotePeer peer;
    Bytes offer = peer.fileOffer(info("piece.txt", 77));
    // Both parts hold at least one byte, and the cut passes through the header, the name, the CRC
    // and the escape pairs. The actions of both calls are joined because the test is about the
    // total, whichever call completes the offer.
    for (size_t split = 1; split < offer.size(); ++split) {
        Receiver r;
        auto first = r.engine.receive(std::span(offer).first(split));
        auto rest = r.engine.receive(std::span(offer).subspan(split));
        EXPECT_EQ(describe(join(first, rest)), "fileStarted(piece.txt, 77) sendBytes") << split;
    }
}

TEST(ZmodemReceiveOffer, ParseFileInfo)
{
    struct Case {
        std::string subpacket;
        std::string name;
        int64_t size;
    };
    // The name ends at the first NUL, or at the end of the text without one. An empty subpacket or
    // a name that is not UTF-8 becomes "unknown", while an empty name before a NUL stays empty.
    // The size may have leading spaces and one sign, and must end at a space or the end of its
    // field: "  17  extra" gives 17, but "12x" gives 0 and not 12. Twenty nines do not fit into 64
    // bits and give 0 too. A negative size is passed through as it is.
    std::vector<Case> cases {
        { info("a.txt", 42), "a.txt", 42 },
        { std::string("b\0"
                      "  17  extra\0",
              14),
            "b", 17 },
        { "", "unknown", 0 },
        { std::string("\xff\xfe"
                      "bad\0"
                      "5\0",
              8),
            "unknown", 5 },
        { std::string("\0"
                      "5\0",
              3),
            "", 5 },
        { "only-a-name", "only-a-name", 0 },
        { std::string("n\0"
                      "12x\0",
              6),
            "n", 0 },
        { std::string("n\0"
                      "+12\0",
              6),
            "n", 12 },
        { std::string("n\0"
                      "-12\0",
              6),
            "n", -12 },
        { std::string("n\0"
                      "+-1\0",
              6),
            "n", 0 },
        { std::string("n\0"
                      "99999999999999999999\0",
              23),
            "n", 0 },
        { std::string("n\0"
                      "1\xb2\0",
              5),
            "n", 0 },
        { std::string("n\0"
                      "   \0",
              6),
            "n", 0 },
        { std::string("n\0"
                      "\0",
              3),
            "n", 0 },
        { std::string("Grüße.txt\0"
                      "3\0",
              13),
            "Grüße.txt", 3 },
    };
    for (const Case& c : cases) {
        ZmodemFileInfo parsed = ZmodemEngine::parseFileInfo(bytes(c.subpacket));
        EXPECT_EQ(parsed.name, c.name) << c.subpacket;
        EXPECT_EQ(parsed.size, c.size) << c.subpacket;
        EXPECT_FALSE(parsed.modificationDate);
    }
}

TEST(ZmodemReceiveOffer, ZsinitWithEscapingSwitchesItOnForTheRestOfTheSession)
{
    Receiver r;
    RemotePeer peer(true, true);
    // The subpacket is a single NUL, so the ZACK carries position 1, the number of bytes in it.
    auto answer = r.engine.receive(cat({ peer.binFlags(ZFrameType::ZSINIT, 0x40),
        peer.subpacket(bytes(std::string("\0", 1)), ZSubpacketEnd::ZCRCW) }));
    auto headers = sentHeaders(answer);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].type, ZFrameType::ZACK);
    EXPECT_EQ(headers[0].position(), 1);
    EXPECT_TRUE(r.engine.escapeControlChars());
    // The flags sent after a time-out now include the escaping bit: 0x23 with 0x40 added is 0x63.
    EXPECT_EQ(sentHeaders(r.engine.timeout()).at(0)[ZHeaderIndex::ZF0], 0x63);

    // An unescaped control byte is now noise; the escaped data still arrives intact.
    r.engine.receive(peer.fileOffer(info("e", 3)));
    // The header stays clean, and a stray 0x05 then follows each byte of the subpacket. One
    // therefore lands inside the escape pairs as well: 0x01 travels as 0x18 0x41 and arrives as
    // 0x18 0x05 0x41 0x05.
    Bytes noisy = peer.bin(ZFrameType::ZDATA, 0);
    for (uint8_t b : peer.subpacket(bytes("\x01\x02\x03"), ZSubpacketEnd::ZCRCE)) {
        noisy.push_back(b);
        noisy.push_back(0x05);
    }
    EXPECT_EQ(receivedData(r.engine.receive(noisy)), bytes("\x01\x02\x03"));
}

TEST(ZmodemReceiveOffer, ABadZsinitSubpacketIsRefused)
{
    Receiver r;
    RemotePeer peer;
    Bytes zsinit
        = cat({ peer.binFlags(ZFrameType::ZSINIT, 0), peer.subpacket(bytes("attn"), ZSubpacketEnd::ZCRCW) });
    // The damage is near the end of the subpacket, so the header is still recognised as ZSINIT and
    // the refusal comes from the subpacket's check.
    zsinit[zsinit.size() - 2] ^= 0x10;
    EXPECT_EQ(sentHeaders(r.engine.receive(zsinit)).at(0).type, ZFrameType::ZNAK);
    EXPECT_FALSE(r.engine.escapeControlChars());
}

TEST(ZmodemReceiveData, SubpacketEndsDecideTheAcknowledgements)
{
    Receiver r("f", 40);
    auto& peer = r.peer;
    auto g = [&](std::string_view text) { return peer.subpacket(bytes(text), ZSubpacketEnd::ZCRCG); };

    // With four bytes in each subpacket the position is 12 after "cccc" and 20 after "eeee", where
    // ZCRCQ and ZCRCW ask for a ZACK. ZCRCG asks for none, so "aaaa", "bbbb" and "dddd" pass
    // without an answer.
    auto streamed = r.engine.receive(cat({ peer.bin(ZFrameType::ZDATA, 0), g("aaaa"), g("bbbb"),
        peer.subpacket(bytes("cccc"), ZSubpacketEnd::ZCRCQ), g("dddd"),
        peer.subpacket(bytes("eeee"), ZSubpacketEnd::ZCRCW), g("ffff") }));
    EXPECT_EQ(describe(streamed),
        "fileData(4) fileData(4) fileData(4) sendBytes fileData(4) fileData(4) sendBytes");
    auto acks = sentHeaders(streamed);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0].type, ZFrameType::ZACK);
    EXPECT_EQ(acks[0].position(), 12);
    EXPECT_EQ(acks[1].position(), 20);
    EXPECT_EQ(
        receivedData(streamed), bytes("aaaabbbbccccddddeeee")); // the frame ended at ZCRCW: ffff is noise

    // The sender asked for ZACKs (ZCRCQ), so it counts a window: the end of its frame is acknowledged too,
    // as lrzsz waits for that when its window is full.
    auto frame = r.engine.receive(cat(
        { peer.bin(ZFrameType::ZDATA, 20), g("gggg"), peer.subpacket(bytes("hhhh"), ZSubpacketEnd::ZCRCE) }));
    EXPECT_EQ(describe(frame), "fileData(4) fileData(4) sendBytes");
    EXPECT_EQ(sentHeaders(frame).at(0).type, ZFrameType::ZACK);
    EXPECT_EQ(sentHeaders(frame).at(0).position(), 28);
    EXPECT_TRUE(r.engine.receive(peer.bin(ZFrameType::ZEOF, 20)).empty()); // not where we are
    // The file completes at 28 although the offer said 40: what counts is that ZEOF names the
    // position the receiver has reached.
    auto end = r.engine.receive(peer.bin(ZFrameType::ZEOF, 28));
    EXPECT_EQ(describe(end), "fileCompleted sendBytes");
    EXPECT_EQ(sentHeaders(end).at(0).type, ZFrameType::ZRINIT);
    EXPECT_EQ(r.engine.state().kind, Kind::initiating);
    // After a completed file the engine waits for another offer or the end of the session, and
    // ZFIN is answered in kind before completion is reported.
    auto fin = r.engine.receive(RemotePeer::hex(ZFrameType::ZFIN));
    EXPECT_EQ(describe(fin), "sendBytes completed");
    EXPECT_EQ(sentHeaders(fin).at(0).type, ZFrameType::ZFIN);
}

TEST(ZmodemReceiveData, DataAtTheWrongPositionAsksOnceForTheRightOne)
{
    Receiver r("f", 100);
    r.engine.receive(
        cat({ r.peer.bin(ZFrameType::ZDATA, 0), r.peer.subpacket(pattern(10), ZSubpacketEnd::ZCRCE) }));
    // Ten bytes have arrived, so data for position 50 leaves a gap. The receiver asks for 10 and
    // then stays quiet about the same wrong frame, since a request for each stale frame would make
    // the sender start over again and again.
    Bytes wrong
        = cat({ r.peer.bin(ZFrameType::ZDATA, 50), r.peer.subpacket(pattern(10), ZSubpacketEnd::ZCRCG) });
    auto first = sentHeaders(r.engine.receive(wrong));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].type, ZFrameType::ZRPOS);
    EXPECT_EQ(first[0].position(), 10);
    EXPECT_TRUE(r.engine.receive(wrong).empty());
    // Data at 10 moves the position to 15 and ends the wait for the resend, which is what lets the
    // next mismatch send a request.
    auto right = r.engine.receive(
        cat({ r.peer.bin(ZFrameType::ZDATA, 10), r.peer.subpacket(pattern(5), ZSubpacketEnd::ZCRCE) }));
    EXPECT_EQ(describe(right), "fileData(5)");
    EXPECT_EQ(sentHeaders(r.engine.receive(wrong)).size(), 1u); // resynchronised: a new mismatch asks again
}

TEST(ZmodemReceiveData, BadSubpacketsAskAgainUntilTheLimit)
{
    Receiver r("f", 100000);
    Bytes bad
        = cat({ r.peer.bin(ZFrameType::ZDATA, 0), r.peer.subpacket(pattern(100), ZSubpacketEnd::ZCRCG) });
    // The last byte belongs to the CRC, so the data itself is whole and only the check fails.
    bad[bad.size() - 1] ^= 0x01;
    // Ten errors in a row are still answered with a request. The position stays at 0 because none
    // of the damaged data is accepted.
    for (int i = 1; i <= 10; ++i) {
        auto actions = r.engine.receive(bad);
        auto headers = sentHeaders(actions);
        ASSERT_EQ(headers.size(), 1u) << i;
        EXPECT_EQ(headers[0].type, ZFrameType::ZRPOS);
        EXPECT_EQ(headers[0].position(), 0);
    }
    // A good subpacket clears the count...
    r.engine.receive(
        cat({ r.peer.bin(ZFrameType::ZDATA, 0), r.peer.subpacket(pattern(100), ZSubpacketEnd::ZCRCE) }));
    EXPECT_EQ(r.engine.retryCount(), 0);
    // ...and eleven bad ones in a row end the transfer.
    Bytes badAt100
        = cat({ r.peer.bin(ZFrameType::ZDATA, 100), r.peer.subpacket(pattern(100), ZSubpacketEnd::ZCRCG) });
    badAt100[badAt100.size() - 1] ^= 0x01;
    // Had the first ten errors still counted, the limit would be reached on the first pass; with a
    // cleared count it is the eleventh that fails.
    ZmodemActions last;
    for (int i = 1; i <= 11; ++i)
        last = r.engine.receive(badAt100);
    EXPECT_EQ(describe(last), "failed(tooManyErrors)");
}

// A subpacket longer than any sender may make is answered like a bad one on the wire, but the log says
// what it was.
TEST(ZmodemReceiveData, OverLongSubpacketIsAnsweredLikeABadOneAndLoggedAsItself)
{
    // The process id keeps test processes running side by side from writing to the same log.
    const std::filesystem::path log
        = std::filesystem::temp_directory_path() / ("tavren-zmodem-log-" + std::to_string(::getpid()));
    Log::resetForTesting();
    Log::setLogFilePath(log.string());
    Log::setDebugLogging(true);
    Receiver r("f", 100000);
    // One byte more than the largest subpacket allowed, with a valid CRC, so length is the one
    // thing wrong with it.
    Bytes overLong = cat({ r.peer.bin(ZFrameType::ZDATA, 0),
        r.peer.subpacket(pattern(ZConst::ZMAXSPLEN + 1), ZSubpacketEnd::ZCRCG) });
    auto headers = sentHeaders(r.engine.receive(overLong));
    // Logging is put back before the first ASSERT, because a failed ASSERT leaves the test at once
    // and later tests would inherit the setting.
    Log::setDebugLogging(false);
    Log::resetForTesting();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].type, ZFrameType::ZRPOS);
    EXPECT_EQ(headers[0].position(), 0);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[ZMODEM] Over-long subpacket at 0"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bad subpacket"), std::string::npos);
    std::filesystem::remove(log);
}

TEST(ZmodemReceiveData, Crc32FromTheOfferHoldsForLaterCrc16Headers)
{
    Receiver r("f", 8, true);
    RemotePeer crc16Headers(false);
    // The header has a 16-bit CRC and the subpacket behind it a 32-bit one. If the header decided
    // the width, the data would fail its check.
    Bytes frame = cat({ crc16Headers.bin(ZFrameType::ZDATA, 0),
        r.peer.subpacket(bytes("12345678"), ZSubpacketEnd::ZCRCE) });
    EXPECT_EQ(receivedData(r.engine.receive(frame)), bytes("12345678"));
    EXPECT_TRUE(r.engine.useCRC32());
}

TEST(ZmodemReceiveData, ARepeatedOfferOrZnakAsksForTheCurrentPosition)
{
    Receiver r("f", 100);
    r.engine.receive(
        cat({ r.peer.bin(ZFrameType::ZDATA, 0), r.peer.subpacket(pattern(30), ZSubpacketEnd::ZCRCE) }));
    // Both mean that the sender has lost its place. The answer is the position reached, 30, and
    // there is no second fileStarted for the open file.
    for (const Bytes& again : { r.peer.fileOffer(info("f", 100)), RemotePeer::hex(ZFrameType::ZNAK) }) {
        auto actions = r.engine.receive(again);
        EXPECT_EQ(describe(actions), "sendBytes");
        EXPECT_EQ(sentHeaders(actions).at(0).type, ZFrameType::ZRPOS);
        EXPECT_EQ(sentHeaders(actions).at(0).position(), 30);
    }
    EXPECT_EQ(r.engine.state().kind, Kind::transferring);
}

// The whole exchange must come out the same however the bytes are cut into chunks.
TEST(ZmodemReceiveData, AnyChunkingGivesTheSameFiles)
{
    RemotePeer peer;
    Bytes first = pattern(30000, 3);
    Bytes second(5000, 0x18); // all escape bytes
    // A whole session of two files in one buffer. Each 0x18 of the second file travels as two
    // bytes, so small chunks keep cutting between an escape byte and its partner.
    Bytes stream = cat({ RemotePeer::hex(ZFrameType::ZRQINIT), peer.fileOffer(info("one", 30000)),
        peer.fileData(first, 8192), peer.fileOffer(info("two", 5000)), peer.fileData(second, 1000),
        RemotePeer::hex(ZFrameType::ZFIN) });
    for (size_t chunk : { size_t { 1 }, size_t { 2 }, size_t { 3 }, size_t { 7 }, size_t { 100 },
             size_t { 4096 }, stream.size() }) {
        SCOPED_TRACE(chunk);
        Receiver r;
        ZmodemActions all;
        // The last chunk may be shorter than the others, hence the minimum.
        for (size_t at = 0; at < stream.size(); at += chunk)
            all = join(
                all, r.engine.receive(std::span(stream).subspan(at, std::min(chunk, stream.size() - at))));
        std::vector<Bytes> files;
        // Rebuilds the files from the actions. This relies on fileStarted coming before the file's
        // first data, as files.back() needs an entry.
        for (const ZmodemAction& a : all) {
            if (a.is<ZmodemAction::FileStarted>())
                files.emplace_back();
            if (auto d = a.get<ZmodemAction::FileData>())
                files.back().insert(files.back().end(), d->bytes.begin(), d->bytes.end());
        }
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], first);
        EXPECT_EQ(files[1], second);
        EXPECT_EQ(r.engine.state().kind, Kind::completed);
        EXPECT_EQ(describe({ all.end() - 2, all.end() }), "sendBytes completed");
        // Next to nothing of the stream may remain buffered once the session is over, even when it
        // came in one piece.
        EXPECT_LT(r.engine.bufferedBytes(), 64u);
    }
}

// The sender ends the session while a file is open: the protocol's answer goes out, but the file must
// not be reported as received.
TEST(ZmodemReceiveFaults, ZfinDuringAFileFailsIt)
{
    Receiver r("half.bin", 1000);
    r.engine.receive(
        cat({ r.peer.bin(ZFrameType::ZDATA, 0), r.peer.subpacket(pattern(500), ZSubpacketEnd::ZCRCE) }));
    auto actions = r.engine.receive(RemotePeer::hex(ZFrameType::ZFIN));
    EXPECT_EQ(
        describe(actions), "sendBytes failed(protocolError(\"Session ended before the end of the file\"))");
    EXPECT_EQ(sentHeaders(actions).at(0).type, ZFrameType::ZFIN);
    EXPECT_EQ(r.engine.state().kind, Kind::failed);
}

TEST(ZmodemReceiveFaults, DataPastTheLastPositionFailsBeforeItIsPassedOn)
{
    Receiver r("big", 0);
    // The offer says 0 bytes, so the limit set here is what stops the data, not the announced
    // size.
    r.engine.setPositionLimit(1000);
    // 600 and 400 bytes reach the limit of 1000 exactly, which is still allowed. ZCRCG leaves the
    // frame open, so the next subpacket can follow without a header.
    auto ok = r.engine.receive(
        cat({ r.peer.bin(ZFrameType::ZDATA, 0), r.peer.subpacket(pattern(600), ZSubpacketEnd::ZCRCG),
            r.peer.subpacket(pattern(400), ZSubpacketEnd::ZCRCG) }));
    EXPECT_EQ(receivedData(ok).size(), 1000u);
    EXPECT_EQ(failure(ok), std::nullopt);
    auto over = r.engine.receive(r.peer.subpacket(pattern(1), ZSubpacketEnd::ZCRCG));
    // There is no fileData among the actions: the byte past the limit is checked before it is
    // handed on, and the sender is told to stop.
    EXPECT_EQ(describe(over), "sendBytes failed(protocolError(\"File too large for ZMODEM\"))");
    EXPECT_EQ(over[0].get<ZmodemAction::SendBytes>()->bytes, ZmodemEngine::cancelSequence());
}

} // namespace
