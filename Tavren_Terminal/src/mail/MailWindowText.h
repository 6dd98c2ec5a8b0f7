#pragma once

#include "mail/ClientEmail.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavren {

// The alert the mail window shows for a failed send: access refusal wins over the plain failure.
enum class MailSendAlert { none, internetEmailAccess, sendFailed };

// The words of the mail window, as plain functions of what the session publishes.
namespace MailWindowText {

// "Inbox", "Sent", "Trash", "Junk", "Search Results", else the custom folder's own name.
QString folderTitle(const QString& folder);
// The list's empty view: "No results" while a search is shown, else the folder's sentence.
QString emptyText(const QString& folder, bool isSearching);
QString emptySymbol(const QString& folder, bool isSearching);
// "(50 of 120)" while more remain on the board, else "(120)".
QString countText(qsizetype loaded, qint64 total);
// "Load More (50 of 120)", or none when everything is loaded.
std::optional<QString> loadMoreText(qsizetype loaded, qint64 total);

// The board's name and " — Mail"; the message pane of the home window has no title.
QString windowTitle(const QString& boardName, bool messagePane);
// The connection line at the left of the toolbar.
QString connectionText(bool isMailConnected, bool isReconnecting);

// The correspondent of a row: the board user, else the outside address, else "Unknown".
QString displayName(const ClientEmail& email, bool showFrom);
// Month, day and the whole year in `locale`'s own form and the local time zone.
QString dateText(const QDateTime& date, const QLocale& locale = QLocale());
// The row's size hint; none for an empty or unknown size.
std::optional<QString> sizeText(qint64 bytes);

QString deleteFolderMessage(const std::optional<QString>& folder, qsizetype folderCount);
QString deleteFoldersItem(qsizetype count);
// The folder names of a sidebar selection that are custom folders, in the selection's order.
QStringList customFoldersOf(const QStringList& selected, const QStringList& customFolders);

MailSendAlert sendAlert(const std::optional<QString>& lastSendError, bool emailAccessDenied);
QString accessDeniedMessage(const std::optional<QString>& lastSendError);
QString sendFailedMessage(const std::optional<QString>& lastSendError);

} // namespace MailWindowText

} // namespace tavren
