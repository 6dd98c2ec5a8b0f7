// The engine's interface: roles, starting, buffering, time-outs, cancelling and aborts.
#include "ZmodemEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using Kind = ZmodemState::Kind;

namespace {

// Drives a ZmodemEngine without any real connection: bytes from a scripted RemotePeer go in
// through receive, and the returned actions, the engine state and the buffer size are compared
// with expected values. An engine takes its role when built and must be started before input
// counts; after that, receive, timeout, sendMore and cancel move it on. The time-out, cancel and
// abort tests share one table of set-up steps, so a state added there is exercised by all three.
// Progress timing runs on a fake clock, so no test has to wait.
TEST(ZmodemEngineRoles, AWrongRoleFailsWithoutChangingState)
{
    struct Case {
        ZmodemRole role;
        const char* message;
    };
    for (const Case& c : { Case { ZmodemRole::receive, "Cannot send in receive mode" },
             Case { ZmodemRole::send, "Cannot receive in send mode" } }) {
        ZmodemEngine engine(c.role);
        // Calls the start method of the opposite role, so a receiver is asked to send and a sender
        // to receive.
        ZmodemActions actions = c.role == ZmodemRole::receive ? engine.start({}) : engine.startReceive();
        ASSERT_EQ(actions.size(), 1u);
        ASSERT_TRUE(actions[0].is<ZmodemAction::Failed>());
        const ZmodemError& error = actions[0].get<ZmodemAction::Failed>()->error;
        EXPECT_EQ(error, ZmodemError::protocolError(c.message));
        // An error with a message prints as the case name with the quoted message in brackets,
        // unlike the bare names of the cases without one.
        EXPECT_EQ(error.text(), std::string("protocolError(\"") + c.message + "\")");
        EXPECT_EQ(engine.state().kind, Kind::idle);
    }
}

TEST(ZmodemEngineRoles, ErrorTextIsTheCaseName)
{
    EXPECT_EQ(ZmodemError::timeout().text(), "timeout");
    EXPECT_EQ(ZmodemError::remoteAborted().text(), "remoteAborted");
    EXPECT_EQ(ZmodemError::tooManyErrors().text(), "tooManyErrors");
    EXPECT_EQ(ZmodemError::cancelled().text(), "cancelled");
}

TEST(ZmodemEngineStart, SenderSendsRzAndAHexRequest)
{
    ZmodemEngine engine(ZmodemRole::send);
    ZmodemActions actions = engine.start({});
    ASSERT_EQ(actions.size(), 1u);
    // The literal is split after \x18 because a hex escape takes in every hex digit that follows,
    // and the B would become part of it. The fourteen zeros are two digits of frame type, eight of
    // data and four of CRC.
    Bytes expected = cat({ bytes("rz\r"),
        bytes("**\x18"
              "B00000000000000\r\x8a\x11") });
    EXPECT_EQ(actions[0].get<ZmodemAction::SendBytes>()->bytes, expected);
    EXPECT_EQ(engine.state().kind, Kind::initiating);
}

TEST(ZmodemEngineStart, ReceiverAnnouncesItsCapabilities)
{
    for (bool escape : { false, true }) {
        ZmodemEngine engine(ZmodemRole::receive, escape);
        ZmodemActions actions = engine.startReceive();
        ASSERT_EQ(actions.size(), 1u);
        auto headers = sentHeaders(actions);
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].type, ZFrameType::ZRINIT);
        EXPECT_EQ(headers[0].encoding, ZHeaderEncoding::ZHEX);
        // Asking for escaping changes only the last of the four data bytes, adding bit 0x40: 0x23
        // becomes 0x63.
        std::array<uint8_t, 4> data { 0, 0, 0, static_cast<uint8_t>(escape ? 0x63 : 0x23) };
        EXPECT_EQ(headers[0].data, data);
        EXPECT_EQ(engine.state().kind, Kind::initiating);
    }
}

