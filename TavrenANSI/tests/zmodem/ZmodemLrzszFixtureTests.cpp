// Streams that lrzsz's sz and rz wrote to each other (recorded by fixtures/record.py), decoded and
// written again with our codec.
#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"

#include "ZmodemTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace tavren;
using namespace tavren::test;
using ScanStatus = ZmodemFrameDecoder::HeaderScanResult::Status;
using DataStatus = ZmodemFrameDecoder::DataResult::Status;

namespace {

// A file that cannot be opened gives empty bytes, not an error; the size check in the first test
// turns that into a failure. Binary mode keeps the CR and control bytes as recorded.
Bytes readFixture(const std::string& name)
{
    std::ifstream in(
        std::string(TAVREN_SOURCE_DIR) + "/TavrenANSI/tests/zmodem/fixtures/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The data is already unescaped, and the end marker is kept so that encodeFrames can write the
// same one again.
struct Subpacket {
    Bytes data;
    ZSubpacketEnd end;
};

struct Frame {
    ZmodemHeader header;
    std::vector<Subpacket> subpackets;
};

// Steers readFrames: after one of these headers it decodes subpackets, after any other it scans
// for the next header.
bool followedBySubpackets(ZFrameType type)
{
    return type == ZFrameType::ZFILE || type == ZFrameType::ZDATA || type == ZFrameType::ZSINIT;
}

// Reads a stream the way a receiving engine does: chunk by chunk into a buffer that is compacted after
// every chunk, headers and subpackets in turn, dropping what the header scan says can go.
std::vector<Frame> readFrames(const Bytes& stream, size_t chunk, bool escapeControl)
{
    ZmodemFrameDecoder decoder(escapeControl);
    std::vector<Frame> frames;
    Bytes buffer;
    // Index of the first unread byte in buffer; the decoder calls move it forward. Together with
    // inData and crc32 it lets a frame that is cut by a chunk end go on in the right mode with the
    // next chunk.
    size_t offset = 0;
    bool inData = false;
    bool crc32 = false;
    size_t largestBuffer = 0;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        size_t end = std::min(stream.size(), at + chunk);
        buffer.insert(
            buffer.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(end));
        // Measured after the insert and before decoding, when the buffer is at its fullest. That
        // is why the bound at the end adds one chunk to what may be left over: 2 * 8192 for an 8
        // KiB block with every byte escaped, and 64 for what surrounds it.
        largestBuffer = std::max(largestBuffer, buffer.size());
        for (;;) {
            if (!inData) {
                auto r = decoder.scanHeader(buffer, offset);
                if (r.status == ScanStatus::needMore)
                    break;
                // EXPECT does not stop the function, and ASSERT works only in functions that
                // return void, so the status is tested again and the frames read so far are
                // returned.
                EXPECT_EQ(r.status, ScanStatus::header) << r.message();
                if (r.status != ScanStatus::header)
                    return frames;
                frames.push_back({ r.header, {} });
                inData = followedBySubpackets(r.header.type);
                // The header fixes the CRC width for all subpackets of its frame: 32 bits after
                // ZBIN32, 16 bits after the other encodings.
                crc32 = r.header.encoding == ZHeaderEncoding::ZBIN32;
            } else {
                auto r = crc32 ? decoder.decodeDataSubpacket32(buffer, offset, ZConst::ZMAXSPLEN)
                               : decoder.decodeDataSubpacket16(buffer, offset, ZConst::ZMAXSPLEN);
                if (r.status == DataStatus::needMore)
                    break;
                EXPECT_EQ(r.status, DataStatus::data);
                if (r.status != DataStatus::data)
                    return frames;
                frames.back().subpackets.push_back({ std::move(r.data), r.end });
                // ZCRCG and ZCRCQ say that another subpacket of the same frame follows; ZCRCE and
                // ZCRCW end the frame. A ZDATA that runs ZCRCG, ZCRCG, ZCRCE thus stays in data
                // for three rounds and then goes back to the header scan.
                inData = r.end == ZSubpacketEnd::ZCRCG || r.end == ZSubpacketEnd::ZCRCQ;
            }
        }
        // Bytes before offset are used up, and offset must go back to 0 with them or it would
        // point past unread data.
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(offset));
        offset = 0;
    }
    // Nothing but a subpacket in progress is ever kept, and lrzsz's blocks are at most 8 KiB.
    EXPECT_LE(largestBuffer, 2 * 8192 + 64 + chunk);
    return frames;
}

// Our encoder's rendering of the frames, in the escaping and CRC mode the sender used.
Bytes encodeFrames(const std::vector<Frame>& frames, bool escapeControl)
{
    // One encoder serves the whole stream, because the CR-after-'@' rule looks back across frame
    // borders. The CRC mode given here is only a start value; the loop sets it for each binary
    // header.
    ZmodemFrameEncoder encoder(false, escapeControl);
    Bytes out;
    for (const Frame& frame : frames) {
        if (frame.header.encoding == ZHeaderEncoding::ZHEX) {
            ZmodemFrameEncoder::appendHexHeader(frame.header, out);
        } else {
            // Must be set before the header is written. It then stays in force for the subpackets
            // below, which need the same CRC width.
            encoder.useCRC32 = frame.header.encoding == ZHeaderEncoding::ZBIN32;
            encoder.appendBinaryHeader(frame.header, out);
        }
        for (const Subpacket& subpacket : frame.subpackets)
            encoder.appendDataSubpacket(subpacket.data, subpacket.end, out);
    }
    return out;
}

// One recorded session and what its options should show in the bytes. The name is the stem of two
// fixtures, such as "window.sz.bin" and "window.rz.bin".
struct Exchange {
    std::string name;
    bool crc32; // sz -o turns CRC-32 off
    bool escapeControl; // sz -e and rz -e
    ZSubpacketEnd streamingEnd; // ZCRCG, or ZCRCQ with a window (-w)
    // The size the longest ZDATA subpacket must reach exactly, counted after unescaping.
    size_t largestBlock;
};

const std::vector<Exchange>& exchanges()
{
    // Each row after "default" changes one thing: CRC width, control escaping, block size, or the
    // end marker used while streaming.
    static const std::vector<Exchange> all = {
        { "default", true, false, ZSubpacketEnd::ZCRCG, 1024 },
        { "crc16", false, false, ZSubpacketEnd::ZCRCG, 1024 },
        { "escape", true, true, ZSubpacketEnd::ZCRCG, 1024 },
        { "block8k", true, false, ZSubpacketEnd::ZCRCG, 8192 },
        { "window", true, false, ZSubpacketEnd::ZCRCQ, 1024 },
    };
    return all;
}

// The size is what the ZFILE announced, the data what the ZDATA frames delivered. They are filled
// separately so that the test can compare them.
struct FileSent {
    std::string name;
    int64_t size;
    Bytes data;
};

// The ZFILE subpacket holds the name, a NUL, then "size mtime mode ..." in decimal and octal.
FileSent fileFrom(const Frame& zfile)
{
    // at(0) throws if the ZFILE came without a subpacket.
    const Bytes& info = zfile.subpackets.at(0).data;
    auto nul = std::find(info.begin(), info.end(), 0);
    FileSent file { std::string(info.begin(), nul), 0, {} };
    std::istringstream fields(std::string(nul + 1, info.end()));
    // Extraction stops at the first space, so just the decimal size is read and the later fields
    // are left alone.
    fields >> file.size;
    return file;
}

// Mixes the bytes that escaping treats specially: ZDLE, XON, XOFF and DLE with and without bit 7,
// and a CR right after '@'.
constexpr char helloText[]
    = "Hello from lrzsz!\r\n@\r\n\x18\x11\x13\x10\x90\x91\x93\x98\x7f\xff\x0d\x8d\x00\n";
// The text holds a NUL of its own, so its length comes from the array: sizeof is 37 with the
// terminator, which leaves 36 bytes. A view built from the bare pointer would stop after 34.
const Bytes helloContent = bytes(std::string_view(helloText, sizeof helloText - 1));

} // namespace

