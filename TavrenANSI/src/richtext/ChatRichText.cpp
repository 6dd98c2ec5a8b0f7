/*
 * Turns a chat body into a flat list of styled runs, lists its link targets, and splits it into
 * quoted and unquoted blocks. Runs come from the inline Markdown parser and are then rewritten by
 * passes that share one RichText: targets of other schemes are cleared, equal neighbours joined,
 * code set off as chips, and bare web addresses linked. The passes depend on their order, and each
 * adds the bytes and runs it handles to a shared step counter. Splitting into blocks works on the
 * raw body and parses no Markdown.
 */
#include "TavrenANSI/richtext/ChatRichText.h"

#include "TavrenANSI/richtext/LinkDetector.h"
#include "richtext/InlineMarkdown.h"

#include <algorithm>
#include <set>

namespace tavren {

namespace {

// The texts of links written as "[`text`](": a link whose whole text is one code span.  Scanned by hand,
// as a board writes the body.
std::set<std::string> codeLinkTexts(std::string_view body, std::size_t& work)
{
    std::set<std::string> texts;
    std::size_t at = body.find("[`");
    while (at != std::string_view::npos) {
        const std::size_t start = at + 2;
        const std::size_t end = body.find_first_of("`]", start);
        work += (end == std::string_view::npos ? body.size() : end) - at;
        // With no backtick or "]" left, no later link text can close either.
        if (end == std::string_view::npos)
            break;
        // In "[`a[`b`](" the first try stops at the second "[`", so the next search starts one
        // byte before `end` to catch that "[" and find "b". An empty text is never taken.
        if (end > start && body.substr(end, 3) == "`](") {
            texts.insert(std::string(body.substr(start, end - start)));
            work += end - start;
            at = body.find("[`", end + 3);
        } else {
            // No "[`" starts inside the text just passed, which holds no backtick.
            at = body.find("[`", end - 1);
        }
    }
    return texts;
}

// Puts a narrow space with the chip's background on both sides of each chip. The spaces carry the
// chip's link but not isCode, so a later merge does not join them to the code itself.
void addCodeChips(RichText& text, const std::set<std::string>& codeLinks, std::size_t& work)
{
    work += text.runs.size();
    const bool hasChip = std::any_of(text.runs.begin(), text.runs.end(), [&](const RichRun& run) {
        return run.isCode || (!run.link.empty() && codeLinks.contains(run.text));
    });
    if (!hasChip)
        return;
    std::vector<RichRun> runs;
    runs.reserve(text.runs.size());
    for (RichRun& run : text.runs) {
        ++work;
        const bool isChip = run.isCode || (!run.link.empty() && codeLinks.contains(run.text));
        if (!isChip) {
            runs.push_back(std::move(run));
            continue;
        }
        RichRun space;
        space.text = ChatRichText::narrowNoBreakSpace;
        space.link = run.link;
        space.chipBackgroundOpacity = ChatRichText::chipOpacity;
        run.isCode = true;
        run.chipBackgroundOpacity = ChatRichText::chipOpacity;
        // The target is copied twice, into `space` and again with the first push.
        work += run.link.size() * 2;
        runs.push_back(space);
        runs.push_back(std::move(run));
        runs.push_back(std::move(space));
    }
    text.runs = std::move(runs);
}

// The piece `[from, to)` of a run that starts at `runStart` of the plain text, in the run's style.
RichRun pieceOf(const RichRun& run, std::size_t runStart, std::size_t from, std::size_t to)
{
    // Offsets count from the start of the plain text: for a run that starts at 10, the piece [13,
    // 17) is substr(3, 4). The caller must keep both ends inside the run.
    RichRun piece { run.text.substr(from - runStart, to - from) };
    piece.isEmphasis = run.isEmphasis;
    piece.isStrong = run.isStrong;
    piece.isStrikethrough = run.isStrikethrough;
    piece.isCode = run.isCode;
    piece.chipBackgroundOpacity = run.chipBackgroundOpacity;
    piece.link = run.link;
    return piece;
}

// The detected links that fall only on text without a link of its own.  Links and runs are both in
// order, so one walk over the two finds every run a link touches.
std::vector<DetectedLink> linksOverPlainText(
    const std::vector<RichRun>& runs, std::vector<DetectedLink> found, std::size_t& work)
{
    std::vector<DetectedLink> kept;
    std::size_t first = 0; // the first run that ends after the link before
    std::size_t firstStart = 0;
    for (DetectedLink& match : found) {
        // The detector also reports "mailto:" and other schemes; bare text is linked for http and
        // https only.
        if (!ChatRichText::isDetectableScheme(match.url))
            continue;
        while (first < runs.size() && firstStart + runs[first].text.size() <= match.begin) {
            ++work;
            firstStart += runs[first].text.size();
            ++first;
        }
        bool hasLink = false;
        // Walks on from `first` without moving it, since the next link may touch the same run. One
        // linked run is enough to drop the whole match, so a written link keeps its own target.
        for (std::size_t i = first, start = firstStart; i < runs.size() && start < match.end; ++i) {
            ++work;
            hasLink = hasLink || !runs[i].link.empty();
            start += runs[i].text.size();
        }
        if (!hasLink)
            kept.push_back(std::move(match));
    }
    return kept;
}

// Cuts the runs at the edges of the links and gives the pieces inside them their target.  Only the
// bytes of each piece are copied.
void addDetectedLinks(RichText& text, std::size_t& work)
{
    // Link offsets index this string, so the runs must keep their text and order until they are
    // cut.
    const std::string plain = text.plainText();
    work += plain.size();
    const std::vector<DetectedLink> links
        = linksOverPlainText(text.runs, LinkDetector::detect(plain, work), work);
    if (links.empty())
        return;
    std::vector<RichRun> runs;
    // Each link has two edges, and an edge inside a run adds one piece, so this is the most that
    // can be needed.
    runs.reserve(text.runs.size() + 2 * links.size());
    std::size_t next = 0;
    std::size_t runStart = 0;
    for (RichRun& run : text.runs) {
        const std::size_t runEnd = runStart + run.text.size();
        while (next < links.size() && links[next].end <= runStart)
            ++next;
        if (next == links.size() || links[next].begin >= runEnd) {
            ++work;
            runs.push_back(std::move(run));
            runStart = runEnd;
            continue;
        }
        // A link may cross runs and stays current until passed: [4, 9) over runs [0, 6) and [6,
        // 13) gives [0, 4), [4, 6), [6, 9) and [9, 13), the middle two linked.
        std::size_t at = runStart;
        while (at < runEnd) {
            ++work;
            while (next < links.size() && links[next].end <= at)
                ++next;
            if (next == links.size() || links[next].begin >= runEnd) {
                runs.push_back(pieceOf(run, runStart, at, runEnd));
                work += runEnd - at;
                break;
            }
            const DetectedLink& link = links[next];
            if (link.begin > at) {
                runs.push_back(pieceOf(run, runStart, at, link.begin));
                work += link.begin - at;
                at = link.begin;
            }
            const std::size_t end = std::min(runEnd, link.end);
            runs.push_back(pieceOf(run, runStart, at, end));
            runs.back().link = link.url;
            work += end - at + link.url.size();
            at = end;
        }
        runStart = runEnd;
    }
    text.runs = std::move(runs);
}

// In place: a body of many runs is not copied into a vector of its own.
void mergeNeighbours(RichText& text, std::size_t& work)
{
    std::vector<RichRun>& runs = text.runs;
    // Runs before `kept` are finished, and the last of them takes in the text of an equal
    // neighbour. Empty runs are skipped first, so they do not keep equal runs apart.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        work += runs[i].text.size() + 1;
        if (runs[i].text.empty())
            continue;
        if (kept > 0 && runs[kept - 1].sameStyle(runs[i]))
            runs[kept - 1].text += runs[i].text;
        else if (kept++ != i)
            runs[kept - 1] = std::move(runs[i]);
    }
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept), runs.end());
}

} // namespace

