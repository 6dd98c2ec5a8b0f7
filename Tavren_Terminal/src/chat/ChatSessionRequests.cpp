/*
 * Turns what the user does in the chat into JSON objects handed to sendJson. Most actions become
 * slash commands carried as the body of a "message" object, while a few use an object type of
 * their own. Opening a conversation, loading history and offering files also record what they are
 * waiting for and start a timer, so that a missing answer cannot leave them waiting for ever.
 * Files for upload are asked for one at a time, from the head of a queue.
 */
#include "chat/ChatSession.h"

#include "TavrenANSI/Log.h"

#include <QJsonArray>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// Text that begins with a slash gets no special treatment here, which is why the command methods
// below can all go through this one.
void ChatSession::sendMessage(const QString& text)
{
    sendJson(QJsonObject { { u"type"_s, u"message"_s }, { u"body"_s, text } });
}

void ChatSession::sendSimple(const QString& type)
{
    sendJson(QJsonObject { { u"type"_s, type } });
}

void ChatSession::sendTyping()
{
    sendSimple(u"typing"_s);
}

void ChatSession::noteUserTyping()
{
    const QDateTime now = scheduler_->now();
    if (lastTypingSent_ && lastTypingSent_->msecsTo(now) < typingSendInterval.count())
        return;
    // The time is recorded only past this check, so typing while the chat is down does not use up
    // the interval and the first keystroke afterwards can be reported.
    if (!isInPacketMode() || !isChatConnected_)
        return;
    lastTypingSent_ = now;
    sendTyping();
}

void ChatSession::requestDirectory()
{
    sendSimple(u"directory"_s);
}

// A reader that parses JSON numbers as doubles holds integers exactly only up to 2^53, so a larger
// id could change on the way.
void ChatSession::sendReport(const ReportTarget& target, const QString& reason, const QString& note)
{
    // The message number travels as decimal text, never as a JSON number.
    sendJson(QJsonObject { { u"type"_s, u"report"_s }, { u"kind"_s, target.kind },
        { u"id"_s, QString::number(target.contentId) }, { u"reason"_s, reason }, { u"note"_s, note } });
}

void ChatSession::setBlocked(const QString& user, bool blocked)
{
    sendJson(QJsonObject { { u"type"_s, blocked ? u"block"_s : u"unblock"_s }, { u"user"_s, user } });
    if (!blocked)
        return; // the board's "blocks" answer updates the list
    // A block takes effect locally at once, without waiting for the board. System messages stay
    // even when they carry the blocked name.
    chatMessages_.removeIf([&](const ClientChatMessage& message) {
        return message.type != u"system" && message.username.compare(user, Qt::CaseInsensitive) == 0;
    });
    if (dmConversations_.removeIf([&](const ClientDMConversation& conversation) {
            return conversation.otherUser.compare(user, Qt::CaseInsensitive) == 0;
        })
        > 0)
        emit dmConversationsChanged();
    // Case is ignored, so blocking "Ann" when "ann" is already listed adds no second entry and
    // emits nothing.
    if (!blockedUsers_.contains(user, Qt::CaseInsensitive)) {
        blockedUsers_.append(user);
        emit blockedUsersChanged();
    }
}

void ChatSession::open(const std::optional<QString>& room, const std::optional<QString>& dm)
{
    // A direct message wins when both arguments are set. The first character keeps the kind:
    // "@ann" is a user, "#lobby" a room.
    QString target;
    if (dm)
        target = u'@' + *dm;
    else if (room)
        target = u'#' + *room;
    else
        return;
    // Must come before sendSlashCommand, which clears the pending target again when the room is
    // already current. The watchdog started last then finds a different value and does nothing.
    setPendingOpen(target);
    if (!isChatConnected_)
        return; // packet mode opens it
    sendSlashCommand(target);
    watchOpen(target);
}

void ChatSession::sendSlashCommand(const QString& target)
{
    if (target.startsWith(u'@')) {
        sendMessage(u"/dm "_s + target.sliced(1));
        return;
    }
    // The direct message view is left first, because the room behind it may be the wanted one and
    // then no join follows.
    if (viewingDMUser())
        sendMessage(u"/back"_s);
    // The prefix is cut off before comparing, so "#Lobby" matches the channel "lobby". The min
    // keeps sliced within range for an empty target.
    if (chatChannelName()
        && chatChannelName()->compare(
               target.sliced(std::min<qsizetype>(1, target.size())), Qt::CaseInsensitive)
            == 0) {
        setPendingOpen(std::nullopt);
        return;
    }
    sendMessage(u"/join "_s + target);
}

