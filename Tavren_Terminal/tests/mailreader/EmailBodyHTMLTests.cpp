// The formatted view's HTML: converted text, "cid:" references and the pictures appended below a message.

#include "DebianPython.h"
#include "mail/EmailBodyHTML.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the steps that make a message's formatted HTML: converting plain text, putting URLs in
// place of "cid:" references, adding pictures below, and formattedEmailHTML, which combines them.
// This constant and appendedBlock spell out the wrapper markup by hand, so a change to the inline
// styles in the code under test has to be made here too. The last test runs the same escaping and
// link pattern in a Python process and compares the results, so it needs an interpreter.
const QString preOpen = u"<pre style=\"white-space:pre-wrap;word-wrap:break-word;"
                        "font-family:-apple-system,system-ui,sans-serif;font-size:14px;margin:0;\">"_s;

// Without a url the attachment's field keeps its default, which stands for a picture that can't be
// loaded. contentId is passed on as given, so a case can try both a missing id and an empty one.
ClientEmailAttachment bodyAttachment(const QString& filename, const QString& mimeType,
    std::optional<QString> url = std::nullopt, std::optional<QString> contentId = std::nullopt)
{
    ClientEmailAttachment attachment;
    attachment.filename = filename;
    attachment.mimeType = mimeType;
    if (url)
        attachment.url = QUrl(*url);
    attachment.contentId = std::move(contentId);
    return attachment;
}

// Takes a flat list of URL, alt text, URL, alt text, and escapes nothing: callers pass the values
// as they should look in the output. A last entry without a partner is skipped. An empty list
// would still give the outer div, so cases that append nothing compare with the bare page instead.
QString appendedBlock(const QStringList& pictures)
{
    QString block = u"\n<div style=\"margin-top:16px;\">"_s;
    for (qsizetype i = 0; i + 1 < pictures.size(); i += 2)
        block += u"\n<div style=\"margin-bottom:12px;\"><img src=\""_s + pictures[i] + u"\" alt=\""_s
            + pictures[i + 1] + u"\" style=\"max-width:100%;height:auto;border-radius:4px;\"></div>"_s;
    return block + u"\n</div>"_s;
}

} // namespace

