#include "mail/EmailBodyHTML.h"

#include <QRegularExpression>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Where a reference "cid:" + id may end.
bool endsReference(const QString& html, qsizetype at)
{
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
    const QString url = attachmentURLText(*attachment.url);
    if (html.contains(url) || html.contains(escapeHTMLAttribute(url)))
        return true;
    return html.contains(u"alt=\""_s + attachment.filename + u'"')
        || html.contains(u"alt=\""_s + escapeHTMLAttribute(attachment.filename) + u'"');
}

const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(
        u"https?://[^\\s<>\"]+"_s, QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

QString escapeHTMLText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString escapeHTMLAttribute(const QString& text)
{
    QString out = escapeHTMLText(text);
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
        if (!endsReference(html, end))
            continue;
        if (from == 0)
            out.reserve(html.size() + replacement.size());
        out.append(QStringView(html).sliced(from, at - from));
        out.append(replacement);
        from = end;
        at = end - 1;
    }
    if (from == 0)
        return html;
    out.append(QStringView(html).sliced(from));
    return out;
}

QString attachmentURLText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString rewriteContentIds(QString html, const QList<ClientEmailAttachment>& attachments)
{
    for (const ClientEmailAttachment& attachment : attachments) {
        if (!hasContentId(attachment) || !attachment.url)
            continue;
        html = replaceContentIdReferences(
            html, *attachment.contentId, escapeHTMLAttribute(attachmentURLText(*attachment.url)));
    }
    return html;
}

QString appendImageAttachments(const QString& html, const QList<ClientEmailAttachment>& attachments)
{
    QString block;
    for (const ClientEmailAttachment& attachment : attachments) {
        if (!isPicture(attachment) || !attachment.url || pageShows(html, attachment))
            continue;
        block += u"\n<div style=\"margin-bottom:12px;\"><img src=\""_s
            + escapeHTMLAttribute(attachmentURLText(*attachment.url)) + u"\" alt=\""_s
            + escapeHTMLAttribute(attachment.filename)
            + u"\" style=\"max-width:100%;height:auto;border-radius:4px;\"></div>"_s;
    }
    if (block.isEmpty())
        return html;
    return html + u"\n<div style=\"margin-top:16px;\">"_s + block + u"\n</div>"_s;
}

QString plainTextToHTML(const QString& text)
{
    static const QString open
        = u"<pre style=\"white-space:pre-wrap;word-wrap:break-word;"
          "font-family:-apple-system,system-ui,sans-serif;font-size:14px;margin:0;\">"_s;
    const QString escaped = escapeHTMLText(text);
    QString out;
    out.reserve(open.size() + escaped.size() + escaped.size() / 8 + 8);
    out += open;
    // Built front to back in one pass: the same text as replacing the matches from the last to the first.
    qsizetype from = 0;
    const QRegularExpression& pattern = linkPattern();
    if (pattern.isValid()) {
        QRegularExpressionMatchIterator matches = pattern.globalMatch(escaped);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QStringView link = match.capturedView();
            out += QStringView(escaped).sliced(from, match.capturedStart() - from);
            out += u"<a href=\""_s;
            out += link;
            out += u"\">"_s;
            out += link;
            out += u"</a>"_s;
            from = match.capturedEnd();
        }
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
    const QString html = showsHTMLBody(email) ? rewriteContentIds(*email.htmlBody, email.attachments)
                                              : plainTextToHTML(email.body);
    return appendImageAttachments(html, email.attachments);
}

} // namespace tavren
