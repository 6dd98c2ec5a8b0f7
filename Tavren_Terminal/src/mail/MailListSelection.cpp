/*
 * Answers the mail window's questions about selecting, opening, searching and dropping from the
 * arguments alone, without keeping state. Lists are searched by id from the front, except after a
 * deletion, where the search starts at the bottom.
 */
#include "mail/MailListSelection.h"

#include "mail/MailSession.h"

namespace tavren::MailListSelection {

using namespace Qt::Literals::StringLiterals;

std::optional<qint64> nextAfterDelete(const QList<ClientEmail>& shown, const QSet<qint64>& deleted)
{
    qsizetype last = -1;
    // Looks for the lowest deleted row. With ids 10, 20, 30, 40 and 20 and 30 deleted, it is row 2
    // and the result is 40.
    for (qsizetype at = shown.size() - 1; at >= 0; --at) {
        if (deleted.contains(shown[at].id)) {
            last = at;
            break;
        }
    }
    if (last < 0)
        return std::nullopt;
    if (last + 1 < shown.size())
        return shown[last + 1].id;
    // Reached only when the bottom row was deleted. Rows above may be deleted too and are passed
    // over: with 30 and 40 deleted, the result is 20.
    for (qsizetype at = last - 1; at >= 0; --at)
        if (!deleted.contains(shown[at].id))
            return shown[at].id;
    return std::nullopt;
}

std::optional<qint64> conversationToOpen(const QList<ClientEmail>& list, qint64 id, bool isThreaded)
{
    if (!isThreaded)
        return std::nullopt;
    for (const ClientEmail& email : list) {
        // The first entry with the id decides; later ones are not looked at, even when it heads no
        // conversation.
        if (email.id != id)
            continue;
        if (email.threadCount > 1 && email.threadId)
            return email.threadId;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ClientEmail> openOnConnectEntry(const QList<ClientEmail>& list, const MailOpenRequest& request)
{
    for (const ClientEmail& email : list)
        if (email.id == request.id || (request.thread && email.threadId == request.thread))
            return email;
    return std::nullopt;
}

std::optional<QString> searchQuery(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString folderAfterSearch(const QString& emailFolder)
{
    return emailFolder == u"search" ? u"inbox"_s : emailFolder;
}

QList<qint64> droppedMessageIds(const QStringList& texts)
{
    QList<qint64> ids;
    for (const QString& text : texts) {
        // toLongLong alone would take blanks around the digits.
        bool digitsOnly = !text.isEmpty();
        for (qsizetype at = 0; at < text.size() && digitsOnly; ++at) {
            const char16_t c = text[at].unicode();
            const bool sign = at == 0 && (c == u'+' || c == u'-');
            digitsOnly = sign || (c >= u'0' && c <= u'9');
        }
        // A lone sign passes the character check and a number too large for 64 bits does as well;
        // the conversion then reports failure and the text is skipped.
        bool ok = false;
        const qint64 id = digitsOnly ? text.toLongLong(&ok, 10) : 0;
        if (ok)
            ids.append(id);
    }
    return ids;
}

} // namespace tavren::MailListSelection
