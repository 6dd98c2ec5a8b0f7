#include "TavrenANSI/richtext/ChatRichText.h"

#include "richtext/InlineMarkdown.h"
#include "richtext/LinkDetector.h"

#include <algorithm>
#include <regex>
#include <set>

namespace tavren {

namespace {

// Created once, on first use; an absent matcher leaves its step out.
const std::regex* linkCodePattern()
{
    static const std::optional<std::regex> pattern = []() -> std::optional<std::regex> {
        try {
            return std::regex(R"(\[`([^`\]]+)`\]\()");
        } catch (const std::regex_error&) {
            return std::nullopt;
        }
    }();
    return pattern ? &*pattern : nullptr;
}

std::set<std::string> codeLinkTexts(std::string_view body)
{
    std::set<std::string> texts;
    const std::regex* pattern = linkCodePattern();
    if (pattern == nullptr || body.find("[`") == std::string_view::npos)
        return texts;
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    for (Iterator it(body.begin(), body.end(), *pattern), end; it != end; ++it)
        texts.insert((*it)[1].str());
    return texts;
}

void addCodeChips(RichText& text, const std::set<std::string>& codeLinks)
{
    std::vector<RichRun> runs;
    runs.reserve(text.runs.size());
    for (RichRun& run : text.runs) {
        const bool isChip = run.isCode || (!run.link.empty() && codeLinks.contains(run.text));
        if (!isChip) {
            runs.push_back(std::move(run));
            continue;
        }
        RichRun space = run;
        space.text = ChatRichText::narrowNoBreakSpace;
        space.isCode = space.isEmphasis = space.isStrong = space.isStrikethrough = false;
        space.chipBackgroundOpacity = ChatRichText::chipOpacity;
        run.isCode = true;
        run.chipBackgroundOpacity = ChatRichText::chipOpacity;
        runs.push_back(space);
        runs.push_back(std::move(run));
        runs.push_back(std::move(space));
    }
    text.runs = std::move(runs);
}

// Splits the runs so that byte offset `at` of the plain text falls on a run boundary.
void splitAt(std::vector<RichRun>& runs, std::size_t at)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t end = start + runs[i].text.size();
        if (at > start && at < end) {
            RichRun tail = runs[i];
            tail.text = runs[i].text.substr(at - start);
            runs[i].text.resize(at - start);
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return;
        }
        start = end;
    }
}

void addDetectedLinks(RichText& text)
{
    const std::string plain = text.plainText();
    const std::vector<DetectedLink> found = LinkDetector::detect(plain);
    for (const DetectedLink& match : found) {
        if (!ChatRichText::isDetectableScheme(match.url))
            continue;
        splitAt(text.runs, match.begin);
        splitAt(text.runs, match.end);
        std::size_t start = 0;
        std::vector<RichRun*> inside;
        bool hasLink = false;
        for (RichRun& run : text.runs) {
            const std::size_t end = start + run.text.size();
            if (start >= match.begin && end <= match.end && !run.text.empty()) {
                inside.push_back(&run);
                hasLink = hasLink || !run.link.empty();
            }
            start = end;
        }
        if (hasLink)
            continue;
        for (RichRun* run : inside)
            run->link = match.url;
    }
}

void mergeNeighbours(RichText& text)
{
    std::vector<RichRun> merged;
    for (RichRun& run : text.runs) {
        if (run.text.empty())
            continue;
        if (!merged.empty() && merged.back().sameStyle(run))
            merged.back().text += run.text;
        else
            merged.push_back(std::move(run));
    }
    text.runs = std::move(merged);
}

} // namespace

bool RichRun::sameStyle(const RichRun& other) const
{
    return isEmphasis == other.isEmphasis && isStrong == other.isStrong
        && isStrikethrough == other.isStrikethrough && isCode == other.isCode
        && chipBackgroundOpacity == other.chipBackgroundOpacity && link == other.link;
}

std::string RichText::plainText() const
{
    std::string plain;
    for (const RichRun& run : runs)
        plain += run.text;
    return plain;
}

std::string ChatRichText::scheme(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string result;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool isOther = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!isLetter && !(i > 0 && isOther))
            return {};
        result += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return result;
}

bool ChatRichText::isDetectableScheme(std::string_view url)
{
    const std::string s = scheme(url);
    return s == "http" || s == "https";
}

bool ChatRichText::isAllowedLink(std::string_view url)
{
    return isDetectableScheme(url) || scheme(url) == "tavren";
}

RichText ChatRichText::attributed(std::string_view body)
{
    RichText text = InlineMarkdown::parse(body);
    // A Markdown link of another scheme (file:, javascript:, a desktop handler) keeps its text, not its
    // target.
    for (RichRun& run : text.runs)
        if (!run.link.empty() && !isAllowedLink(run.link))
            run.link.clear();
    mergeNeighbours(text);
    addCodeChips(text, codeLinkTexts(body));
    addDetectedLinks(text);
    mergeNeighbours(text);
    return text;
}

std::vector<std::string> ChatRichText::links(std::string_view body)
{
    std::vector<std::string> result;
    std::set<std::string> seen;
    for (const RichRun& run : attributed(body).runs)
        if (!run.link.empty() && seen.insert(run.link).second)
            result.push_back(run.link);
    return result;
}

std::optional<std::vector<ChatRichText::Block>> ChatRichText::blocks(std::string_view body)
{
    if (!body.starts_with('>') && body.find("\n>") == std::string_view::npos)
        return std::nullopt;
    std::vector<Block> result;
    std::optional<bool> groupIsQuote;
    std::string group;
    bool sawQuote = false;
    auto close = [&] {
        result.push_back(
            *groupIsQuote ? Block::quoteBlock(std::move(group)) : Block::textBlock(std::move(group)));
        group.clear();
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t end = body.find('\n', start);
        const std::string_view line
            = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const bool isQuote = line == ">" || line.starts_with("> ");
        const std::string_view content = isQuote ? line.substr(line.size() == 1 ? 1 : 2) : line;
        if (groupIsQuote && *groupIsQuote != isQuote)
            close();
        else if (groupIsQuote)
            group += '\n';
        groupIsQuote = isQuote;
        group += content;
        sawQuote = sawQuote || isQuote;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    close();
    if (!sawQuote)
        return std::nullopt;
    return result;
}

} // namespace tavren