// Rebuilds the sent files from the frames while checking each frame against the row's options. The
// last entry of files is the one being received: ZFILE adds it, ZDATA appends to it and ZEOF
// checks it.
TEST(ZmodemLrzszFixtures, SenderStreamsDecodeToTheFramesTheirOptionsImply)
{
    for (const Exchange& exchange : exchanges()) {
        SCOPED_TRACE(exchange.name);
        Bytes stream = readFixture(exchange.name + ".sz.bin");
        ASSERT_GT(stream.size(), 1000u);
        std::vector<Frame> frames = readFrames(stream, stream.size(), exchange.escapeControl);
        // ZRQINIT, ZFIN and a ZFILE and ZEOF for three files make 8 before any ZDATA is counted.
        // The assertion also keeps front() and back() off an empty vector.
        ASSERT_GE(frames.size(), 8u);
        EXPECT_EQ(frames.front().header.type, ZFrameType::ZRQINIT);
        EXPECT_EQ(frames.back().header.type, ZFrameType::ZFIN);

        std::vector<FileSent> files;
        size_t largestBlock = 0;
        bool sawStreamingEnd = false;
        for (const Frame& frame : frames) {
            // Hex headers may turn up in any mode, so only the binary ones tell which CRC the
            // sender chose.
            if (frame.header.encoding != ZHeaderEncoding::ZHEX) {
                EXPECT_EQ(
                    frame.header.encoding, exchange.crc32 ? ZHeaderEncoding::ZBIN32 : ZHeaderEncoding::ZBIN);
            }
            switch (frame.header.type) {
            case ZFrameType::ZFILE:
                ASSERT_EQ(frame.subpackets.size(), 1u);
                EXPECT_EQ(frame.subpackets[0].end, ZSubpacketEnd::ZCRCW);
                EXPECT_EQ(frame.header[ZHeaderIndex::ZF0], 0); // lrzsz leaves the conversion to the receiver
                files.push_back(fileFrom(frame));
                break;
            case ZFrameType::ZDATA:
                // A ZDATA before any ZFILE would make files.back() invalid, so the test stops
                // here.
                ASSERT_FALSE(files.empty());
                // The position must equal the bytes gathered so far: 0 for a file's first ZDATA,
                // and the point already reached if a further ZDATA continues the file.
                EXPECT_EQ(frame.header.position(), static_cast<int64_t>(files.back().data.size()));
                ASSERT_FALSE(frame.subpackets.empty());
                for (size_t i = 0; i < frame.subpackets.size(); ++i) {
                    const Subpacket& subpacket = frame.subpackets[i];
                    bool last = i + 1 == frame.subpackets.size();
                    EXPECT_EQ(subpacket.end, last ? ZSubpacketEnd::ZCRCE : exchange.streamingEnd);
                    // A ZDATA with a single subpacket has just its ZCRCE, so the streaming marker
                    // need not occur in each frame. The flag records that it occurred at least
                    // once in the stream.
                    sawStreamingEnd |= subpacket.end == exchange.streamingEnd;
                    largestBlock = std::max(largestBlock, subpacket.data.size());
                    files.back().data.insert(
                        files.back().data.end(), subpacket.data.begin(), subpacket.data.end());
                }
                break;
            case ZFrameType::ZEOF:
                ASSERT_FALSE(files.empty());
                EXPECT_EQ(frame.header.position(), files.back().size);
                break;
            default:
                // readFrames gives subpackets to ZFILE, ZDATA and ZSINIT alone, so here this can
                // fail only for a ZSINIT that carried data.
                EXPECT_TRUE(frame.subpackets.empty());
            }
        }
        EXPECT_TRUE(sawStreamingEnd);
        EXPECT_EQ(largestBlock, exchange.largestBlock);
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files[0].name, "hello.txt");
        EXPECT_EQ(files[0].data, helloContent);
        EXPECT_EQ(files[1].name, "Mixed.BIN");
        // 2048 bytes of counted pattern and 18000 more give 20048, enough for full blocks even at
        // 8192.
        EXPECT_EQ(files[1].size, 256 * 8 + 18000);
        EXPECT_EQ(files[2].name, "empty.dat");
        for (const FileSent& file : files)
            EXPECT_EQ(static_cast<int64_t>(file.data.size()), file.size) << file.name;
        // The pattern is 00 to FF eight times over; the cast wraps i = 256 back to 0. ASSERT stops
        // at the first wrong byte instead of reporting up to 2048 of them.
        for (size_t i = 0; i < 256 * 8; ++i)
            ASSERT_EQ(files[1].data[i], static_cast<uint8_t>(i)) << i;
    }
}

