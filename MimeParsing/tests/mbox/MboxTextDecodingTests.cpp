// The mbox reader's text decoders: their fall-backs differ from the MIME parser's where the two disagree.

#include "MimeParsing/MboxParser.h"
#include "MimeParsing/MimeParser.h"

#include <gtest/gtest.h>

using namespace tavren;

namespace {

struct Case {
    std::string input;
    std::string expected;
};

} // namespace

TEST(MboxText, QuotedPrintable)
{
    const std::vector<Case> cases = {
        { "=3D", "=" },
        { "=C3=A9=C3=A8", "\u00E9\u00E8" },
        { "soft=\nbreak", "softbreak" },
        { "soft=\r\nnot joined", "soft=\nnot joined" }, // the carriage return comes first: no soft break
        { "=ZZ and =4", "=ZZ and =4" },
        { "lone at the end=", "lone at the end=" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MboxParser::decodeTransfer(c.input, "quoted-printable", std::nullopt), c.expected)
            << c.input;
    // One replacement character per invalid sequence.
    EXPECT_EQ(
        MboxParser::decodeTransfer("a=FF=FEb=E2=82", "quoted-printable", "us-ascii"), "a\uFFFD\uFFFDb\uFFFD");
}

// An empty body, as a message without a blank line has, may come as a view without data.
TEST(MboxText, EmptyBodiesDecodeToNothing)
{
    for (const char* transfer : { "quoted-printable", "base64", "7bit", "8bit" })
        EXPECT_EQ(MboxParser::decodeTransfer(std::string_view(), transfer, std::nullopt), "") << transfer;
    EXPECT_EQ(MboxParser::decodeQuotedPrintable(std::string_view(), MboxParser::encoding("utf-8")), "");
    const auto message = MboxParser::parseMessage(
        { { "From", "a@b" }, { "Content-Transfer-Encoding", "quoted-printable" } }, {}, { "Imported" }, {});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->body, "");
}

TEST(MboxText, Base64FallsBackToLatin1)
{
    EXPECT_EQ(MboxParser::decodeTransfer("Y2Fm\nw6k=", "base64", std::nullopt), "caf\u00E9");
    EXPECT_EQ(MboxParser::decodeTransfer("Y2Fm\tw6k=", "base64", std::nullopt), "Y2Fm\tw6k=");
    // Not ASCII and not UTF-8: ISO 8859-1 (the MIME parser gives the base64 text back instead).
    EXPECT_EQ(MboxParser::decodeTransfer("Y2Fm6Q==", "base64", "us-ascii"), "caf\u00E9");
    EXPECT_EQ(MimeParser::decodeBody("Y2Fm6Q==", "base64", "us-ascii"), "Y2Fm6Q==");
    EXPECT_EQ(MboxParser::decodeTransfer("=41", "7bit", std::nullopt), "=41");
}

// Encoded words: the IANA lookup without a UTF-8 default, and the white space between words kept.
TEST(MboxText, EncodedWords)
{
    const std::vector<Case> cases = {
        { "=?utf-8?q?caf=C3=A9?= =?utf-8?q?cr=C3=A8me?=", "caf\u00E9 cr\u00E8me" },
        { "=?UTF-8?Q?a_b=5Fc?=", "a b_c" },
        { "=?iso-8859-1?b?Y2Fm6Q==?=", "caf\u00E9" },
        { "=?windows-1251?B?z/Do4uXy?=", "\u041F\u0440\u0438\u0432\u0435\u0442" },
        { "=?iso-2022-jp?B?GyRCRnxLXDhsGyhC?=", "\u65E5\u672C\u8A9E" },
        { "=?x-unknown?q?abc?=", "=?x-unknown?q?abc?=" },
        { "=?cp1252?q?=93x=94?=", "=?cp1252?q?=93x=94?=" }, // cp1252 is no IANA name
        { "=?us-ascii?q?=FF?=", "=?us-ascii?q?=FF?=" }, // not valid in its set: stays
        { "=?utf-8?b?bad!?=", "=?utf-8?b?bad!?=" },
        { "=?utf 8?q?x?=", "=?utf 8?q?x?=" }, // a charset with a space is matched, then unknown
        { "no words", "no words" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MboxParser::decodeEncodedWords(c.input), c.expected) << c.input;
    // The MIME parser differs on the same input: adjacent words join, unknown sets read as UTF-8.
    EXPECT_EQ(MimeParser::decodeEncodedWords(cases[0].input), "caf\u00E9cr\u00E8me");
    EXPECT_EQ(MimeParser::decodeEncodedWords("=?cp1252?q?=93x=94?="), "\u201Cx\u201D");
}

TEST(MboxText, Parameters)
{
    EXPECT_EQ(MboxParser::boundary("multipart/mixed; boundary=\"a;b\""), "a;b");
    EXPECT_EQ(MboxParser::charset("text/plain; charset=\"a;b\""), "a");
    EXPECT_EQ(MboxParser::boundary("multipart/mixed; boundary="), "");
    EXPECT_EQ(MboxParser::boundary("multipart/mixed; boundary=\"open"), "open");
    EXPECT_EQ(MboxParser::charset("text/plain; charset=\"open"), "\"open");
    EXPECT_FALSE(MboxParser::charset("text/plain"));
}

TEST(MboxText, HTMLToText)
{
    const std::vector<Case> cases = {
        { "<style type=\"x\">p { color: red }</style><p>One</p><p>Two</p>", "One\nTwo" },
        { "<script>alert(1)</script>a<BR>b<br/>c", "a\nb\nc" },
        { "<STYLE>kept text</STYLE>", "kept text" }, // upper case is not removed as an element
        { "<div>x</DIV>\n\n\n\n<div>y</div>", "x\n\ny" },
        { "&amp;lt; &lt;b&gt; &quot;q&quot; &#39;s&#39; a&nbsp;b &eacute; &#233;",
            "< <b> \"q\" 's' a b &eacute; &#233;" },
        { "a <> b <unclosed", "a <> b <unclosed" },
        { "\n\n  <p>  padded  </p>  \n", "padded" },
        { "<style>no end", "no end" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MboxParser::htmlToText(c.input), c.expected) << c.input;
}
