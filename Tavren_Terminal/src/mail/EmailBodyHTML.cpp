/*
 * Builds the HTML shown for one message: its own HTML with "cid:" references pointed at attachment
 * addresses, or its text escaped and linked, then the pictures the page lacks. The rewriting step
 * records which content ids it found, and the appending step uses that set to avoid searching a
 * large page again for each of them. The functions share no state. Attachment names and addresses
 * are escaped before they enter an attribute written here.
 */
#include "mail/EmailBodyHTML.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Where a reference "cid:" + id may end.
bool endsReference(const QString& html, qsizetype at)
{
    // The end of the text counts as an end, which also stops the scan in rewriteReferences, as
    // that loop has no bounds check of its own.
    if (at >= html.size())
        return true;
    const QChar c = html[at];
    return c == u'"' || c == u'\'' || c == u')' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'
        || c == u'>';
}

bool isPicture(const ClientEmailAttachment& attachment)
{
    return attachment.mimeType.startsWith(u"image/"_s);
}

bool hasContentId(const ClientEmailAttachment& attachment)
{
    return attachment.contentId && !attachment.contentId->isEmpty();
}

// Whether the HTML already shows the picture: by its reference, its address or its name.
bool pageShows(const QString& html, const ClientEmailAttachment& attachment)
{
    if (hasContentId(attachment) && html.contains(*attachment.contentId))
        return true;
    // The URL must be present; appendPictures checks that before calling. Both spellings are
    // searched because a page may write an "&" in an address as it is or as "&amp;".
    const QString url = attachmentURLText(*attachment.url);
    if (html.contains(url) || html.contains(escapeHTMLAttribute(url)))
        return true;
    return html.contains(u"alt=\""_s + attachment.filename + u'"')
        || html.contains(u"alt=\""_s + escapeHTMLAttribute(attachment.filename) + u'"');
}

// Whether the character may be part of a link: the pattern https?://[^\\s<>"]+ with \\s as Unicode's white
// space.
bool isLinkCharacter(QChar c)
{
    return !c.isSpace() && c != u'<' && c != u'>' && c != u'"';
}

// The next link of `text` at or after `from`, as the pattern's leftmost match: its start and end, or none.
std::optional<std::pair<qsizetype, qsizetype>> nextLink(QStringView text, qsizetype from)
{
    for (qsizetype at = text.indexOf(u"http"_s, from); at >= 0; at = text.indexOf(u"http"_s, at + 1)) {
        qsizetype end = at + 4;
        if (end < text.size() && text[end] == u's')
            ++end;
        if (!text.sliced(end).startsWith(u"://"_s))
            continue;
        end += 3;
        const qsizetype first = end;
        while (end < text.size() && isLinkCharacter(text[end]))
            ++end;
        if (end > first)
            return std::pair { at, end };
    }
    return std::nullopt;
}

} // namespace

QString escapeHTMLText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'&' && c != u'<' && c != u'>')
            continue;
        // Text between special characters is copied as a whole run. For "a<b" this appends "a" and
        // "&lt;" and moves the run to 2; the "b" is appended after the loop.
        out.append(data + run, i - run);
        out += c == u'&' ? u"&amp;"_s : c == u'<' ? u"&lt;"_s : u"&gt;"_s;
        run = i + 1;
    }
    // Each hit sets the run to at least 1, so zero means nothing was found and the text is
    // returned without building a copy.
    if (run == 0)
        return text;
    out.append(data + run, size - run);
    return out;
}

QString escapeHTMLAttribute(const QString& text)
{
    QString out = escapeHTMLText(text);
    // Quotes are replaced last; otherwise the "&" of "&quot;" would itself be escaped.
    out.replace(u'"', u"&quot;"_s);
    return out;
}

QString replaceContentIdReferences(const QString& html, const QString& contentId, const QString& replacement)
{
    const QString reference = u"cid:"_s + contentId;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = html.indexOf(reference); at >= 0; at = html.indexOf(reference, at + 1)) {
        const qsizetype end = at + reference.size();
        // For the id "img1", "cid:img10" is passed over because "0" doesn't end a reference, while
        // "cid:img1" before a quote is replaced.
        if (!endsReference(html, end))
            continue;
        if (from == 0)
            out.reserve(html.size() + replacement.size());
        out.append(QStringView(html).sliced(from, at - from));
        out.append(replacement);
        from = end;
        // The loop adds one, so the search resumes exactly at the end of the reference, in the
        // original text; the replacement is never searched.
        at = end - 1;
    }
    // A replaced reference ends at 4 or later, so zero means that none was found.
    if (from == 0)
        return html;
    out.append(QStringView(html).sliced(from));
    return out;
}

QString attachmentURLText(const QUrl& url)
{
    // The pages written here and the search in pageShows use this one form, so an address inserted
    // earlier is recognised later.
    return url.toString(QUrl::FullyEncoded);
}

