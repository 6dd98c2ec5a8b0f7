// One mbox message: whether it is wanted and what the import sends of it.

#include "MimeParsing/MboxParser.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

using Headers = std::vector<MboxParser::Header>;

// Stands in for the current time. Messages without a readable date are given the clock's time, so
// a fixed clock lets the tests compare that fallback exactly.
const MboxParser::Clock::time_point fixedNow { std::chrono::seconds(1700000000) };
const MboxParser::Now fixedClock = [] { return fixedNow; };

// The default selection in decode. A message whose folder is not in the set is refused, so a test
// with a new label needs that label here or a set of its own.
const std::set<std::string> allFolders = { "Imported", "Inbox", "Sent", "Work" };

// Headers as the split makes them, and the raw bytes of the whole message.
struct Message {
    // Kept in order and with duplicates, because a repeated field matters: the test of ordinary
    // fields sends two Subject lines.
    Headers headers;
    std::string raw;
};

// Cuts the header text at line feeds and each line at its first colon: "To: a@b" becomes the pair
// "To" and "a@b". Folded lines are not joined, so each header must stand on one line with a colon.
// The last header needs no line feed, since the blank line before the body is added here.
Message message(const std::string& headerText, const std::string& body)
{
    Message m;
    std::size_t start = 0;
    while (start < headerText.size()) {
        std::size_t end = headerText.find('\n', start);
        std::string line = headerText.substr(start, end - start);
        std::size_t colon = line.find(':');
        // A field with nothing but spaces after the colon finds no position. It gets an empty
        // value, as substr would throw on npos.
        std::size_t value = line.find_first_not_of(' ', colon + 1);
        m.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
        // The last line has no line feed, so the end is npos. Adding one to that would wrap to 0
        // and start the loop over without end.
        start = end == std::string::npos ? headerText.size() : end + 1;
    }
    m.raw = headerText + "\n\n" + body;
    return m;
}

// An empty result means that the message is not wanted, not that reading it failed. The seen
// identifiers are compared as whole strings.
std::optional<MboxParser::RawMessage> decode(const Message& m,
    const std::set<std::string>& folders = allFolders, const std::set<std::string>& seen = {})
{
    return MboxParser::parseMessage(m.headers, bytes(m.raw), folders, seen, fixedClock);
}

MboxParser::Clock::time_point utc(int year, int month, int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    // The parameter named year hides the chrono type, hence the qualified name. The sum is a time
    // in UTC without any offset, ready to compare with decoded dates.
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second);
}

} // namespace

TEST(MboxMessage, FieldsOfAnOrdinaryMessage)
{
    Message m = message("From: \"Ann =?utf-8?q?M=C3=BCller?=\" <ann@example.org>\n"
                        "To: bob@example.org\n"
                        "Subject: first\n"
                        "Subject: =?utf-8?q?second_=C3=A9?=\n"
                        "Date: Tue, 2 Jan 2024 10:20:30 +0100 (CET)\n"
                        "Message-ID: <id@x>\n"
                        "In-Reply-To: <parent@x>\n"
                        "X-Gmail-Labels: Inbox,Work",
        "\r\n  Body text.  \r\n");
    auto decoded = decode(m);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->fromName, "Ann M\u00FCller");
    EXPECT_EQ(decoded->fromAddress, "ann@example.org");
    // A bare address has no name of its own (parseAddress gives an empty one), so the address is
    // used for both fields.
    EXPECT_EQ(decoded->toName, "bob@example.org");
    EXPECT_EQ(decoded->toAddress, "bob@example.org");
    // The last of two Subject fields counts. In a q-encoded word the underscore stands for a
    // space.
    EXPECT_EQ(decoded->subject, "second \u00E9");
    // 10:20:30 at +0100 is 09:20:30 in UTC. The zone name in brackets changes nothing.
    EXPECT_EQ(decoded->date, utc(2024, 1, 2, 9, 20, 30));
    EXPECT_EQ(decoded->messageId, "<id@x>");
    EXPECT_EQ(decoded->inReplyTo, "<parent@x>");
    EXPECT_EQ(decoded->folder, "Work");
    EXPECT_FALSE(decoded->hasAttachments);
    EXPECT_EQ(decoded->body, "Body text.");
    EXPECT_FALSE(decoded->htmlBody);
    // Only the body field is trimmed. The raw bytes keep the spaces and CR LF around the text.
    EXPECT_EQ(decoded->rawData, bytes(m.raw));
}

