#pragma once

#include "mail/ClientEmailDetail.h"
#include "mail/ComposeEmailState.h"

#include <QStringList>

namespace tavren {

// The starting drafts for answering and forwarding a received message, shared by the mail window, the
// conversation view and the row actions.  Pure: each reads only its arguments and gives a fresh id and no
// attachments.

// Who an answer goes to: the outside sender of internet mail, else the board user.
QString composeSenderOf(const ClientEmailDetail& message);
// "\n\n" and every line of `body` behind "> " (a line's CR and a last empty line stay).
QString composeQuotedBody(const QString& body);

ComposeEmailState makeReply(const ClientEmailDetail& message);
// As a reply, with CC naming the other parties of internet mail that are neither the sender nor one of
// `ownAddresses` (letter case ignored).
ComposeEmailState makeReplyAll(const ClientEmailDetail& message, const QStringList& ownAddresses);
ComposeEmailState makeForward(const ClientEmailDetail& message);

} // namespace tavren
