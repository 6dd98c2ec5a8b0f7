// The split and the pre-scan against Python's mailbox and procmail's formail, on archives that Python
// writes at test time (make_mbox.py).
//
// Where they differ on purpose: Python's mailbox leaves out the blank line that ends a message (before the
// next separator or the end of the file) in an LF archive, while our raw bytes are the message exactly as
// it stood, that line included (formail keeps it too).

#include "MimeParsing/MboxParser.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tavren;
using namespace tavren::test;

namespace {

struct PythonMessage {
    std::optional<std::string> messageId;
    std::uint32_t crc = 0;
    std::size_t length = 0;
    std::string folder;
};

std::vector<PythonMessage> pythonReading(const std::filesystem::path& path)
{
    std::vector<PythonMessage> messages;
    auto output = runProgram("python3 " + testScript("mbox", "make_mbox.py") + " read " + path.string());
    if (!output)
        return messages;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, id, folderHex;
        PythonMessage m;
        words >> kind >> id >> m.crc >> m.length >> folderHex;
        if (kind != "message")
            continue;
        if (id != "-")
            m.messageId = id;
        for (std::size_t i = 0; i + 1 < folderHex.size(); i += 2)
            m.folder.push_back(static_cast<char>(std::stoi(folderHex.substr(i, 2), nullptr, 16)));
        messages.push_back(m);
    }
    return messages;
}

class PythonMailbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hasProgram("python3"))
            GTEST_SKIP() << "python3 is not available";
    }

    std::filesystem::path make(const std::string& kind, const std::string& extra = "")
    {
        auto path = folder_ / (kind + ".mbox");
        EXPECT_TRUE(runProgram("python3 " + testScript("mbox", "make_mbox.py") + " " + kind + " "
            + path.string() + " " + extra));
        return path;
    }

    // Everything our two passes make of the archive, checked against Python's reading.
    void compareWithPython(const std::filesystem::path& path, bool blankLineDropped)
    {
        std::vector<PythonMessage> python = pythonReading(path);
        ASSERT_FALSE(python.empty());

        std::set<std::string> folders;
        std::map<std::string, int> pythonFolders;
        std::set<std::string> pythonIds;
        for (const auto& m : python) {
            folders.insert(m.folder);
            ++pythonFolders[m.folder];
            if (m.messageId)
                pythonIds.insert(*m.messageId);
        }

        auto scanned = MboxParser::scan(path);
        ASSERT_TRUE(std::holds_alternative<MboxScanResult>(scanned));
        const auto& scan = std::get<MboxScanResult>(scanned);
        EXPECT_EQ(scan.totalCount, static_cast<int>(python.size()));
        EXPECT_EQ(scan.folders, pythonFolders);
        EXPECT_EQ(scan.messageIds, pythonIds);

        std::size_t index = 0;
        std::size_t mismatches = 0;
        auto split = MboxParser::parseStreaming(path, folders, {}, [&](MboxParser::RawMessage&& message) {
            ASSERT_LT(index, python.size());
            const PythonMessage& expected = python[index];
            std::string_view raw(
                reinterpret_cast<const char*>(message.rawData.data()), message.rawData.size());
            if (blankLineDropped && raw.ends_with("\n\n"))
                raw.remove_suffix(1);
            if (crc32(raw) != expected.crc || raw.size() != expected.length
                || message.messageId != expected.messageId || message.folder != expected.folder) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << "message " << index << ": " << message.subject << " in "
                                  << message.folder;
            }
            ++index;
        });
        ASSERT_TRUE(std::holds_alternative<MboxParser::SplitResult>(split));
        EXPECT_EQ(std::get<MboxParser::SplitResult>(split).handedCount, static_cast<int>(python.size()));
        EXPECT_EQ(index, python.size());
        EXPECT_EQ(mismatches, 0u);
    }

    ScratchFolder folder_;
};

} // namespace

// mboxo quoting (body lines beginning with "From " written as ">From "), X-Gmail-Labels of every kind.
TEST_F(PythonMailbox, LabelledArchive)
{
    compareWithPython(make("labels"), true);
}

// With CR LF line ends Python's reader keeps the blank line (it is not its line separator).
TEST_F(PythonMailbox, CRLFArchive)
{
    compareWithPython(make("crlf"), false);
}

