/*
 * Builds the spoken text of the chat's painted lines and of the side panel's rows. line() decides
 * by the entry's kind: it hands the paging row to pagingRow(), and turns a message into up to two
 * lines for what stands above it, followed by the text from message(). That text is a list of
 * parts joined with ", ", where an absent part leaves no gap. The functions keep no state.
 */
#include "chat/ChatAccessibleText.h"

#include "chat/ChatDayLabel.h"
#include "chat/ChatRowContent.h"
#include "chat/ChatRowText.h"

using namespace Qt::StringLiterals;

namespace tavren {

namespace {

// The message's words as its row shows them, without the decorations that a reader would spell out.
QString accessibleBody(const ClientChatMessage& message)
{
    // For joins and leaves the stored body is ignored and the sentence is built from the name.
    if (message.type == u"join")
        return message.username + u" joined"_s;
    if (message.type == u"leave")
        return message.username + u" left"_s;
    if (message.type == u"emote")
        return message.username + u' ' + message.body;
    return message.body;
}

QString accessibleAuthor(const ClientChatMessage& message)
{
    if (message.type == u"dm")
        return ChatRowText::dmHeader(message);
    return message.username;
}

} // namespace

QString ChatAccessibleText::message(
    const ClientChatMessage& message, const QDateTime& now, const QLocale& locale)
{
    QStringList parts;
    // An emote's text already begins with the name, so adding the author here would have it read
    // twice.
    if (!ChatRowContent::isSystemKind(message.type) && message.type != u"emote"
        && !message.username.isEmpty())
        parts.append(accessibleAuthor(message));
    if (message.timestamp.isValid())
        parts.append(ChatRowText::timeText(message.timestamp, now, locale));
    const QString body = accessibleBody(message);
    if (!body.isEmpty())
        parts.append(body);
    if (message.attachmentURL)
        parts.append(u"attachment "_s + message.attachmentURL->fileName());
    // An edited "hi" from bob thus reads as "bob", the time, "hi" and "edited", with commas
    // between them.
    if (message.edited)
        parts.append(u"edited"_s);
    return parts.join(u", "_s);
}

QString ChatAccessibleText::separator(const QString& dayLabel, bool showsNew)
{
    return showsNew ? dayLabel + u", NEW"_s : dayLabel;
}

QString ChatAccessibleText::divider()
{
    return u"New messages"_s;
}

QString ChatAccessibleText::pagingRow(bool loading)
{
    return loading ? u"Loading…"_s : u"Load Earlier Messages"_s;
}

QString ChatAccessibleText::roomRow(const QString& room, bool unread, bool current)
{
    QString name = u'#' + room;
    if (unread)
        name += u", new messages"_s;
    if (current)
        name += u", open"_s;
    return name;
}

QString ChatAccessibleText::conversationRow(const QString& user, int unread, bool current)
{
    QString name = user;
    // A count of 0 or below adds nothing to the name.
    if (unread >= 1)
        name += u", %1 unread"_s.arg(unread);
    if (current)
        name += u", open"_s;
    return name;
}

QStringList ChatAccessibleText::line(const ChatListEntry& entry, const ClientChatMessage* message,
    bool loadingHistory, const QDateTime& now, const QLocale& locale)
{
    if (entry.kind == ChatListEntry::Kind::pagingRow)
        return { pagingRow(loadingHistory) };
    // A message entry that comes without its message reads as nothing, which keeps the
    // dereferences below from a null pointer.
    if (entry.kind != ChatListEntry::Kind::message || !message)
        return {};
    QStringList lines;
    if (entry.above.daySeparator)
        lines.append(separator(chatDaySeparatorLabel(message->timestamp), entry.above.separatorShowsNew));
    if (entry.above.unreadDivider)
        lines.append(divider());
    // The class name is needed here: the parameter `message` hides the function of the same name.
    lines.append(ChatAccessibleText::message(*message, now, locale));
    return lines;
}

} // namespace tavren