TEST(ZmodemEngineBuffer, BytesFedWhileIdleAreDropped)
{
    ZmodemEngine engine(ZmodemRole::receive);
    EXPECT_TRUE(engine.receive(RemotePeer::hex(ZFrameType::ZFIN)).empty());
    EXPECT_EQ(engine.bufferedBytes(), 0u);
    engine.startReceive();
    // An empty feed gives the engine a chance to act on anything it had kept. A ZFIN held over
    // from the idle phase would show up here as an action or a change of state.
    EXPECT_TRUE(engine.receive(Bytes {}).empty());
    EXPECT_EQ(engine.state().kind, Kind::initiating);
}

TEST(ZmodemEngineBuffer, AHeaderSplitAnywhereIsFoundWhenItsLastByteArrives)
{
    Bytes header = RemotePeer::hex(ZFrameType::ZRQINIT);
    // Two asterisks, the CAN, the B and fourteen hex digits make 18 bytes.
    header.resize(18); // up to its CRC: the line end and XON after it are optional
    // Splits run from 1 to 17, so both parts hold at least one byte and the second part always
    // carries the final CRC digit.
    for (size_t split = 1; split < header.size(); ++split) {
        ZmodemEngine engine(ZmodemRole::receive);
        engine.startReceive();
        EXPECT_TRUE(engine.receive(std::span(header).first(split)).empty()) << split;
        auto actions = engine.receive(std::span(header).subspan(split));
        EXPECT_EQ(describe(actions), "sendBytes") << split;
    }
}

// A board that prints a start and then keeps printing text must not make the buffer grow, and a real
// header after it is still found, even when it straddles two chunks.
TEST(ZmodemEngineBuffer, TerminalTextIsDroppedAsItIsScanned)
{
    ZmodemEngine engine(ZmodemRole::receive);
    engine.startReceive();
    // The text holds near misses on purpose: asterisks that begin no header, and two CANs, too few
    // for an abort. The ordinary characters between repeats keep the CANs from adding up to a run
    // of five.
    Bytes text = bytes("Welcome to the board! *** News *** \x18\x18 press any key\r\n");
    size_t largest = 0;
    for (int i = 0; i < 20000; ++i) {
        EXPECT_TRUE(engine.receive(text).empty());
        largest = std::max(largest, engine.bufferedBytes());
    }
    // The 53-byte text is fed 20000 times, over a million bytes, yet after each call fewer than 16
    // may remain, which is less than one 18-byte hex header.
    EXPECT_LT(largest, 16u);
    Bytes header = RemotePeer::hex(ZFrameType::ZRQINIT);
    // The cut after nine header bytes falls among the hex digits, so the engine must drop the text
    // but keep this unfinished header for the next call.
    EXPECT_TRUE(engine.receive(cat({ text, std::vector(header.begin(), header.begin() + 9) })).empty());
    auto actions = engine.receive(std::vector(header.begin() + 9, header.end()));
    EXPECT_EQ(sentHeaders(actions).at(0).type, ZFrameType::ZRINIT);
}

TEST(ZmodemEngineBuffer, AFileEndAndTheNextOfferInOneChunkAreAllHandled)
{
    ZmodemEngine engine(ZmodemRole::receive);
    engine.startReceive();
    RemotePeer peer;
    // The length is given because the file details contain NUL bytes, and a plain C string would
    // end at the first. Six bytes of name plus two of size make 8. The literal is split so that \0
    // and the digit 3 do not merge into one octal escape.
    engine.receive(peer.fileOffer(std::string("a.txt\0"
                                              "3\0",
        8)));
    auto actions = engine.receive(cat({ peer.fileData(bytes("abc")),
        peer.fileOffer(std::string("b.txt\0"
                                   "1\0",
            8)) }));
    // The order matters: the first file is completed and answered with ZRINIT before the second
    // offer is taken up and answered with ZRPOS.
    EXPECT_EQ(describe(actions), "fileData(3) fileCompleted sendBytes fileStarted(b.txt, 1) sendBytes");
    auto headers = sentHeaders(actions);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].type, ZFrameType::ZRINIT);
    EXPECT_EQ(headers[1].type, ZFrameType::ZRPOS);
}

