/*
 * Checks the small value types of the protocol and the two kinds of file offer. Raw bytes are
 * turned into enums and flag sets and back, positions are packed into the four header bytes and
 * read out again, and offers are read in chunks and summed with CRC-32, once from memory and once
 * from disk. The tests share no state and can run in any order.
 */
#include "TavrenANSI/zmodem/ZmodemCRC.h"
#include "TavrenANSI/zmodem/ZmodemConstants.h"
#include "TavrenANSI/zmodem/ZmodemFileOffer.h"
#include "TavrenANSI/zmodem/ZmodemHeader.h"
#include "TavrenANSI/zmodem/ZmodemProgress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tavren;
namespace fs = std::filesystem;

TEST(ZmodemConstants, RawValuesRoundTripAndUnknownOnesYieldNothing)
{
    EXPECT_EQ(frameTypeFromRaw(19), ZFrameType::ZSTDERR);
    EXPECT_EQ(frameTypeFromRaw(0), ZFrameType::ZRQINIT);
    EXPECT_EQ(frameTypeFromRaw(20), std::nullopt);
    EXPECT_EQ(frameTypeFromRaw(255), std::nullopt);
    // The values 0 to 19 have no gaps, so each one must come back unchanged.
    for (int raw = 0; raw < 20; ++raw)
        EXPECT_EQ(rawValue(*frameTypeFromRaw(static_cast<uint8_t>(raw))), raw);
    EXPECT_EQ(name(ZFrameType::ZCHALLENGE), "ZCHALLENGE");

    EXPECT_EQ(subpacketEndFromRaw(0x6B), ZSubpacketEnd::ZCRCW);
    // 0x67 and 0x6C lie just outside the range that 0x68 (ZCRCE) opens and 0x6B (ZCRCW) closes.
    EXPECT_EQ(subpacketEndFromRaw(0x67), std::nullopt);
    EXPECT_EQ(subpacketEndFromRaw(0x6C), std::nullopt);

    EXPECT_EQ(headerEncodingFromRaw('B'), ZHeaderEncoding::ZHEX);
    EXPECT_EQ(headerEncodingFromRaw('d'), ZHeaderEncoding::ZVBINR32);
    EXPECT_EQ(headerEncodingFromRaw('E'), std::nullopt);
    EXPECT_EQ(headerEncodingFromRaw('e'), std::nullopt);

    // A zero byte, as lrzsz sends it in a ZFILE header, yields no conversion instead of a default
    // one.
    EXPECT_EQ(fileConversionFromRaw(0), std::nullopt);
    EXPECT_EQ(fileConversionFromRaw(4), std::nullopt);
    EXPECT_EQ(fileConversionFromRaw(1), ZFileConversion::binary);
    EXPECT_EQ(fileManagementFromRaw(7), ZFileManagement::protect);
    EXPECT_EQ(fileManagementFromRaw(8), std::nullopt);
}

TEST(ZmodemConstants, ReceiverCapabilityBytes)
{
    ZRInitFlags flags { ZRInitFlags::CANFDX, ZRInitFlags::CANOVIO, ZRInitFlags::CANFC32 };
    // 0x01 | 0x02 | 0x20 = 0x23; ESCCTL adds 0x40 and makes it 0x63.
    EXPECT_EQ(flags.rawValue(), 0x23);
    flags.insert(ZRInitFlags::ESCCTL);
    EXPECT_EQ(flags.rawValue(), 0x63);
    EXPECT_TRUE(flags.contains(ZRInitFlags::ESCCTL));
    flags.remove(ZRInitFlags::CANFDX);
    EXPECT_FALSE(flags.contains(ZRInitFlags::CANFDX));
    EXPECT_EQ((ZRInitFlags(0x63) & ZRInitFlags::CANFC32), ZRInitFlags::CANFC32);
    EXPECT_EQ((ZSInitFlags::TESCCTL | ZSInitFlags::TESC8).rawValue(), 0xC0);
    // A type of its own, as the value 0x01 already means CANFDX in ZRInitFlags.
    EXPECT_EQ(ZRInitFlags1::CANVHDR.rawValue(), 0x01);
}

