// The charset layer against glibc iconv, the two readers' charset tables, and the UTF-8 fast paths against
// ICU alone and against Python's decoder.

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MboxParser.h"
#include "MimeParsing/MimeParser.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace tavren;
using namespace tavren::test;

namespace {

// The UTF-8 text of the bytes according to glibc iconv, or nothing when it rejects them.
std::optional<std::string> iconvDecode(const std::string& iconvName, std::string_view input)
{
    iconv_t cd = iconv_open("UTF-8", iconvName.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* write = out.data();
    std::size_t outLeft = out.size();
    std::size_t done = iconv(cd, &in, &inLeft, &write, &outLeft);
    bool ok = done != static_cast<std::size_t>(-1) && inLeft == 0;
    if (ok)
        ok = iconv(cd, nullptr, nullptr, &write, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

struct TableCharset {
    const char* iconvName;
    TextEncoding encoding;
};

std::string hex(unsigned byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string { digits[byte >> 4], digits[byte & 15] };
}

} // namespace

// Every single byte of every set the two tables name, decoded by our layer and by glibc iconv.  ICU follows
// the WHATWG tables for the bytes that Windows code pages leave undefined and reads them as the C1
// control of the same number; glibc rejects them.  Those bytes are the only differences.
TEST(CharsetConverter, AgreesWithIconvOnEveryByteOfTheTableSets)
{
    const std::vector<TableCharset> sets = {
        { "UTF-8", TextEncoding::utf8() },
        { "ISO-8859-1", TextEncoding::latin1() },
        { "ISO-8859-2", TextEncoding::latin2() },
        { "ANSI_X3.4-1968", TextEncoding::ascii() },
        { "WINDOWS-1250", TextEncoding::windows1250() },
        { "WINDOWS-1251", TextEncoding::windows1251() },
        { "WINDOWS-1252", TextEncoding::windows1252() },
        { "KOI8-R", *CharsetConverter::ianaEncoding("koi8-r") },
        { "ISO-8859-15", *CharsetConverter::ianaEncoding("iso-8859-15") },
    };
    const std::map<std::string, std::set<unsigned>> undefinedInGlibc = {
        { "WINDOWS-1250", { 0x81, 0x83, 0x88, 0x90, 0x98 } },
        { "WINDOWS-1251", { 0x98 } },
        { "WINDOWS-1252", { 0x81, 0x8D, 0x8F, 0x90, 0x9D } },
    };
    for (const TableCharset& set : sets) {
        std::set<unsigned> differing;
        for (unsigned byte = 0; byte < 256; ++byte) {
            std::string input(1, static_cast<char>(byte));
            auto ours = CharsetConverter::decode(input, set.encoding);
            auto reference = iconvDecode(set.iconvName, input);
            if (ours != reference) {
                differing.insert(byte);
                // Where the two differ, ICU must give the C1 control and glibc nothing.
                EXPECT_FALSE(reference) << set.iconvName << " byte " << hex(byte);
                std::string c1 = { static_cast<char>(0xC2), static_cast<char>(byte) };
                EXPECT_EQ(ours.value_or("(none)"), c1) << set.iconvName << " byte " << hex(byte);
            }
        }
        auto expected = undefinedInGlibc.count(set.iconvName) ? undefinedInGlibc.at(set.iconvName)
                                                              : std::set<unsigned> {};
        EXPECT_EQ(differing, expected) << set.iconvName;
    }
}

// Multi-byte sets reached through the IANA lookup: text written by iconv reads back as iconv reads it.
TEST(CharsetConverter, AgreesWithIconvOnMultiByteSets)
{
    const std::string sample = "\u65E5\u672C\u8A9E\u306E\u30E1\u30FC\u30EB abc \u3042\u3044\u3046";
    for (const char* name : { "ISO-2022-JP", "SHIFT_JIS", "EUC-JP", "GB2312", "BIG5", "KOI8-R" }) {
        std::string source
            = name == std::string("KOI8-R") ? "\u041F\u0440\u0438\u0432\u0435\u0442 mir" : sample;
        if (name == std::string("GB2312") || name == std::string("BIG5"))
            source = "\u4E2D\u6587 mail";
        // Encode with iconv, then decode with both.
        iconv_t cd = iconv_open(name, "UTF-8");
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        std::string encoded(source.size() * 4 + 16, '\0');
        char* in = source.data();
        std::size_t inLeft = source.size();
        char* write = encoded.data();
        std::size_t outLeft = encoded.size();
        ASSERT_NE(iconv(cd, &in, &inLeft, &write, &outLeft), static_cast<std::size_t>(-1)) << name;
        iconv(cd, nullptr, nullptr, &write, &outLeft);
        iconv_close(cd);
        encoded.resize(encoded.size() - outLeft);

        auto encoding = CharsetConverter::ianaEncoding(name);
        ASSERT_TRUE(encoding) << name;
        EXPECT_EQ(CharsetConverter::decode(encoded, *encoding), iconvDecode(name, encoded)) << name;
        EXPECT_EQ(CharsetConverter::decode(encoded, *encoding), source) << name;
    }
}

struct CharsetRow {
    std::string name;
    std::string mimeEncoding;
    std::string mboxEncoding;
};

// The two readers' tables, written the way mail writes them (case and blanks vary).  They differ on
// purpose: only the mbox table has the Latin-2 and Windows-1250 rows of its own, and it reads ISO 8859-15
// as ISO 8859-1; the MIME table sends those names to the IANA lookup, which knows only registered names.
TEST(CharsetTables, MapNamesAsEachReaderPrescribes)
{
    const std::vector<CharsetRow> rows = {
        { "utf-8", "UTF-8", "UTF-8" }, { " UTF8\t", "UTF-8", "UTF-8" },
        { "ISO-8859-1", "ISO-8859-1", "ISO-8859-1" }, { " latin1 ", "ISO-8859-1", "ISO-8859-1" },
        { "iso_8859-1", "ISO-8859-1", "ISO-8859-1" }, // MIME: through IANA
        { "Windows-1252", "windows-1252", "windows-1252" }, { "cp1252", "windows-1252", "windows-1252" },
        { "CP1251", "windows-1251", "windows-1251" }, { "windows-1251", "windows-1251", "windows-1251" },
        { "windows-1250", "windows-1250", "windows-1250" }, // MIME: through IANA
        { "cp1250", "UTF-8", "windows-1250" }, // not an IANA name
        { "latin2", "ISO-8859-2", "ISO-8859-2" }, { "us-ascii", "US-ASCII", "US-ASCII" },
        { "ASCII", "US-ASCII", "US-ASCII" }, { "iso-8859-15", "ibm-923_P100-1998", "ISO-8859-1" },
        { "latin9", "UTF-8", "ISO-8859-1" }, // the registry says "Latin-9"
        { "koi8-r", "ibm-878_P100-1996", "ibm-878_P100-1996" }, { "x-no-such-set", "UTF-8", "UTF-8" },
        { "\"utf-8", "UTF-8", "UTF-8" }, // an unterminated quote matches no row and no IANA name
    };
    for (const CharsetRow& row : rows) {
        EXPECT_EQ(MimeParser::encoding(row.name).name, row.mimeEncoding) << "[" << row.name << "]";
        EXPECT_EQ(MboxParser::encoding(row.name).name, row.mboxEncoding) << "[" << row.name << "]";
    }
    EXPECT_EQ(MimeParser::encoding(std::nullopt), TextEncoding::utf8());
    EXPECT_EQ(MboxParser::encoding(std::nullopt), TextEncoding::utf8());

    // What the ISO 8859-15 row means for a euro sign (byte A4).
    EXPECT_EQ(CharsetConverter::decode("\xA4", MimeParser::encoding("iso-8859-15")), "\u20AC");
    EXPECT_EQ(CharsetConverter::decode("\xA4", MboxParser::encoding("iso-8859-15")), "\u00A4");
    EXPECT_EQ(CharsetConverter::decode("\xA4", MboxParser::encoding("latin9")), "\u00A4");
}

TEST(CharsetConverter, IANALookupKnowsRegisteredNamesOnly)
{
    EXPECT_TRUE(CharsetConverter::ianaEncoding("ISO-2022-JP"));
    EXPECT_TRUE(CharsetConverter::ianaEncoding("windows-1252"));
    EXPECT_TRUE(CharsetConverter::ianaEncoding("Shift_JIS"));
    EXPECT_TRUE(CharsetConverter::ianaEncoding("LATIN1"));
    EXPECT_FALSE(CharsetConverter::ianaEncoding("cp1252"));
    EXPECT_FALSE(CharsetConverter::ianaEncoding("utf 8")); // ICU alone would match it loosely
    EXPECT_FALSE(CharsetConverter::ianaEncoding("utf8"));
    EXPECT_FALSE(CharsetConverter::ianaEncoding("x-unknown"));
    EXPECT_FALSE(CharsetConverter::ianaEncoding(""));
    EXPECT_FALSE(CharsetConverter::ianaEncoding(std::string_view("utf-8\0x", 7)));
}

namespace {

std::vector<std::string> utf8Samples()
{
    std::vector<std::string> samples = {
        "",
        "plain ASCII that is longer than eight bytes",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
        "\xC0\xAF", // overlong
        "\xE0\x80\xAF", // overlong three-byte
        "\xED\xA0\x80", // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xF5\x80",
        "abc\xE2\x82", // cut short at the end
        "\xE2\x82x\xF0\x9F\x98", // cut short twice
        "\x80\x80\xBF",
        "\xFF\xFE text",
        "12345678\xC3\xA9"
        "12345678\xC3",
    };
    std::mt19937 random(27);
    for (int i = 0; i < 200; ++i) {
        std::string sample;
        int length = static_cast<int>(random() % 40);
        for (int j = 0; j < length; ++j) {
            // Mostly ASCII, with lead and continuation bytes mixed in.
            unsigned pick = random() % 10;
            sample.push_back(static_cast<char>(pick < 6 ? 0x20 + random() % 0x5F : 0x80 + random() % 0x80));
        }
        samples.push_back(sample);
    }
    return samples;
}

class FastPathsOff {
public:
    FastPathsOff() { CharsetConverter::setFastPathsEnabled(false); }
    ~FastPathsOff() { CharsetConverter::setFastPathsEnabled(true); }
};

} // namespace

// The shortcuts past ICU must decide exactly what ICU alone decides.
TEST(CharsetConverter, FastPathsMatchICU)
{
    const std::vector<TextEncoding> encodings
        = { TextEncoding::utf8(), TextEncoding::latin1(), TextEncoding::ascii(), TextEncoding::windows1251(),
              TextEncoding::windows1252(), TextEncoding::latin2() };
    for (const std::string& sample : utf8Samples()) {
        bool valid = CharsetConverter::isValidUTF8(sample);
        std::string replaced = CharsetConverter::decodeUTF8Replacing(sample);
        std::vector<std::optional<std::string>> decoded;
        for (const auto& encoding : encodings)
            decoded.push_back(CharsetConverter::decode(sample, encoding));
        FastPathsOff off;
        EXPECT_EQ(CharsetConverter::isValidUTF8(sample), valid) << sample;
        EXPECT_EQ(CharsetConverter::decodeUTF8Replacing(sample), replaced) << sample;
        for (std::size_t i = 0; i < encodings.size(); ++i)
            EXPECT_EQ(CharsetConverter::decode(sample, encodings[i]), decoded[i])
                << encodings[i].name << " " << sample;
    }
}

// Replacement characters as Python's decoder places them (one per maximal subpart).
TEST(CharsetConverter, ReplacesIllFormedUTF8AsPythonDoes)
{
    if (!hasProgram("python3"))
        GTEST_SKIP() << "python3 is not available";
    std::vector<std::string> samples = utf8Samples();
    std::string hexLines;
    for (const std::string& sample : samples) {
        for (unsigned char c : sample)
            hexLines += hex(c);
        hexLines += "\n";
    }
    ScratchFolder folder;
    writeFile(folder / "samples.txt", hexLines);
    auto output = runProgram("python3 -c "
        + shellQuoted("import sys\n"
                      "for line in open(sys.argv[1]):\n"
                      "    sys.stdout.buffer.write(bytes.fromhex(line.strip()).decode('utf-8', "
                      "'replace').encode().hex().encode() + b'\\n')\n")
        + " " + (folder / "samples.txt").string());
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    for (const std::string& sample : samples) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::string ours;
        for (unsigned char c : CharsetConverter::decodeUTF8Replacing(sample))
            ours += hex(c);
        for (char& c : line)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(ours, line);
    }
}

// ISO 8859-1 text longer than one conversion piece comes out whole.
TEST(CharsetConverter, LongLatin1TextConvertsWhole)
{
    std::string bytes;
    for (int i = 0; i < 40 * 1024 * 1024 / 256 + 3; ++i)
        for (int byte = 0; byte < 256; ++byte)
            bytes.push_back(static_cast<char>(byte));
    std::string text = CharsetConverter::decodeLatin1(bytes);
    std::string expected;
    expected.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        if (byte < 0x80) {
            expected.push_back(static_cast<char>(byte));
        } else {
            expected.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            expected.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    EXPECT_TRUE(text == expected);
}