// Brings an engine into a given state with a scripted peer.
struct Scenario {
    const char* name;
    ZmodemRole role;
    // Expects a newly built engine of the matching role and discards the actions it causes, so a
    // test sees only what comes afterwards.
    std::function<void(ZmodemEngine&)> setUp;
    std::optional<ZFrameType> repeated; // what each of the first ten time-outs sends again
    // The offset expected in the repeated header, checked only for types whose data bytes are
    // compared as a position.
    int64_t position = 0;
};

// The set-up functions outlive this call, so the sender ones copy the offer and zrinit helpers;
// capturing them by reference would leave them dangling.
std::vector<Scenario> timeoutScenarios()
{
    auto offer = [] { return ZmodemFileOffer("f.bin", 20000, std::nullopt, pattern(20000)); };
    auto zrinit = [] { return RemotePeer::hexFlags(ZFrameType::ZRINIT, 0x23); };
    return {
        { "sender initiating", ZmodemRole::send, [=](ZmodemEngine& e) { e.start({ offer() }); },
            ZFrameType::ZRQINIT },
        { "sender negotiating", ZmodemRole::send,
            [=](ZmodemEngine& e) {
                e.start({ offer() });
                e.receive(zrinit());
            },
            ZFrameType::ZFILE },
        { "sender streaming", ZmodemRole::send,
            [=](ZmodemEngine& e) {
                e.start({ offer() });
                e.receive(zrinit());
                e.receive(RemotePeer::hex(ZFrameType::ZRPOS, 0));
            },
            std::nullopt },
        { "sender after its ZEOF", ZmodemRole::send,
            [=](ZmodemEngine& e) {
                e.start({ offer() });
                e.receive(zrinit());
                e.receive(RemotePeer::hex(ZFrameType::ZRPOS, 0));
                // Drains the whole file so that ZEOF is the last thing sent. Its position is then
                // the file length, 20000.
                while (e.hasPendingSend())
                    e.sendMore();
            },
            ZFrameType::ZEOF, 20000 },
        { "sender finishing", ZmodemRole::send,
            [=](ZmodemEngine& e) {
                // With no files to offer, the receiver's ZRINIT leads straight to ZFIN.
                e.start({});
                e.receive(zrinit());
            },
            ZFrameType::ZFIN },
        { "receiver initiating", ZmodemRole::receive, [](ZmodemEngine& e) { e.startReceive(); },
            ZFrameType::ZRINIT },
        { "receiver transferring", ZmodemRole::receive,
            [](ZmodemEngine& e) {
                e.startReceive();
                RemotePeer peer;
                e.receive(peer.fileOffer(std::string("f\0"
                                                     "9\0",
                    4)));
                // Only five of the nine bytes arrive, and ZCRCG leaves the data frame open. A
                // time-out must therefore ask to resume at offset 5.
                e.receive(cat({ peer.bin(ZFrameType::ZDATA, 0),
                    peer.subpacket(bytes("12345"), ZSubpacketEnd::ZCRCG) }));
            },
            ZFrameType::ZRPOS, 5 },
    };
}