TEST(ZmodemHeader, PositionIsLittleEndianAndKeepsTheLow32Bits)
{
    // The value needs 33 bits. The top one is dropped and 0x23456789 is stored as 89 67 45 23.
    auto header = ZmodemHeader::withPosition(ZFrameType::ZDATA, 0x1'2345'6789, ZHeaderEncoding::ZBIN32);
    EXPECT_EQ(header.data, (std::array<uint8_t, 4> { 0x89, 0x67, 0x45, 0x23 }));
    EXPECT_EQ(header.position(), 0x23456789);
    // All 32 bits set must read back as a positive number, not as -1.
    EXPECT_EQ(ZmodemHeader::withPosition(ZFrameType::ZRPOS, 0xFFFFFFFF, ZHeaderEncoding::ZHEX).position(),
        4294967295);
    // The two index families count from opposite ends: ZP0 is the first byte and ZF0 the last.
    EXPECT_EQ(header[ZHeaderIndex::ZP0], 0x89);
    EXPECT_EQ(header[ZHeaderIndex::ZF0], 0x23);
}

TEST(ZmodemHeaderDeathTest, IndexOutsideTheFourBytesStops)
{
    ZmodemHeader header;
    // Valid indexes are 0 to 3. A wrong one ends the process, so gtest runs each statement in a
    // child process and matches its error output.
    EXPECT_DEATH((void)header[4], "Header index out of range");
    EXPECT_DEATH((void)header[-1], "Header index out of range");
}

TEST(ZmodemProgress, FractionIsNotClamped)
{
    ZmodemProgress progress;
    // A total of zero gives 0.0 and not a division by zero.
    EXPECT_EQ(progress.fractionComplete(), 0.0);
    progress.bytesTransferred = 150;
    progress.totalBytes = 100;
    // 150 of 100 bytes is reported as 1.5, so a caller that needs a value up to 1 must limit it
    // itself.
    EXPECT_DOUBLE_EQ(progress.fractionComplete(), 1.5);
}

TEST(ZmodemFileOffer, MemoryOfferReadsWithinItsBytes)
{
    ZmodemFileOffer offer("ten.bin", 10, std::nullopt, std::vector<uint8_t> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    // Asks for 8192 bytes with 2 left and gets those 2. At the very end the result is nullopt, not
    // an empty chunk.
    EXPECT_EQ(offer.readChunk(8, 8192), (std::vector<uint8_t> { 8, 9 }));
    EXPECT_EQ(offer.readChunk(10, 1), std::nullopt);
    EXPECT_EQ(offer.readChunk(0, 4), (std::vector<uint8_t> { 0, 1, 2, 3 }));
    EXPECT_FALSE(offer.fileURL());

    ZmodemFileOffer abc("abc", 3, std::nullopt, std::vector<uint8_t> { 'a', 'b', 'c' });
    // A count of 0 means the whole content; any other count takes that many bytes from the start.
    EXPECT_EQ(abc.computeCRC32(0), 0x352441C2u); // zlib.crc32(b"abc")
    EXPECT_EQ(abc.computeCRC32(2), 0x9E83486Du); // zlib.crc32(b"ab")
    ZmodemFileOffer empty("e", 0, std::nullopt, std::vector<uint8_t> {});
    EXPECT_EQ(empty.computeCRC32(0), 0u);
}

TEST(ZmodemFileOffer, FileOfferReadsFromDiskAndADeletedFileYieldsNothing)
{
    // The process id keeps test runs at the same time from sharing the file.
    fs::path path = fs::temp_directory_path() / ("tavren-zmodem-offer-" + std::to_string(::getpid()));
    std::vector<uint8_t> content(100000);
    // i * 7 alone would repeat every 256 bytes. Adding i / 256 makes neighbouring blocks differ:
    // content[0] is 0 and content[256] is 1.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + i / 256);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the offer reads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    ZmodemFileOffer offer("big.bin", 100000, std::nullopt, path);
    EXPECT_EQ(offer.readChunk(99990, 8192)->size(), 10u);
    EXPECT_EQ(offer.readChunk(100000, 16), std::nullopt);
    // Longer than one 64 KiB read, so the count is carried across reads.
    EXPECT_EQ(offer.computeCRC32(100000), ZmodemCRC::finalizeCRC32(ZmodemCRC::crc32(content)));
    // The count ends inside the second read: 70000 - 65536 = 4464 bytes of it.
    EXPECT_EQ(offer.computeCRC32(70000),
        ZmodemCRC::finalizeCRC32(ZmodemCRC::crc32(std::span(content).first(70000))));
    // A count beyond the file gives the CRC of all of it.
    EXPECT_EQ(offer.computeCRC32(500000), offer.computeCRC32(0));
    fs::remove(path);
    // The offer holds no open file, so removing it takes effect at once. The CRC is then 0, the
    // same as for empty content, and cannot tell the two apart.
    EXPECT_EQ(offer.readChunk(0, 10), std::nullopt);
    EXPECT_EQ(offer.computeCRC32(0), 0u);
}
