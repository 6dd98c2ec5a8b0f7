// The two passes over an archive: the pre-scan and the streaming split.

#include "MimeParsing/MboxParser.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

const std::set<std::string> everyFolder
    = { "Imported", "Inbox", "Sent", "Work", "Trips", "Caf\u00E9", "Spam" };

MboxScanResult scanOf(const std::filesystem::path& path, const MboxParser::Callbacks& callbacks = {})
{
    auto result = MboxParser::scan(path, callbacks);
    EXPECT_TRUE(std::holds_alternative<MboxScanResult>(result));
    return std::holds_alternative<MboxScanResult>(result) ? std::get<MboxScanResult>(result)
                                                          : MboxScanResult {};
}

std::vector<MboxParser::RawMessage> splitOf(const std::filesystem::path& path,
    const std::set<std::string>& folders = everyFolder, const MboxParser::Callbacks& callbacks = {},
    MboxParser::SplitResult* counts = nullptr)
{
    std::vector<MboxParser::RawMessage> messages;
    auto result = MboxParser::parseStreaming(
        path, folders, {}, [&](MboxParser::RawMessage&& m) { messages.push_back(std::move(m)); }, callbacks);
    EXPECT_TRUE(std::holds_alternative<MboxParser::SplitResult>(result));
    if (counts && std::holds_alternative<MboxParser::SplitResult>(result))
        *counts = std::get<MboxParser::SplitResult>(result);
    return messages;
}

std::string withCRLF(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string messageText(int n, const std::string& extraHeaders = "", const std::string& body = "body\n")
{
    return "From sender@example.org Mon Jan  1 10:00:00 2024\nFrom: s" + std::to_string(n)
        + "@example.org\nSubject: message " + std::to_string(n) + "\nMessage-ID: <" + std::to_string(n)
        + "@x>\n" + extraHeaders + "\n" + body + "\n";
}

class MboxFiles : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& content)
    {
        writeFile(folder_ / name, content);
        return folder_ / name;
    }
    ScratchFolder folder_;
};

} // namespace

TEST(MboxSeparator, FromLines)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        { "From sender@example.org Mon Jan  1 10:00:00 2024", true },
        { "From - Sun", true },
        { "From a b Sun", true }, // the fourth field
        { "From  a   Mon", true }, // runs of spaces make no empty field
        { "From a b  Sun", false }, // the fourth field then begins with a space
        { "From a b c Mon", false }, // a weekday in the fifth field is inside the fourth
        { "From a Monday", false },
        { "From a mon", false },
        { "From a b", false },
        { "From", false },
    };
    for (const auto& [line, separates] : cases)
        EXPECT_EQ(MboxParser::isFromLine(line), separates) << line;
}

TEST_F(MboxFiles, SeparatorsSplitWhereTheRuleSays)
{
    std::string content
        = "text before the first separator\nFrom nobody Mon\n\n"
          "From alice@example.org Tue Jan  2 10:00:00 2024\nFrom: alice@example.org\nSubject: one\n\n"
          "From here on the body goes on\n>From quoted Mon stays\nFrom inside Wed splits\n"
          "Subject: two\n\nsecond body\n";
    // "From nobody Mon" does separate: the text before it is dropped, and its own message is empty.
    auto path = write("a.mbox", content);
    auto scan = scanOf(path);
    EXPECT_EQ(scan.totalCount, 3);
    EXPECT_EQ(scan.folders, (std::map<std::string, int> { { "Imported", 3 } }));
    EXPECT_TRUE(scan.messageIds.empty());

    MboxParser::SplitResult counts;
    auto messages = splitOf(path, everyFolder, {}, &counts);
    EXPECT_EQ(counts.splitCount, 3);
    ASSERT_EQ(messages.size(), 2u); // the empty one is not wanted
    EXPECT_EQ(text(messages[0].rawData),
        "From: alice@example.org\nSubject: one\n\nFrom here on the body goes on\n>From quoted Mon stays\n");
    EXPECT_EQ(messages[0].body, "From here on the body goes on\n>From quoted Mon stays");
    EXPECT_EQ(text(messages[1].rawData), "Subject: two\n\nsecond body\n");
}