TEST(ZmodemEngineTimeout, TenRepeatTheLastRequestAndTheEleventhFails)
{
    for (const Scenario& s : timeoutScenarios()) {
        SCOPED_TRACE(s.name);
        ZmodemEngine engine(s.role);
        s.setUp(engine);
        const Kind before = engine.state().kind;
        for (int i = 0; i < 10; ++i) {
            auto actions = engine.timeout();
            auto headers = sentHeaders(actions);
            if (!s.repeated) {
                // A streaming sender has no request to repeat, but its silent time-outs still
                // count, as the eleventh fails here too.
                EXPECT_TRUE(actions.empty());
                continue;
            }
            ASSERT_EQ(actions.size(), 1u);
            ASSERT_EQ(headers.size(), 1u);
            EXPECT_EQ(headers[0].type, *s.repeated);
            if (*s.repeated == ZFrameType::ZRQINIT) { // without the "rz" prefix this time
                EXPECT_EQ(sentBytes(actions).at(0), '*');
            }
            // ZFILE and ZRINIT carry flags in their data bytes, so reading those as a position
            // would mean nothing.
            if (*s.repeated != ZFrameType::ZFILE && *s.repeated != ZFrameType::ZRINIT) {
                EXPECT_EQ(headers[0].position(), s.position);
            }
            EXPECT_EQ(engine.state().kind, before);
        }
        auto last = engine.timeout();
        EXPECT_EQ(describe(last), "failed(timeout)");
        EXPECT_EQ(engine.state(), ZmodemState::failed(ZmodemError::timeout()));
    }
}

TEST(ZmodemEngineTimeout, AnyHeaderWhileInitiatingClearsTheCount)
{
    ZmodemEngine engine(ZmodemRole::receive);
    engine.startReceive();
    // Uses up all ten permitted time-outs. Unless the header resets the count, the next one would
    // fail instead of sending again.
    for (int i = 0; i < 10; ++i)
        engine.timeout();
    engine.receive(RemotePeer::hex(ZFrameType::ZRQINIT));
    EXPECT_EQ(engine.retryCount(), 0);
    EXPECT_EQ(describe(engine.timeout()), "sendBytes");
}

TEST(ZmodemEngineCancel, SendsTheCancelSequenceInEveryState)
{
    // Eight CANs followed by eight backspaces. The round brackets matter: braces would make a
    // two-byte list of 8 and 0x18.
    Bytes expected(8, 0x18);
    expected.insert(expected.end(), 8, 0x08);
    std::vector<Scenario> scenarios = timeoutScenarios();
    scenarios.push_back({ "idle", ZmodemRole::receive, [](ZmodemEngine&) {}, std::nullopt });
    // Even a finished session accepts a cancel, and its state changes from completed to failed.
    scenarios.push_back({ "completed", ZmodemRole::receive,
        [](ZmodemEngine& e) {
            e.startReceive();
            e.receive(RemotePeer::hex(ZFrameType::ZFIN));
        },
        std::nullopt });
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ZmodemEngine engine(s.role);
        s.setUp(engine);
        auto actions = engine.cancel();
        ASSERT_EQ(actions.size(), 2u);
        EXPECT_EQ(actions[0].get<ZmodemAction::SendBytes>()->bytes, expected);
        EXPECT_EQ(describe({ actions[1] }), "failed(cancelled)");
        EXPECT_EQ(engine.state(), ZmodemState::failed(ZmodemError::cancelled()));
        // Matters most for the streaming scenario, where file data was still waiting to go out.
        EXPECT_FALSE(engine.hasPendingSend());
        EXPECT_TRUE(engine.receive(RemotePeer::hex(ZFrameType::ZRPOS)).empty());
    }
}

TEST(ZmodemEngineAbort, FiveCanWhereAHeaderIsExpectedAbortAndFourDoNot)
{
    for (const Scenario& s : timeoutScenarios()) {
        SCOPED_TRACE(s.name);
        ZmodemEngine four(s.role);
        s.setUp(four);
        if (s.role == ZmodemRole::receive && four.state().kind == Kind::transferring) {
            // Inside a data frame a CAN run is read by the subpacket decoder instead.
            four.receive(RemotePeer().subpacket(bytes("6789"), ZSubpacketEnd::ZCRCE));
        }
        const Kind before = four.state().kind;
        // The x breaks the run after four CANs. Other actions are allowed here; only a failure is
        // ruled out.
        EXPECT_EQ(failure(four.receive(bytes("\x18\x18\x18\x18x"))), std::nullopt);
        EXPECT_EQ(four.state().kind, before);

        // A second engine is needed so that the four CANs already fed cannot count towards this
        // run. The transferring receiver stays inside its data frame this time, so both ways of
        // reading CANs must abort.
        ZmodemEngine five(s.role);
        s.setUp(five);
        auto actions = five.receive(bytes("\x18\x18\x18\x18\x18"));
        EXPECT_EQ(failure(actions), ZmodemError::remoteAborted());
        EXPECT_EQ(five.state(), ZmodemState::failed(ZmodemError::remoteAborted()));
    }
}

