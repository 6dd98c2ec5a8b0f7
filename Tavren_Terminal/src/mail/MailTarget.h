#pragma once

#include "mail/ClientEmail.h"

#include <QString>
#include <QUuid>

#include <functional>

namespace tavren {

class MailSession;

// One message as the target of a row action: the list entry, the folder it is listed in, and how to reach
// its board's mail session.  The mail window's targets lead to its own session; the home window's inbox
// builds targets for boards that may have no live mail session yet, so `open` may start one.
struct MailTarget {
    using SessionLookup = std::function<MailSession*()>;

    ClientEmail email;
    QString folder; // "inbox", "sent", "trash", "junk" or a custom folder's name
    QUuid board; // the board's favourite
    QString me; // the user's own name on that board
    SessionLookup existing = [] { return static_cast<MailSession*>(nullptr); }; // never starts one
    SessionLookup open
        = [] { return static_cast<MailSession*>(nullptr); }; // may start one; null: none to be had

    // A target listed in `session`'s current folder, unless one is given.  Both lookups give that session,
    // held weakly: null once it is gone.
    static MailTarget inSession(MailSession& session, const ClientEmail& email);
    static MailTarget inSession(MailSession& session, const ClientEmail& email, const QString& folder);

    // The board in upper case, "-", the message id in decimal: the same message on two boards differs.
    QString id() const;
    static QString idOf(const QUuid& board, qint64 messageId);

    MailSession* existingSession() const { return existing ? existing() : nullptr; }
    MailSession* openSession() const { return open ? open() : nullptr; }

    // The user sent it: the sender's name is `me` but for letter case.
    bool isFromMe() const;
    bool isSent() const;
    bool isTrash() const;

    // Targets are the same message when their ids are.
    friend bool operator==(const MailTarget& a, const MailTarget& b) { return a.id() == b.id(); }
};

} // namespace tavren
