/*
 * Tests the packet protocol from single frames up to a live connection. A frame is one type byte,
 * a four-byte big-endian length and the payload. The framing tests call the static encoder and
 * decoder; the drain tests feed bytes straight into a client that has no connection and look at
 * what is delivered and what stays buffered. The last two use a fake board, for the end of a
 * broken stream and for the change from text to packets at the marker.
 */
#include "connections/PacketClient.h"

#include "TelnetClientFixture.h"

using namespace tavren;
using namespace tavren::test;
using Status = PacketClient::FrameDecode::Status;
using Type = PacketClient::PacketType;

namespace {

// Builds frames without the code under test, so the encoder can be compared with it. A payload of
// 300 bytes gives the length bytes 0, 0, 1, 44, as 1 * 256 + 44 = 300. The top byte needs no mask
// because a 32-bit value shifted by 24 is at most 255.
QByteArray frame(int type, const QByteArray& payload)
{
    const auto n = std::uint32_t(payload.size());
    return bytes({ type, int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF) })
        + payload;
}

struct Delivered {
    Type type;
    QByteArray payload;
    bool operator==(const Delivered&) const = default;
};

} // namespace

TEST(PacketFraming, DecodeReadsTheHeaderAndTheLimits)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        Status status;
        std::uint32_t length;
    };
    // The length is judged before the payload arrives: 0x04000000 is 67108864 and merely waits for
    // more, while one above it is refused from the header alone. The type is judged before the
    // length, so type 3 with an oversized length is InvalidType and not TooLarge.
    const Row rows[] = {
        { "empty", {}, Status::NeedMore, 0 },
        { "four header bytes", bytes({ 1, 0, 0, 0 }), Status::NeedMore, 0 },
        { "header, payload missing", bytes({ 1, 0, 0, 0, 3, 'a' }), Status::NeedMore, 3 },
        { "json frame", frame(1, "{}"), Status::Frame, 2 },
        { "binary frame with bytes behind", frame(2, "abc") + "more", Status::Frame, 3 },
        { "empty payload", frame(2, {}), Status::Frame, 0 },
        { "length is big-endian", bytes({ 2, 0x01, 0x02, 0x03, 0x04 }), Status::NeedMore, 0x01020304 },
        { "largest accepted length", bytes({ 1, 0x04, 0, 0, 0 }), Status::NeedMore, 67108864 },
        { "one over the limit", bytes({ 1, 0x04, 0, 0, 1 }), Status::TooLarge, 67108865 },
        { "type 0", bytes({ 0, 0, 0, 0, 0 }), Status::InvalidType, 0 },
        { "type 3 wins over a bad length", bytes({ 3, 0xFF, 0xFF, 0xFF, 0xFF }), Status::InvalidType,
            0xFFFFFFFF },
    };
    for (const Row& row : rows) {
        PacketClient::FrameDecode d = PacketClient::decodeFrame(row.bytes);
        EXPECT_EQ(d.status, row.status) << row.name;
        // A length means something only once all five header bytes are there, so rows without a
        // header are checked by status alone.
        if (d.hasHeader) {
            EXPECT_EQ(d.length, row.length) << row.name;
        }
    }
}

TEST(PacketFraming, EncodeWritesTypeLengthAndPayload)
{
    EXPECT_EQ(*PacketClient::encodeFrame(Type::binary, "abc"), bytes({ 2, 0, 0, 0, 3, 'a', 'b', 'c' }));
    // 300 does not fit one byte, so a wrong byte order in the length would show here.
    EXPECT_EQ(*PacketClient::encodeFrame(Type::json, QByteArray(300, 'x')), frame(1, QByteArray(300, 'x')));
    EXPECT_EQ(PacketClient::packetType(1), Type::json);
    EXPECT_EQ(PacketClient::packetType(2), Type::binary);
    EXPECT_FALSE(PacketClient::packetType(3));
}

