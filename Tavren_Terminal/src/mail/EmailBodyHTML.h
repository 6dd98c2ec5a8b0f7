#pragma once

#include "mail/ClientEmailAttachment.h"
#include "mail/ClientEmailDetail.h"

#include <QList>
#include <QString>

namespace tavren {

// The HTML a reader shows for one message, before the page template goes around it.  Pure and linear in
// the size of the message: a board's message may be tens of megabytes.

// "&", "<" and ">" as entities, in that order; quotes stay.
QString escapeHTMLText(const QString& text);
// "&", "<", ">" and '"' as entities: a board's text placed inside a double-quoted attribute.
QString escapeHTMLAttribute(const QString& text);

// Every "cid:" + `contentId` reference that ends there (a longer id such as "img10" after "img1" is another
// reference) replaced by `replacement`.
QString replaceContentIdReferences(const QString& html, const QString& contentId, const QString& replacement);

// The message's HTML with each "cid:" reference to an attachment that has a content id and a URL pointing
// at that URL.
QString rewriteContentIds(QString html, const QList<ClientEmailAttachment>& attachments);

// Pictures among the attachments that the HTML does not show yet, appended below it; the HTML unchanged
// when there are none.
QString appendImageAttachments(const QString& html, const QList<ClientEmailAttachment>& attachments);

// Plain text as escaped, wrapped text whose http and https addresses are links.
QString plainTextToHTML(const QString& text);

// Whether the message is shown from its HTML (a present, non-empty `htmlBody`) or from its converted text.
bool showsHTMLBody(const ClientEmailDetail& email);

// The formatted view's HTML: the message's own HTML with its "cid:" references resolved, or its converted
// text, then the pictures it does not show.
QString formattedEmailHTML(const ClientEmailDetail& email);

// The URL as it is written into a page.
QString attachmentURLText(const QUrl& url);

} // namespace tavren
