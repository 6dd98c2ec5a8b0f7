#pragma once

#include "MailSessionFixture.h"

#include "mail/MailActions.h"
#include "mail/MailTarget.h"

#include <QJsonArray>

namespace tavren::test {

// A MailActions over a mail session on the scripted transport, with what its callbacks were told.
class MailActionsTest : public MailSessionTest {
protected:
    MailActionsTest()
    {
        actions.onRemoved = [this](const MailTarget& target) { removed.append(target.email.id); };
        actions.onUnreadChanged = [this](const MailTarget& target, bool unread) {
            unreadChanges.append({ target.email.id, unread });
        };
    }

    static ClientEmail mailEntry(
        qint64 id, const QString& from = "bob", qint64 fromUserId = 5, bool unread = false)
    {
        ClientEmail email;
        email.id = id;
        email.fromUserId = fromUserId;
        email.fromUsername = from;
        email.toUsername = "alice";
        email.subject = "Message " + QString::number(id);
        email.date = QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc());
        email.isUnread = unread;
        return email;
    }

    // The session lists `ids` in the inbox, as the board's "emailList" would.
    void listInbox(const QList<qint64>& ids)
    {
        QList<ClientEmail> list;
        for (qint64 id : ids)
            list.append(mailEntry(id));
        session->setEmailList(list);
    }

    QList<qint64> listedIds() const
    {
        QList<qint64> ids;
        for (const ClientEmail& email : session->emailList())
            ids.append(email.id);
        return ids;
    }

    MailTarget target(qint64 id) { return MailTarget::inSession(*session, entryOrMade(id)); }

    ClientEmail entryOrMade(qint64 id) const
    {
        for (const ClientEmail& email : session->emailList())
            if (email.id == id)
                return email;
        return mailEntry(id);
    }

    // A target whose lookups never find a session.
    static MailTarget sessionless(qint64 id)
    {
        MailTarget target { mailEntry(id), "inbox", QUuid::createUuid(), "alice" };
        return target;
    }

    void emailDetail(qint64 id, const QString& subject = "Hello")
    {
        event({ { "type", "emailDetail" }, { "id", id }, { "fromUsername", "bob" }, { "toUsername", "alice" },
            { "subject", subject }, { "body", "Body " + QString::number(id) } });
    }

    // The board's first answer after the packet mode began: the session is connected and runs its queue.
    void comeOnline() { event({ { "type", "unreadCount" }, { "count", 0 } }); }

    qsizetype sentOfType(const QString& type) const
    {
        qsizetype count = 0;
        for (const QJsonObject& frame : transport->sentFrames())
            count += frame.value("type").toString() == type ? 1 : 0;
        return count;
    }

    // The frames sent since the last forgetSent(), as "type" or "type id".
    QStringList sentRequests() const
    {
        QStringList out;
        for (const QJsonObject& frame : transport->sentFrames()) {
            QString line = frame.value("type").toString();
            if (frame.contains("id"))
                line += " " + frame.value("id").toVariant().toString();
            out.append(line);
        }
        return out;
    }

    MailActions actions;
    QList<qint64> removed;
    QList<std::pair<qint64, bool>> unreadChanges;
};

} // namespace tavren::test