namespace {

// One pass over the page for every reference at once; `replaced` learns the ids that were found.
QString rewriteReferences(
    const QString& html, const QList<ClientEmailAttachment>& attachments, QSet<QString>* replaced)
{
    // Collecting the addresses first lets one pass serve all attachments. When two share a content
    // id, the first one with a URL wins.
    QHash<QString, QString> urls;
    for (const ClientEmailAttachment& attachment : attachments)
        if (hasContentId(attachment) && attachment.url && !urls.contains(*attachment.contentId))
            urls.insert(*attachment.contentId, escapeHTMLAttribute(attachmentURLText(*attachment.url)));
    if (urls.isEmpty())
        return html;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = html.indexOf(u"cid:"_s); at >= 0; at = html.indexOf(u"cid:"_s, at + 1)) {
        qsizetype end = at + 4;
        while (!endsReference(html, end))
            ++end;
        // The whole id up to its end is looked up, so "img10" can't be taken for "img1". An
        // unknown id stays as written: the copy position doesn't move, and the text goes out with
        // the next piece.
        const auto found = urls.constFind(QStringView(html).sliced(at + 4, end - at - 4).toString());
        if (found == urls.constEnd())
            continue;
        if (from == 0)
            out.reserve(html.size() + html.size() / 8);
        out.append(QStringView(html).sliced(from, at - from));
        out.append(*found);
        if (replaced)
            replaced->insert(found.key());
        from = end;
        at = end - 1;
    }
    if (from == 0)
        return html;
    out.append(QStringView(html).sliced(from));
    return out;
}

QString appendPictures(
    const QString& html, const QList<ClientEmailAttachment>& attachments, const QSet<QString>& shownIds)
{
    QString block;
    for (const ClientEmailAttachment& attachment : attachments) {
        // An attachment without a URL has nothing to load, and one of another type is no picture;
        // neither is appended.
        if (!isPicture(attachment) || !attachment.url)
            continue;
        // A picture whose reference was just pointed at its address is in the page: no scan needed.
        if ((hasContentId(attachment) && shownIds.contains(*attachment.contentId))
            || pageShows(html, attachment))
            continue;
        block += u"\n<div style=\"margin-bottom:12px;\"><img src=\""_s
            + escapeHTMLAttribute(attachmentURLText(*attachment.url)) + u"\" alt=\""_s
            + escapeHTMLAttribute(attachment.filename)
            + u"\" style=\"max-width:100%;height:auto;border-radius:4px;\"></div>"_s;
    }
    // Without this the page would gain an empty, spaced block even when no picture is missing.
    if (block.isEmpty())
        return html;
    return html + u"\n<div style=\"margin-top:16px;\">"_s + block + u"\n</div>"_s;
}

} // namespace

QString rewriteContentIds(QString html, const QList<ClientEmailAttachment>& attachments)
{
    return rewriteReferences(html, attachments, nullptr);
}

QString appendImageAttachments(const QString& html, const QList<ClientEmailAttachment>& attachments)
{
    // No ids are known to be shown here, so each picture is looked for in the HTML.
    return appendPictures(html, attachments, {});
}

QString plainTextToHTML(const QString& text)
{
    static const QString open
        = u"<pre style=\"white-space:pre-wrap;word-wrap:break-word;"
          "font-family:-apple-system,system-ui,sans-serif;font-size:14px;margin:0;\">"_s;
    // Escaping comes before linking, or the anchors added below would be escaped too. An "&"
    // inside an address is then already "&amp;", as both the attribute and the visible text need.
    const QString escaped = escapeHTMLText(text);
    QString out;
    out.reserve(open.size() + escaped.size() + escaped.size() / 8 + 8);
    out += open;
    // Built front to back in one pass: the same text as replacing the matches from the last to the first.
    qsizetype from = 0;
    // Each search starts where the last link ended, so links never overlap and the pass stays
    // linear.
    for (auto link = nextLink(escaped, 0); link; link = nextLink(escaped, link->second)) {
        const QStringView linkText = QStringView(escaped).sliced(link->first, link->second - link->first);
        out += QStringView(escaped).sliced(from, link->first - from);
        out += u"<a href=\""_s;
        // A double quote ends a link in isLinkCharacter, so the address can't close this attribute
        // early.
        out += linkText;
        out += u"\">"_s;
        out += linkText;
        out += u"</a>"_s;
        from = link->second;
    }
    out += QStringView(escaped).sliced(from);
    out += u"</pre>"_s;
    return out;
}

bool showsHTMLBody(const ClientEmailDetail& email)
{
    return email.htmlBody && !email.htmlBody->isEmpty();
}

QString formattedEmailHTML(const ClientEmailDetail& email)
{
    // Missing and empty HTML both lead here. Content ids are not resolved in plain text, but
    // picture attachments are still appended.
    if (!showsHTMLBody(email))
        return appendImageAttachments(plainTextToHTML(email.body), email.attachments);
    QSet<QString> shown;
    const QString html = rewriteReferences(*email.htmlBody, email.attachments, &shown);
    return appendPictures(html, email.attachments, shown);
}

} // namespace tavren