// Header lines longer than 64 KiB: a label and a Message-ID that the email package writes unfolded.
TEST_F(PythonMailbox, LongHeaderLines)
{
    compareWithPython(make("long"), true);
}

TEST_F(PythonMailbox, HundredThousandMessages)
{
    compareWithPython(make("big", "100000"), true);
}

// formail -s cuts the same messages, and gives each one with its separator line and the blank line after.
TEST_F(PythonMailbox, FormailSplitsTheSameMessages)
{
    if (!hasProgram("formail"))
        GTEST_SKIP() << "formail (procmail) is not installed";
    auto path = make("labels");
    auto pieces = folder_ / "pieces";
    std::filesystem::create_directory(pieces);
    ASSERT_TRUE(runProgram(
        "cd " + pieces.string() + " && formail -s sh -c 'cat > \"msg.$FILENO\"' < " + path.string()));
    std::vector<std::string> formail;
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "msg.%03d", n);
        if (!std::filesystem::exists(pieces / name))
            break;
        std::string piece = readFile(pieces / name);
        formail.push_back(piece.substr(piece.find('\n') + 1)); // without its separator line
    }
    std::vector<std::string> ours;
    MboxParser::parseStreaming(path,
        { "Imported", "Inbox", "Sent", "Work", "Starred", "Family/Kids", "Trips", "Spam", "Drafts", "Chat",
            "Trash" },
        {}, [&](MboxParser::RawMessage&& message) { ours.push_back(text(message.rawData)); });
    ASSERT_FALSE(formail.empty());
    EXPECT_EQ(ours.size(), formail.size());
    for (std::size_t i = 0; i < std::min(ours.size(), formail.size()); ++i) {
        std::string expected = formail[i];
        if (i + 1 == formail.size() && expected.ends_with("\n\n") && !ours[i].ends_with("\n\n"))
            expected.pop_back(); // formail ends the last message with a blank line of its own
        EXPECT_EQ(ours[i], expected) << i;
    }
}

namespace {

std::string fromHex(const std::string& field)
{
    std::string out;
    if (field == "=")
        return out;
    for (std::size_t i = 0; i + 1 < field.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16)));
    return out;
}

std::string trimmedText(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
}

} // namespace

// The decoded fields of each message against the email package: sender, recipient, subject with its
// encoded words, date and plain body (which the import trims at both ends).
TEST_F(PythonMailbox, DecodedFieldsMatchTheEmailPackage)
{
    for (const char* kind : { "labels", "crlf" }) {
        auto path = make(kind);
        auto output
            = runProgram("python3 " + testScript("mbox", "make_mbox.py") + " fields " + path.string());
        ASSERT_TRUE(output);
        std::istringstream lines(*output);
        std::vector<MboxParser::RawMessage> ours;
        MboxParser::parseStreaming(path,
            { "Imported", "Inbox", "Sent", "Work", "Starred", "Family/Kids", "Trips", "Spam", "Drafts",
                "Chat", "Trash" },
            {}, [&](MboxParser::RawMessage&& message) { ours.push_back(std::move(message)); });
        std::size_t index = 0;
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string tag, name, address, to, subject, body;
            long long date = 0;
            words >> tag >> name >> address >> to >> subject >> date >> body;
            ASSERT_LT(index, ours.size());
            const auto& message = ours[index++];
            EXPECT_EQ(message.fromName, fromHex(name)) << kind << " " << index;
            EXPECT_EQ(message.fromAddress, fromHex(address)) << kind << " " << index;
            EXPECT_EQ(message.toAddress, fromHex(to)) << kind << " " << index;
            EXPECT_EQ(message.subject, fromHex(subject)) << kind << " " << index;
            EXPECT_EQ(
                std::chrono::duration_cast<std::chrono::seconds>(message.date.time_since_epoch()).count(),
                date)
                << kind << " " << index;
            std::string plain = fromHex(body);
            std::string bare;
            for (std::size_t i = 0; i < plain.size(); ++i)
                if (!(plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n'))
                    bare.push_back(plain[i]);
            EXPECT_EQ(message.body, trimmedText(bare)) << kind << " " << index;
        }
        EXPECT_EQ(index, ours.size()) << kind;
    }
}
