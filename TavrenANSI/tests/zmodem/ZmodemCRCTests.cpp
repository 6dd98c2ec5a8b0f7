/*
 * Checks both CRC routines in three ways: a few table entries, fixed messages with known CRCs, and
 * random messages whose CRCs Python computes while the test runs. The CRC functions return a raw
 * register. The finalize calls turn it into the value that is sent, while the validate calls and
 * the CRC-32 magic value expect the raw register after a message that already has its CRC
 * appended.
 */
#include "TavrenANSI/zmodem/ZmodemCRC.h"

#include "ZmodemTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// Both CRCs are finalised values, not the raw register: for the empty message the raw CRC-32 is
// 0xFFFFFFFF, but the entry is 0.
struct Vector {
    Bytes message;
    uint16_t crc16;
    uint32_t crc32;
};

// Expected values from Python: binascii.crc_hqx(message, 0) and zlib.crc32(message).
const std::vector<Vector>& vectors()
{
    static const std::vector<Vector> table = {
        { {}, 0x0000, 0x00000000 },
        { bytes("a"), 0x7C87, 0xE8B7BE43 },
        { bytes("123456789"), 0x31C3, 0xCBF43926 },
        { bytes("abch"), 0x69BA, 0xE434813A }, // subpacket "abc" ending ZCRCE
        { bytes("h"), 0xEDAE, 0x916B06E7 }, // empty subpacket ending ZCRCE
        { { 0x01, 0, 0, 0, 0x23 }, 0xBE50, 0x5925AFDF }, // ZRINIT 0x23
        { { 0x08, 0, 0, 0, 0 }, 0x022D, 0xF652BCDC }, // ZFIN
        { { 0x0A, 0x11, 0, 0, 0 }, 0x2BBD, 0x6437DF46 }, // ZDATA at 0x11
        { Bytes(8192, 0), 0x0000, 0xD8F49994 },
    };
    return table;
}

// High byte first, so 0x31C3 is appended as 31 C3. In the other order the remainder would not
// validate.
Bytes withCRC16(Bytes message, uint16_t crc)
{
    message.push_back(static_cast<uint8_t>(crc >> 8));
    message.push_back(static_cast<uint8_t>(crc));
    return message;
}

// Low byte first, unlike the CRC-16: 0xCBF43926 is appended as 26 39 F4 CB.
Bytes withCRC32(Bytes message, uint32_t crc)
{
    for (int shift = 0; shift < 32; shift += 8)
        message.push_back(static_cast<uint8_t>(crc >> shift));
    return message;
}

} // namespace

// Entry 3 is entry 1 XOR entry 2 in both tables, as in 0x1021 ^ 0x2042 = 0x3063, so a wrong
// polynomial or bit order shows in these few.
TEST(ZmodemCRC, TablesAreTheUsualOnes)
{
    EXPECT_EQ(ZmodemCRC::crc16Table[0], 0x0000);
    EXPECT_EQ(ZmodemCRC::crc16Table[1], 0x1021);
    EXPECT_EQ(ZmodemCRC::crc16Table[2], 0x2042);
    EXPECT_EQ(ZmodemCRC::crc16Table[3], 0x3063);
    EXPECT_EQ(ZmodemCRC::crc16Table[255], 0x1EF0);
    EXPECT_EQ(ZmodemCRC::crc32Table[1], 0x77073096u);
    EXPECT_EQ(ZmodemCRC::crc32Table[2], 0xEE0E612Cu);
    EXPECT_EQ(ZmodemCRC::crc32Table[3], 0x990951BAu);
    EXPECT_EQ(ZmodemCRC::crc32Table[255], 0x2D02EF8Du);
}

TEST(ZmodemCRC, VectorsFinaliseToTheStandardValuesAndValidateWithTheirOwnCRC)
{
    for (const Vector& v : vectors()) {
        // At most eight bytes, or the message of 8192 zeros would swamp the failure output.
        SCOPED_TRACE(
            hex(Bytes(v.message.begin(), v.message.begin() + std::min<size_t>(v.message.size(), 8))));
        EXPECT_EQ(ZmodemCRC::finalizeCRC16(ZmodemCRC::crc16(v.message)), v.crc16);
        EXPECT_EQ(ZmodemCRC::finalizeCRC32(ZmodemCRC::crc32(v.message)), v.crc32);
        EXPECT_TRUE(ZmodemCRC::validateCRC16(ZmodemCRC::crc16(withCRC16(v.message, v.crc16))));
        // A message followed by its own CRC leaves the same register whatever the message was.
        EXPECT_EQ(ZmodemCRC::crc32(withCRC32(v.message, v.crc32)), ZConst::CRC32_MAGIC);
        EXPECT_TRUE(ZmodemCRC::validateCRC32(ZmodemCRC::crc32(withCRC32(v.message, v.crc32))));
        // One flipped bit in the first CRC byte on the wire must be noticed: 0x31C3 becomes
        // 0x30C3.
        EXPECT_FALSE(ZmodemCRC::validateCRC16(ZmodemCRC::crc16(withCRC16(v.message, v.crc16 ^ 0x0100))));
        EXPECT_FALSE(ZmodemCRC::validateCRC32(ZmodemCRC::crc32(withCRC32(v.message, v.crc32 ^ 1))));
    }
    EXPECT_EQ(ZmodemCRC::crc16({}), 0);
    EXPECT_EQ(ZmodemCRC::finalizeCRC16(0), 0);
    EXPECT_EQ(ZmodemCRC::crc32({}), 0xFFFFFFFFu);
}

// The table above was computed once; this asks Python itself about messages it has never seen.
TEST(ZmodemCRC, AgreesWithPythonOnRandomMessages)
{
    if (std::system("python3 -c 'import binascii, zlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    // The fixed seed gives the same messages on each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::vector<Bytes> messages;
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 0 to 2999. An empty message becomes an empty line, which Python reads
        // as zero bytes.
        Bytes m(rng() % 3000);
        for (uint8_t& b : m)
            b = static_cast<uint8_t>(rng());
        messages.push_back(std::move(m));
    }
    auto path = std::filesystem::temp_directory_path() / ("tavren-crc-" + std::to_string(::getpid()));
    {
        // The inner block closes the stream, so the file is complete on disk before Python opens
        // it.
        std::ofstream out(path);
        for (const Bytes& m : messages) {
            std::string line;
            for (uint8_t b : m) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", b);
                line += digits;
            }
            out << line << '\n';
        }
    }
    std::string command = "python3 -c 'import binascii, sys, zlib\n"
                          "for line in open(sys.argv[1]):\n"
                          "    m = bytes.fromhex(line.strip())\n"
                          "    print(binascii.crc_hqx(m, 0), zlib.crc32(m))' "
        + path.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    ASSERT_EQ(::pclose(pipe), 0);
    std::filesystem::remove(path);

    std::istringstream lines(output);
    for (const Bytes& m : messages) {
        unsigned long crc16 = 0, crc32 = 0;
        // Python prints one pair of decimal numbers per message, in file order; output that ends
        // early stops the test here.
        ASSERT_TRUE(lines >> crc16 >> crc32);
        EXPECT_EQ(ZmodemCRC::finalizeCRC16(ZmodemCRC::crc16(m)), crc16) << m.size();
        EXPECT_EQ(ZmodemCRC::finalizeCRC32(ZmodemCRC::crc32(m)), crc32) << m.size();
    }
}
