/*
 * Reads and writes the SAUCE record that sits at the very end of a file's bytes. The layout is the
 * content, an end-of-file byte, an optional comment block and then the fixed-size record.
 * Extraction works backwards from the end and reports how many leading bytes are content, which is
 * what stripping relies on. Appending writes the same layout forwards, so the field table and the
 * order of the writes must agree. Text fields pass through code page 437 in both directions.
 */
#include "TavrenANSI/art/SAUCE.h"

#include "TavrenANSI/art/CP437.h"

#include <algorithm>
#include <string_view>

namespace tavren {

namespace {

constexpr std::uint8_t endOfFile = 0x1A;
constexpr std::string_view recordID = "SAUCE";
constexpr std::string_view version = "00";
constexpr std::string_view commentID = "COMNT";

// Offsets and sizes of the record's fields.
struct Field {
    std::size_t offset, size;
};
// Offsets count from the start of the record. The five-byte ID and the two-byte version come
// first, so the title begins at 7 and the author at 7 + 35 = 42.
constexpr Field titleField { 7, 35 };
constexpr Field authorField { 42, 20 };
constexpr Field groupField { 62, 20 };
constexpr Field dateField { 82, 8 };
constexpr std::size_t fileSizeOffset = 90;
constexpr std::size_t dataTypeOffset = 94;
constexpr std::size_t fileTypeOffset = 95;
constexpr std::size_t tInfo1Offset = 96;
constexpr std::size_t tInfo2Offset = 98;
constexpr std::size_t tInfo3Offset = 100;
constexpr std::size_t tInfo4Offset = 102;
constexpr std::size_t commentCountOffset = 104;
constexpr std::size_t flagsOffset = 105;
constexpr Field fontNameField { 106, 22 };
// Ties the hand-written offsets together at two points: the date ends at 82 + 8 = 90, where the
// file size begins, and the font name ends at 106 + 22 = 128, the end of the record.
static_assert(
    fileSizeOffset == dateField.offset + dateField.size && fontNameField.offset + fontNameField.size == 128);

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view text)
{
    // The size test comes first, as std::equal would otherwise read past the end of a short span.
    return bytes.size() >= text.size()
        && std::equal(text.begin(), text.end(), bytes.begin(),
            [](char c, std::uint8_t b) { return std::uint8_t(c) == b; });
}

std::string trimmed(std::string text)
{
    auto isPadding = [](char c) { return c == ' ' || c == '\0'; };
    auto first = std::find_if_not(text.begin(), text.end(), isPadding);
    // The base of the reverse iterator is one past the last character kept. In text that is all
    // padding, first is the end and last is the beginning, so the comparison below yields an empty
    // string instead of an inverted range.
    auto last = std::find_if_not(text.rbegin(), text.rend(), isPadding).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string readText(std::span<const std::uint8_t> bytes)
{
    return trimmed(CP437::toUnicode(bytes));
}

std::uint16_t readUInt16(std::span<const std::uint8_t> record, std::size_t offset)
{
    // Low byte first: the bytes 0x50 0x01 give 0x0150, or 336. Both bytes must lie inside the
    // span, as nothing is checked here.
    return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

void writeUInt16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void writeUInt32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Lowest byte first, the same order as for the 16-bit values.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void writeASCII(std::vector<std::uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// The text in code page 437, cut or padded to exactly `size` bytes.
void writeText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size, std::uint8_t pad)
{
    // Converted before it is cut, so that the size counts code page bytes and not the bytes of the
    // Unicode string.
    std::vector<std::uint8_t> bytes = CP437::fromUnicode(text);
    bytes.resize(size, pad);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::uint16_t clampedUInt16(int value)
{
    // A negative value becomes 0 and 70000 becomes 65535; a plain cast would wrap 70000 round to
    // 4464.
    return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

} // namespace

// Width and height go into the first two info fields, and the ice colours setting is bit 0 of the
// flags. The data type, file type and other info fields keep the values the class gives them.
SAUCE::SAUCE(std::string title, std::string author, std::string group, std::string date, int width,
    int height, bool iceColors, std::string fontName, std::vector<std::string> comments)
    : title(std::move(title))
    , author(std::move(author))
    , group(std::move(group))
    , date(std::move(date))
    , tInfo1(clampedUInt16(width))
    , tInfo2(clampedUInt16(height))
    , flags(iceColors ? 1 : 0)
    , fontName(std::move(fontName))
    , comments(std::move(comments))
{
}

// Gives nothing when the data is shorter than a record or its tail lacks the ID and version. The
// result holds copies of the texts, so it does not depend on the data afterwards.
std::optional<SAUCE::Extracted> SAUCE::extract(std::span<const std::uint8_t> data)
{
    if (data.size() < recordSize)
        return std::nullopt;
    const auto record = data.last(recordSize);
    if (!startsWith(record, recordID) || !startsWith(record.subspan(recordID.size()), version))
        return std::nullopt;

    Extracted result;
    SAUCE& sauce = result.record;
    auto field = [&](Field f) { return readText(record.subspan(f.offset, f.size)); };
    sauce.title = field(titleField);
    sauce.author = field(authorField);
    sauce.group = field(groupField);
    sauce.date = field(dateField);
    sauce.fontName = field(fontNameField);
    sauce.dataType = record[dataTypeOffset];
    sauce.fileType = record[fileTypeOffset];
    sauce.tInfo1 = readUInt16(record, tInfo1Offset);
    sauce.tInfo2 = readUInt16(record, tInfo2Offset);
    sauce.tInfo3 = readUInt16(record, tInfo3Offset);
    sauce.tInfo4 = readUInt16(record, tInfo4Offset);
    sauce.flags = record[flagsOffset];

    // The content length comes from the data itself, not from the file size stored in the record.
    // Of 1000 bytes with a 128-byte record, 872 remain before the comment block and end-of-file
    // byte are taken off.
    std::size_t length = data.size() - recordSize;
    const std::size_t commentCount = record[commentCountOffset];
    // The condition below compares the sizes before it subtracts, as length - blockSize is
    // unsigned and would wrap for a block larger than what is left.
    const std::size_t blockSize = commentID.size() + commentLineSize * commentCount;
    // A block that does not fit, or does not begin as one, is left as part of the content.
    if (commentCount > 0 && length >= blockSize && startsWith(data.subspan(length - blockSize), commentID)) {
        // Comment lines have a fixed width and no separators, so line i begins at i *
        // commentLineSize after the block's ID.
        const auto lines
            = data.subspan(length - blockSize + commentID.size(), commentLineSize * commentCount);
        for (std::size_t i = 0; i < commentCount; ++i)
            sauce.comments.push_back(readText(lines.subspan(i * commentLineSize, commentLineSize)));
        length -= blockSize;
    }
    // One end-of-file byte at most is dropped, and a file without it is accepted too. Earlier ones
    // stay in the content.
    if (length >= 1 && data[length - 1] == endOfFile)
        --length;
    result.contentLength = length;
    return result;
}

std::span<const std::uint8_t> SAUCE::strippedContent(std::span<const std::uint8_t> data)
{
    auto extracted = extract(data);
    // The result is a view into the caller's bytes, so those must outlive it. Data without a
    // record comes back whole.
    return extracted ? data.first(extracted->contentLength) : data;
}

std::uint32_t SAUCE::fileSizeField(std::uint64_t contentLength)
{
    // A length beyond 32 bits is stored as the largest value rather than its low bits, which would
    // look like a small file.
    return contentLength > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(contentLength);
}

// The data goes in as given: a record it already ends with stays as content, and extract then
// finds the new one.
std::vector<std::uint8_t> SAUCE::appended(std::span<const std::uint8_t> data) const
{
    // Comments past maxComments are dropped. The record's count byte is taken from this number, so
    // it matches the lines really written.
    const std::size_t written = std::min(comments.size(), maxComments);
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + 1 + (written ? commentID.size() + written * commentLineSize : 0) + recordSize);
    out.assign(data.begin(), data.end());
    out.push_back(endOfFile);
    if (written > 0) {
        writeASCII(out, commentID);
        for (std::size_t i = 0; i < written; ++i)
            writeText(out, comments[i], commentLineSize, ' ');
    }
    // No offsets are used from here on: each field lands in place because those before it have
    // their exact size. ID, version, title, author, group and date add up to 5 + 2 + 35 + 20 + 20
    // + 8 = 90, where the file size belongs.
    writeASCII(out, recordID);
    writeASCII(out, version);
    writeText(out, title, titleField.size, ' ');
    writeText(out, author, authorField.size, ' ');
    writeText(out, group, groupField.size, ' ');
    writeText(out, date, dateField.size, ' ');
    // Counts the content alone, without the end-of-file byte or the comments.
    writeUInt32(out, fileSizeField(data.size()));
    out.push_back(dataType);
    out.push_back(fileType);
    writeUInt16(out, tInfo1);
    writeUInt16(out, tInfo2);
    writeUInt16(out, tInfo3);
    writeUInt16(out, tInfo4);
    out.push_back(static_cast<std::uint8_t>(written));
    out.push_back(flags);
    // Padded with zero bytes where the other texts have spaces; trimmed removes both when reading.
    writeText(out, fontName, fontNameField.size, 0);
    return out;
}

} // namespace tavren
