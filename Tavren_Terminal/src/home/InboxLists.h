#pragma once

#include "favorites/Favorite.h"
#include "home/StatusLookup.h"
#include "mail/ClientEmail.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the home window's inbox tab lists, decided apart from the drawing: the recent mail of every Tavren
// board newest first, the message each entry stands for, and the mailbox rows.
namespace tavren::home {

// One recent mail of a board's record.
struct RecentMail {
    Favorite favorite;
    boardstatus::MailItem mail;

    // The favourite's id text, "-", the mail id in decimal: the same id on two boards is two rows.
    QString id() const;
};

// Every board's recent mail in the record's order, then stably sorted newest first; an entry without a date
// goes after every dated one.  A board without a record gives nothing.
QList<RecentMail> recentMail(const QList<Favorite>& boards, const StatusLookup& status);

// The message a row shows and acts on.  When the board's open session lists the entry's message, that
// message, with the entry's unread flag (the record is what the row is about); otherwise one made from the
// entry: "(no subject)" for an empty subject, `now` for a missing date, a single message in "inbox".
ClientEmail entryEmail(const RecentMail& entry, const QList<ClientEmail>* sessionList, const QDateTime& now);

// The board's name a message row shows: only when two or more boards are listed, so that a single board's
// inbox reads as that board's own list.
std::optional<QString> rowBoardName(const RecentMail& entry, qsizetype boardCount);

inline const QString inboxFolder = QStringLiteral("inbox");

QString recentHeader();
// "Mailbox" below two boards, else "Mailboxes".
QString mailboxesHeader(qsizetype boardCount);

// A mailbox row's second line: "No new mail" without a record or unread mail, else "3 unread".
QString mailboxSubtitle(const std::optional<boardstatus::Status>& status);
// What the row's dot tests: the record's mail count, 0 without one.
qint64 mailboxUnread(const std::optional<boardstatus::Status>& status);

} // namespace tavren::home
