/*
 * Turns HTML into quoted plain text in one pass over the characters. Text gathers in a paragraph
 * buffer; a blockquote tag or the end of the input flushes it, and the flush splits it at line
 * breaks, wraps the lines and puts the prefix of the current depth in front. Entities are decoded
 * last, over the finished output. The state lives in the converter's members, so a new converter
 * is made for each call.
 */
#include "mail/HtmlToQuotedPlainText.h"

#include "mail/ComposeText.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int lineWidth = 76;
constexpr int narrowestText = 40;

qsizetype graphemeLength(const QString& text)
{
    // Most mail text is one code unit per character; count clusters only when it is not (CR LF is one).
    const bool simple = std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x300; });
    // Combining marks begin at U+0300, so in this range each code unit is a cluster of its own and
    // size() is the count.
    if (simple)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// One pass from left to right, so that a decoded "&" never starts a second entity ("&amp;lt;" stays "&lt;").
QString decodeEntities(const QString& text)
{
    static const std::array<std::pair<QLatin1StringView, QChar>, 6> entities { {
        { "&amp;"_L1, u'&' },
        { "&lt;"_L1, u'<' },
        { "&gt;"_L1, u'>' },
        { "&quot;"_L1, u'"' },
        { "&#39;"_L1, u'\'' },
        { "&nbsp;"_L1, u' ' },
    } };
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        bool decoded = false;
        if (text[at] == u'&') {
            const QStringView rest = QStringView(text).sliced(at);
            for (const auto& [entity, character] : entities) {
                if (rest.startsWith(entity)) {
                    out.append(character);
                    at += entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out.append(text[at++]);
    }
    return out;
}

bool breaksLine(const QString& tag)
{
    return tag == "br"_L1 || tag == "br/"_L1 || tag == "br /"_L1 || tag == "/p"_L1 || tag == "/div"_L1;
}

class Converter {
public:
    QString run(const QString& html)
    {
        for (const QChar c : html) {
            // A "<" starts a tag even inside another one and drops what was gathered of it; a ">"
            // outside a tag is ordinary text. A tag still open at the end adds nothing to the
            // output.
            if (c == u'<') {
                inTag_ = true;
                tag_.clear();
            } else if (c == u'>' && inTag_) {
                closeTag();
                inTag_ = false;
            } else if (inTag_) {
                tag_.append(c);
            } else {
                paragraph_.append(c);
            }
        }
        flushParagraph();
        // Decoding after the parse keeps a decoded "<" from being read as a tag. It also means
        // that wrapping counts "&lt;" as four columns.
        return decodeEntities(output_);
    }

private:
    void closeTag()
    {
        const QString tag = ComposeText::trimBlanks(tag_.toLower());
        // A prefix match lets a blockquote carry attributes; the tags compared below must match
        // whole.
        if (tag.startsWith("blockquote"_L1)) {
            // The flush comes before the depth changes, so the text gathered so far gets the
            // prefix of the level it stood in.
            flushParagraph();
            ++depth_;
        } else if (tag == "/blockquote"_L1) {
            flushParagraph();
            // A surplus end tag leaves the depth at zero, so the next blockquote still starts at
            // one.
            depth_ = std::max(0, depth_ - 1);
        } else if (breaksLine(tag)) {
            paragraph_.append(u'\n');
        }
    }

    void flushParagraph()
    {
        if (paragraph_.isEmpty())
            return;
        const QString prefix = u"> "_s.repeated(depth_);
        // At depth 3 the prefix takes 6 columns and leaves 70 for the text. From depth 19 on the
        // minimum of 40 wins (76 - 38 = 38), and a whole line may then pass 76 columns.
        const int width = std::max(narrowestText, lineWidth - int(prefix.size()));
        const QString emptyLine = ComposeText::trimBlanks(prefix);
        // Empty pieces are kept: "Hello" followed by "/p" splits into "Hello" and an empty piece,
        // which becomes the blank line after the paragraph.
        for (const QString& piece : paragraph_.split(u'\n')) {
            const QString line = ComposeText::trimBlanks(piece);
            if (line.isEmpty()) {
                output_ += emptyLine + u'\n';
                continue;
            }
            for (const QString& wrapped : wrapQuotedLine(line, width))
                output_ += prefix + wrapped + u'\n';
        }
        paragraph_.clear();
    }

    QString output_;
    QString paragraph_;
    QString tag_;
    bool inTag_ = false;
    int depth_ = 0;
};

} // namespace

QStringList wrapQuotedLine(const QString& line, int width)
{
    if (graphemeLength(line) <= width)
        return { line };
    QStringList lines;
    QString current;
    qsizetype currentLength = 0;
    // Runs of spaces yield empty words. They restore the spaces inside a line but vanish at the
    // start of one.
    for (const QString& word : line.split(u' ')) {
        const qsizetype wordLength = graphemeLength(word);
        if (current.isEmpty()) {
            current = word;
            // The 1 is the joining space: with width 10, "hello" and "world" need 5 + 1 + 5 = 11
            // and are split.
            currentLength = wordLength;
        } else if (currentLength + 1 + wordLength > width) {
            lines.append(current);
            current = word;
            currentLength = wordLength;
        } else {
            current += u' ' + word;
            currentLength += 1 + wordLength;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

QString htmlToQuotedPlainText(const QString& html)
{
    return Converter().run(html);
}

} // namespace tavren