// lrzsz leaves 0x98 (CAN with bit 7) plain unless every control byte is escaped; we always escape it,
// as a line that strips bit 7 would turn it into a CAN.  Nothing else differs, and the escape does not
// change the CR-after-'@' rule, so undoing it in our output gives sz's bytes exactly.
static Bytes asLrzszEscapes(const Bytes& ours)
{
    Bytes out;
    out.reserve(ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        // 0x98 ^ 0x40 is 0xD8, so the pair 18 D8 becomes the single byte 98. A data byte 0x18 is
        // itself sent as 18 58, so the pair cannot be mistaken for plain data. The bounds test
        // covers a ZDLE in last place.
        if (ours[i] == 0x18 && i + 1 < ours.size() && ours[i + 1] == 0xD8) {
            out.push_back(0x98);
            ++i;
        } else {
            out.push_back(ours[i]);
        }
    }
    return out;
}

// Our encoder writes what sz wrote: the same headers, escapes (CR after '@' included, across frames),
// CRC bytes and trailers.
TEST(ZmodemLrzszFixtures, SenderStreamsReEncodeByteForByte)
{
    for (const Exchange& exchange : exchanges()) {
        SCOPED_TRACE(exchange.name);
        Bytes stream = readFixture(exchange.name + ".sz.bin");
        std::vector<Frame> frames = readFrames(stream, stream.size(), exchange.escapeControl);
        Bytes ours = encodeFrames(frames, exchange.escapeControl);
        // sz writes "rz\r" before its first header and "OO" after ZFIN. Neither belongs to a
        // frame, so readFrames dropped them and they are put back here. With full escaping sz
        // escapes 0x98 as well, and our bytes are compared as they are.
        Bytes expected
            = cat({ bytes("rz\r"), exchange.escapeControl ? ours : asLrzszEscapes(ours), bytes("OO") });
        EXPECT_EQ(expected.size(), stream.size());
        // Both sides are padded with zeros to the longer length, since std::mismatch is given no
        // end for the second range. A difference in length has been reported by the check above.
        expected.resize(std::max(expected.size(), stream.size()));
        stream.resize(expected.size());
        auto mismatch = std::mismatch(expected.begin(), expected.end(), stream.begin());
        EXPECT_EQ(mismatch.first, expected.end())
            << "first difference at " << (mismatch.first - expected.begin()) << ": ours "
            << hex(Bytes(mismatch.first, std::min(mismatch.first + 16, expected.end()))) << ", theirs "
            << hex(Bytes(mismatch.second, std::min(mismatch.second + 16, stream.end())));
    }
}