TEST(MboxMessage, UnwantedMessages)
{
    Message inbox = message("From: a@b\nX-Gmail-Labels: Inbox\nMessage-ID: <seen@x>", "text");
    EXPECT_FALSE(decode(inbox, { "Sent" }));
    EXPECT_FALSE(decode(inbox, allFolders, { "<seen@x>" }));
    // The angle brackets belong to the identifier, so the same text without them does not mark the
    // message as seen.
    EXPECT_TRUE(decode(inbox, allFolders, { "seen@x" }));
    // No sender, no subject and no text: empty.  A subject alone makes it wanted.
    EXPECT_FALSE(decode(message("To: a@b", "")));
    auto withSubject = decode(message("Subject: hello", ""));
    ASSERT_TRUE(withSubject);
    EXPECT_EQ(withSubject->folder, "Imported");
    EXPECT_EQ(withSubject->date, fixedNow); // no Date header
    // Text alone also makes a message wanted, and the missing subject is replaced by a fixed text.
    EXPECT_EQ(decode(message("To: a@b", "x"))->subject, "(no subject)");
}

TEST(MboxMessage, Bodies)
{
    // Alternative: the plain part; HTML only: the HTML as text.
    std::string alternative = "--b\nContent-Type: text/plain\n\nplain part\n--b\nContent-Type: text/html\n\n"
                              "<p>html part</p>\n--b--\n";
    auto both = decode(message("From: a@b\nContent-Type: multipart/alternative; boundary=b", alternative));
    EXPECT_EQ(both->body, "plain part");
    EXPECT_FALSE(both->hasAttachments);
    auto htmlOnly = decode(message("From: a@b\nContent-Type: multipart/related; boundary=b",
        "--b\nContent-Type: text/html; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
        "<p>caf=E9 &amp; more</p>\n--b--\n"));
    // A part inside a multipart is read in its own charset: E9 is é in ISO 8859-1. Then the tags
    // go and the entity becomes its character.
    EXPECT_EQ(htmlOnly->body, "caf\u00E9 & more");

    // Mixed with the plain part inside a nested alternative: found through the recursion.
    auto nested = decode(message("From: a@b\nContent-Type: multipart/mixed; boundary=outer",
        "--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
        "--inner\nContent-Type: text/html\n\n<p>html first</p>\n"
        "--inner\nContent-Type: text/plain\n\nnested plain\n--inner--\n"
        "--outer\nContent-Type: application/pdf\nContent-Disposition: attachment\n\nJVBERg==\n--outer--\n"));
    // The plain part wins although the HTML part comes first.
    EXPECT_EQ(nested->body, "nested plain");
    EXPECT_TRUE(nested->hasAttachments);

    // Single parts are read as UTF-8 whatever their charset; HTML single parts become text.
    auto cp1252 = decode(message("From: a@b\nContent-Type: text/plain; charset=windows-1252\n"
                                 "Content-Transfer-Encoding: quoted-printable",
        "caf=E9"));
    // The byte E9 alone is not valid UTF-8, so it becomes the replacement character, where
    // windows-1252 would give é.
    EXPECT_EQ(cp1252->body, "caf\uFFFD");
    auto html = decode(message("From: a@b\nContent-Type: text/html", "<b>bold</b><br>line"));
    EXPECT_EQ(html->body, "bold\nline");
    // Multipart without a boundary: the body as it stands.
    EXPECT_EQ(decode(message("From: a@b\nContent-Type: multipart/mixed", "=41 raw"))->body, "=41 raw");
    // Not UTF-8: the whole message as ISO 8859-1.
    EXPECT_EQ(decode(message("From: a@b", "na\xEFve"))->body, "na\u00EFve");
}

TEST(MboxMessage, NestedBodiesStopAtSixtyFourLevels)
{
    // Builds multiparts inside each other, with the text in the innermost. For two levels, a part
    // of b1x holds a multipart with the boundary b2x, and that holds the text. The x at the end
    // keeps one boundary from being the start of another, as b1 would be of b10.
    auto nestedBody = [](int levels) {
        std::string body;
        for (int level = 2; level <= levels; ++level)
            body += "--b" + std::to_string(level - 1) + "x\nContent-Type: multipart/mixed; boundary=b"
                + std::to_string(level) + "x\n\n";
        body += "--b" + std::to_string(levels) + "x\nContent-Type: text/plain\n\ndeep\n";
        // Closes from the inside out, so each end line still belongs to an open multipart.
        for (int level = levels; level >= 1; --level)
            body += "--b" + std::to_string(level) + "x--\n";
        return body;
    };
    EXPECT_EQ(MboxParser::extractBodies(nestedBody(64), "b1x").first, "deep");
    // One level past the limit yields no text at all, and the much deeper body below must come
    // back the same way without exhausting the stack.
    EXPECT_FALSE(MboxParser::extractBodies(nestedBody(65), "b1x").first);
    EXPECT_FALSE(MboxParser::extractBodies(nestedBody(20000), "b1x").first);
}