TEST(PlainTextToHTML, EscapesInOrderLinksAfterEscapingAndWrapsInThePre)
{
    struct Case {
        QString text;
        QString inner;
    };
    const QList<Case> cases = {
        { u"a < b & c > d \"q\" 'r'"_s, u"a &lt; b &amp; c &gt; d \"q\" 'r'"_s },
        // An entity in the text is text: its ampersand is escaped once.
        { u"&lt;"_s, u"&amp;lt;"_s },
        { u"see https://example.org/x?a=1&b=2 now"_s,
            u"see <a href=\"https://example.org/x?a=1&amp;b=2\">https://example.org/x?a=1&amp;b=2</a> now"_s },
        { u"two: http://a.test/1 and https://b.test/2."_s,
            u"two: <a href=\"http://a.test/1\">http://a.test/1</a> and "
            "<a href=\"https://b.test/2.\">https://b.test/2.</a>"_s },
        // A link ends at a quote or a space; it is found after escaping, so a closing bracket's entity joins
        // it.
        { u"\"https://q.test/\" <https://r.test/>"_s,
            u"\"<a href=\"https://q.test/\">https://q.test/</a>\" &lt;<a href=\"https://r.test/&gt;\">"
            "https://r.test/&gt;</a>"_s },
        { u"ftp://nope.test and https:// alone"_s, u"ftp://nope.test and https:// alone"_s },
        { u"line one\nhttps://c.test\tnext"_s,
            u"line one\n<a href=\"https://c.test\">https://c.test</a>\tnext"_s },
        { QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainTextToHTML(c.text), preOpen + c.inner + u"</pre>"_s) << c.text.toStdString();
}

TEST(PlainTextToHTML, AUnicodeSpaceEndsALink)
{
    // The pattern's \s is Unicode's: a no-break space after an address is not part of it.
    EXPECT_EQ(plainTextToHTML(u"https://d.test/\u00a0x"_s),
        preOpen + u"<a href=\"https://d.test/\">https://d.test/</a>\u00a0x</pre>"_s);
}

TEST(AppendImageAttachments, AppendsOnlyPicturesThePageDoesNotShow)
{
    const QString url = u"https://board.test/f/1"_s;
    struct Case {
        const char* name;
        QString html;
        ClientEmailAttachment attachment;
        bool appended;
    };
    // A picture counts as shown when the page holds its content id, its URL, or its name as an alt
    // value. The name is looked for in escaped form, so "<b>.png" matches alt="&lt;b&gt;.png"; the
    // same name in running text doesn't count. The type is compared by case, so "IMAGE/PNG" is no
    // picture here.
    const QList<Case> cases = {
        { "a picture with a URL", u"<p>hi</p>"_s, bodyAttachment(u"a.png"_s, u"image/png"_s, url), true },
        { "not a picture", u"<p>hi</p>"_s, bodyAttachment(u"a.pdf"_s, u"application/pdf"_s, url), false },
        { "the type's case counts", u"<p>hi</p>"_s, bodyAttachment(u"a.png"_s, u"IMAGE/PNG"_s, url), false },
        { "no URL", u"<p>hi</p>"_s, bodyAttachment(u"a.png"_s, u"image/png"_s), false },
        { "content id in the page", u"<img src=\"cid:pic1\">"_s,
            bodyAttachment(u"a.png"_s, u"image/png"_s, url, u"pic1"_s), false },
        { "content id elsewhere", u"<p>x</p>"_s, bodyAttachment(u"a.png"_s, u"image/png"_s, url, u"pic1"_s),
            true },
        // An empty content id is in every page; it counts as none.
        { "empty content id", u"<p>x</p>"_s, bodyAttachment(u"a.png"_s, u"image/png"_s, url, u""_s), true },
        { "URL in the page", u"<img src=\"https://board.test/f/1\">"_s,
            bodyAttachment(u"a.png"_s, u"image/png"_s, url), false },
        { "name as an alt", u"<img alt=\"a.png\">"_s, bodyAttachment(u"a.png"_s, u"image/png"_s, url),
            false },
        { "escaped name as an alt", u"<img alt=\"&lt;b&gt;.png\">"_s,
            bodyAttachment(u"<b>.png"_s, u"image/png"_s, url), false },
        { "name as text only", u"<p>a.png</p>"_s, bodyAttachment(u"a.png"_s, u"image/png"_s, url), true },
    };
    for (const Case& c : cases) {
        const QString out = appendImageAttachments(c.html, { c.attachment });
        // When nothing is appended the page must come back exactly as it went in, without even an
        // empty wrapper div.
        if (c.appended)
            EXPECT_EQ(out, c.html + appendedBlock({ url, c.attachment.filename })) << c.name;
        else
            EXPECT_EQ(out, c.html) << c.name;
    }
}

TEST(AppendImageAttachments, KeepsTheMessagesOrderAndEscapesWhatLandsInAttributes)
{
    // The PDF between the two pictures is skipped without disturbing their order. The last name
    // contains a double quote: unescaped, it would end the alt attribute and the rest of the name
    // would be read as an attribute of its own.
    const QList<ClientEmailAttachment> attachments = {
        bodyAttachment(u"one.jpg"_s, u"image/jpeg"_s, u"https://b.test/1?a=1&b=2"_s),
        bodyAttachment(u"doc.pdf"_s, u"application/pdf"_s, u"https://b.test/2"_s),
        bodyAttachment(u"x\" onerror=\"alert(1)<>.gif"_s, u"image/gif"_s, u"https://b.test/3"_s),
    };
    EXPECT_EQ(appendImageAttachments(u"<p>m</p>"_s, attachments),
        u"<p>m</p>"_s
            + appendedBlock({ u"https://b.test/1?a=1&amp;b=2"_s, u"one.jpg"_s, u"https://b.test/3"_s,
                u"x&quot; onerror=&quot;alert(1)&lt;&gt;.gif"_s }));
}

TEST(RewriteContentIds, ReplacesReferencesWhereTheIdEndsAndEscapesTheURL)
{
    // One attachment that can be used, one with an id but no URL, and one with a URL but an empty
    // id. The last would match every "cid:" if the empty id were searched for.
    const QList<ClientEmailAttachment> attachments = {
        bodyAttachment(u"a.png"_s, u"image/png"_s, u"https://b.test/a?x=1&y=2"_s, u"img1"_s),
        bodyAttachment(u"b.png"_s, u"image/png"_s, std::nullopt, u"img2"_s),
        bodyAttachment(u"c.png"_s, u"image/png"_s, u"https://b.test/c"_s, u""_s),
    };
    struct Case {
        QString html;
        QString expected;
    };
    // An id ends at a quote, a closing bracket, a space or the end of the text. A plain search and
    // replace would turn "cid:img10" into img1's URL followed by a 0. The URL lands in markup, so
    // "x=1&y=2" is written as "x=1&amp;y=2".
    const QList<Case> cases = {
        { u"<img src=\"cid:img1\"><img src='cid:img1'>"_s,
            u"<img src=\"https://b.test/a?x=1&amp;y=2\"><img src='https://b.test/a?x=1&amp;y=2'>"_s },
        // "img10" is another picture's reference.
        { u"<img src=\"cid:img10\">"_s, u"<img src=\"cid:img10\">"_s },
        { u"url(cid:img1) cid:img1"_s, u"url(https://b.test/a?x=1&amp;y=2) https://b.test/a?x=1&amp;y=2"_s },
        // Without a URL the reference stays; an empty id replaces nothing.
        { u"<img src=\"cid:img2\"><img src=\"cid:\">"_s, u"<img src=\"cid:img2\"><img src=\"cid:\">"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewriteContentIds(c.html, attachments), c.expected) << c.html.toStdString();
}

TEST(FormattedEmailHTML, ChoosesTheBodyThenAppendsWhatItDoesNotShow)
{
    ClientEmailDetail email;
    // The plain body stays set through all the steps below, so choosing the wrong body would show
    // in the result.
    email.body = u"plain <b>"_s;
    const QString url = u"https://b.test/p"_s;

    email.htmlBody = u"<p>exact</p>"_s;
    EXPECT_EQ(formattedEmailHTML(email), u"<p>exact</p>"_s);

    // An empty HTML body counts as none, both for showsHTMLBody and for the page, so the text is
    // converted and its "<b>" shows as characters.
    email.htmlBody = u""_s;
    EXPECT_FALSE(showsHTMLBody(email));
    EXPECT_EQ(formattedEmailHTML(email), plainTextToHTML(u"plain <b>"_s));

    // The picture referenced in place is not appended again; the one the page does not show is.
    email.htmlBody = u"<img src=\"cid:p1\">"_s;
    email.attachments = { bodyAttachment(u"in.png"_s, u"image/png"_s, url, u"p1"_s),
        bodyAttachment(u"out.png"_s, u"image/png"_s, u"https://b.test/q"_s) };
    EXPECT_EQ(formattedEmailHTML(email),
        u"<img src=\"https://b.test/p\">"_s + appendedBlock({ u"https://b.test/q"_s, u"out.png"_s }));

    // The converted text refers to neither picture, so both go below it in list order, including
    // the one that has a content id.
    email.htmlBody.reset();
    EXPECT_EQ(formattedEmailHTML(email),
        plainTextToHTML(email.body)
            + appendedBlock({ u"https://b.test/p"_s, u"in.png"_s, u"https://b.test/q"_s, u"out.png"_s }));
}

TEST(PlainTextToHTML, FindsTheLinksPythonsReFindsWithThePattern)
{
    // Python's re over str: \s is Unicode's white space, as our scanner's.
    const QStringList texts = {
        u"httphttps://a.test/x http://"_s,
        u"hhttp://b.test/\u2003next\u3000https://c.test/\u00a0d"_s,
        u"(https://d.test/path), 'https://e.test/'; http:/no https:/no"_s,
        u"https://f.test/\u00e9\u4e2d<tag> https://g.test/&amp;\"x\""_s,
        // Python also counts the separators U+001C to U+001F as white space, Unicode does not.
        u"HTTPS://upper.test https://h.test/\u2028line\u0085next \thttps://i.test\v"_s,
    };
    // All texts go to Python as one JSON array and come back as one, so a single process is enough
    // and quotes or line separators inside a text can't be taken for the end of an entry.
    QJsonArray inputs;
    for (const QString& text : texts)
        inputs.append(text);
    QProcess python;
    python.start(debianPython(), { u"-c"_s, uR"(import json, re, sys
pattern = re.compile(r'https?://[^\s<>"]+')
out = []
for text in json.load(sys.stdin):
    escaped = text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
    out.append(pattern.sub(lambda m: '<a href="' + m.group(0) + '">' + m.group(0) + '</a>', escaped))
print(json.dumps(out))
)"_s });
    ASSERT_TRUE(python.waitForStarted());
    python.write(QJsonDocument(inputs).toJson());
    // json.load reads until the input ends. Without this call Python would keep waiting, and the
    // wait below, which has no time limit, would never return.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(-1));
    const QJsonArray expected = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // A script that fails prints no JSON, which parses to an empty array. The sizes then differ,
    // Python's error text is shown, and the test stops before the loop compares against missing
    // entries.
    ASSERT_EQ(expected.size(), texts.size()) << python.readAllStandardError().toStdString();
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(plainTextToHTML(texts[i]), preOpen + expected[i].toString() + u"</pre>"_s)
            << texts[i].toStdString();
}