// CR LF archives give the same separators, header ends and values; the raw bytes keep their CR LF.
TEST_F(MboxFiles, CRLFArchivesReadLikeLFArchives)
{
    std::string content = messageText(1, "X-Gmail-Labels: Work\nSubject: folded\n\tsubject\n")
        + messageText(2, "Content-Type: text/plain\n", "line one\n\nline two\n");
    auto lf = write("lf.mbox", content);
    auto crlf = write("crlf.mbox", withCRLF(content));
    EXPECT_EQ(scanOf(lf), scanOf(crlf));
    auto fromLF = splitOf(lf);
    auto fromCRLF = splitOf(crlf);
    ASSERT_EQ(fromLF.size(), 2u);
    ASSERT_EQ(fromCRLF.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(text(fromCRLF[i].rawData), withCRLF(text(fromLF[i].rawData)));
        fromCRLF[i].rawData = fromLF[i].rawData;
        fromCRLF[i].date = fromLF[i].date;
        EXPECT_EQ(fromCRLF[i], fromLF[i]);
    }
    EXPECT_EQ(fromLF[0].subject, "folded subject");
    EXPECT_EQ(fromLF[0].folder, "Work");
    EXPECT_EQ(fromLF[1].body, "line one\n\nline two");
}

// The pre-scan counts every message in the folder the split files it under, and collects the Message-IDs
// the split reads: with two labels headers, folded ones (also across a line that is no field), labels in
// UTF-8 and in ISO 8859-1, an empty label, and an identifier on the line after its field name.
TEST_F(MboxFiles, BothPassesChooseTheSameFolder)
{
    std::string content = messageText(1, "X-Gmail-Labels: Sent\nX-Gmail-Labels: Inbox\n")
        + messageText(2, "X-Gmail-Labels: Inbox,\n Work\n")
        + messageText(3, "X-Gmail-Labels: Caf\u00E9,Inbox\n")
        + messageText(4, "X-Gmail-Labels: Caf\xE9,Inbox\n") + messageText(5, "X-Gmail-Labels: ,Trips,\n")
        + messageText(6)
        + messageText(7, "X-Gmail-Labels: Sent,\nnot a field\n Work\nMessage-ID:\n <seven@x>\n");
    auto path = write("labels.mbox", content);
    auto scan = scanOf(path);
    auto messages
        = splitOf(path, { "Imported", "Inbox", "Sent", "Work", "Trips", "Caf\u00E9", "Caf\u00C3\u00A9" });
    ASSERT_EQ(messages.size(), 7u);
    std::map<std::string, int> splitFolders;
    for (const auto& m : messages)
        ++splitFolders[m.folder];
    EXPECT_EQ(scan.folders, splitFolders);
    EXPECT_EQ(messages[0].folder, "Inbox");
    EXPECT_EQ(messages[1].folder, "Work");
    EXPECT_EQ(messages[2].folder, "Caf\u00E9");
    EXPECT_EQ(messages[3].folder, "Caf\u00E9"); // the ISO 8859-1 byte read as its letter
    EXPECT_EQ(messages[4].folder, "Trips");
    EXPECT_EQ(messages[5].folder, "Imported");
    EXPECT_EQ(messages[6].folder, "Work");
    EXPECT_EQ(messages[6].messageId, "<seven@x>");
    EXPECT_EQ(scan.messageIds,
        (std::set<std::string> { "<1@x>", "<2@x>", "<3@x>", "<4@x>", "<5@x>", "<6@x>", "<seven@x>" }));

    // Only the selected folders are handed on.
    auto inboxOnly = splitOf(path, { "Inbox" });
    ASSERT_EQ(inboxOnly.size(), 1u);
    EXPECT_EQ(inboxOnly[0].subject, "message 1");
}