TEST(PacketFraming, FindMagicGivesTheRangeOfTheFirstMarker)
{
    EXPECT_EQ(PacketClient::magic(), QByteArrayView("TVP\x01", 4));
    EXPECT_FALSE(PacketClient::findMagic("TVP"));
    // A wrong fourth byte is no marker, and neither is the cut-off one at the end.
    EXPECT_FALSE(PacketClient::findMagic("TVP\x02 TVP"));
    auto range = PacketClient::findMagic(QByteArray("xx TVP\x01 yy TVP\x01", 16));
    ASSERT_TRUE(range);
    // The range is half open: the marker fills bytes 3 to 6 and `end` is the first byte behind it.
    // The second marker, at 11, is not reported.
    EXPECT_EQ(range->begin, 3);
    EXPECT_EQ(range->end, 7);
}

class PacketClientDrain : public testing::Test {
protected:
    void SetUp() override
    {
        packets.onPacket = [this](Type type, const QByteArray& payload) {
            delivered.push_back({ type, payload });
        };
    }
    // Declared before `packets`, which takes its address, so it is built first and destroyed last.
    TelnetClient telnet;
    PacketClient packets { &telnet };
    std::vector<Delivered> delivered;
};

TEST_F(PacketClientDrain, FrameCutAnywhereIsDeliveredOnceWhole)
{
    // The payload 255, 0, 1 must come through unchanged, neither read as a Telnet command nor
    // ended at the zero byte.
    const QByteArray stream = frame(1, R"({"type":"hello"})") + frame(2, bytes({ 255, 0, 1 }));
    const std::vector<Delivered> expected
        = { { Type::json, R"({"type":"hello"})" }, { Type::binary, bytes({ 255, 0, 1 }) } };
    // Two cuts make three pieces, some of them empty. The stream is 29 bytes long, which gives 465
    // pairs, so cuts inside both headers and both payloads are covered.
    for (qsizetype a = 0; a <= stream.size(); ++a) {
        for (qsizetype b = a; b <= stream.size(); ++b) {
            // A new client for each pair keeps leftovers of one cut out of the next.
            PacketClient p(&telnet);
            std::vector<Delivered> got;
            p.onPacket = [&](Type type, const QByteArray& payload) { got.push_back({ type, payload }); };
            p.receive(QByteArrayView(stream).first(a));
            p.receive(QByteArrayView(stream).sliced(a, b - a));
            p.receive(QByteArrayView(stream).sliced(b));
            EXPECT_EQ(got, expected) << a << "," << b;
            EXPECT_TRUE(p.buffer().isEmpty());
        }
    }
}

TEST_F(PacketClientDrain, ManyFramesInOneChunkComeInOrderAndAPartialOneStays)
{
    QByteArray chunk;
    std::vector<Delivered> expected;
    for (int i = 0; i < 1000; ++i) {
        QByteArray payload = QByteArray::number(i);
        // Even numbers travel as type 1, json, and odd ones as type 2, binary, so a type attached
        // to the wrong payload would show.
        chunk += frame(1 + i % 2, payload);
        expected.push_back({ i % 2 ? Type::binary : Type::json, payload });
    }
    // Eight bytes are the whole header and "par", three of the seven payload bytes. They must wait
    // in the buffer unaltered.
    chunk += frame(1, "partial").left(8);
    packets.receive(chunk);
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(packets.buffer(), frame(1, "partial").left(8));
}

TEST_F(PacketClientDrain, HandlerThatAppendsIsServedInTheSameDrain)
{
    packets.onPacket = [this](Type type, const QByteArray& payload) {
        delivered.push_back({ type, payload });
        // Only the first frame appends another; without this condition the second would append
        // again without end.
        if (payload == "first") {
            packets.appendToBuffer(frame(2, "second"));
            packets.drainBuffer(); // nested drains are folded into the running one
        }
    };
    packets.receive(frame(1, "first"));
    EXPECT_EQ(delivered, (std::vector<Delivered> { { Type::json, "first" }, { Type::binary, "second" } }));
}

