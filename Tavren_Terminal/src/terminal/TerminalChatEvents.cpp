/*
 * Applies a board's JSON events to state that lives elsewhere: the settings, the notifier and the
 * session. handleChatEvent() branches on the event's type, and its two direct-message branches
 * name the board through boardKey(), so that they reach the same stored entries. A listed
 * conversation also moves names out of an older dismissed list into the closed-conversation store.
 * handleUnreadCount() is a separate entrance that touches the session alone.
 */
#include "terminal/TerminalChatEvents.h"

#include "chat/ClosedDMStore.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "terminal/TerminalSession.h"
#include "transfers/FileTransferManager.h"

#include "TavrenANSI/Log.h"

#include <QJsonArray>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString TerminalChatEvents::boardKey(const TerminalSession& session)
{
    return session.host() + u'_' + QString::number(session.port());
}

QDateTime TerminalChatEvents::parseDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODateWithMs);
    return date;
}

void TerminalChatEvents::handleChatEvent(
    TerminalSession& session, const QJsonObject& json, const Services& services)
{
    Defaults& defaults = services.defaults ? *services.defaults : Defaults::standard();
    const QJsonValue typeValue = json.value("type"_L1);
    // An event whose type is missing or not a string counts as "message", which matches no branch
    // below and so changes nothing.
    const QString type = typeValue.isString() ? typeValue.toString() : u"message"_s;

    if (type == "notification"_L1) {
        ChatNotifier& notifier = services.notifier ? *services.notifier : ChatNotifier::shared();
        std::optional<ChatBoard> board;
        if (session.favorite())
            board = ChatBoard::of(*session.favorite());
        notifier.handleNotificationEvent(json, board);
    } else if (type == "dmView"_L1) {
        const QJsonValue user = json.value("user"_L1);
        if (user.isString())
            ClosedDMStore::reopenDM(defaults, user.toString(), boardKey(session));
    } else if (type == "dmList"_L1) {
        moveDismissedConversations(boardKey(session), json, defaults);
    } else if (type == "uploadReady"_L1) {
        const QJsonValue url = json.value("url"_L1);
        if (url.isString() && session.fileTransferManager().resolveURL(url.toString())) {
            const QString text = url.toString();
            Log::debug([&] { return "[TerminalSession] uploadReady received: " + text.toStdString(); });
        }
    }
}

void TerminalChatEvents::moveDismissedConversations(
    const QString& boardKey, const QJsonObject& json, Defaults& defaults)
{
    const QJsonValue conversations = json.value("conversations"_L1);
    if (!conversations.isArray())
        return;
    // The whole list is checked before the first conversation is moved, so one bad element leaves
    // the settings untouched.
    const QJsonArray entries = conversations.toArray();
    // An array holding anything but objects is not a list of conversations.
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject())
            return;
    }
    const QString legacyKey = ClosedDMStore::legacyKey(boardKey);
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue channel = entry.value("channelName"_L1);
        const QJsonValue other = entry.value("otherUser"_L1);
        if (!channel.isString() || !other.isString())
            continue;
        const QString user = other.toString();
        const QJsonValue at = entry.value("lastMessageAt"_L1);
        const QDateTime date = at.isString() ? parseDate(at.toString()) : QDateTime();
        // Read afresh for each conversation, because the pass before may have rewritten the list.
        // A user who appears twice is therefore moved once: the second time the name is no longer
        // there.
        QStringList dismissed = defaults.value(legacyKey).toStringList();
        if (!dismissed.contains(user))
            continue;
        // The closed mark is made before the name leaves the old list. A missing or unreadable
        // time is passed on as no date, and the conversation still moves.
        ClosedDMStore::markDMClosed(
            defaults, user, date.isValid() ? std::optional(date) : std::nullopt, boardKey);
        dismissed.removeAll(user);
        defaults.setValue(legacyKey, dismissed);
    }
}

void TerminalChatEvents::handleUnreadCount(TerminalSession& session, const QJsonObject& json)
{
    if (json.value("type"_L1).toString() != "unreadCount"_L1)
        return;
    const QJsonValue count = json.value("count"_L1);
    // Only a whole number is a count; 2.5 or "3" count as missing.
    const double number = count.toDouble();
    const bool isInteger = count.isDouble() && number == double(qint64(number));
    // A count that is missing or not whole sets the session back to 0 instead of leaving the
    // earlier number standing.
    session.setUnreadEmailCount(isInteger ? int(number) : 0);
}

} // namespace tavren
