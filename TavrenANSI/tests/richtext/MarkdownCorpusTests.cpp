// The inline Markdown of chat bodies against cmark, the CommonMark reference implementation.  Both
// outputs are flattened to runs of (text, emphasis, strong, code, link) and compared.  Differences that
// chat bodies have on purpose, and which the corpus therefore leaves out or adjusts for:
//   - only inline syntax is read: headings, lists, block quotes and code blocks stay as written;
//   - line breaks and blanks stay as written (cmark trims the ends of lines and paragraphs);
//   - code is set off as a chip between two narrow no-break spaces (removed before comparing);
//   - bare web addresses become links (the corpus holds none outside Markdown syntax);
//   - links other than http, https and tavren keep their text but lose their target;
//   - "~~" is strike-through, which plain CommonMark does not know (not in the corpus).
#include "TavrenANSI/richtext/ChatRichText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tavren {
namespace {

struct FlatRun {
    std::string text;
    bool isEmphasis = false;
    bool isStrong = false;
    bool isCode = false;
    std::string link;
    bool operator==(const FlatRun&) const = default;
};

void PrintTo(const FlatRun& run, std::ostream* out)
{
    *out << '"' << run.text << '"' << (run.isEmphasis ? " em" : "") << (run.isStrong ? " strong" : "")
         << (run.isCode ? " code" : "") << (run.link.empty() ? "" : " -> " + run.link);
}

void append(std::vector<FlatRun>& runs, FlatRun run)
{
    if (run.text.empty())
        return;
    if (!runs.empty()) {
        FlatRun& last = runs.back();
        if (last.isEmphasis == run.isEmphasis && last.isStrong == run.isStrong && last.isCode == run.isCode
            && last.link == run.link) {
            last.text += run.text;
            return;
        }
    }
    runs.push_back(std::move(run));
}

std::string decodeEntities(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        const std::string_view name = text.substr(i + 1, end - i - 1);
        out += name == "amp" ? "&" : name == "lt" ? "<" : name == "gt" ? ">" : name == "quot" ? "\"" : "?";
        i = end;
    }
    return out;
}

// cmark's HTML of one paragraph of inline content: <p>, <em>, <strong>, <code>, <a href="…">.
std::vector<FlatRun> flattenHtml(std::string_view html)
{
    std::vector<FlatRun> runs;
    FlatRun state;
    std::vector<std::string> links;
    std::size_t at = 0;
    while (at < html.size()) {
        if (html[at] == '<') {
            const std::size_t end = html.find('>', at);
            const std::string_view tag = html.substr(at + 1, end - at - 1);
            if (tag == "em" || tag == "/em")
                state.isEmphasis = tag == "em";
            else if (tag == "strong" || tag == "/strong")
                state.isStrong = tag == "strong";
            else if (tag == "code" || tag == "/code")
                state.isCode = tag == "code";
            else if (tag.starts_with("a href=\"")) {
                const std::string_view rest = tag.substr(8);
                state.link = decodeEntities(rest.substr(0, rest.find('"')));
            } else if (tag == "/a")
                state.link.clear();
            at = end + 1;
            continue;
        }
        const std::size_t next = std::min(html.find('<', at), html.size());
        FlatRun run = state;
        run.text = decodeEntities(html.substr(at, next - at));
        append(runs, std::move(run));
        at = next;
    }
    if (!runs.empty() && runs.back().text.ends_with('\n'))
        runs.back().text.pop_back();
    return runs;
}

std::vector<FlatRun> flattenOurs(const RichText& text)
{
    std::vector<FlatRun> runs;
    for (const RichRun& run : text.runs) {
        if (run.text == ChatRichText::narrowNoBreakSpace && !run.isCode)
            continue;
        append(runs, FlatRun { run.text, run.isEmphasis, run.isStrong, run.isCode, run.link });
    }
    return runs;
}

std::optional<std::string> cmarkHtml(const std::string& body)
{
    const std::filesystem::path input
        = std::filesystem::temp_directory_path() / ("tavren-cmark-" + std::to_string(::getpid()) + ".md");
    std::ofstream(input) << body;
    const std::string command = "cmark --unsafe '" + input.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string html;
    std::array<char, 4096> buffer {};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        html.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    std::filesystem::remove(input);
    if (status != 0 || !html.starts_with("<p>"))
        return std::nullopt;
    html = html.substr(3);
    const std::size_t close = html.rfind("</p>");
    return html.substr(0, close);
}

TEST(MarkdownCorpus, InlineMarkdownMatchesCmark)
{
    if (std::system("command -v cmark >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cmark is not installed (Debian package cmark)";
    const char* corpus[] = {
        "hello world",
        "*one* and _two_",
        "**bold** and __also bold__",
        "***both*** of them",
        "**bold *nested* bold**",
        "*em **strong** em*",
        "snake_case_name stays",
        "2*3*4 is arithmetic",
        "a * b * c",
        "_under_score_",
        "**unclosed bold",
        "`code` and ``co`de``",
        "`` `ticks` ``",
        "` spaced `",
        "[a link](https://example.com/x)",
        "[**bold** link](https://example.com)",
        "[`code` link](https://example.com/c)",
        "[link with title](https://example.com \"Title\")",
        "[paren](https://example.com/a_(b))",
        "<https://example.com/auto>",
        "\\*not emphasis\\*",
        "a \\`not code\\`",
        "[not a link] (see below)",
        "[unclosed](https://example.com",
        "*a `code*` b*",
        "x *y*z",
        "price: $5 *each*!",
        "__init__ method",
        "**a**b**c**",
        "tavren [room](tavren://chat/general)",
        // Delimiter runs matched in part, and the rule of three with what is left of them.
        "a***bbb****_",
        "__*a**b***]]*c d",
        "*__\\***_(x)b***",
        "***ba**]\\\\[]``**`",
        "**]***`````**__",
    };
    for (const char* body : corpus) {
        const std::optional<std::string> html = cmarkHtml(body);
        ASSERT_TRUE(html) << body;
        EXPECT_EQ(flattenOurs(ChatRichText::attributed(body)), flattenHtml(*html))
            << body << "\ncmark: " << *html;
    }
}

} // namespace
} // namespace tavren