// Compares everything but the text. A style field missing here would be lost when runs merge, and
// pieceOf must copy the same fields.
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

// A target without a scheme is refused too, as its scheme is empty.
bool ChatRichText::isAllowedLink(std::string_view url)
{
    return isDetectableScheme(url) || scheme(url) == "tavren";
}

RichText ChatRichText::attributed(std::string_view body, std::size_t* work)
{
    std::size_t steps = 0;
    RichText text = InlineMarkdown::parse(body, steps);
    // A Markdown link of another scheme (file:, javascript:, a desktop handler) keeps its text, not its
    // target.
    for (RichRun& run : text.runs)
        if (!run.link.empty() && !isAllowedLink(run.link))
            run.link.clear();
    // Clearing targets can leave equal neighbours. They are joined before the chips are made, so
    // that adjacent code gets one chip.
    mergeNeighbours(text, steps);
    addCodeChips(text, codeLinkTexts(body, steps), steps);
    // Runs after the chips are added, because the detector splits words at their narrow spaces and
    // so does not join code to the text beside it.
    addDetectedLinks(text, steps);
    mergeNeighbours(text, steps);
    if (work != nullptr)
        *work = steps;
    return text;
}

std::vector<std::string> ChatRichText::links(std::string_view body)
{
    std::vector<std::string> result;
    std::set<std::string> seen;
    // A chip or a cut address spreads one target over several runs; the set keeps its first
    // appearance only.
    for (const RichRun& run : attributed(body).runs)
        if (!run.link.empty() && seen.insert(run.link).second)
            result.push_back(run.link);
    return result;
}

// Gives no value when no line is a quote. "a\n> b\n>\nc" becomes text "a", quote "b\n" and text
// "c".
std::optional<std::vector<ChatRichText::Block>> ChatRichText::blocks(std::string_view body)
{
    // A cheap first test only: ">x" passes it but is no quote line, which is why `sawQuote`
    // decides at the end.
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
        // `groupIsQuote` is empty only before the first line, which therefore neither closes a
        // group nor adds a line break.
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
    // The last group is still open here, and at least one line has been read, so `groupIsQuote` is
    // set.
    close();
    if (!sawQuote)
        return std::nullopt;
    return result;
}

} // namespace tavren