TEST(ZmodemLrzszFixtures, ReceiverStreamsAreHexHeadersWithTheAnnouncedFlags)
{
    for (const Exchange& exchange : exchanges()) {
        SCOPED_TRACE(exchange.name);
        Bytes stream = readFixture(exchange.name + ".rz.bin");
        std::vector<Frame> frames = readFrames(stream, stream.size(), false);
        // ZRINIT, three ZRPOS and ZFIN make the five.
        ASSERT_GE(frames.size(), 5u);
        int rpos = 0;
        int acks = 0;
        for (const Frame& frame : frames) {
            EXPECT_EQ(frame.header.encoding, ZHeaderEncoding::ZHEX);
            if (frame.header.type == ZFrameType::ZRINIT) {
                ZRInitFlags flags(frame.header[ZHeaderIndex::ZF0]);
                EXPECT_TRUE(
                    flags.contains(ZRInitFlags::CANFDX | ZRInitFlags::CANOVIO | ZRInitFlags::CANFC32));
                // The receiver asks for full escaping in its ZRINIT, so the bit must be set in the
                // "escape" row and clear in the others.
                EXPECT_EQ(flags.contains(ZRInitFlags::ESCCTL), exchange.escapeControl);
            }
            // The comparison adds 1 or 0. The empty file counts too, as its ZRPOS is sent even
            // though no data follows.
            rpos += frame.header.type == ZFrameType::ZRPOS;
            acks += frame.header.type == ZFrameType::ZACK;
        }
        EXPECT_EQ(frames.front().header.type, ZFrameType::ZRINIT);
        EXPECT_EQ(frames.back().header.type, ZFrameType::ZFIN);
        EXPECT_EQ(rpos, 3) << "one ZRPOS per file";
        // ZCRCQ asks the receiver for a ZACK while data keeps flowing, so the windowed session
        // must contain some. The other rows put no condition on the count.
        if (exchange.streamingEnd == ZSubpacketEnd::ZCRCQ) {
            EXPECT_GT(acks, 0);
        }
        // Re-encoded, the hex headers are the stream.
        EXPECT_EQ(encodeFrames(frames, false), stream);
    }
}

// The same streams cut into chunks as a connection delivers them give the same frames.
TEST(ZmodemLrzszFixtures, ChunkedReadingGivesTheSameFrames)
{
    for (const Exchange& exchange : exchanges()) {
        Bytes stream = readFixture(exchange.name + ".sz.bin");
        // Frames have no equality operator, so both readings are compared by their re-encoded
        // bytes, with the stream read in one piece as the reference.
        Bytes whole
            = encodeFrames(readFrames(stream, stream.size(), exchange.escapeControl), exchange.escapeControl);
        // With a chunk of 1 a cut falls between any two bytes, so headers, escape pairs and CRCs
        // are all split somewhere.
        for (size_t chunk : { 1, 5, 512, 1448 }) {
            Bytes chunked
                = encodeFrames(readFrames(stream, chunk, exchange.escapeControl), exchange.escapeControl);
            EXPECT_EQ(chunked, whole) << exchange.name << " chunk " << chunk;
        }
    }
}
