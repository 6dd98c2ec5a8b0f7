#include "richtext/InlineMarkdown.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tavren {

namespace {

// Nesting of link texts is bounded so that a body of many brackets cannot recurse deeply.
constexpr int maxLinkDepth = 4;
// A link text longer than this is not looked for, so that a body of many brackets is not rescanned
// from every one of them to its end.
constexpr std::size_t maxLinkTextLength = 1024;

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
    std::size_t count = 0;
    bool canOpen = false;
    bool canClose = false;
};

class Parser {
public:
    Parser(std::string_view text, int depth)
        : text_(text)
        , depth_(depth)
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
        if (!nodes_.empty() && nodes_.back().delimiter == 0 && nodes_.back().run.sameStyle(RichRun {}))
            nodes_.back().run.text += piece;
        else
            nodes_.push_back(Node { RichRun { std::string(piece) } });
    }

    std::size_t runLength(std::size_t at, char c) const
    {
        std::size_t n = 0;
        while (at + n < text_.size() && text_[at + n] == c)
            ++n;
        return n;
    }

    void parseCodeSpan()
    {
        const std::size_t open = runLength(pos_, '`');
        std::size_t search = pos_ + open;
        while (true) {
            const std::size_t at = text_.find('`', search);
            if (at == std::string_view::npos)
                break;
            const std::size_t close = runLength(at, '`');
            if (close == open) {
                std::string_view code = text_.substr(pos_ + open, at - pos_ - open);
                const bool allSpace = code.find_first_not_of(' ') == std::string_view::npos;
                if (!allSpace && code.size() >= 2 && code.front() == ' ' && code.back() == ' ')
                    code = code.substr(1, code.size() - 2);
                RichRun run { std::string(code) };
                run.isCode = true;
                nodes_.push_back(Node { std::move(run) });
                pos_ = at + close;
                return;
            }
            search = at + close;
        }
        appendText(text_.substr(pos_, open));
        pos_ += open;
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
        if (c == '_') {
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        nodes_.push_back(std::move(node));
    }

    // "[" text "]" "(" target [title] ")"; the text may hold inline syntax but no other link.
    bool parseLink()
    {
        int nesting = 0;
        std::size_t close = std::string_view::npos;
        const std::size_t limit = std::min(text_.size(), pos_ + maxLinkTextLength);
        for (std::size_t i = pos_; i < limit; ++i) {
            const char c = text_[i];
            if (c == '\\') {
                ++i;
            } else if (c == '`') {
                const std::size_t n = runLength(i, '`');
                const std::size_t end = text_.find(std::string(n, '`'), i + n);
                if (end != std::string_view::npos)
                    i = end + n - 1;
                else
                    i += n - 1;
            } else if (c == '[') {
                ++nesting;
            } else if (c == ']' && --nesting == 0) {
                close = i;
                break;
            }
        }
        if (close == std::string_view::npos || close + 1 >= text_.size() || text_[close + 1] != '(')
            return false;
        std::size_t at = close + 2;
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t'))
            ++at;
        std::string target;
        if (at < text_.size() && text_[at] == '<') {
            const std::size_t end = text_.find_first_of(">\n", at + 1);
            if (end == std::string_view::npos || text_[end] != '>')
                return false;
            target = std::string(text_.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            int parens = 0;
            while (
                at < text_.size() && !isSpace(text_[at]) && static_cast<unsigned char>(text_[at]) >= 0x20) {
                const char c = text_[at];
                if (c == '\\' && at + 1 < text_.size() && isPunctuation(text_[at + 1])) {
                    target += text_[at + 1];
                    at += 2;
                    continue;
                }
                if (c == '(')
                    ++parens;
                if (c == ')' && parens-- == 0)
                    break;
                target += c;
                ++at;
            }
        }
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t'))
            ++at;
        if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
            const std::size_t end = text_.find(text_[at], at + 1);
            if (end == std::string_view::npos)
                return false;
            at = end + 1;
            while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t'))
                ++at;
        }
        if (at >= text_.size() || text_[at] != ')')
            return false;
        Parser inner(text_.substr(pos_ + 1, close - pos_ - 1), maxLinkDepth);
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

    static void applyStyle(Node& node, char delimiter, bool strong)
    {
        if (delimiter == '~')
            node.run.isStrikethrough = true;
        else if (strong)
            node.run.isStrong = true;
        else
            node.run.isEmphasis = true;
    }

    // Matches closers with the nearest opener of the same character, as CommonMark does: two characters
    // on both sides make strong emphasis, otherwise one makes emphasis.
    void processEmphasis()
    {
        // Below this node no opener for the character is left, so a closer never searches there again.
        std::map<char, std::size_t> openersBottom;
        for (std::size_t closer = 0; closer < nodes_.size(); ++closer) {
            while (nodes_[closer].delimiter != 0 && nodes_[closer].canClose && nodes_[closer].count > 0) {
                std::size_t& bottom = openersBottom[nodes_[closer].delimiter];
                std::size_t opener = closer;
                bool found = false;
                while (opener-- > bottom) {
                    const Node& o = nodes_[opener];
                    if (o.delimiter == nodes_[closer].delimiter && o.canOpen && o.count > 0) {
                        const bool bothCan = (o.canClose || nodes_[closer].canOpen);
                        if (bothCan && o.delimiter != '~' && (o.count + nodes_[closer].count) % 3 == 0
                            && (o.count % 3 != 0 || nodes_[closer].count % 3 != 0))
                            continue;
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    bottom = closer;
                    break;
                }
                const char d = nodes_[closer].delimiter;
                const bool strong = d == '~' || (nodes_[opener].count >= 2 && nodes_[closer].count >= 2);
                const std::size_t used = strong ? 2 : 1;
                for (std::size_t i = opener + 1; i < closer; ++i) {
                    applyStyle(nodes_[i], d, strong && d != '~');
                }
                nodes_[opener].count -= used;
                nodes_[closer].count -= used;
                nodes_[opener].run.text.resize(nodes_[opener].count);
                nodes_[closer].run.text.erase(0, used);
                for (std::size_t i = opener + 1; i < closer; ++i)
                    if (nodes_[i].delimiter != 0)
                        nodes_[i].canOpen = nodes_[i].canClose = false;
            }
        }
    }

    std::string_view text_;
    int depth_;
    std::size_t pos_ = 0;
    std::vector<Node> nodes_;
};

} // namespace

RichText InlineMarkdown::parse(std::string_view body)
{
    RichText text;
    for (Node& node : Parser(body, 0).parse())
        if (!node.run.text.empty())
            text.runs.push_back(std::move(node.run));
    return text;
}

} // namespace tavren
