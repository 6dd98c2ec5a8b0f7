/*
 * Checks how a chat message body becomes styled runs, a list of links and quote blocks. Most tests
 * compare the result for a short body with an exact expectation, built by the helpers below.
 * Others hold for any input: text that isn't valid markup comes back as written, links outside the
 * allowed schemes never survive, and cost grows in step with the body's length.
 */
#include "TavrenANSI/richtext/ChatRichText.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace tavren {
namespace {

const std::string nnbsp = ChatRichText::narrowNoBreakSpace;

RichRun plain(std::string text)
{
    return RichRun { std::move(text) };
}

RichRun linked(std::string text, std::string url)
{
    RichRun run { std::move(text) };
    run.link = std::move(url);
    return run;
}

// Code is framed by two such runs. They share the chip's background and link, but aren't marked as
// code themselves.
RichRun chipSpace(std::string link = {})
{
    RichRun run { nnbsp };
    run.chipBackgroundOpacity = 0.2;
    run.link = std::move(link);
    return run;
}

// The opacity has to match the one in chipSpace, as runs are compared field by field.
RichRun chipCode(std::string text, std::string link = {})
{
    RichRun run { std::move(text) };
    run.isCode = true;
    run.chipBackgroundOpacity = 0.2;
    run.link = std::move(link);
    return run;
}

TEST(ChatRichText, CodeIsAChipBetweenNarrowNoBreakSpaces)
{
    const RichText text = ChatRichText::attributed("run `make` now");
    // The blanks around the backticks stay in the plain runs, so the chip's own spaces are added
    // to them and don't replace them.
    const std::vector<RichRun> expected
        = { plain("run "), chipSpace(), chipCode("make"), chipSpace(), plain(" now") };
    EXPECT_EQ(text.runs, expected);
}

TEST(ChatRichText, EmphasisInsideACodeChipIsDroppedFromTheSpacesOnly)
{
    // The spaces lose the inline intents; the code keeps its emphasis and gains the code intent.
    const RichText text = ChatRichText::attributed("*`x`*");
    ASSERT_EQ(text.runs.size(), 3u);
    EXPECT_FALSE(text.runs[0].isEmphasis);
    EXPECT_TRUE(text.runs[1].isEmphasis);
    EXPECT_TRUE(text.runs[1].isCode);
    EXPECT_FALSE(text.runs[2].isEmphasis);
}

TEST(ChatRichText, LinkWrittenAsCodeIsAChipThatLinks)
{
    const std::string url = "https://example.com/docs";
    const RichText text = ChatRichText::attributed("[`docs`](" + url + ")");
    const std::vector<RichRun> expected = { chipSpace(url), chipCode("docs", url), chipSpace(url) };
    EXPECT_EQ(text.runs, expected);
    // Three runs carry the address, but the list of links names it once.
    EXPECT_EQ(ChatRichText::links("[`docs`](" + url + ")"), std::vector<std::string> { url });
}

TEST(ChatRichText, DetectedLinks)
{
    struct Case {
        const char* body;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        { "see https://example.com/a?b=1.", { "https://example.com/a?b=1" } },
        { "HTTPS://Example.com works", { "HTTPS://Example.com" } },
        { "go to example.com today", { "http://example.com" } },
        { "www.tavren.org/wiki/Main_(page) ok", { "http://www.tavren.org/wiki/Main_(page)" } },
        { "(see https://a.io/x)", { "https://a.io/x" } },
        { "mail me at sysop@example.com", {} },
        { "ftp://files.example.com/pub", {} },
        { "readme.txt and v1.2", {} },
        { "twice https://a.io and https://a.io", { "https://a.io" } },
        { "first https://b.io then [a](https://a.io) and https://b.io", { "https://b.io", "https://a.io" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatRichText::links(c.body), c.links) << c.body;
}

TEST(ChatRichText, MarkdownLinkKeepsItsTargetOverADetectedAddress)
{
    const RichText text = ChatRichText::attributed("[https://shown.example.com](https://real.example.com)");
    // The visible address would be detected as a link by itself, but the written target wins, and
    // the text stays one run.
    const std::vector<RichRun> expected = { linked("https://shown.example.com", "https://real.example.com") };
    EXPECT_EQ(text.runs, expected);
}

TEST(ChatRichText, OnlyWebAndOwnLinksStayClickable)
{
    struct Case {
        const char* body;
        std::vector<std::string> links;
    };
    // The scheme decides, compared without regard to case, and the link is returned as it was
    // typed. A refused target leaves no entry at all.
    const Case cases[] = {
        { "[home](file:///etc/passwd)", {} },
        { "[x](javascript:alert(1))", {} },
        { "[x](ssh://evil)", {} },
        { "<file:///tmp/run.desktop>", {} },
        { "[room](tavren://chat/general)", { "tavren://chat/general" } },
        { "[site](HtTp://example.com)", { "HtTp://example.com" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatRichText::links(c.body), c.links) << c.body;
    }
    // The text of a refused link is still shown.
    EXPECT_EQ(ChatRichText::attributed("[home](file:///etc/passwd)").plainText(), "home");

    for (const char* url : { "http://a", "HTTPS://a", "tavren://x", "Tavren://x" })
        EXPECT_TRUE(ChatRichText::isAllowedLink(url)) << url;
    // The scheme must match as a whole, so httpx is refused although it begins with http. An empty
    // string and an empty scheme are refused too.
    for (const char* url : { "file:///x", "mailto:a@b.c", "javascript:x", "x", "", ":x", "httpx://a" })
        EXPECT_FALSE(ChatRichText::isAllowedLink(url)) << url;
}

TEST(ChatRichText, UnbalancedMarkdownIsShownAsWritten)
{
    // A delimiter without a partner is ordinary text, so no character of the body may be lost.
    for (const char* body :
        { "a * b", "2*3 = 6", "*open", "close*", "`tick", "[text](no close", "[a]b", "~~a", "\\" })
        EXPECT_EQ(ChatRichText::attributed(body).plainText(), body) << body;
}

TEST(ChatRichText, LineBreaksAndBlanksStayAsWritten)
{
    // Only the emphasis marks disappear. Double blanks, empty lines, indentation and the final
    // line break are kept.
    EXPECT_EQ(ChatRichText::attributed("a  b\n\n  *c*\n").plainText(), "a  b\n\n  c\n");
    EXPECT_EQ(ChatRichText::attributed("# not a heading\n- not a list").plainText(),
        "# not a heading\n- not a list");
}

TEST(ChatRichText, StrikeThrough)
{
    const RichText text = ChatRichText::attributed("~~gone~~ here");
    ASSERT_EQ(text.runs.size(), 2u);
    EXPECT_TRUE(text.runs[0].isStrikethrough);
    EXPECT_EQ(text.runs[0].text, "gone");
}

TEST(ChatRichText, DeepBracketsAndLongBodiesStayBounded)
{
    // Nesting this deep must neither exhaust the stack nor drop a character, so the full text is
    // compared each time.
    const std::string brackets = std::string(20000, '[') + "x" + std::string(20000, ']');
    EXPECT_EQ(ChatRichText::attributed(brackets).plainText(), brackets);
    const std::string stars = std::string(5000, '*') + "x";
    EXPECT_EQ(ChatRichText::attributed(stars).plainText(), stars);
    std::string closers;
    for (int i = 0; i < 20000; ++i)
        closers += "a* ";
    EXPECT_EQ(ChatRichText::attributed(closers).plainText(), closers);
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Bodies that a hostile board sends, each at the size `n` and at four times that.  The layout's work and
// the bytes it allocates grow with the body, whatever its shape: four times the body costs about four
// times as much, never sixteen, and each byte of it a bounded amount.
TEST(ChatRichText, HostileBodiesCostInProportionToTheirSize)
{
    // The body is built by a function of the size, so the same shape can be measured at two
    // lengths.
    struct Case {
        const char* name;
        std::function<std::string(std::size_t)> body;
    };
    const Case cases[] = {
        { "code link that never closes", [](std::size_t n) { return "[`" + std::string(n, 'a'); } },
        { "code links", [](std::size_t n) { return repeated("[`a`](https://a.io) [`", n / 20); } },
        { "closing brackets after a word", [](std::size_t n) { return "word" + std::string(n, ')'); } },
        { "address after address", [](std::size_t n) { return repeated("a.com ", n / 6); } },
        { "address after address in one word", [](std::size_t n) { return repeated("a.com,", n / 6); } },
        { "opening brackets", [](std::size_t n) { return std::string(n, '['); } },
        { "link openings", [](std::size_t n) { return repeated("[a](", n / 4); } },
        { "titles that never close", [](std::size_t n) { return repeated("[a](x '", n / 7); } },
        { "nested emphasis", [](std::size_t n) { return repeated("*a ", n / 6) + repeated("a* ", n / 6); } },
        { "matched emphasis inside an open one",
            [](std::size_t n) { return "*x " + repeated("**a** ", n / 8) + repeated("b*", n / 8); } },
        { "long delimiter runs",
            [](std::size_t n) { return std::string(n / 2, '*') + "a" + std::string(n / 2, '*'); } },
        { "rule of three", [](std::size_t n) { return repeated("a*** ", n / 10) + repeated("*a ", n / 6); } },
        { "backtick runs of every length",
            [](std::size_t n) {
                std::string body;
                // The runs grow by one backtick each, so no run finds a partner of its own length.
                // For 20000 bytes this makes 199 runs and 20099 bytes.
                for (std::size_t k = 1; body.size() < n; ++k)
                    body += std::string(k, '`') + "a";
                return body;
            } },
        { "links in every run", [](std::size_t n) { return repeated("*b* a.io ", n / 9); } },
    };
    constexpr std::size_t n = 20000;
    constexpr std::size_t workPerByte = 1200;
    constexpr std::size_t allocationPerByte = 1024;
    for (const Case& c : cases) {
        std::size_t work[2] = {};
        std::size_t allocated[2] = {};
        for (int i = 0; i < 2; ++i) {
            // The first round uses about 20000 bytes and the second about 80000. Actual lengths
            // differ a little: the code link piece has 22 characters but is repeated n / 20 times,
            // which gives 22000. That is why the limits below use body.size().
            const std::string body = c.body(i == 0 ? n : 4 * n);
            // The result is declared outside the counted block, so it can still be checked after
            // the counter is gone, and the checks' own allocations stay out of the figure.
            RichText text;
            {
                testing_support::AllocationCounter counter;
                text = ChatRichText::attributed(body, &work[i]);
                allocated[i] = counter.bytes();
            }
            EXPECT_FALSE(text.runs.empty()) << c.name;
            EXPECT_LE(work[i], workPerByte * body.size()) << c.name;
            EXPECT_LE(allocated[i], allocationPerByte * body.size()) << c.name;
        }
        // Linear cost would give a factor of 4 and quadratic cost 16, so 5 leaves room for
        // rounding while still telling them apart. The 4096 added for memory covers allocations
        // that don't depend on the body.
        EXPECT_LE(work[1], 5 * work[0]) << c.name;
        EXPECT_LE(allocated[1], 5 * allocated[0] + 4096) << c.name;
        std::printf("%-36s work %9zu -> %9zu, allocated %9zu -> %9zu\n", c.name, work[0], work[1],
            allocated[0], allocated[1]);
    }
}

TEST(ChatRichText, LongCodeLinksAndAddressesStayWhole)
{
    const std::string code(500, 'a');
    // The address has 50020 characters. It must come back whole, while the 1000 unmatched brackets
    // after it are cut off.
    const std::string url = "https://example.com/" + std::string(50000, 'a');
    const RichText chip = ChatRichText::attributed("[`" + code + "`](https://a.io)");
    const std::vector<RichRun> expected
        = { chipSpace("https://a.io"), chipCode(code, "https://a.io"), chipSpace("https://a.io") };
    EXPECT_EQ(chip.runs, expected);
    EXPECT_EQ(ChatRichText::links("see " + url + std::string(1000, ')')), std::vector<std::string> { url });
    EXPECT_EQ(ChatRichText::links("(" + url + ")"), std::vector<std::string> { url });
    // Detection works inside emphasis and around a written link, and the results keep the order of
    // the text.
    EXPECT_EQ(ChatRichText::links("*a.com* [b](https://b.io) c.com."),
        std::vector<std::string>({ "http://a.com", "https://b.io", "http://c.com" }));
}

TEST(ChatRichText, ArbitraryBodiesGiveOnlyAllowedLinks)
{
    // Seeded, so every run checks the same bodies.
    std::mt19937 random(26);
    const std::string alphabet = "*_~`[]()<>\\ \n>aZ:/.@-#";
    // Whole words are mixed in because single characters would rarely form an address. The last
    // three are a narrow no-break space, an accented letter and a byte that is never valid in
    // UTF-8.
    const std::vector<std::string> words = { "http", "https", "file", "tavren", "://", "www.", "example.com",
        "a@b.org", "\xE2\x80\xAF", "\xC3\xA9", "\xFF" };
    for (int n = 0; n < 3000; ++n) {
        std::string body;
        // A body has 0 to 39 pieces, so the empty body is covered too. About one piece in four is
        // a word.
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            if (random() % 4 == 0)
                body += words[random() % words.size()];
            else
                body += alphabet[random() % alphabet.size()];
        }
        const RichText text = ChatRichText::attributed(body);
        for (const RichRun& run : text.runs) {
            // An empty run would be drawn as nothing but still count as a run, so the layout must
            // not leave any behind.
            EXPECT_FALSE(run.text.empty()) << body;
            if (!run.link.empty()) {
                EXPECT_TRUE(ChatRichText::isAllowedLink(run.link)) << body << " -> " << run.link;
            }
        }
        // No value means that the body has no quote. If there is a value, it must hold at least
        // one block.
        if (const auto blocks = ChatRichText::blocks(body)) {
            EXPECT_FALSE(blocks->empty()) << body;
        }
    }
}

using Block = ChatRichText::Block;

TEST(ChatRichText, Blocks)
{
    struct Case {
        const char* body;
        std::optional<std::vector<Block>> blocks;
    };
    // A quote line starts with '>' and a blank, or is a lone '>', which counts as an empty line of
    // the quote. Neighbouring quote lines are joined into one block with a line break between
    // them. Lines outside become text blocks, even empty ones, so "> q" with a final line break
    // ends in an empty text block.
    const Case cases[] = {
        { "no quote here", std::nullopt },
        { ">no blank\n>still none", std::nullopt },
        { "a > b", std::nullopt },
        { "> word", std::vector<Block> { Block::quoteBlock("word") } },
        { "> one\n> two\nplain",
            std::vector<Block> { Block::quoteBlock("one\ntwo"), Block::textBlock("plain") } },
        { "> a\n\n> b",
            std::vector<Block> { Block::quoteBlock("a"), Block::textBlock(""), Block::quoteBlock("b") } },
        { "plain\n>\n> q", std::vector<Block> { Block::textBlock("plain"), Block::quoteBlock("\nq") } },
        { "> q\n", std::vector<Block> { Block::quoteBlock("q"), Block::textBlock("") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatRichText::blocks(c.body), c.blocks) << c.body;
}

} // namespace
} // namespace tavren
