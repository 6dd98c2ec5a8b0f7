/*
 * Checks the SAUCE reader and writer against an independent Python script, and then against each
 * other. The sample tests have the script write files and read them with SAUCE::extract; the
 * writing tests build records with appended and hand them to the script or back to extract. A
 * written file is the content, one 0x1A mark, an optional comment block and a 128-byte record.
 * Content length is therefore checked as closely as the fields, since an error there would cut art
 * or draw the record.
 */
#include "TavrenANSI/art/SAUCE.h"

#include "ArtTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace tavren;
using namespace tavren::test;

namespace {

// Sample files written by fixtures/make_sauce.py, our own independent writer.
class SAUCESamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hasPython())
            GTEST_SKIP() << "python3 is not available";
        ASSERT_TRUE(
            runProgram("python3 " + fixturePath("make_sauce.py") + " write " + folder.path().string()));
    }

    // A sample that the script did not write comes back empty, so extract finds no record and the
    // test's assertion on it fails.
    Bytes sample(const std::string& name) { return readFile(folder / name); }

    ScratchFolder folder;
};

// The fields that make_sauce.py reads back from a file we wrote.
std::map<std::string, std::vector<std::string>> pythonReads(const std::filesystem::path& path)
{
    std::map<std::string, std::vector<std::string>> fields;
    auto output = runProgram("python3 " + fixturePath("make_sauce.py") + " read " + path.string());
    // When the script fails the map stays empty, and the caller's comparisons then fail field by
    // field.
    if (!output)
        return fields;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first equals sign splits the line, so a value may contain more of them.
        // Repeated names collect their values in order, which is how several comment lines are
        // kept. A line without the sign would become both name and value, as npos + 1 wraps to 0.
        auto equals = line.find('=');
        fields[line.substr(0, equals)].push_back(line.substr(equals + 1));
    }
    return fields;
}

// These 34 bytes must match the content that make_sauce.py puts into its samples, because the
// tests compare both length and text with it. The 0x01 has to survive as a byte of content.
const std::string art = "\x1b[0;1;31mHello\x1b[0m\r\n\x1b[44m \x01 \x1b[0m\r\n";

} // namespace

TEST_F(SAUCESamples, ReadsEveryFieldAndTrustsNotTheFileSize)
{
    Bytes file = sample("full.ans");
    auto extracted = SAUCE::extract(file);
    ASSERT_TRUE(extracted);
    const SAUCE& s = extracted->record;
    // Text fields come back as UTF-8, with a low byte such as 0x01 read as its glyph and not as a
    // control character.
    EXPECT_EQ(s.title, "Caf\u00E9 at night \u263A");
    EXPECT_EQ(s.author, "Quill"); // leading spaces go too
    EXPECT_EQ(s.group, "Night Owls");
    EXPECT_EQ(s.date, "19960412");
    EXPECT_EQ(s.dataType, 1);
    EXPECT_EQ(s.fileType, 1);
    EXPECT_EQ(s.tInfo1, 80);
    EXPECT_EQ(s.tInfo2, 25);
    EXPECT_EQ(s.tInfo3, 0x1234);
    EXPECT_EQ(s.tInfo4, 0xBEEF);
    // Bit 0 is the ice colour flag; the second bit has to be kept as it was read.
    EXPECT_EQ(s.flags, 0x03);
    EXPECT_TRUE(s.iceColors());
    EXPECT_EQ(s.width(), 80);
    EXPECT_EQ(s.height(), 25);
    EXPECT_EQ(s.fontName, "IBM VGA");
    EXPECT_EQ(s.comments, (std::vector<std::string> { "First comment", "second \u2588 line" }));
    // The record says 999999 bytes; the content ends where the trailer begins.
    EXPECT_EQ(extracted->contentLength, art.size());
    // Begin and end come from two separate calls, so this relies on strippedContent giving a view
    // into file and not a new container.
    EXPECT_EQ(text(Bytes(SAUCE::strippedContent(file).begin(), SAUCE::strippedContent(file).end())), art);
}

