#include "richtext/InlineMarkdown.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace tavren {

namespace {

// A link's text holds no other link, so the text is parsed once more without them.
constexpr int maxLinkDepth = 4;
// A link text, target or title longer than these is not looked for, so that a body of many brackets is
// not rescanned from every one of them to its end.
constexpr std::size_t maxLinkTextLength = 1024;
constexpr std::size_t maxLinkTargetLength = 2048;
constexpr std::size_t maxLinkTitleLength = 1024;
constexpr std::size_t none = std::string_view::npos;

bool isPunctuation(char c)
{
    return c != 0 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c) != nullptr;
}

bool isSpace(char c)
{
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

struct Node {
    RichRun run;
    char delimiter = 0; // '*', '_' or '~' for a delimiter run still to be matched
    std::size_t count = 0; // delimiters of the run not yet matched
    std::size_t length = 0; // the run's length as written, which the rule of three looks at
    bool canOpen = false;
    bool canClose = false;
};

// Where the runs of backticks of each length start, found in one pass when first needed, so that the
// closing run of a code span is looked up instead of searched for from every opening run.
class BacktickRuns {
public:
    explicit BacktickRuns(std::string_view text)
        : text_(text)
    {
    }

    // The start of the first run of exactly `length` backticks at or after `from`, or none.
    std::size_t next(std::size_t from, std::size_t length, std::size_t& work)
    {
        if (!isIndexed_)
            index(work);
        ++work;
        const auto found = starts_.find(length);
        if (found == starts_.end())
            return none;
        const auto at = std::lower_bound(found->second.begin(), found->second.end(), from);
        return at == found->second.end() ? none : *at;
    }

private:
    void index(std::size_t& work)
    {
        isIndexed_ = true;
        work += text_.size();
        for (std::size_t at = text_.find('`'); at != none;) {
            const std::size_t end = std::min(text_.find_first_not_of('`', at), text_.size());
            starts_[end - at].push_back(at);
            at = text_.find('`', end);
        }
    }

    std::string_view text_;
    bool isIndexed_ = false;
    std::map<std::size_t, std::vector<std::size_t>> starts_;
};

// The delimiter runs of a parse in order, linked both ways so that the runs between a matched pair drop
// out of later searches.
class DelimiterStack {
public:
    explicit DelimiterStack(const std::vector<Node>& nodes)
    {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].delimiter != 0)
                nodes_.push_back(i);
        for (std::size_t k = 0; k < nodes_.size(); ++k) {
            previous_.push_back(k == 0 ? none : k - 1);
            next_.push_back(k + 1 == nodes_.size() ? none : k + 1);
        }
    }

    std::size_t first() const { return nodes_.empty() ? none : 0; }
    std::size_t previous(std::size_t k) const { return previous_[k]; }
    std::size_t next(std::size_t k) const { return next_[k]; }
    std::size_t node(std::size_t k) const { return nodes_[k]; }

    void remove(std::size_t k)
    {
        if (previous_[k] != none)
            next_[previous_[k]] = next_[k];
        if (next_[k] != none)
            previous_[next_[k]] = previous_[k];
    }

    // Drops every run between two that have just matched.
    void join(std::size_t opener, std::size_t closer)
    {
        next_[opener] = closer;
        previous_[closer] = opener;
    }

private:
    std::vector<std::size_t> nodes_;
    std::vector<std::size_t> previous_;
    std::vector<std::size_t> next_;
};

class Parser {
public:
    Parser(std::string_view text, int depth, std::size_t& work)
        : text_(text)
        , depth_(depth)
        , work_(work)
        , backticks_(text)
    {
    }

    std::vector<Node> parse()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\\' && pos_ + 1 < text_.size() && isPunctuation(text_[pos_ + 1])) {
                appendText(text_.substr(pos_ + 1, 1));
                pos_ += 2;
            } else if (c == '`') {
                parseCodeSpan();
            } else if (c == '*' || c == '_' || c == '~') {
                parseDelimiterRun(c);
            } else if (c == '[' && depth_ < maxLinkDepth && parseLink()) {
            } else if (c == '<' && parseAutolink()) {
            } else {
                const std::size_t next = text_.find_first_of("\\`*_~[<", pos_ + 1);
                const std::size_t end = next == std::string_view::npos ? text_.size() : next;
                appendText(text_.substr(pos_, end - pos_));
                pos_ = end;
            }
        }
        processEmphasis();
        return std::move(nodes_);
    }