TEST(MboxMessage, FolderFromLabels)
{
    // Inbox gives way to another folder label, whichever comes first. Labels such as Opened,
    // Archived or IMAP_Junk name no folder, and when nothing else is left the result is Imported.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        { {}, "Imported" },
        { { "Inbox" }, "Inbox" },
        { { "Work", "Inbox" }, "Work" },
        { { "Inbox", "Work" }, "Work" },
        { { "Sent", "Inbox" }, "Sent" },
        { { "Inbox", "Category Promotions" }, "Inbox" },
        { { "Archived", "Opened" }, "Imported" },
        { { "IMAP_Junk" }, "Imported" },
        { { "Forward to x@y", "Chat" }, "Chat" },
        { { "Category Custom", "Starred" }, "Starred" },
        { { "inbox" }, "inbox" }, // case counts: not the system label
        { { "Trash", "Spam", "Drafts" }, "Drafts" },
    };
    for (const auto& [labels, folder] : cases)
        EXPECT_EQ(MboxParser::folder(labels), folder) << labels.size();
    EXPECT_EQ(MboxParser::folder(std::nullopt), "Imported");
    // Empty labels (a trailing or doubled comma) are dropped, so no folder without a name appears.
    EXPECT_EQ(MboxParser::gmailLabels(" Trips , ,Inbox,"), (std::vector<std::string> { "Trips", "Inbox" }));
    EXPECT_EQ(MboxParser::folder(MboxParser::gmailLabels(",")), "Imported");
}

TEST(MboxMessage, Addresses)
{
    // Each row is the value, the name and the address. The last angle brackets hold the address
    // and all before them is the name, so two senders give "A <a@x>, B" and b@x. Without a proper
    // pair the whole value is the address, and its encoded words stay undecoded.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        { "ann@example.org", "", "ann@example.org" },
        { "  \"Ann Example\" <ann@example.org> ", "Ann Example", "ann@example.org" },
        { "ann@example.org (Ann Example)", "", "ann@example.org (Ann Example)" },
        { "A <a@x>, B <b@x>", "A <a@x>, B", "b@x" },
        { "=?utf-8?q?J=C3=BCrgen?= <j@x>", "J\u00FCrgen", "j@x" },
        { "=?utf-8?q?J=C3=BCrgen?=", "", "=?utf-8?q?J=C3=BCrgen?=" },
        { "broken > order <", "", "broken > order <" },
        { "", "", "" },
    };
    for (const auto& [value, name, address] : cases)
        EXPECT_EQ(MboxParser::parseAddress(value), std::make_pair(name, address)) << value;
}

TEST(MboxMessage, Dates)
{
    // The offset is subtracted to reach UTC: 10:00 at -0800 is 18:00. The range is checked after
    // that, so 00:47:16 at +0100 on 12 April 2262 still fits, being 23:47:16 the day before.
    const std::vector<std::pair<std::string, std::optional<MboxParser::Clock::time_point>>> cases = {
        { "Mon, 1 Jan 2024 10:00:00 +0000", utc(2024, 1, 1, 10, 0, 0) },
        { "Mon, 1 Jan 2024 10:00:00 -0800 (PST)", utc(2024, 1, 1, 18, 0, 0) },
        { "Thu, 29 Feb 2024 23:59:59 +05:30", utc(2024, 2, 29, 18, 29, 59) },
        { "1 Jan 2024 10:00:00 +0100", utc(2024, 1, 1, 9, 0, 0) },
        { "Mon, 1 Jan 2024 10:00:00 GMT", utc(2024, 1, 1, 10, 0, 0) },
        { "Mon, 1 Jan 2024 10:00 +0000", std::nullopt }, // no seconds
        { "Mon, 30 Feb 2024 10:00:00 +0000", std::nullopt },
        { "Mon, 1 Foo 2024 10:00:00 +0000", std::nullopt },
        { "2024-01-01T10:00:00Z", std::nullopt },
        { "", std::nullopt },
        // The clock holds 1677-09-21 00:12:44 to 2262-04-11 23:47:16; past either end a date would wrap.
        { "Fri, 11 Apr 2262 23:47:16 +0000",
            MboxParser::Clock::time_point(std::chrono::seconds(9223372036)) },
        { "Fri, 11 Apr 2262 23:47:17 +0000", std::nullopt },
        { "Sat, 12 Apr 2262 00:47:16 +0100",
            MboxParser::Clock::time_point(std::chrono::seconds(9223372036)) },
        { "Fri, 1 Jan 4000 10:00:00 +0000", std::nullopt },
        { "Tue, 21 Sep 1677 00:12:44 +0000",
            MboxParser::Clock::time_point(std::chrono::seconds(-9223372036)) },
        { "Tue, 21 Sep 1677 00:12:43 +0000", std::nullopt },
        { "1 Jan 1 00:00:00 +0000", std::nullopt },
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(MboxParser::readDate(value), expected) << value;
        // The same rows check the fallback: where readDate gives nothing, parseDate must give the
        // clock's time.
        EXPECT_EQ(MboxParser::parseDate(value, fixedClock), expected.value_or(fixedNow)) << value;
    }
}
