#pragma once

#include "mail/ComposeAttachment.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

// One message being written.  A plain value that identifies itself by `id`; every producer sets every
// field (`blank()` for a new message, the builders of ComposeBuilders.h for answers and forwards).
struct ComposeEmailState {
    QUuid id;
    QString to;
    QString subject;
    QString body;
    QString cc;
    QString bcc;
    std::optional<qint64> inReplyTo;
    QList<ComposeAttachment> attachments;

    // A fresh, empty draft with a new id.
    static ComposeEmailState blank();

    // "Reply" when it answers a message, else "Forward" for a subject beginning "Fwd:" exactly, else "New
    // Message".  The window takes it once, when it opens.
    QString windowTitle() const;
    // To and Subject both hold more than spaces and tabs.
    bool canSend() const;

    friend bool operator==(const ComposeEmailState&, const ComposeEmailState&) = default;
};

} // namespace tavren
