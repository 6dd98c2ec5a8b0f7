// The MIME parser against Python's email package (policy default) over a corpus that Python writes at
// test time (make_corpus.py).  Python's reading of each leaf part is the reference; where the parser's
// rules give something else on purpose, the test says so next to the expectation.

#include "MimeParsing/CharsetConverter.h"
#include "MimeParsing/MimeParser.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace tavren;
using namespace tavren::test;

namespace {

std::optional<std::string> unhexed(const std::string& field)
{
    if (field == "-")
        return std::nullopt;
    if (field == "=")
        return std::string();
    std::string out;
    for (std::size_t i = 0; i + 1 < field.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16)));
    return out;
}

struct Leaf {
    std::string type;
    std::string transfer;
    std::optional<std::string> disposition;
    std::optional<std::string> filename;
    std::optional<std::string> cid;
    std::optional<std::string> text;
    std::string data;
};

struct Reading {
    std::map<std::string, std::string> headers;
    std::vector<Leaf> leaves;
};

std::vector<std::uint8_t> dataOf(const Leaf& leaf)
{
    return bytes(leaf.data);
}

std::string withoutAngles(const std::string& cid)
{
    return cid.size() >= 2 && cid.front() == '<' && cid.back() == '>' ? cid.substr(1, cid.size() - 2) : cid;
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
}

std::string withLineFeeds(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

// A text part as the parser gives it: line breaks made bare, and, since each part is trimmed before it is
// decoded, white space at both ends gone unless the part is base64 (whose decoded text keeps it).
std::string expectedPartText(const Leaf& leaf)
{
    std::string text = withLineFeeds(leaf.text.value_or(""));
    return leaf.transfer == "base64" ? text : trimmed(text);
}

class PythonCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!hasProgram("python3"))
            return;
        folder_ = new ScratchFolder;
        auto output
            = runProgram("python3 " + testScript("mime", "make_corpus.py") + " " + folder_->path().string());
        if (!output)
            return;
        std::istringstream lines(*output);
        std::string line;
        Reading* current = nullptr;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "message") {
                std::string name;
                words >> name;
                current = &readings_[name];
            } else if (kind == "header" && current) {
                std::string name, value;
                words >> name >> value;
                current->headers[name] = unhexed(value).value_or("");
            } else if (kind == "leaf" && current) {
                Leaf leaf;
                std::string transfer, disposition, filename, cid, text, data;
                words >> leaf.type >> transfer >> disposition >> filename >> cid >> text >> data;
                leaf.transfer = unhexed(transfer).value_or("");
                leaf.disposition = unhexed(disposition);
                leaf.filename = unhexed(filename);
                leaf.cid = unhexed(cid);
                leaf.text = unhexed(text);
                leaf.data = unhexed(data).value_or("");
                current->leaves.push_back(std::move(leaf));
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
        readings_.clear();
    }

    void SetUp() override
    {
        if (readings_.empty())
            GTEST_SKIP() << "python3 could not write the corpus";
    }

    const Reading& python(const std::string& name) { return readings_.at(name); }
    MimeParsedMessage ours(const std::string& name)
    {
        return MimeParser::parse(std::string_view(readFile(folder_->path() / (name + ".eml"))));
    }

    static inline ScratchFolder* folder_ = nullptr;
    static inline std::map<std::string, Reading> readings_;
};

} // namespace

TEST_F(PythonCorpus, TopLevelHeadersDecodeAsPythonDecodesThem)
{
    for (const auto& [name, reading] : readings_) {
        MimeParsedMessage message = ours(name);
        for (const auto& [field, value] : reading.headers) {
            ASSERT_TRUE(message.headers.count(field)) << name << ": " << field;
            EXPECT_EQ(message.headers.at(field), trimmed(value)) << name << ": " << field;
        }
        EXPECT_EQ(message.headers.size(), reading.headers.size()) << name;
    }
    // Charsets of the encoded words, as Python reads them: latin1, cp1251, iso-2022-jp, cp1252, utf-8.
    const Reading& charsets = python("header-charsets");
    EXPECT_EQ(charsets.headers.at("from"), "J\u00FCrgen M\u00FCller <juergen@example.de>");
    EXPECT_EQ(charsets.headers.at("to"), "\u0418\u0432\u0430\u043D <ivan@example.ru>");
    EXPECT_EQ(charsets.headers.at("subject"), "\u65E5\u672C\u8A9E\u306E\u4EF6\u540D");
    EXPECT_EQ(charsets.headers.at("x-cp1252"), "\u201Cquoted\u201D \u20AC");
    // A repeated field keeps its last value, as Python's get_all(...)[-1].
    EXPECT_EQ(ours("folded-headers").headers.at("received"),
        "from first.example by relay.example; Mon, 1 Jan 2024 10:00:00 +0000");
}

TEST_F(PythonCorpus, AlternativesGiveBothBodies)
{
    for (const char* name : { "alternative-qp", "alternative-base64" }) {
        const Reading& reading = python(name);
        ASSERT_EQ(reading.leaves.size(), 2u);
        MimeParsedMessage message = ours(name);
        EXPECT_EQ(message.plain, expectedPartText(reading.leaves[0])) << name;
        EXPECT_EQ(message.html, expectedPartText(reading.leaves[1])) << name;
        EXPECT_TRUE(message.inlineImages.empty());
        EXPECT_TRUE(message.attachments.empty());
    }
}

