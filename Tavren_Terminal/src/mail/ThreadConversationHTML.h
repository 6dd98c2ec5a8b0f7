#pragma once

#include "mail/ClientEmailDetail.h"

#include <QList>
#include <QString>

#include <functional>

namespace tavren {

// The one page of a conversation: every message under a header bar of sender, recipient and date.

// The style element of the envelopes; the header bar's colours follow the forced-light setting.
QString conversationStyle(bool forceLight);

// One envelope per message, in order, joined by line feeds.  `dateText` formats each message's date.
QString conversationHTML(
    const QList<ClientEmailDetail>& emails, const std::function<QString(const QDateTime&)>& dateText);

// "fromUsername" or "fromUsername <externalFrom>"; the recipient the same way.
QString senderText(const ClientEmailDetail& email);
QString recipientText(const ClientEmailDetail& email);

// "%lld messages", also for one.
QString conversationCountText(qsizetype count);

} // namespace tavren
