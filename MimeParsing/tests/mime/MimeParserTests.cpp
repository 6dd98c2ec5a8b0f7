// The structure walk of the MIME parser: top level, multipart bodies, pictures, files and the two ways of
// combining parts.

#include "MimeParsing/MimeParser.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace tavren;
using namespace tavren::test;

namespace {

const std::string pngBase64
    = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

std::string part(const std::string& headers, const std::string& body)
{
    return headers + "\n\n" + body + "\n";
}

std::string multipart(
    const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts)
{
    std::string body = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\n\n";
    for (const std::string& p : parts)
        body += "--" + boundary + "\n" + p;
    return body + "--" + boundary + "--\n";
}

std::string plainPart(const std::string& text)
{
    return part("Content-Type: text/plain; charset=utf-8", text);
}

std::string htmlPart(const std::string& html)
{
    return part("Content-Type: text/html; charset=utf-8", html);
}

std::string picture(const std::string& extraHeaders)
{
    return part("Content-Type: image/png\nContent-Transfer-Encoding: base64" + extraHeaders, pngBase64);
}

MimeParsedMessage parse(const std::string& message)
{
    return MimeParser::parse(std::string_view(message));
}

// A message nested `levels` multiparts deep (the message's own counting as the first) with a text part
// in the innermost one.  No boundary is the start of another.
std::string nestedMessage(int levels)
{
    std::string message;
    for (int level = 1; level <= levels; ++level) {
        std::string boundary = "b" + std::to_string(level) + "x";
        message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary + "\n";
    }
    message += plainPart("deep text");
    for (int level = levels; level >= 1; --level)
        message += "--b" + std::to_string(level) + "x--\n";
    return message;
}

} // namespace

TEST(MimeParser, TopLevel)
{
    // Not UTF-8: every byte is one ISO 8859-1 character.
    EXPECT_EQ(parse("Subject: caf\xE9\n\nna\xEFve\n").plain, "na\u00EFve\n");
    EXPECT_EQ(parse("Subject: caf\xE9\n\nx").headers.at("subject"), "caf\u00E9");
    // No blank line: all header, an empty plain body.
    auto headersOnly = parse("Subject: only headers\r\nFrom: a@b");
    EXPECT_EQ(headersOnly.plain, "");
    EXPECT_EQ(headersOnly.headers.size(), 2u);
    // A picture as the whole message: its base64 is not text, so it stays as it came, as plain text.
    auto picture = parse("Content-Type: image/png\nContent-Transfer-Encoding: BASE64\n\n" + pngBase64);
    EXPECT_EQ(picture.plain, pngBase64);
    EXPECT_TRUE(picture.attachments.empty());
    // The parts of a multipart body are read in their own charset, unlike a single part.
    auto latin1 = parse(multipart("mixed", "m",
        { part("Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable",
            "d=E9j=E0") }));
    EXPECT_EQ(latin1.plain, "d\u00E9j\u00E0");
    EXPECT_EQ(
        parse("Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
              "d=E9j=E0")
            .plain,
        "d\uFFFDj\uFFFD");
    // Multipart without a boundary: nothing at all.
    auto noBoundary
        = parse("Content-Type: multipart/mixed\n\n--x\nContent-Type: text/plain\n\ntext\n--x--\n");
    EXPECT_EQ(noBoundary, (MimeParsedMessage { std::nullopt, std::nullopt, {}, {}, noBoundary.headers }));
}

// Nesting is walked 64 levels deep and no deeper, however deep the message goes.
TEST(MimeParser, NestingStopsAtSixtyFourLevels)
{
    EXPECT_EQ(parse(nestedMessage(64)).plain, "deep text");
    EXPECT_FALSE(parse(nestedMessage(65)).plain);
    EXPECT_FALSE(parse(nestedMessage(20000)).plain);
}

