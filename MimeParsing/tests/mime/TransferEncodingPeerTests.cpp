// Quoted-printable and base64 bodies written by qprint and coreutils' base64, read back by both readers.

#include "MimeParsing/MboxParser.h"
#include "MimeParsing/MimeParser.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

struct Sample {
    const char* name;
    std::string text; // UTF-8
    const char* charset;
    std::string bytes; // the text in that charset
};

std::vector<Sample> samples()
{
    std::string longLine(180, 'x');
    return {
        { "utf-8 with escapes",
            "caf\u00E9 = cr\u00E8me\ttab at the end\t\nspace at the end \n" + longLine + "\n=3D literal\n",
            "utf-8", "" },
        { "no final line break", "last line without a break = \u20AC", "utf-8", "" },
        { "latin1", "d\u00E9j\u00E0 vu \u00A0 \u00FF\n", "iso-8859-1", "d\xE9j\xE0 vu \xA0 \xFF\n" },
        { "cp1251", "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!\n", "windows-1251",
            "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!\n" },
    };
}

// What the peer writes for the bytes, with its CR LF line ends made bare as the readers get them.
std::string encodedBy(const std::string& command, const std::string& bytes)
{
    ScratchFolder folder;
    writeFile(folder / "in", bytes);
    auto output = runProgram(command + " " + (folder / "in").string());
    if (!output)
        return {};
    std::string bare;
    for (std::size_t i = 0; i < output->size(); ++i)
        if (!((*output)[i] == '\r' && i + 1 < output->size() && (*output)[i + 1] == '\n'))
            bare.push_back((*output)[i]);
    return bare;
}

} // namespace

TEST(TransferEncodingPeers, QuotedPrintableFromQprintDecodes)
{
    if (!hasProgram("qprint"))
        GTEST_SKIP() << "qprint is not installed";
    for (const Sample& sample : samples()) {
        std::string bytes = sample.bytes.empty() ? sample.text : sample.bytes;
        std::string encoded = encodedBy("qprint -e", bytes);
        ASSERT_FALSE(encoded.empty()) << sample.name;
        // Without a final line break qprint ends on a soft one, which the readers join away.
        const std::string& expected = sample.text;
        EXPECT_EQ(MimeParser::decodeBody(encoded, "quoted-printable", sample.charset), expected)
            << sample.name;
        EXPECT_EQ(MboxParser::decodeTransfer(encoded, "quoted-printable", sample.charset), expected)
            << sample.name;
    }
}

TEST(TransferEncodingPeers, Base64FromCoreutilsDecodes)
{
    if (!hasProgram("base64"))
        GTEST_SKIP() << "base64 is not installed";
    for (const Sample& sample : samples()) {
        std::string bytes = sample.bytes.empty() ? sample.text : sample.bytes;
        for (const char* command : { "base64 -w 76", "base64 -w 0", "base64 -w 4" }) {
            std::string encoded = encodedBy(command, bytes);
            ASSERT_FALSE(encoded.empty()) << sample.name;
            EXPECT_EQ(MimeParser::decodeBody(encoded, "base64", sample.charset), sample.text) << sample.name;
            EXPECT_EQ(MboxParser::decodeTransfer(encoded, "base64", sample.charset), sample.text)
                << sample.name;
        }
    }
}
