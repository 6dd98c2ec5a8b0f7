#pragma once

#include "mail/ClientEmail.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tavren {

struct MailOpenRequest;

// What the mail window selects and opens, as plain functions of the list it shows.
namespace MailListSelection {

// After deleting `deleted` from `shown` (display order): the row after the last deleted one, else, when
// that was the bottom row, the nearest row above it that stays; none when nothing of `shown` was deleted.
std::optional<qint64> nextAfterDelete(const QList<ClientEmail>& shown, const QSet<qint64>& deleted);

// The conversation to load for `id` instead of the single message: only when conversations are on and the
// listed entry heads a conversation of two or more.
std::optional<qint64> conversationToOpen(const QList<ClientEmail>& list, qint64 id, bool isThreaded);

// The first listed entry the window was opened for: the message itself, or one of its conversation.
std::optional<ClientEmail> openOnConnectEntry(const QList<ClientEmail>& list, const MailOpenRequest& request);

// The query a search field submits: trimmed of blanks and line breaks; none when nothing is left.
std::optional<QString> searchQuery(const QString& text);
// The folder to show again when the search field is cleared: the one shown before, or the inbox when
// the search replaced it.
QString folderAfterSearch(const QString& emailFolder);

// The message ids of dropped texts: signed 64-bit decimals with an optional sign; anything else is skipped.
QList<qint64> droppedMessageIds(const QStringList& texts);

} // namespace MailListSelection

} // namespace tavren
