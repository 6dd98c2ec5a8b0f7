/*
 * Derives the starting draft of a reply, a reply to all or a forward from a received message.
 * makeReply() chooses the recipient with composeSenderOf(), marks the subject, quotes the body and
 * records the message's id; makeReplyAll() extends that draft with CC. makeForward() leaves To and
 * inReplyTo empty, so ComposeEmailState::windowTitle() recognizes it by its "Fwd:" subject.
 */
#include "mail/ComposeBuilders.h"

#include <QTimeZone>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The test is case-sensitive: "Re: Hi" stays, while "RE: Hi" becomes "Re: RE: Hi".
QString prefixed(const QString& subject, QLatin1StringView marker)
{
    return subject.startsWith(marker) ? subject : marker + u' ' + subject;
}

bool isOtherParty(const QString& candidate, const QStringList& ownLowered, const QString& senderLowered)
{
    const QString lowered = candidate.toLower();
    return !ownLowered.contains(lowered) && lowered != senderLowered;
}

} // namespace

QString composeSenderOf(const ClientEmailDetail& message)
{
    if (message.isExternal && message.externalFrom)
        return *message.externalFrom;
    return message.fromUsername;
}

QString composeQuotedBody(const QString& body)
{
    // split() keeps empty parts, so a body of two lines gives two quoted lines and an empty body
    // still gives a single "> ".
    const QStringList lines = body.split(u'\n');
    QStringList quoted;
    quoted.reserve(lines.size());
    for (const QString& line : lines)
        quoted.append(u"> "_s + line);
    return u"\n\n"_s + quoted.join(u'\n');
}

ComposeEmailState makeReply(const ClientEmailDetail& message)
{
    ComposeEmailState state = ComposeEmailState::blank();
    state.to = composeSenderOf(message);
    state.subject = prefixed(message.subject, "Re:"_L1);
    state.body = composeQuotedBody(message.body);
    state.inReplyTo = message.id;
    return state;
}

ComposeEmailState makeReplyAll(const ClientEmailDetail& message, const QStringList& ownAddresses)
{
    ComposeEmailState state = makeReply(message);
    const QString sender = composeSenderOf(message).toLower();
    QStringList own;
    for (const QString& address : ownAddresses)
        own.append(address.toLower());
    QStringList copies;
    if (message.externalTo && !message.externalTo->isEmpty()
        && isOtherParty(*message.externalTo, own, sender))
        copies.append(*message.externalTo);
    // Adds something only when isExternal is false; otherwise the outside sender is already in To
    // and isOtherParty() refuses it.
    if (message.externalFrom && !message.externalFrom->isEmpty()
        && isOtherParty(*message.externalFrom, own, sender)
        && !copies.contains(*message.externalFrom, Qt::CaseInsensitive))
        copies.append(*message.externalFrom);
    state.cc = copies.join(", "_L1);
    return state;
}

ComposeEmailState makeForward(const ClientEmailDetail& message)
{
    ComposeEmailState state = ComposeEmailState::blank();
    state.subject = prefixed(message.subject, "Fwd:"_L1);
    const QString origin = message.externalFrom
        ? message.fromUsername + u" <"_s + *message.externalFrom + u'>'
        : message.fromUsername;
    // Converted to UTC first because the "+0000" is fixed text: 14:00 at +02:00 is written as
    // 12:00:00 +0000.
    const QString date
        = message.date.toTimeZone(QTimeZone::utc()).toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
    state.body = u"\n\n---------- Forwarded message ----------\nFrom: "_s + origin + u"\nDate: "_s + date
        + u"\nSubject: "_s + message.subject + u"\n\n"_s + message.body;
    return state;
}

} // namespace tavren