TEST_F(PacketClientDrain, LargestPayloadIsAccepted)
{
    QByteArray whole(PacketClient::headerSize + PacketClient::maxPayloadSize, 'z');
    // Writes the header over the first five bytes in place: type 2 and length 0x04000000, which is
    // the maximum.
    whole.replace(0, 5, bytes({ 2, 0x04, 0, 0, 0 }));
    // In the pieces a socket would deliver.
    for (qsizetype at = 0; at < whole.size(); at += TelnetClient::maxReadSize)
        packets.receive(
            QByteArrayView(whole).sliced(at, std::min(TelnetClient::maxReadSize, whole.size() - at)));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].payload.size(), PacketClient::maxPayloadSize);
    EXPECT_TRUE(
        QByteArrayView(delivered[0].payload) == QByteArrayView(whole).sliced(PacketClient::headerSize));
}

// A frame of tens of megabytes must not be copied again in the one step that completes it: the bytes
// gathered for it are handed over as they lie, and a frame behind it in the same chunk still comes whole.
TEST_F(PacketClientDrain, ALargeFrameEndingTheBufferIsHandedOverWithoutACopy)
{
    // With its header the frame is five bytes longer than four full reads, so it arrives in five
    // pieces and the last holds just five bytes.
    const QByteArray large = frame(1, QByteArray(4 * TelnetClient::maxReadSize, 'x'));
    const char* gathered = nullptr;
    for (qsizetype at = 0; at < large.size(); at += TelnetClient::maxReadSize) {
        // Taken before each piece, so after the loop it holds the buffer's address from just
        // before the completing one.
        gathered = packets.buffer().data();
        packets.receive(
            QByteArrayView(large).sliced(at, std::min(TelnetClient::maxReadSize, large.size() - at)));
    }
    ASSERT_EQ(delivered.size(), 1u);
    // Equal addresses mean that the last piece neither moved the buffer nor led to a copy of the
    // payload. Keeping the payload in `delivered` does not disturb this, as a copied QByteArray
    // shares its bytes.
    EXPECT_EQ(delivered[0].payload.constData(), gathered + PacketClient::headerSize)
        << "the payload is the gathered buffer";
    EXPECT_TRUE(
        QByteArrayView(delivered[0].payload) == QByteArrayView(large).sliced(PacketClient::headerSize));

    // With its buffer handed over, the client must start a new one and still split two frames that
    // share a chunk.
    packets.receive(frame(2, "next") + frame(1, "last"));
    EXPECT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1], (Delivered { Type::binary, "next" }));
    EXPECT_EQ(delivered[2], (Delivered { Type::json, "last" }));
    EXPECT_TRUE(packets.buffer().isEmpty());
}

// A broken stream cannot be resynchronised: it is logged, dropped, and the connection reported lost.
class PacketClientBroken : public TelnetClientTest { };