TEST_F(MboxFiles, ALastLineWithoutLineFeedStaysInTheLastMessage)
{
    auto path = write("end.mbox",
        messageText(1) + "From sender@example.org Mon Jan  1 10:00:00 2024\nSubject: last\n\ntail");
    auto messages = splitOf(path);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(text(messages[1].rawData), "Subject: last\n\ntail");
    EXPECT_EQ(messages[1].body, "tail");
    // The pre-scan does not look at the bytes after the last line feed.
    auto onlyHeader
        = write("header.mbox", "From sender@example.org Mon Jan  1 10:00:00 2024\nMessage-ID: <x>");
    auto scan = scanOf(onlyHeader);
    EXPECT_EQ(scan.totalCount, 1);
    EXPECT_TRUE(scan.messageIds.empty());
}

TEST_F(MboxFiles, CancellingStopsWithoutAnError)
{
    std::string content;
    for (int n = 0; n < 10; ++n)
        content += messageText(n);
    auto path = write("ten.mbox", content);

    int handed = 0;
    MboxParser::Callbacks callbacks;
    callbacks.isCancelled = [&] { return handed >= 3; };
    std::vector<int> progress;
    callbacks.onProgress = [&](int count) { progress.push_back(count); };
    auto result = MboxParser::parseStreaming(
        path, everyFolder, {}, [&](MboxParser::RawMessage&&) { ++handed; }, callbacks);
    ASSERT_TRUE(std::holds_alternative<MboxParser::SplitResult>(result));
    EXPECT_EQ(std::get<MboxParser::SplitResult>(result).handedCount, 3);
    EXPECT_EQ(handed, 3);
    EXPECT_EQ(progress, std::vector<int> { 3 });

    // Cancelled before the first read: nothing at all.
    callbacks.isCancelled = [] { return true; };
    progress.clear();
    EXPECT_EQ(scanOf(path, callbacks), MboxScanResult {});
    EXPECT_EQ(progress, std::vector<int> { 0 });
}

TEST_F(MboxFiles, ProgressComesInCoarseSteps)
{
    std::string content;
    for (int n = 0; n < 1200; ++n)
        content += messageText(n);
    auto path = write("many.mbox", content);
    std::vector<int> progress;
    MboxParser::Callbacks callbacks;
    callbacks.onProgress = [&](int count) { progress.push_back(count); };
    splitOf(path, everyFolder, callbacks);
    EXPECT_EQ(progress, (std::vector<int> { 500, 1000, 1200 }));
    progress.clear();
    scanOf(path, callbacks);
    // The whole file is one chunk: one report after it with the 1199 messages closed so far, then the end.
    EXPECT_EQ(progress, (std::vector<int> { 1199, 1200 }));
}

TEST_F(MboxFiles, MissingFilesAreReported)
{
    auto missing = folder_ / "missing.mbox";
    for (const auto& path : { missing, folder_.path() }) {
        auto scan = MboxParser::scan(path);
        ASSERT_TRUE(std::holds_alternative<MboxParseError>(scan));
        EXPECT_EQ(description(std::get<MboxParseError>(scan)), "Mbox file not found");
        auto split = MboxParser::parseStreaming(path, everyFolder, {}, [](MboxParser::RawMessage&&) {});
        ASSERT_TRUE(std::holds_alternative<MboxParseError>(split));
        EXPECT_EQ(std::get<MboxParseError>(split), MboxParseError::fileNotFound);
    }
    EXPECT_EQ(scanOf(write("empty.mbox", "no separator here\n")), MboxScanResult {});
}