TEST(ZmodemEngineAbort, ACanRunInsideADataSubpacketAborts)
{
    ZmodemEngine engine(ZmodemRole::receive);
    engine.startReceive();
    RemotePeer peer;
    engine.receive(peer.fileOffer(std::string("f\0"
                                              "9\0",
        4)));
    // The run comes after three data bytes with no subpacket end, so the abort cannot wait for a
    // complete subpacket.
    auto actions = engine.receive(cat({ peer.bin(ZFrameType::ZDATA, 0), bytes("abc\x18\x18\x18\x18\x18") }));
    EXPECT_EQ(failure(actions), ZmodemError::remoteAborted());
}

TEST(ZmodemEngineAbort, ZcanFailsOutsideFinishingOnly)
{
    struct Case {
        const char* name;
        ZmodemRole role;
        std::function<void(ZmodemEngine&)> setUp;
        bool aborts;
    };
    auto offer = [] { return ZmodemFileOffer("f", 3, std::nullopt, bytes("abc")); };
    std::vector<Case> cases {
        { "sender initiating", ZmodemRole::send, [=](ZmodemEngine& e) { e.start({ offer() }); }, true },
        { "sender finishing", ZmodemRole::send,
            [](ZmodemEngine& e) {
                e.start({});
                e.receive(RemotePeer::hexFlags(ZFrameType::ZRINIT, 0x23));
            },
            false },
        { "receiver initiating", ZmodemRole::receive, [](ZmodemEngine& e) { e.startReceive(); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZmodemEngine engine(c.role);
        c.setUp(engine);
        auto actions = engine.receive(RemotePeer::hex(ZFrameType::ZCAN));
        // Checks only whether a failure is reported, not which error it carries.
        EXPECT_EQ(failure(actions).has_value(), c.aborts);
    }
}

TEST(ZmodemEngineProgress, ThrottledToFourASecondWithTheRateOfTheWholeTransfer)
{
    FakeClock clock;
    ZmodemEngine engine(ZmodemRole::receive, false, clock.clock());
    engine.startReceive();
    RemotePeer peer;
    engine.receive(peer.fileOffer(std::string("f\0"
                                              "4000\0",
        7)));
    engine.receive(peer.bin(ZFrameType::ZDATA, 0));
    // Captures the peer by reference, so the packets come from the same peer that opened the
    // frame.
    auto packet = [&] { return peer.subpacket(pattern(1000), ZSubpacketEnd::ZCRCG); };

    clock.advance(100ms);
    EXPECT_EQ(describe(engine.receive(packet())), "fileData(1000)"); // too soon
    clock.advance(150ms);
    // The clock now stands at 250 ms, exactly one interval, which is enough for a report. Both
    // packets arrive at that same instant, so the first reports 2000 bytes and the second is held
    // back.
    auto actions = engine.receive(cat({ packet(), packet() }));
    EXPECT_EQ(describe(actions), "fileData(1000) progress(2000/4000) fileData(1000)");
    const ZmodemProgress& p = actions[1].get<ZmodemAction::Progress>()->progress;
    // Measured from the start of the transfer; counting only the last 1000 bytes over 150 ms would
    // give about 6667.
    EXPECT_EQ(p.cps, 8000); // 2000 bytes in 0.25 s
    EXPECT_EQ(p.currentFile, ZmodemFileInfo("f", 4000));
    EXPECT_EQ(p.fileIndex, 0);
    EXPECT_EQ(p.fileCount, 1);
}

} // namespace
