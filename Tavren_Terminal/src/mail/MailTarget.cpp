/*
 * Builds message targets bound to a live session and answers questions about them from the copied
 * entry, folder and user name, so those answers need no session.
 */
#include "mail/MailTarget.h"

#include "mail/MailSession.h"

#include <QPointer>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

MailTarget MailTarget::inSession(MailSession& session, const ClientEmail& email)
{
    return inSession(session, email, session.emailFolder());
}

MailTarget MailTarget::inSession(MailSession& session, const ClientEmail& email, const QString& folder)
{
    // The weak pointer lets a target outlive its session; neither lookup here starts a new one.
    const QPointer<MailSession> weak(&session);
    const SessionLookup lookup = [weak] { return weak.data(); };
    return MailTarget { email, folder, session.favorite().id, session.username(), lookup, lookup };
}

QString MailTarget::id() const
{
    return idOf(board, email.id);
}

QString MailTarget::idOf(const QUuid& board, qint64 messageId)
{
    // Equality compares this text, so folder and read state play no part in it.
    return board.toString(QUuid::WithoutBraces).toUpper() + u'-' + QString::number(messageId);
}

bool MailTarget::isFromMe() const
{
    return email.fromUsername.compare(me, Qt::CaseInsensitive) == 0;
}

bool MailTarget::isSent() const
{
    return folder == u"sent"_s;
}

bool MailTarget::isTrash() const
{
    return folder == u"trash"_s;
}

} // namespace tavren