// Lines cut by the chunk boundaries (256 KiB for the split, 1 MiB for the pre-scan) anywhere, also inside
// "From " and inside CR LF: the messages come out as a split of the whole file in memory gives them.
TEST_F(MboxFiles, ChunkBoundariesDoNotMatter)
{
    std::string content;
    std::vector<std::string> expectedRaw;
    int n = 0;
    // Separators placed so that they start a few bytes before, at and after the chunk boundaries.
    for (std::size_t boundary : { MboxParser::splitChunkSize, 2 * MboxParser::splitChunkSize,
             MboxParser::scanChunkSize, MboxParser::scanChunkSize + MboxParser::splitChunkSize }) {
        for (int offset : { -3, 0, 2 }) {
            std::string separator = "From sender@example.org Mon Jan  1 10:00:00 2024\r\n";
            std::size_t target = boundary + static_cast<std::size_t>(offset);
            std::string header = "Subject: message " + std::to_string(n++) + "\r\nX-Pad: ";
            std::size_t used = content.size() + header.size() + 4;
            std::size_t padding = target > used + separator.size() ? target - used - separator.size() : 10;
            std::string raw = header + std::string(std::min<std::size_t>(padding, 300), 'p') + "\r\n\r\n"
                + std::string(padding > 300 ? padding - 300 : 0, 'b') + "\r\n";
            if (!content.empty() || true)
                content += separator;
            content += raw;
            expectedRaw.push_back(raw);
        }
    }
    auto path = write("chunks.mbox", content);
    auto messages = splitOf(path, { "Imported" });
    ASSERT_EQ(messages.size(), expectedRaw.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(text(messages[i].rawData), expectedRaw[i]) << i;
        EXPECT_EQ(messages[i].subject, "message " + std::to_string(i));
    }
    EXPECT_EQ(scanOf(path).totalCount, static_cast<int>(expectedRaw.size()));
}

// A file of one huge line, and a message larger than the board takes: neither is held whole; the large
// message is left out and counted, and the messages around it arrive.
TEST_F(MboxFiles, OversizedInputIsBounded)
{
    auto noLineFeeds = write("one-line.mbox", std::string(3 * 1024 * 1024, 'x'));
    EXPECT_EQ(scanOf(noLineFeeds), MboxScanResult {});
    EXPECT_TRUE(splitOf(noLineFeeds).empty());

    std::string huge = messageText(1);
    huge += "From sender@example.org Mon Jan  1 10:00:00 2024\nSubject: huge\n\n";
    std::string line(1024 * 1024 - 1, 'h');
    line += '\n';
    for (std::size_t i = 0; i <= MboxParser::maxMessageSize / line.size(); ++i)
        huge += line;
    huge += std::string(200 * 1024, 'z') + "\n"; // a long line just before the next separator
    huge += messageText(3);
    auto path = write("huge.mbox", huge);

    auto scan = scanOf(path);
    EXPECT_EQ(scan.totalCount, 2);
    EXPECT_EQ(scan.oversizedCount, 1);
    MboxParser::SplitResult counts;
    auto messages = splitOf(path, everyFolder, {}, &counts);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].subject, "message 1");
    EXPECT_EQ(messages[1].subject, "message 3");
    EXPECT_EQ(counts.oversizedCount, 1);
    EXPECT_EQ(counts.splitCount, 2);
}

namespace {

// What the two passes made of an archive: the pre-scan's counts against the messages the split hands
// on when given the pre-scan's folders, as the import gives them.
struct BothPasses {
    MboxScanResult scan;
    MboxParser::SplitResult split;
    std::vector<MboxParser::RawMessage> messages;
};

BothPasses bothPassesOf(const std::filesystem::path& path, const std::set<std::string>& seenIds = {})
{
    BothPasses passes;
    passes.scan = scanOf(path);
    std::set<std::string> folders;
    for (const auto& [folder, count] : passes.scan.folders)
        folders.insert(folder);
    auto result = MboxParser::parseStreaming(
        path, folders, seenIds, [&](MboxParser::RawMessage&& m) { passes.messages.push_back(std::move(m)); });
    EXPECT_TRUE(std::holds_alternative<MboxParser::SplitResult>(result));
    if (std::holds_alternative<MboxParser::SplitResult>(result))
        passes.split = std::get<MboxParser::SplitResult>(result);
    return passes;
}

} // namespace

