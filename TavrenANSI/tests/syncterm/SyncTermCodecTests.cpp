/*
 * Checks the MD5 and Base64 code against the md5sum and base64 programs, and the Base64 decoder
 * against a table of literal texts. The comparison tests make repeatable bytes, write them to a
 * scratch folder, run the program on that file and compare its output with the library's result.
 * They skip themselves when the program is not installed; the literal table needs no outside
 * program.
 */
#include "SyncTermTestSupport.h"

#include "TavrenANSI/Base64.h"
#include "TavrenANSI/MD5.h"

#include <gtest/gtest.h>

using tavren::Base64;
using tavren::MD5;
using namespace tavren::test;

namespace {

// The digest is the first 32 characters of the line md5sum prints, ahead of the file name. A
// failed run returns text that can equal no digest, so it shows up as a mismatch.
std::string md5sumOf(const ScratchFolder& folder, const std::string& name)
{
    std::optional<std::string> out = runProgram("md5sum '" + folder.file(name).string() + "'");
    return out ? out->substr(0, 32) : std::string("md5sum failed");
}

} // namespace

// Sizes around the 56-byte padding boundary and the 64-byte block, plus a large one fed in pieces.
TEST(SyncTermMD5, DigestEqualsMd5sum)
{
    if (!hasProgram("md5sum"))
        GTEST_SKIP() << "md5sum is not installed";
    ScratchFolder folder;
    // 55 bytes is the most that fits one block with its padding: 55 + 1 marker byte + 8 length
    // bytes = 64. 56 spills into a second block, and 119 and 120 do the same one block later.
    for (size_t size : { 0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 1000, 1 << 20 }) {
        std::vector<uint8_t> bytes = patternBytes(size, uint32_t(size));
        std::string name = "blob" + std::to_string(size);
        folder.write(name, bytes);
        EXPECT_EQ(MD5::hexDigest(bytes), md5sumOf(folder, name)) << "size " << size;

        MD5 pieces; // the same bytes in uneven pieces give the same digest
        for (size_t at = 0; at < size;) {
            // Pieces grow 1, 2, 4, 8 and so on up to 97 bytes, so they end at varied places within
            // a block. The minimum keeps the last piece inside the buffer, and size 0 reaches
            // finish() with no update at all.
            size_t take = std::min<size_t>(size - at, 1 + at % 97);
            pieces.update(std::span<const uint8_t>(bytes.data() + at, take));
            at += take;
        }
        std::array<uint8_t, 16> digest = pieces.finish();
        // 32 digits and a terminator; each snprintf's terminator is overwritten by the next pair.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), MD5::hexDigest(bytes)) << "size " << size;
    }
}

// base64(1) wraps at 76 columns; the decoder must skip the line breaks and give back the bytes.
TEST(SyncTermBase64, DecodesWhatBase64ProgramWrote)
{
    if (!hasProgram("base64"))
        GTEST_SKIP() << "base64 is not installed";
    ScratchFolder folder;
    for (size_t size : { 0, 1, 2, 3, 4, 5, 57, 58, 4096, 100001 }) {
        std::vector<uint8_t> bytes = patternBytes(size, uint32_t(size) + 7);
        folder.write("in", bytes);
        // 57 bytes encode to exactly 76 characters, one full line, and 58 bytes start a second.
        std::optional<std::string> wrapped = runProgram("base64 '" + folder.file("in").string() + "'");
        // With -w 0 there is no line break, not even at the end, so the text can be compared whole
        // with encode().
        std::optional<std::string> flat = runProgram("base64 -w 0 '" + folder.file("in").string() + "'");
        ASSERT_TRUE(wrapped && flat);
        EXPECT_EQ(Base64::decodeIgnoringUnknown(*wrapped), bytes) << "size " << size;
        EXPECT_EQ(Base64::encode(bytes.data(), bytes.size()), *flat) << "size " << size;
    }
}

TEST(SyncTermBase64, SkipsUnknownCharactersAndRefusesBrokenGroups)
{
    struct Case {
        std::string text;
        // No value means the decoder must refuse the text, which differs from decoding to an empty
        // string.
        std::optional<std::string> decoded;
    };
    const Case cases[] = {
        { "", std::string() },
        { "QUJD", std::string("ABC") },
        { "QU\r\nJ D\t", std::string("ABC") },
        { "QQ==", std::string("A") },
        { "QUI=", std::string("AB") },
        { "Q*U!I-=", std::string("AB") },
        { "\xc3\xa9QUJD", std::string("ABC") }, // Latin-1 text read as UTF-8 is outside the alphabet
        { "QUI", std::nullopt }, // an unpadded group
        { "Q", std::nullopt },
        { "QQ=", std::nullopt },
        { "Q===", std::nullopt },
        { "====", std::nullopt },
        { "QQ==QUJD", std::nullopt }, // data after padding
        { "QUJD=", std::nullopt },
    };
    for (const Case& c : cases) {
        std::optional<std::vector<uint8_t>> got = Base64::decodeIgnoringUnknown(c.text);
        if (!c.decoded) {
            EXPECT_FALSE(got) << c.text;
        } else {
            ASSERT_TRUE(got) << c.text;
            EXPECT_EQ(std::string(got->begin(), got->end()), *c.decoded) << c.text;
        }
    }
}