// Related: the HTML part, then one img element per picture, so a picture the HTML already shows appears
// twice.
TEST_F(PythonCorpus, RelatedAddsAnImgElementForEveryPicture)
{
    const Reading& reading = python("related-twice");
    ASSERT_EQ(reading.leaves.size(), 3u);
    MimeParsedMessage message = ours("related-twice");
    EXPECT_EQ(message.html,
        expectedPartText(reading.leaves[0])
            + "\n<img src=\"cid:logo@example\" alt=\"\" />"
              "\n<img src=\"cid:dot@example\" alt=\"\" />");
    EXPECT_FALSE(message.plain);
    ASSERT_EQ(message.inlineImages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Leaf& leaf = reading.leaves[i + 1];
        EXPECT_EQ(
            message.inlineImages[i], (MboxInlineImage { withoutAngles(*leaf.cid), leaf.type, dataOf(leaf) }));
    }
}

// Mixed with plain text only: the HTML is the wrapped plain text; pictures with an attachment disposition
// are attachments.  The message is written with CR LF line ends.
TEST_F(PythonCorpus, MixedWrapsPlainTextAndKeepsAttachmentBytes)
{
    const Reading& reading = python("mixed-pdf");
    ASSERT_EQ(reading.leaves.size(), 3u);
    MimeParsedMessage message = ours("mixed-pdf");
    std::string plain = expectedPartText(reading.leaves[0]);
    EXPECT_EQ(message.plain, plain);
    EXPECT_EQ(message.html, "<div style=\"white-space: pre-wrap;\">" + plain + "</div>");
    ASSERT_EQ(message.attachments.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Leaf& leaf = reading.leaves[i + 1];
        EXPECT_EQ(message.attachments[i],
            (MimeAttachment { *leaf.filename, leaf.type, dataOf(leaf), std::nullopt }));
    }
}

// mixed( alternative( plain, related( html, picture with Content-ID, inline picture ) ), inline picture,
// file ): the alternative's HTML comes from the related body; the inline pictures without Content-ID are
// numbered with one counter across the nesting.
TEST_F(PythonCorpus, NestedMultipartsCombineLevelByLevel)
{
    const Reading& reading = python("nested");
    ASSERT_EQ(reading.leaves.size(), 6u);
    const Leaf& plain = reading.leaves[0];
    const Leaf& html = reading.leaves[1];
    MimeParsedMessage message = ours("nested");
    EXPECT_EQ(message.plain, expectedPartText(plain));
    EXPECT_EQ(message.html,
        expectedPartText(html)
            + "\n<img src=\"cid:pic1\" alt=\"\" />\n<img src=\"cid:tavren-inline-0\" alt=\"\" />"
              "\n<img src=\"cid:tavren-inline-1\" alt=\"\" />");
    std::vector<MboxInlineImage> images = {
        { "pic1", reading.leaves[2].type, dataOf(reading.leaves[2]) },
        { "tavren-inline-0", reading.leaves[3].type, dataOf(reading.leaves[3]) },
        { "tavren-inline-1", reading.leaves[4].type, dataOf(reading.leaves[4]) },
    };
    EXPECT_EQ(message.inlineImages, images);
    const Leaf& file = reading.leaves[5];
    EXPECT_EQ(message.attachments,
        (std::vector<MimeAttachment> { { *file.filename, file.type, dataOf(file), std::nullopt } }));
}

// A single part is read as UTF-8 whatever its charset: Python decodes the ISO 8859-1 letters, the parser
// shows replacement characters.  HTML and plain single parts keep their body untrimmed.
TEST_F(PythonCorpus, SinglePartsIgnoreTheirCharset)
{
    for (const char* name : { "latin1-single-part", "header-charsets" }) {
        const Leaf& leaf = python(name).leaves.at(0);
        MimeParsedMessage message = ours(name);
        EXPECT_NE(message.plain, leaf.text) << name;
        EXPECT_EQ(message.plain, CharsetConverter::decodeUTF8Replacing(leaf.data)) << name;
        EXPECT_FALSE(message.html);
    }
    EXPECT_EQ(ours("html-single-part").html, python("html-single-part").leaves.at(0).text);
    EXPECT_FALSE(ours("html-single-part").plain);
    EXPECT_EQ(ours("folded-headers").plain, python("folded-headers").leaves.at(0).text);
}

// Files: a text file sent as 7bit is not base64 and is dropped.  The bytes are Python's.
TEST_F(PythonCorpus, FilesOutsideTheParsersRulesDiffer)
{
    const Reading& sevenBit = python("text-attachment-7bit");
    ASSERT_EQ(sevenBit.leaves.size(), 3u);
    EXPECT_EQ(sevenBit.leaves[1].filename, "notes.txt");
    const Leaf& kept = sevenBit.leaves[2];
    EXPECT_EQ(ours("text-attachment-7bit").attachments,
        (std::vector<MimeAttachment> { { "kept.bin", kept.type, dataOf(kept), std::nullopt } }));
}

// File names in RFC 2231 form (charset, sections, a name only in Content-Type) and as encoded words are
// read as Python reads them, and a text file named only that way is a file, not more body text.
TEST_F(PythonCorpus, FileNamesDecodeAsPythonDecodesThem)
{
    for (const char* name :
        { "rfc2231-filename", "rfc2231-utf8", "rfc2231-continuations", "rfc2231-text-file",
            "rfc2231-content-type-name", "encoded-word-filename", "quoted-semicolon-filename" }) {
        const Reading& reading = python(name);
        ASSERT_EQ(reading.leaves.size(), 2u) << name;
        const Leaf& file = reading.leaves[1];
        ASSERT_TRUE(file.filename) << name;
        MimeParsedMessage message = ours(name);
        EXPECT_EQ(message.attachments,
            (std::vector<MimeAttachment> { { *file.filename, file.type, dataOf(file), std::nullopt } }))
            << name;
        EXPECT_EQ(message.plain, expectedPartText(reading.leaves[0])) << name;
    }
    EXPECT_EQ(*python("rfc2231-continuations").leaves[1].filename, "R\u00E9sum\u00E9 de l'ann\"ee.pdf");
}