TEST(MimeParser, Alternatives)
{
    // Two HTML parts: the first wins; the second's pictures are still kept.
    auto twoHTML = parse(multipart("alternative", "alt",
        { htmlPart("<p>first</p>"),
            multipart("related", "rel", { htmlPart("<p>second</p>"), picture("\nContent-ID: <p2>") }) }));
    EXPECT_EQ(twoHTML.html, "<p>first</p>");
    ASSERT_EQ(twoHTML.inlineImages.size(), 1u);
    EXPECT_EQ(twoHTML.inlineImages[0].cid, "p2");

    // A part taken for its plain text leaves its inline pictures out.
    auto plainTaken = parse(multipart("alternative", "alt",
        { htmlPart("<p>html</p>"),
            multipart("mixed", "mix", { plainPart("plain"), picture("\nContent-ID: <gone>") }) }));
    EXPECT_EQ(plainTaken.html, "<p>html</p>");
    EXPECT_EQ(plainTaken.plain, "plain");
    EXPECT_TRUE(plainTaken.inlineImages.empty());

    // The test looks anywhere in the content type, so a related body whose type parameter names
    // multipart/alternative is combined as an alternative: no img element is added.
    std::string related
        = "Content-Type: multipart/related; type=\"multipart/alternative\"; boundary=r\n\n--r\n"
        + htmlPart("<p>x</p>") + "--r\n" + picture("\nContent-ID: <c>") + "--r--\n";
    EXPECT_EQ(parse(related).html, "<p>x</p>");
}

TEST(MimeParser, MixedAndRelated)
{
    // Plain text and pictures without real HTML: the wrapped text and img elements in part order.
    auto mixed = parse(multipart("mixed", "m",
        { plainPart("a < b & c > \"d\""), picture("\nContent-Disposition: inline"), plainPart("second") }));
    EXPECT_EQ(mixed.plain, "a < b & c > \"d\"\n\nsecond");
    EXPECT_EQ(mixed.html,
        "<div style=\"white-space: pre-wrap;\">a &lt; b &amp; c &gt; \"d\"</div>\n"
        "<img src=\"cid:tavren-inline-0\" alt=\"\" />\n"
        "<div style=\"white-space: pre-wrap;\">second</div>");

    // Real HTML: plain-only parts stay out of the HTML; placeholders keep their place.
    auto related = parse(multipart("related", "r",
        { picture("\nContent-ID: <first>"), htmlPart("<p>body</p>"), plainPart("not in the html") }));
    EXPECT_EQ(related.html, "<img src=\"cid:first\" alt=\"\" />\n<p>body</p>");
    EXPECT_EQ(related.plain, "not in the html");
}

TEST(MimeParser, PicturesAndFiles)
{
    auto message = parse(multipart("mixed", "m",
        {
            picture(""), // no Content-ID, no disposition: an attachment named after its subtype
            picture("\nContent-Disposition: attachment; filename=\"shot.png\"\nContent-ID: <att>"),
            picture("\nContent-Disposition: inline\nContent-ID: <>"), // empty identifier: made up
            picture("\nContent-ID: <a\"b<c>"), // escaped in the attribute, kept in the picture
            part("Content-Type: text/plain; name=\"notes.txt\"", "not base64, so dropped"),
            part("Content-Type: text/plain; name=\"notes.txt\"\nContent-Transfer-Encoding: base64",
                "bm90ZXM="),
            part("Content-Type: application/pdf\nContent-Disposition: attachment", "JVBERg=="),
            part("Content-Disposition: attachment", ""), // empty content: dropped
            part("Content-Type: application/x-other", "no rule matches"),
        }));
    ASSERT_EQ(message.attachments.size(), 4u);
    EXPECT_EQ(message.attachments[0].filename, "image.png");
    EXPECT_EQ(message.attachments[0].mimeType, "image/png");
    EXPECT_FALSE(message.attachments[0].contentId);
    EXPECT_EQ(message.attachments[1].filename, "shot.png");
    EXPECT_EQ(message.attachments[1].contentId, "att");
    EXPECT_EQ(
        message.attachments[2], (MimeAttachment { "notes.txt", "text/plain", bytes("notes"), std::nullopt }));
    EXPECT_EQ(message.attachments[3],
        (MimeAttachment { "attachment", "application/pdf", bytes("%PDF"), std::nullopt }));
    ASSERT_EQ(message.inlineImages.size(), 2u);
    EXPECT_EQ(message.inlineImages[0].cid, "tavren-inline-0");
    EXPECT_EQ(message.inlineImages[1].cid, "a\"b<c");
    EXPECT_EQ(message.html,
        "<img src=\"cid:tavren-inline-0\" alt=\"\" />\n<img src=\"cid:a&quot;b&lt;c\" alt=\"\" />");
    EXPECT_FALSE(message.plain);
}