// Lines longer than the head that a pass keeps of a line outside a header: both passes see the same
// bytes, so that a body line beginning "From " cuts no message in two, and a long label or Message-ID
// leads both to the same folder and the same identifier.
TEST_F(MboxFiles, LongLinesReadAlikeInBothPasses)
{
    const std::size_t head = MboxParser::maxLineLength;
    // Read whole, a From line by its fields ("From", a long sender, "b", "Mon").
    const std::string fromLineWhole = "From " + std::string(70000, 'a') + " b Mon";
    // A From line in its head only: the fourth field is "Mon" up to the head and "Monday …" whole.
    const std::string fromLineInHead = "From " + std::string(head - 11, 'a') + " b Mon" + "day and more";
    const std::string longLabel = std::string(100000, 'L');
    const std::string longId = "<" + std::string(100000, 'i') + "@example.org>";
    struct Case {
        const char* name;
        std::string archive;
        int messages;
        std::string folder; // of the first message
        std::optional<std::string> id; // of the first message
    };
    const Case cases[] = {
        { "long body line read whole as a From line",
            messageText(1, "", "body\n" + fromLineWhole + "\nmore\n") + messageText(2), 2, "Imported",
            "<1@x>" },
        { "long body line that is a From line in its head",
            messageText(1, "", "body\n" + fromLineInHead + "\nmore\n") + messageText(2), 2, "Imported",
            "<1@x>" },
        { "long body line with CR LF", withCRLF(messageText(1, "", fromLineWhole + "\n")) + messageText(2), 2,
            "Imported", "<1@x>" },
        { "long label", messageText(1, "X-Gmail-Labels: Inbox," + longLabel + "\n") + messageText(2), 2,
            longLabel, "<1@x>" },
        { "long label folded",
            messageText(1, "X-Gmail-Labels: Inbox,\n " + longLabel + "\n") + messageText(2), 2, longLabel,
            "<1@x>" },
        { "long Message-ID",
            "From a@b Mon Jan  1 10:00:00 2024\nFrom: a@b\nMessage-ID: " + longId + "\n\nbody\n\n"
                + messageText(2),
            2, "Imported", longId },
    };
    for (const Case& c : cases) {
        auto path = write("long.mbox", c.archive);
        const BothPasses passes = bothPassesOf(path);
        EXPECT_EQ(passes.scan.totalCount, c.messages) << c.name;
        EXPECT_EQ(passes.split.splitCount, c.messages) << c.name;
        ASSERT_EQ(passes.messages.size(), static_cast<std::size_t>(c.messages)) << c.name;
        EXPECT_EQ(passes.messages[0].folder, c.folder) << c.name;
        EXPECT_EQ(passes.messages[0].messageId, c.id) << c.name;
        std::set<std::string> ids;
        for (const auto& message : passes.messages)
            if (message.messageId)
                ids.insert(*message.messageId);
        EXPECT_EQ(passes.scan.messageIds, ids) << c.name;
        // The identifiers that the pre-scan reports are the ones the split leaves out as seen.
        const BothPasses again = bothPassesOf(path, passes.scan.messageIds);
        EXPECT_TRUE(again.messages.empty()) << c.name;
    }
}

// A message just under the size limit whose next separator would take it over: the separator is not the
// message's, so both passes keep it.
TEST_F(MboxFiles, TheSeparatorDoesNotCountIntoTheMessageBefore)
{
    std::string archive = "From a@b Mon Jan  1 10:00:00 2024\nSubject: big\n\n";
    const std::size_t separatorLength = std::string("From a@b Mon Jan  1 10:00:00 2024").size();
    std::string line(1024 * 1024 - 1, 'h');
    line += '\n';
    const std::size_t headerLength = archive.size() - separatorLength - 1;
    const std::size_t bodyBytes = MboxParser::maxMessageSize - headerLength - 4;
    for (std::size_t i = 0; i < bodyBytes / line.size(); ++i)
        archive += line;
    archive += std::string(bodyBytes % line.size() - 1, 'h') + "\n";
    archive += "From a@b Mon Jan  1 10:00:00 2024\nSubject: after\n\nbody\n";
    auto path = write("limit.mbox", archive);
    const BothPasses passes = bothPassesOf(path);
    EXPECT_EQ(passes.scan.totalCount, 2);
    EXPECT_EQ(passes.scan.oversizedCount, 0);
    EXPECT_EQ(passes.split.handedCount, 2);
    EXPECT_EQ(passes.split.oversizedCount, 0);
}