private:
    void appendText(std::string_view piece)
    {
        work_ += piece.size() + 1;
        if (!nodes_.empty() && nodes_.back().delimiter == 0 && nodes_.back().run.sameStyle(RichRun {}))
            nodes_.back().run.text += piece;
        else
            nodes_.push_back(Node { RichRun { std::string(piece) } });
    }

    std::size_t runLength(std::size_t at, char c)
    {
        std::size_t n = 0;
        while (at + n < text_.size() && text_[at + n] == c)
            ++n;
        work_ += n;
        return n;
    }

    void parseCodeSpan()
    {
        const std::size_t open = runLength(pos_, '`');
        const std::size_t at = backticks_.next(pos_ + open, open, work_);
        if (at == none) {
            appendText(text_.substr(pos_, open));
            pos_ += open;
            return;
        }
        std::string_view code = text_.substr(pos_ + open, at - pos_ - open);
        const bool allSpace = code.find_first_not_of(' ') == std::string_view::npos;
        if (!allSpace && code.size() >= 2 && code.front() == ' ' && code.back() == ' ')
            code = code.substr(1, code.size() - 2);
        work_ += at + open - pos_;
        RichRun run { std::string(code) };
        run.isCode = true;
        nodes_.push_back(Node { std::move(run) });
        pos_ = at + open;
    }

    void parseDelimiterRun(char c)
    {
        const std::size_t n = runLength(pos_, c);
        const char before = pos_ == 0 ? 0 : text_[pos_ - 1];
        const char after = pos_ + n < text_.size() ? text_[pos_ + n] : 0;
        const bool leftFlanking
            = !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
        const bool rightFlanking
            = !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
        Node node { RichRun { std::string(text_.substr(pos_, n)) } };
        pos_ += n;
        if (c == '~' && n != 2) {
            appendText(node.run.text);
            return;
        }
        node.delimiter = c;
        node.count = n;
        node.length = n;
        if (c == '_') {
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        nodes_.push_back(std::move(node));
    }

    // The "]" that closes the link text opening at `pos_`, or none; code spans and escapes in the text
    // hide the brackets in them.
    std::size_t linkTextEnd()
    {
        int nesting = 0;
        const std::size_t limit = std::min(text_.size(), pos_ + maxLinkTextLength);
        for (std::size_t i = pos_; i < limit; ++i) {
            ++work_;
            const char c = text_[i];
            if (c == '\\') {
                ++i;
            } else if (c == '`') {
                const std::size_t n = runLength(i, '`');
                const std::size_t end = backticks_.next(i + n, n, work_);
                if (end == none)
                    i += n - 1;
                else if (end >= limit)
                    return none;
                else
                    i = end + n - 1;
            } else if (c == '[') {
                ++nesting;
            } else if (c == ']' && --nesting == 0) {
                return i;
            }
        }
        return none;
    }

    std::string unescaped(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        work_ += text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && isPunctuation(text[i + 1]))
                ++i;
            out += text[i];
        }
        return out;
    }

    void skipBlanks(std::size_t& at)
    {
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) {
            ++at;
            ++work_;
        }
    }

    // "[" text "]" "(" target [title] ")"; the text may hold inline syntax but no other link.
    bool parseLink()
    {
        const std::size_t close = linkTextEnd();
        if (close == none || close + 1 >= text_.size() || text_[close + 1] != '(')
            return false;
        std::size_t at = close + 2;
        skipBlanks(at);
        std::string target;
        std::string_view targetSpan;
        const std::size_t targetLimit = std::min(text_.size(), at + maxLinkTargetLength);
        const bool isBracketed = at < text_.size() && text_[at] == '<';
        if (isBracketed) {
            const std::size_t end = text_.substr(0, targetLimit).find_first_of(">\n", at + 1);
            work_ += (end == none ? targetLimit : end) - at;
            if (end == none || text_[end] != '>')
                return false;
            target = std::string(text_.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            // The target is copied only once the link is whole, so that failed attempts allocate nothing.
            const std::size_t start = at;
            int parens = 0;
            while (at < targetLimit && !isSpace(text_[at]) && static_cast<unsigned char>(text_[at]) >= 0x20) {
                ++work_;
                const char c = text_[at];
                if (c == '\\' && at + 1 < text_.size() && isPunctuation(text_[at + 1])) {
                    at += 2;
                    continue;
                }
                if (c == '(')
                    ++parens;
                if (c == ')' && parens-- == 0)
                    break;
                ++at;
            }
            if (at == targetLimit && targetLimit < text_.size())
                return false;
            targetSpan = text_.substr(start, at - start);
        }
        skipBlanks(at);
        if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
            const std::size_t titleLimit = std::min(text_.size(), at + 1 + maxLinkTitleLength);
            const std::size_t end = text_.substr(0, titleLimit).find(text_[at], at + 1);
            work_ += (end == none ? titleLimit : end) - at;
            if (end == none)
                return false;
            at = end + 1;
            skipBlanks(at);
        }
        if (at >= text_.size() || text_[at] != ')')
            return false;
        if (!isBracketed)
            target = unescaped(targetSpan);
        Parser inner(text_.substr(pos_ + 1, close - pos_ - 1), maxLinkDepth, work_);
        for (Node& node : inner.parse()) {
            node.run.link = target;
            node.delimiter = 0; // emphasis never spans the edge of a link text
            nodes_.push_back(std::move(node));
        }
        pos_ = at + 1;
        return true;
    }

    bool parseAutolink()
    {
        const std::size_t end = text_.find_first_of("<> \t\n", pos_ + 1);
        work_ += (end == none ? text_.size() : end) - pos_;
        if (end == std::string_view::npos || text_[end] != '>')
            return false;
        const std::string_view inside = text_.substr(pos_ + 1, end - pos_ - 1);
        if (ChatRichText::scheme(inside).size() < 2)
            return false;
        RichRun run { std::string(inside) };
        run.link = std::string(inside);
        nodes_.push_back(Node { std::move(run) });
        pos_ = end + 1;
        return true;
    }

    // The slot of `openersBottom` for a closer: a search that found no opener for it finds none below it
    // for any later closer of the same slot.  A "*" closer's slot tells its ability to open and its length
    // modulo three; "_" and "~" have one slot each, as cmark has.
    static std::size_t bottomSlot(const Node& closer)
    {
        if (closer.delimiter == '*')
            return (closer.canOpen ? 3 : 0) + closer.length % 3;
        return closer.delimiter == '_' ? 6 : 7;
    }

    // The rule of three: a run that can both open and close matches another only when their lengths
    // together are no multiple of three, or both are.
    static bool mayMatch(const Node& opener, const Node& closer)
    {
        if (opener.delimiter != closer.delimiter || !opener.canOpen || opener.count == 0)
            return false;
        if (opener.delimiter == '~' || !(opener.canClose || closer.canOpen))
            return true;
        return (opener.length + closer.length) % 3 != 0 || (opener.length % 3 == 0 && closer.length % 3 == 0);
    }

    // Matches closers with the nearest opener of the same character, as CommonMark does: two characters
    // on both sides make strong emphasis, otherwise one makes emphasis.  The runs between a matched pair
    // leave the stack and the styles are laid over node ranges at the end, so every run is looked at a
    // bounded number of times.
    void processEmphasis()
    {
        DelimiterStack stack(nodes_);
        // Per slot, the lowest place in the stack where an opener may still be found.
        std::array<std::size_t, 8> openersBottom {};
        // Styles start at the first node of a range and end past its last: +1 and -1, summed at the end.
        std::vector<int> emphasis(nodes_.size() + 1), strong(nodes_.size() + 1), struck(nodes_.size() + 1);
        std::size_t closer = stack.first();
        while (closer != none) {
            ++work_;
            Node& c = nodes_[stack.node(closer)];
            if (c.delimiter == 0 || !c.canClose || c.count == 0) {
                closer = stack.next(closer);
                continue;
            }
            std::size_t& bottom = openersBottom[bottomSlot(c)];
            std::size_t opener = stack.previous(closer);
            while (opener != none && opener >= bottom && !mayMatch(nodes_[stack.node(opener)], c)) {
                ++work_;
                opener = stack.previous(opener);
            }
            if (opener == none || opener < bottom) {
                bottom = closer;
                const std::size_t next = stack.next(closer);
                if (!c.canOpen)
                    stack.remove(closer);
                closer = next;
                continue;
            }
            Node& o = nodes_[stack.node(opener)];
            const char d = c.delimiter;
            const bool isStrong = d == '~' || (o.count >= 2 && c.count >= 2);
            std::vector<int>& style = d == '~' ? struck : isStrong ? strong : emphasis;
            ++style[stack.node(opener) + 1];
            --style[stack.node(closer)];
            const std::size_t used = isStrong ? 2 : 1;
            o.count -= used;
            c.count -= used;
            stack.join(opener, closer);
            if (o.count == 0)
                stack.remove(opener);
            if (c.count == 0) {
                const std::size_t next = stack.next(closer);
                stack.remove(closer);
                closer = next;
            }
        }
        int inEmphasis = 0, inStrong = 0, inStruck = 0;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            inEmphasis += emphasis[i];
            inStrong += strong[i];
            inStruck += struck[i];
            Node& node = nodes_[i];
            node.run.isEmphasis = node.run.isEmphasis || inEmphasis > 0;
            node.run.isStrong = node.run.isStrong || inStrong > 0;
            node.run.isStrikethrough = node.run.isStrikethrough || inStruck > 0;
            if (node.delimiter != 0)
                node.run.text.resize(node.count);
        }
        work_ += nodes_.size();
    }

    std::string_view text_;
    int depth_;
    std::size_t& work_;
    BacktickRuns backticks_;
    std::size_t pos_ = 0;
    std::vector<Node> nodes_;
};

} // namespace

RichText InlineMarkdown::parse(std::string_view body, std::size_t& work)
{
    RichText text;
    for (Node& node : Parser(body, 0, work).parse())
        if (!node.run.text.empty())
            text.runs.push_back(std::move(node.run));
    return text;
}

} // namespace tavren