TEST(MimeParser, PiecesWithoutAPartAreSkipped)
{
    // A preamble without a blank line, an epilogue, a part without header lines (its blank line goes with
    // the trimming) and a delimiter that is not at the start of a line.
    std::string message
        = "Content-Type: multipart/mixed; boundary=b\n\n"
          "preamble text\n"
          "--b\n\nheaderless body\n"
          "--b\nContent-Type: text/plain\n\nkept --b\nContent-Type: text/plain\n\nsplit mid-line\n"
          "--b--\nepilogue\n";
    auto parsed = parse(message);
    EXPECT_EQ(parsed.plain, "kept\n\nsplit mid-line");
}

// A header without a blank line after it leaves an empty body, which may come as a view without data.
TEST(MimeParser, EmptyBodiesDecodeToNothing)
{
    for (const char* transfer : { "quoted-printable", "base64", "7bit" })
        EXPECT_EQ(MimeParser::decodeBody(std::string_view(), transfer, std::nullopt), "") << transfer;
    EXPECT_EQ(MimeParser::decodeQuotedPrintable(std::string_view(), MimeParser::encoding("utf-8")), "");
    for (const char* raw : { "Content-Transfer-Encoding: quoted-printable",
             "Content-Transfer-Encoding: quoted-printable\r\n", "" })
        EXPECT_EQ(parse(raw).plain.value_or(""), "") << raw;
    EXPECT_EQ(MimeParser::parse(std::span<const std::uint8_t>()).plain.value_or(""), "");
}

// Damaged messages (bytes changed, cut short, delimiters doubled) always parse, and what comes out keeps
// the result's promises: pictures and files are never empty, and every img element names a picture.
TEST(MimeParser, DamagedMessagesKeepTheResultsPromises)
{
    const std::string original = multipart("mixed", "m",
        { multipart("alternative", "a",
              { plainPart("plain =C3=A9"),
                  multipart("related", "r", { htmlPart("<p>x</p>"), picture("\nContent-ID: <c1>") }) }),
            picture("\nContent-Disposition: inline"),
            part("Content-Type: application/pdf; name=\"f.pdf\"\nContent-Transfer-Encoding: base64",
                "JVBERg==") });
    std::mt19937 random(27);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = original;
        int changes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < changes && !damaged.empty(); ++i) {
            std::size_t at = random() % damaged.size();
            switch (random() % 4) {
            case 0:
                damaged[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                damaged.erase(at, random() % 40);
                break;
            case 2:
                damaged.insert(at, random() % 2 ? "\n--m\n" : "\n\n");
                break;
            default:
                damaged.resize(at);
                break;
            }
        }
        MimeParsedMessage message = parse(damaged);
        for (const auto& image : message.inlineImages) {
            EXPECT_FALSE(image.data.empty());
            EXPECT_FALSE(image.cid.empty());
        }
        for (const auto& attachment : message.attachments)
            EXPECT_FALSE(attachment.data.empty());
        std::set<std::string> cids;
        for (const auto& image : message.inlineImages)
            cids.insert(MimeParser::htmlAttributeEscaped(image.cid));
        const std::string open = "<img src=\"cid:", close = "\" alt=\"\" />";
        const std::string html = message.html.value_or("");
        for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
            std::size_t end = html.find(close, at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_TRUE(cids.count(html.substr(at + open.size(), end - at - open.size()))) << html;
        }
    }
}