TEST_F(SAUCESamples, FindsWhereTheContentEnds)
{
    // Without a record the two numbers are not looked at, and the file must then count as content
    // in full.
    struct Case {
        const char* file;
        bool hasRecord;
        std::size_t contentLength;
        std::size_t comments;
    };
    const Case cases[] = {
        { "two-eof.ans", true, art.size() + 1, 0 }, // one of two 0x1A marks is content
        { "short-comments.ans", true, 2, 0 }, // a block that cannot fit stays content
        { "not-comnt.ans", true, 69, 0 }, // so does one without its "COMNT"
        { "only-record.ans", true, 0, 0 },
        { "version-01.ans", false, 0, 0 },
        { "short.ans", false, 0, 0 },
    };
    for (const Case& c : cases) {
        Bytes file = sample(c.file);
        auto extracted = SAUCE::extract(file);
        ASSERT_EQ(extracted.has_value(), c.hasRecord) << c.file;
        if (!extracted) {
            EXPECT_EQ(SAUCE::strippedContent(file).size(), file.size()) << c.file;
            continue;
        }
        EXPECT_EQ(extracted->contentLength, c.contentLength) << c.file;
        EXPECT_EQ(extracted->record.comments.size(), c.comments) << c.file;
    }
    auto bare = SAUCE::extract(sample("only-record.ans"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->record.title, "Bare");
    EXPECT_EQ(bare->record.dataType, 2);
    EXPECT_EQ(bare->record.fileType, 0);
    EXPECT_EQ(bare->record.width(), 160);
    // The optional is used unchecked here because the loop above has already asserted that this
    // sample has a record.
    EXPECT_EQ(SAUCE::extract(sample("two-eof.ans"))->record.fontName, "IBM VGA50");
}

// Our writer, read by Python: little-endian fields, padding, the comment block and the mark before it.
TEST(SAUCEWriting, PythonReadsWhatWeWrite)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not available";
    // The values are chosen to exceed the format: the title has 45 bytes for a field of 35, the
    // width 70000 does not fit 16 bits, and the last comment holds a character outside code page
    // 437.
    SAUCE s("A title that is longer than thirty-five bytes", "Quill", "Night Owls", "19960412", 70000, 50,
        true, "IBM VGA", { "one \u2588", "two", "\U0001F600 three" });
    s.tInfo3 = 0x0102;
    s.tInfo4 = 0xA0B0;
    Bytes written = s.appended(bytes(art));
    ScratchFolder folder;
    writeFile(folder / "ours.ans", written);
    auto fields = pythonReads(folder / "ours.ans");
    using Lines = std::vector<std::string>;
    EXPECT_EQ(fields["title"], Lines { "A title that is longer than thirty-" });
    EXPECT_EQ(fields["author"], Lines { "Quill" });
    EXPECT_EQ(fields["group"], Lines { "Night Owls" });
    EXPECT_EQ(fields["date"], Lines { "19960412" });
    // The size field counts the content alone, here 34, without the mark, the comments or the
    // record.
    EXPECT_EQ(fields["fileSize"], Lines { std::to_string(art.size()) });
    EXPECT_EQ(fields["dataType"], Lines { "1" });
    EXPECT_EQ(fields["fileType"], Lines { "1" });
    // The width is held at 65535. 0x0102 is 258 and would read as 513 if its two bytes were
    // swapped, so this also proves the byte order.
    EXPECT_EQ(fields["tInfo"], Lines { "65535,50,258,41136" });
    EXPECT_EQ(fields["comments"], Lines { "3" });
    EXPECT_EQ(fields["flags"], Lines { "1" });
    EXPECT_EQ(fields["fontName"], Lines { "IBM VGA" });
    // The font field has 22 bytes: seven for the name, shown as 14 hex digits, and 15 zero bytes,
    // shown as 30 zeros.
    EXPECT_EQ(fields["fontNamePadding"], Lines { "49424d20564741" + std::string(30, '0') });
    EXPECT_EQ(fields["commentID"], Lines { "COMNT" });
    EXPECT_EQ(fields["comment"], (Lines { "one \u2588", "two", ":D three" }));
    EXPECT_EQ(fields["eofBeforeTrailer"], Lines { "26" });
    // One mark, five bytes of "COMNT", three lines of 64 and the record: 34 + 1 + 5 + 192 + 128 =
    // 360.
    EXPECT_EQ(written.size(), art.size() + 1 + 5 + 3 * 64 + 128);
}