TEST_F(PacketClientBroken, BadFrameClosesTheConnectionAndReportsTheLoss)
{
    struct Row {
        QByteArray header;
        const char* log;
    };
    // The last length has all bits set. Read as a signed number it would be -1 and slip under an
    // upper limit, so the log must show 4294967295.
    const Row rows[] = {
        { bytes({ 3, 0, 0, 0, 1 }), "[PacketClient] Invalid packet type: 0x03" },
        { bytes({ 0xAB, 0, 0, 0, 1 }), "[PacketClient] Invalid packet type: 0xAB" },
        { bytes({ 1, 0x04, 0, 0, 1 }), "[PacketClient] Payload too large: 67108865" },
        { bytes({ 2, 0xFF, 0xFF, 0xFF, 0xFF }), "[PacketClient] Payload too large: 4294967295" },
    };
    for (const Row& row : rows) {
        lost = 0;
        client.isMailOnly = true;
        FakeBoardSession* session = connectClient();
        ASSERT_TRUE(session);
        // Made anew for each row, because a broken client takes in nothing more.
        PacketClient packets(&client);
        std::vector<Delivered> got;
        packets.onPacket = [&](Type type, const QByteArray& payload) { got.push_back({ type, payload }); };
        client.onDataReceived = [&](const QByteArray& data) { packets.receive(data); };
        // Set by hand in place of a marker from the board, so that the bytes are passed on without
        // Telnet parsing.
        client.isBinaryMode = true;

        LogCapture log;
        // The good frame ahead of the bad header must still be delivered, and the 5000 bytes
        // behind it must be dropped, although all of it goes out in one write.
        session->send(frame(1, "ok") + row.header + QByteArray(5000, 'x'));
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return lost == 1; })) << row.log;
        EXPECT_EQ(got, (std::vector<Delivered> { { Type::json, "ok" } }));
        EXPECT_TRUE(packets.isBroken());
        EXPECT_TRUE(packets.buffer().isEmpty());
        EXPECT_FALSE(client.isConnected());
        EXPECT_TRUE(log.text().contains(row.log)) << row.log;
        // Later bytes are not taken in.
        packets.receive(frame(1, "late"));
        EXPECT_TRUE(packets.buffer().isEmpty());
        EXPECT_EQ(got.size(), 1u);
        // Leaves time for a second report of the same loss, which the next check would catch.
        settle();
        EXPECT_EQ(lost, 1);
        EXPECT_EQ(failed, 0);
    }
}

// The way a front-end session uses the pair: text, the marker and the first frames may share one read.
TEST_F(TelnetClientTest, FramesBehindTheMarkerReachThePacketClient)
{
    client.isChatOnly = true;
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);

    QByteArray text;
    // Null while the session is still text; once it is set, each read goes to the packet client.
    std::unique_ptr<PacketClient> packets;
    std::vector<Delivered> got;
    client.onDataReceived = [&](const QByteArray& data) {
        if (packets) {
            packets->receive(data);
            return;
        }
        text += data;
        // Searches all the text so far and not just this read, so a marker split between two reads
        // is found.
        if (auto range = PacketClient::findMagic(text)) {
            packets = std::make_unique<PacketClient>(&client);
            packets->onPacket = [&](Type type, const QByteArray& payload) {
                got.push_back({ type, payload });
            };
            // What follows the marker in the same read is already packet data. Without this call
            // the first frames would be lost.
            packets->receive(QByteArrayView(text).sliced(range->end));
        }
    };
    // The second frame stops after 7 of its 9 bytes: the header and two bytes of 255. Its payload
    // looks like Telnet commands, so it arrives intact only if parsing ended at the marker.
    session->send(QByteArray("Logging in...\r\n") + PacketClient::magic().toByteArray()
        + frame(1, R"({"type":"welcome"})") + frame(2, bytes({ 255, 255, 253, 39 })).left(7));
    session->enterPacketMode();
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return got.size() == 1; }));
    session->send(frame(2, bytes({ 255, 255, 253, 39 })).mid(7));
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got,
        (std::vector<Delivered> {
            { Type::json, R"({"type":"welcome"})" }, { Type::binary, bytes({ 255, 255, 253, 39 }) } }));

    packets->send(Type::binary, "abc");
    packets->send(Type::json, R"({"type":"ping"})");
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return session->frames().size() == 2; }));
    EXPECT_EQ(session->frames()[0].type, 2);
    EXPECT_EQ(session->frames()[0].payload, "abc");
    EXPECT_EQ(session->frames()[1].payload, R"({"type":"ping"})");
    // The "abc" frame takes 5 + 3 = 8 bytes and the json frame 5 + 15 = 20. Comparing only the
    // tail ignores whatever the board received earlier.
    EXPECT_EQ(
        show(session->received().right(8 + 20)), show(frame(2, "abc") + frame(1, R"({"type":"ping"})")));
}
