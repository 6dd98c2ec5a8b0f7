// The decoding layer of the MIME parser: header blocks, encoded words, bodies and the field readers.

#include "MimeParsing/MimeParser.h"

#include <gtest/gtest.h>

using namespace tavren;

namespace {

struct Case {
    std::string input;
    std::string expected;
};

} // namespace

TEST(MimeHeaders, ParseUnfoldsLowercasesAndKeepsTheLastValue)
{
    auto headers = MimeParser::parseHeaders("Subject: first piece\n\tsecond piece  \n"
                                            "Received: one\nReceived: two\n"
                                            "X-Spaced : kept under its own name\n"
                                            "no colon here\n"
                                            "To:   bob@example.org\r\n"
                                            "\n"
                                            "After: the blank line\n");
    EXPECT_EQ(headers.at("subject"), "first piece second piece");
    EXPECT_EQ(headers.at("received"), "two");
    EXPECT_EQ(headers.at("x-spaced "), "kept under its own name");
    EXPECT_FALSE(headers.count("x-spaced"));
    EXPECT_EQ(headers.at("to"), "bob@example.org");
    EXPECT_FALSE(headers.count("after"));
    EXPECT_EQ(headers.size(), 4u);

    // A continuation before any field is ignored; values are decoded.
    auto decoded = MimeParser::parseHeaders(" orphan\nSubject: =?utf-8?q?caf=C3=A9?=");
    EXPECT_EQ(decoded, (std::map<std::string, std::string> { { "subject", "caf\u00E9" } }));
}

TEST(MimeHeaders, EncodedWords)
{
    const std::vector<Case> cases = {
        // Adjacent words lose the white space between them, also across a fold; plain text keeps its.
        { "=?utf-8?q?caf=C3=A9?= =?utf-8?q?_cr=C3=A8me?=", "caf\u00E9 cr\u00E8me" },
        { "=?utf-8?b?Y2Fm?=\n\t =?utf-8?b?w6k=?=", "caf\u00E9" },
        { "Re: =?utf-8?q?caf=C3=A9?= ok", "Re: caf\u00E9 ok" }, { "  =?utf-8?q?x?=", "  x" },
        // Q: underscore is a space, a bad escape stays, lower-case letters count.
        { "=?UTF-8?q?a_b=ZZ=3d?=", "a b=ZZ=" }, { "=?iso-8859-1?Q?J=FCrgen?=", "J\u00FCrgen" },
        { "=?cp1252?Q?=93quoted=94?=", "\u201Cquoted\u201D" },
        { "=?iso-2022-jp?B?GyRCRnxLXDhsGyhC?=", "\u65E5\u672C\u8A9E" },
        // Unknown charset: UTF-8.  Bytes invalid everywhere: the encoded text, without its markers.
        { "=?x-unknown?q?=C3=A9?=", "\u00E9" }, { "=?utf-8?b?/w==?=", "/w==" },
        { "=?us-ascii?q?=FF_x?=", "=FF_x" },
        // Not encoded words: a space in the charset, a bad letter, no closing marker, bad base64.
        { "=?utf 8?q?x?=", "=?utf 8?q?x?=" }, { "=?utf-8?x?abc?=", "=?utf-8?x?abc?=" },
        { "=?utf-8?q?abc", "=?utf-8?q?abc" }, { "=?utf-8?b?abc?=", "abc" },
        { "=?utf-8?q?"
          "?=",
            "" }, // empty encoded text
    };
    for (const Case& c : cases)
        EXPECT_EQ(MimeParser::decodeEncodedWords(c.input), c.expected) << c.input;
}

TEST(MimeBodies, QuotedPrintable)
{
    const std::vector<Case> cases = {
        { "soft=\nbreak", "softbreak" },
        { "two=\n=\nsoft breaks", "twosoft breaks" },
        { "a==\n\nb", "ab" }, // the joined line still ends in "=": joined again
        { "equals then space= \nnext", "equals then space= \nnext" },
        { "last line=", "last line=" },
        { "=3D=3d=41", "==A" },
        { "=G1 and =4", "=G1 and =4" },
        { "cr at the end\r\nnext\r", "cr at the end\nnext" },
        { "ends with a break\n", "ends with a break\n" },
        { "caf=C3=A9", "caf\u00E9" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MimeParser::decodeBody(c.input, "quoted-printable", std::nullopt), c.expected) << c.input;
    // Invalid in the charset and in UTF-8: replacement characters rather than nothing.
    EXPECT_EQ(MimeParser::decodeBody("a=FFb=C3", "quoted-printable", "us-ascii"), "a\uFFFDb\uFFFD");
    EXPECT_EQ(MimeParser::decodeBody("d=E9j=E0", "quoted-printable", "iso-8859-1"), "d\u00E9j\u00E0");
}

TEST(MimeBodies, Base64AndOtherEncodings)
{
    EXPECT_EQ(MimeParser::decodeBody("Y2Fm\r\nw6k=\n", "base64", std::nullopt), "caf\u00E9");
    EXPECT_EQ(MimeParser::decodeBody("Y2Fm w6k=", "base64", std::nullopt), "Y2Fm w6k="); // a space: undecoded
    EXPECT_EQ(MimeParser::decodeBody("Y2Fm6Q==", "base64", "latin1"), "caf\u00E9");
    EXPECT_EQ(MimeParser::decodeBody("/w==", "base64", "utf-8"), "/w=="); // not text in any set tried
    for (const char* name : { "7bit", "8bit", "binary", "x-uuencode", "Base64", "QUOTED-PRINTABLE" })
        EXPECT_EQ(MimeParser::decodeBody("=41 Y2Fm", name, std::nullopt), "=41 Y2Fm") << name;
}

TEST(MimeFieldReaders, BoundaryAndCharset)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> boundaries = {
        { "multipart/mixed; boundary=\"a;b c\"; x=y", "a;b c" },
        { "multipart/mixed; BOUNDARY=plain; x=y", "plain" },
        { "multipart/mixed; boundary=\"unterminated\n next", "unterminated" },
        { "multipart/mixed; boundary=", "" },
        { "multipart/mixed", std::nullopt },
    };
    for (const auto& [input, expected] : boundaries)
        EXPECT_EQ(MimeParser::boundary(input), expected) << input;

    const std::vector<std::pair<std::string, std::optional<std::string>>> charsets = {
        { "Content-Type: text/plain; charset=\"utf-8\"; format=flowed", "utf-8" },
        { "Content-Type: text/plain; CHARSET=latin1 ; x", "latin1" },
        { "Content-Type: text/plain; charset=\"a;b\"", "a" }, // cut at the semicolon even inside quotes
        { "Content-Type: text/plain; charset=\"utf-8", "\"utf-8" }, // unterminated: the quote stays
        { "Content-Type: text/plain", std::nullopt },
    };
    for (const auto& [input, expected] : charsets)
        EXPECT_EQ(MimeParser::charset(input), expected) << input;
}