TEST(SAUCEWriting, WritesAndReadsBackTheSameRecord)
{
    SAUCE s("Ti", "Au", "Gr", "20240101", 80, 25, false, "IBM VGA", { "only line" });
    // Flag bits other than the ice colour bit have to survive writing and reading too.
    s.flags = 0x12;
    // Content that ends in its own end-of-file mark keeps it: the writer always adds one more.
    Bytes content = bytes("art\x1a");
    Bytes written = s.appended(content);
    EXPECT_EQ(written[content.size()], 0x1A);
    auto extracted = SAUCE::extract(written);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->record, s);
    EXPECT_EQ(extracted->contentLength, content.size());

    // Two letters are written with 33 spaces after them; the record is the last 128 bytes.
    std::string record(written.end() - 128, written.end());
    EXPECT_EQ(record.substr(0, 7), "SAUCE00");
    EXPECT_EQ(record.substr(7, 35), "Ti" + std::string(33, ' '));
    // The font name is filled up with zero bytes, unlike the title, which is filled up with
    // spaces.
    EXPECT_EQ(record.substr(106, 22), "IBM VGA" + std::string(15, '\0'));

    // A record without comments writes no block and a count of 0.
    Bytes plain = SAUCE().appended({});
    EXPECT_EQ(plain.size(), 1u + 128u);
    // The record starts at index 1, after the mark, and keeps its comment count at offset 104.
    EXPECT_EQ(plain[1 + 104], 0);
    auto empty = SAUCE::extract(plain);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->contentLength, 0u);
    EXPECT_EQ(empty->record, SAUCE());
}

TEST(SAUCEWriting, KeepsToTheLimitsOfTheFormat)
{
    // The comment count is a single byte, so 300 lines have to be cut to 255 in the count and in
    // the block alike. If the two differed, the reader would look for the block in the wrong
    // place.
    std::vector<std::string> many(300, "line");
    // Sizes outside 0 to 65535 are clamped. Cut to 16 bits, 70000 would have become 4464.
    SAUCE s("t", "", "", "", -5, 70000, false, "", many);
    EXPECT_EQ(s.tInfo1, 0);
    EXPECT_EQ(s.tInfo2, 65535);
    Bytes written = s.appended(bytes("x"));
    EXPECT_EQ(written.size(), 1u + 1u + 5u + 255u * 64u + 128u);
    EXPECT_EQ(written[written.size() - 128 + 104], 255);
    auto extracted = SAUCE::extract(written);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->record.comments.size(), 255u);
    EXPECT_EQ(extracted->contentLength, 1u);

    // The file-size field is 32 bits: beyond that it says 0xFFFFFFFF rather than wrapping.
    EXPECT_EQ(SAUCE::fileSizeField(0), 0u);
    EXPECT_EQ(SAUCE::fileSizeField(0xFFFFFFFEull), 0xFFFFFFFEu);
    EXPECT_EQ(SAUCE::fileSizeField(0xFFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(SAUCE::fileSizeField(0x100000000ull), 0xFFFFFFFFu);
    // Keeping just the low 32 bits would have given 5.
    EXPECT_EQ(SAUCE::fileSizeField(0x100000005ull), 0xFFFFFFFFu);

    SAUCE flags;
    // 0x06 has bit 0 clear, so setting and clearing ice colours must go to 0x07 and back without
    // touching the other two bits.
    flags.flags = 0x06;
    flags.setIceColors(true);
    EXPECT_EQ(flags.flags, 0x07);
    flags.setIceColors(false);
    EXPECT_EQ(flags.flags, 0x06);
}
