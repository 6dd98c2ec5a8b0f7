/*
 * Turns a mail thread into HTML: a style block for the page and one envelope per message, each a
 * header bar above a body. conversationHTML walks the messages in order, has the caller's
 * formatter turn each date into text, and passes both to envelope, which takes the body markup
 * from conversationBody. The name helpers return raw text and leave the escaping to envelope. The
 * class names in conversationStyle must match those envelope writes, or the bars lose their look.
 */
#include "mail/ThreadConversationHTML.h"

#include "mail/EmailBodyHTML.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString conversationStyle(bool forceLight)
{
    const QString background = forceLight ? u"#e8e8ec"_s : u"#3a3a3c"_s;
    const QString text = forceLight ? u"#1c1c1e"_s : u"#e5e5e7"_s;
    const QString date = forceLight ? u"#6e6e73"_s : u"#98989d"_s;
    return u"<style>\n"
           ".msg-envelope { margin-bottom: 0; }\n"
           ".msg-header { display: flex; justify-content: space-between; align-items: baseline; "
           "padding: 8px 12px; background-color: "_s
        + background + u"; color: "_s + text
        + u"; }\n"
          ".msg-from { font-size: 0.95em; }\n"
          ".msg-date { color: "_s
        + date
        + u"; font-size: 0.82em; white-space: nowrap; margin-left: 12px; }\n"
          ".msg-body { padding: 8px 0 16px 0; }\n"
          "</style>\n"_s;
}

// The result is raw text with literal angle brackets around the address, so it has to be escaped
// before it goes into HTML, as envelope does; otherwise a browser would take the address for a
// tag.
QString senderText(const ClientEmailDetail& email)
{
    return email.externalFrom ? email.fromUsername + u" <"_s + *email.externalFrom + u'>'
                              : email.fromUsername;
}

QString recipientText(const ClientEmailDetail& email)
{
    return email.externalTo ? email.toUsername + u" <"_s + *email.externalTo + u'>' : email.toUsername;
}

QString conversationCountText(qsizetype count)
{
    return QString::number(count) + u" messages"_s;
}

namespace {

QString conversationBody(const ClientEmailDetail& email)
{
    // showsHTMLBody decides before htmlBody is dereferenced, so it may hold only for a message
    // that has one.
    if (showsHTMLBody(email))
        return *email.htmlBody;
    // Escaping comes before the line breaks go in; the other way round the inserted br tags would
    // be escaped too and show as text.
    QString text = escapeHTMLText(email.body);
    text.replace(u'\n', u"<br>"_s);
    return u"<pre style=\"white-space:pre-wrap;font-family:inherit;margin:0;\">"_s + text + u"</pre>"_s;
}

QString envelope(const ClientEmailDetail& email, const QString& date)
{
    // Only external mail names its recipient; for the rest the bar shows the sender and date
    // alone.
    const QString recipient
        = email.isExternal ? u" \u2192 "_s + escapeHTMLText(recipientText(email)) : QString();
    return u"<div class=\"msg-envelope\">\n"
           "  <div class=\"msg-header\">\n"
           "    <div class=\"msg-from\"><strong>"_s
        + escapeHTMLText(senderText(email)) + u"</strong>"_s + recipient
        + u"</div>\n"
          "    <div class=\"msg-date\">"_s
        + date
        + u"</div>\n"
          "  </div>\n"
          "  <div class=\"msg-body\">"_s
        + conversationBody(email) + u"</div></div>"_s;
}

} // namespace

// An empty list gives an empty string, and an empty dateText leaves the date cells blank instead
// of being called, which would throw. The style element is not part of the result.
QString conversationHTML(
    const QList<ClientEmailDetail>& emails, const std::function<QString(const QDateTime&)>& dateText)
{
    QStringList envelopes;
    envelopes.reserve(emails.size());
    for (const ClientEmailDetail& email : emails)
        envelopes.append(envelope(email, dateText ? dateText(email.date) : QString()));
    return envelopes.join(u'\n');
}

} // namespace tavren