TEST(MimeFieldReaders, FieldValuesContentIDAndFileName)
{
    const std::string block = "Content-Type: Image/PNG;\n name=\"pic.png\"\n"
                              "Content-ID:  <Pic@Example>  \n"
                              "Content-Disposition: inline; filename=\"a;b.png\"";
    EXPECT_EQ(MimeParser::headerValue("content-type", block), "Image/PNG; name=\"pic.png\"");
    EXPECT_EQ(MimeParser::partHeader("content-type", block), "image/png");
    EXPECT_EQ(MimeParser::headerValue("content-id", block), "<Pic@Example>");
    EXPECT_EQ(MimeParser::contentID(block), "Pic@Example");
    EXPECT_FALSE(MimeParser::headerValue("content-transfer-encoding", block));
    // A semicolon inside the quotes belongs to the name.
    EXPECT_EQ(MimeParser::filename(block), "a;b.png");

    const std::vector<std::pair<std::string, std::optional<std::string>>> names = {
        { "Content-Disposition: attachment; filename=\"report.pdf\"", "report.pdf" },
        { "Content-Type: application/pdf; name=report.pdf", "report.pdf" },
        // An empty name says nothing: the Content-Type's name is taken.
        { "Content-Disposition: attachment; filename=\"\"\nContent-Type: x/y; name=\"other\"", "other" },
        { "Content-Disposition: attachment; filename*=utf-8''na%C3%AFve.txt", "na\u00EFve.txt" },
        { "Content-Disposition: attachment; filename=\"=?utf-8?q?caf=C3=A9?=\"", "caf\u00E9" },
        { "Content-Disposition: attachment; filename=\"", std::nullopt },
        // Sections joined in number order, whatever order they come in, and read in the first one's charset.
        { "Content-Disposition: attachment; filename*1*=%E9.txt;\n filename*0*=iso-8859-1'en'caf",
            "caf\u00E9.txt" },
        // The extended form wins over the plain one; a bad escape stays as written.
        { "Content-Disposition: attachment; filename=\"old.txt\"; filename*=utf-8''new%zz.txt",
            "new%zz.txt" },
        // Bytes that are not valid in the named charset become replacement characters, never a lost name.
        { "Content-Disposition: attachment; filename*=utf-8''a%FFb", "a\uFFFDb" },
        { "Content-Disposition: attachment; filename=\"a\\\"b.txt\"", "a\"b.txt" },
        { "Content-Disposition: attachment\nContent-Type: text/plain; name*=utf-8''%E2%82%AC.txt",
            "\u20AC.txt" },
    };
    for (const auto& [input, expected] : names)
        EXPECT_EQ(MimeParser::filename(input), expected) << input;

    // An empty identifier is none: "cid:" alone would match every reference.
    EXPECT_FALSE(MimeParser::contentID("Content-ID: <>"));
    EXPECT_FALSE(MimeParser::contentID("Content-ID:"));
    EXPECT_EQ(MimeParser::contentID("Content-ID: <half"), "<half");
}

TEST(MimeFieldReaders, AttributeHelpers)
{
    EXPECT_EQ(MimeParser::htmlAttributeEscaped("a\"b<c>&d'"), "a&quot;b&lt;c&gt;&amp;d'");
    for (const char* good : { "image/png", "application/vnd.ms-excel", "image/svg+xml" })
        EXPECT_TRUE(MimeParser::isPlainMediaType(good)) << good;
    for (const char* bad :
        { "image/png;base64,xx", "image", "/png", "image/", "a/b/c", "image/png\"", "text/ html" })
        EXPECT_FALSE(MimeParser::isPlainMediaType(bad)) << bad;
}
