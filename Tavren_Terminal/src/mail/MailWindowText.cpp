/*
 * Picks the mail window's labels, symbol names and alerts from values passed in, keeping no state,
 * so the same arguments and locale give the same words. Folder functions match the built-in
 * lower-case names exactly and treat any other name as a custom folder. Where several conditions
 * can hold at once, the order of the tests decides which one is shown.
 */
#include "mail/MailWindowText.h"

#include "mail/ComposeAttachment.h"
#include "platform/LocaleDateText.h"

namespace tavren::MailWindowText {

using namespace Qt::Literals::StringLiterals;

QString folderTitle(const QString& folder)
{
    if (folder == u"inbox")
        return u"Inbox"_s;
    if (folder == u"sent")
        return u"Sent"_s;
    if (folder == u"trash")
        return u"Trash"_s;
    if (folder == u"junk")
        return u"Junk"_s;
    if (folder == u"search")
        return u"Search Results"_s;
    return folder;
}

QString emptyText(const QString& folder, bool isSearching)
{
    // Tested before the folder, so a search without hits in the inbox does not claim that the
    // inbox is empty.
    if (isSearching)
        return u"No results"_s;
    if (folder == u"inbox")
        return u"Inbox is empty"_s;
    if (folder == u"sent")
        return u"No sent mail"_s;
    if (folder == u"trash")
        return u"Trash is empty"_s;
    if (folder == u"junk")
        return u"No junk mail"_s;
    return u"No messages in "_s + folder;
}

QString emptySymbol(const QString& folder, bool isSearching)
{
    // Follows the same order of cases as emptyText, so that symbol and sentence agree.
    if (isSearching)
        return u"magnifyingglass"_s;
    if (folder == u"inbox")
        return u"tray"_s;
    if (folder == u"sent")
        return u"paperplane"_s;
    if (folder == u"trash")
        return u"trash"_s;
    if (folder == u"junk")
        return u"xmark.bin"_s;
    return u"folder"_s;
}

QString countText(qsizetype loaded, qint64 total)
{
    // Should more be loaded than the total says, such as 121 of 120, the short form "(121)" is
    // used.
    if (loaded < total)
        return u"("_s + QString::number(loaded) + u" of "_s + QString::number(total) + u")"_s;
    return u"("_s + QString::number(loaded) + u")"_s;
}

std::optional<QString> loadMoreText(qsizetype loaded, qint64 total)
{
    // Uses the opposite of countText's test, so the item appears only with the "of" form.
    if (loaded >= total)
        return std::nullopt;
    return u"Load More "_s + countText(loaded, total);
}

QString windowTitle(const QString& boardName, bool messagePane)
{
    if (messagePane)
        return {};
    return boardName + u" \u2014 Mail"_s;
}

QString connectionText(bool isMailConnected, bool isReconnecting)
{
    // An established connection wins even if the reconnecting flag is also set.
    if (isMailConnected)
        return u"Connected"_s;
    if (isReconnecting)
        return u"Reconnecting..."_s;
    return u"Connecting..."_s;
}

QString displayName(const ClientEmail& email, bool showFrom)
{
    const QString& user = showFrom ? email.fromUsername : email.toUsername;
    if (!user.isEmpty())
        return user;
    // The outside address is looked at only when the board name is empty; "Unknown" stands in for
    // an absent address, not an empty one.
    const std::optional<QString>& external = showFrom ? email.externalFrom : email.externalTo;
    return external ? *external : u"Unknown"_s;
}

QString dateText(const QDateTime& date, const QLocale& locale)
{
    // The pattern names the fields wanted, not their order, which the locale decides.
    return localeDateText(date, u"yMMMd", locale);
}

std::optional<QString> sizeText(qint64 bytes)
{
    if (bytes < 1)
        return std::nullopt;
    return ComposeAttachment::sizeText(bytes);
}

QString deleteFolderMessage(const std::optional<QString>& folder, qsizetype folderCount)
{
    // Counts below 2 take the wording with a name; a missing name leaves the quotes empty.
    if (folderCount < 2)
        return u"Delete the folder \""_s + folder.value_or(QString())
            + u"\" and all its messages? This cannot be undone."_s;
    return u"Delete "_s + QString::number(folderCount)
        + u" folders and all their messages? This cannot be undone."_s;
}

QString deleteFoldersItem(qsizetype count)
{
    return u"Delete "_s + QString::number(count) + u" Folders"_s;
}

QStringList customFoldersOf(const QStringList& selected, const QStringList& customFolders)
{
    QStringList out;
    // Built-in folders drop out because they are not in customFolders; a name selected twice would
    // be kept twice.
    for (const QString& name : selected)
        if (customFolders.contains(name))
            out.append(name);
    return out;
}

MailSendAlert sendAlert(const std::optional<QString>& lastSendError, bool emailAccessDenied)
{
    // Tested first because a refusal may come with an error text too, which accessDeniedMessage
    // then shows.
    if (emailAccessDenied)
        return MailSendAlert::internetEmailAccess;
    return lastSendError ? MailSendAlert::sendFailed : MailSendAlert::none;
}

QString accessDeniedMessage(const std::optional<QString>& lastSendError)
{
    // The fixed sentence serves only when there is no error; an empty error text is returned as it
    // is.
    return lastSendError.value_or(u"Internet email requires account verification."_s);
}

QString sendFailedMessage(const std::optional<QString>& lastSendError)
{
    return lastSendError.value_or(u"Failed to send email."_s);
}

} // namespace tavren::MailWindowText