bool ChatSession::canLoadOlderHistory() const
{
    // Below 100 numbered messages nothing older is requested, whatever hasOlderHistory_ says.
    return hasOlderHistory_ && chatMessages_.numberedCount() >= 100;
}

void ChatSession::loadOlderHistory()
{
    if (!canLoadOlderHistory() || isLoadingHistory_)
        return;
    // The oldest message that has a number marks where the request starts. Without one there is
    // nothing to refer to, and the dereference of dbMessageId below relies on it.
    const std::optional<qsizetype> anchor = chatMessages_.firstNumberedIndex();
    if (!anchor)
        return;
    isLoadingHistory_ = true;
    emit historyStateChanged();
    sendMessage(u"/history "_s + QString::number(*chatMessages_.at(*anchor).dbMessageId));
    // Silence counts as the end of the history: loading stops and canLoadOlderHistory turns false.
    scheduler_->schedule(historyTimeout, this, [this] {
        if (!isLoadingHistory_)
            return;
        isLoadingHistory_ = false;
        hasOlderHistory_ = false;
        emit historyStateChanged();
    });
}

void ChatSession::requestChatUpload(const QUrl& fileURL)
{
    if (!isChatConnected_) {
        Log::debug(
            [] { return std::string("[ChatSession] Upload asked for without a chat connection — dropped"); });
        return;
    }
    queuedChatFiles_.append(fileURL);
    // Only a file that enters an empty queue sends a request. With two files added in a row, the
    // second waits until the first has left the queue.
    if (queuedChatFiles_.size() == 1) {
        pendingUploadURL_.reset();
        askForNextUpload();
    }
    emit uploadStateChanged();
}

std::optional<QUrl> ChatSession::pendingChatFileURL() const
{
    if (queuedChatFiles_.isEmpty())
        return std::nullopt;
    return queuedChatFiles_.first();
}

void ChatSession::askForNextUpload()
{
    // Cancelled first, so that a timer started for an earlier file cannot drop the one now at the
    // head.
    uploadAnswerTask_.cancel();
    if (queuedChatFiles_.isEmpty())
        return;
    sendMessage(u"/share"_s);
    uploadAnswerTask_ = scheduler_->schedule(uploadAnswerLimit, this, [this] { uploadAnswerMissing(); });
}

void ChatSession::uploadAnswerMissing()
{
    if (queuedChatFiles_.isEmpty())
        return;
    // Only the head is given up; the next file gets its own request and a full waiting time.
    const QUrl dropped = queuedChatFiles_.takeFirst();
    Log::debug([&] {
        return "[ChatSession] No uploadReady for " + dropped.fileName().toStdString() + " in 30 s — dropped";
    });
    askForNextUpload();
    emit uploadStateChanged();
}

void ChatSession::dropUploadQueue()
{
    uploadAnswerTask_.cancel();
    if (queuedChatFiles_.isEmpty())
        return;
    Log::debug([&] {
        return "[ChatSession] Connection ended — " + std::to_string(queuedChatFiles_.size())
            + " waiting upload(s) dropped";
    });
    queuedChatFiles_.clear();
    emit uploadStateChanged();
}

void ChatSession::toggleReaction(const QString& name, qint64 messageId, bool selfReacted)
{
    // For message 42 and the name "heart" this sends "/react heart 42", or "/unreact heart 42" if
    // the user had already reacted.
    sendMessage((selfReacted ? u"/unreact "_s : u"/react "_s) + name + u' ' + QString::number(messageId));
}

void ChatSession::editMessage(qint64 messageId, const QString& oldBody, const QString& newBody)
{
    if (newBody == oldBody)
        return;
    sendMessage(u"/edit "_s + QString::number(messageId) + u' ' + newBody);
}

void ChatSession::deleteMessage(qint64 messageId)
{
    sendMessage(u"/delete "_s + QString::number(messageId));
}

void ChatSession::requestWho()
{
    sendMessage(u"/who"_s);
}

void ChatSession::requestRoomList()
{
    sendMessage(u"/list"_s);
}

void ChatSession::mute(const QString& target, ChatMuteDuration duration)
{
    sendMessage(muteCommand(target, duration));
}

void ChatSession::unmute(const QString& target)
{
    sendMessage(u"/unmute "_s + target);
}

void ChatSession::setNotifyLevel(const QString& target, const QString& level)
{
    sendMessage(u"/notify "_s + target + u' ' + level);
}

} // namespace tavren
