// HTML turned into quoted plain mail text.

#include "mail/HtmlToQuotedPlainText.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tavren;

namespace {

TEST(HtmlToQuotedPlainText, QuotesBreaksAndEntities)
{
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        { "<p>Hello</p><blockquote>Quoted <b>text</b></blockquote>", "Hello\n\n> Quoted text\n" },
        { "<blockquote>a<blockquote>b</blockquote>c</blockquote>", "> a\n> > b\n> c\n" },
        { "<blockquote type=\"cite\">x</blockquote>", "> x\n" },
        { "<BLOCKQUOTE>x</BLOCKQUOTE>", "> x\n" },
        { "Tom &amp; Jerry&nbsp;&lt;3", "Tom & Jerry <3\n" },
        { "&quot;hi&quot; &#39;there&#39; &gt;", "\"hi\" 'there' >\n" },
        // One pass: a decoded ampersand never starts a second entity.
        { "&amp;lt; &amp;amp; &amp;nbsp;", "&lt; &amp; &nbsp;\n" },
        { "&copy; &#60;", "&copy; &#60;\n" },
        { "a<BR>b", "a\nb\n" },
        { "a<br />b", "a\nb\n" },
        { "a<br/>b", "a\nb\n" },
        { "a< br >b", "a\nb\n" },
        { "a<br class='x'>b", "ab\n" },
        { "a</div>b</p>c", "a\nb\nc\n" },
        { "x > y", "x > y\n" },
        { "a<b<i>c", "ac\n" }, // a "<" inside a tag starts it afresh
        { "</blockquote>x", "x\n" },
        { "</blockquote></blockquote><blockquote>x</blockquote>", "> x\n" },
        { "", "" },
        { "<span></span><b></b>", "" },
        { "<p></p>", "\n\n" },
        { "x<unfinished", "x\n" },
        { "  padded\t", "padded\n" },
        { "<style>p{}</style>kept", "p{}kept\n" },
        // Blank lines inside quotes keep their markers, trimmed.
        { "<blockquote>a<br><br>b</blockquote>", "> a\n>\n> b\n" },
        { "<blockquote><blockquote>a<br><br>b</blockquote></blockquote>", "> > a\n> >\n> > b\n" },
        { "a<br><br>b", "a\n\nb\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(htmlToQuotedPlainText(c.html).toStdString(), c.text) << c.html;
}

QString words(int count, const QString& word)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(word);
    return list.join(u' ');
}

TEST(HtmlToQuotedPlainText, WrapsToTheWidthLeftByThePrefixButNeverBelowForty)
{
    // 20 words of 4 letters: 99 characters.
    const QString paragraph = words(20, "word");
    const QStringList depthOne
        = htmlToQuotedPlainText("<blockquote>" + paragraph + "</blockquote>").split(u'\n');
    ASSERT_EQ(depthOne.size(), 3); // two lines and the final empty piece
    EXPECT_EQ(depthOne[0], "> " + words(15, "word")); // exactly 74: a line may reach the width
    EXPECT_EQ(depthOne[1], "> " + words(5, "word"));

    QString deep = paragraph;
    for (int i = 0; i < 19; ++i)
        deep = "<blockquote>" + deep + "</blockquote>";
    const QString prefix = QString("> ").repeated(19);
    // Eight words of four letters make 39; a ninth would need 44, more than 40 (and far more than 38).
    const QString eight = prefix + words(8, "word");
    EXPECT_EQ(htmlToQuotedPlainText(deep), eight + "\n" + eight + "\n" + prefix + words(4, "word") + "\n");
}

TEST(HtmlToQuotedPlainText, WrappingCountsWhatTheUserSeesAndKeepsLongWords)
{
    struct Case {
        QString line;
        int width;
        QStringList lines;
    };
    const QString e = QString::fromUtf8("e\xCC\x81"); // e and a combining accent: one character
    const Case cases[] = {
        { "aaaa bbbb", 9, { "aaaa bbbb" } },
        { "aaaa bbbb", 8, { "aaaa", "bbbb" } },
        { "aaaa bbbb cc", 9, { "aaaa bbbb", "cc" } },
        { "tiny enormousword tiny", 5, { "tiny", "enormousword", "tiny" } },
        { "a  b", 4, { "a  b" } },
        { "a  b", 3, { "a ", "b" } },
        { "aa  bb", 4, { "aa ", "bb" } }, // the empty piece between two spaces joins the line
        { e.repeated(4) + " " + e.repeated(4), 9, { e.repeated(4) + " " + e.repeated(4) } },
        { QString::fromUtf8("\xF0\x9F\x98\x80").repeated(5) + " x", 7,
            { QString::fromUtf8("\xF0\x9F\x98\x80").repeated(5) + " x" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapQuotedLine(c.line, c.width), c.lines) << c.line.toStdString();
}

} // namespace
