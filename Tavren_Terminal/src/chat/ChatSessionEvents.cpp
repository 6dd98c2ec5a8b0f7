/*
 * Turns the board's JSON chat events into session state and Qt signals. dispatchEvent picks a
 * handler by the event's type text, and a type it does not name goes on to handleMessagePath as a
 * line for the list. A switch of room or direct conversation stashes the old lines under the old
 * key, sets the new names, then restores from the new key, so that order has to hold. People and
 * rooms are kept as lists with hash lookups beside them, and both parts must change together.
 * Listed direct conversations pass through ClosedDMStore.
 */
#include "chat/ChatSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "chat/BoardUrl.h"
#include "chat/ClosedDMStore.h"
#include "platform/Defaults.h"
#include "transfers/FileTransferManager.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Events that must see the merged list: a pending opening burst is flushed before them.
bool isInFlushSet(const QString& type)
{
    // Edits, deletes, reactions and previews look their target up in chatMessages_, so a line
    // still waiting in the opening buffer would not be found.
    static const QStringList types
        = { u"linkPreview"_s, u"reactionUpdated"_s, u"messageEdited"_s, u"messageDeleted"_s,
              u"historyBegin"_s, u"historyEnd"_s, u"searchResults"_s, u"channel"_s, u"dmView"_s };
    return types.contains(type);
}

// The first character of pending is the '@' or '#' that reopenAfterTrim puts there, so "#Lobby"
// matches a room named "lobby". An absent name compares as empty text, and min() keeps sliced() in
// range when pending itself is empty.
bool equalsIgnoringCase(const std::optional<QString>& pending, const std::optional<QString>& name)
{
    if (!pending)
        return false;
    return pending->sliced(std::min<qsizetype>(1, pending->size()))
               .compare(name.value_or(QString()), Qt::CaseInsensitive)
        == 0;
}

} // namespace

void ChatSession::handleChatEvent(const QJsonObject& event)
{
    // An event without a type counts as "message" and so ends in handleMessagePath.
    dispatchEvent(json::text(event, "type"_L1).value_or(u"message"_s), event);
}

void ChatSession::dispatchEvent(const QString& type, const QJsonObject& event)
{
    // The flush must come before the branches below, since they read or replace the list.
    if (openingBuffer_ && isInFlushSet(type))
        flushOpeningBuffer();

    if (type == u"notification") {
        if (notifier_)
            notifier_->handleNotificationEvent(event, favorite());
    } else if (type == u"notifyPrefs") {
        // A missing "prefs" array is applied as an empty list, and the signal still goes out.
        notifyPrefs_ = applyNotifyPrefs(json::objects(json::array(event, "prefs"_L1).value_or(QJsonArray())));
        emit notifyPrefsChanged();
    } else if (type == u"blocks") {
        std::optional<QJsonArray> users = json::array(event, "users"_L1);
        // A missing or unreadable "users" array clears the blocked list, unlike the conversation
        // and channel lists below, which stay as they are when their array is absent.
        blockedUsers_ = users ? json::texts(*users).value_or(QStringList()) : QStringList();
        emit blockedUsersChanged();
    } else if (type == u"reportFiled") {
    } else if (type == u"historyBegin") {
        handleHistoryBegin(event);
    } else if (type == u"historyEnd") {
        handleHistoryEnd();
    } else if (type == u"linkPreview") {
        handleLinkPreview(event);
    } else if (type == u"roomActivity") {
        handleRoomActivity(event);
    } else if (type == u"channel") {
        handleChannel(event);
    } else if (type == u"dmView") {
        handleDMView(event);
    } else if (type == u"dmList") {
        if (std::optional<QJsonArray> list = json::array(event, "conversations"_L1)) {
            dmConversations_.replaceAll(parseDMConversations(json::objects(*list)));
            emit dmConversationsChanged();
        }
    } else if (type == u"channelList") {
        if (std::optional<QJsonArray> list = json::array(event, "channels"_L1)) {
            setChannels(parseChannels(json::objects(*list)));
            emit channelsChanged();
        }
    } else if (type == u"directory") {
        QList<ChatUserPresence> people
            = tavren::parseDirectory(json::objects(json::array(event, "users"_L1).value_or(QJsonArray())));
        sortPeople(people);
        directory_ = std::move(people);
        emit directoryChanged();
    } else if (type == u"userList") {
        handleUserList(event);
    } else if (type == u"messageDeleted") {
        // Removes all lines that carry this number; an event without a number changes nothing.
        if (std::optional<qint64> number = chatEventMessageId(event))
            chatMessages_.removeIf([&](const ClientChatMessage& m) { return m.dbMessageId == number; });
    } else if (type == u"messageEdited") {
        std::optional<qint64> number = chatEventMessageId(event);
        std::optional<QString> body = wholeText(event, "newBody"_L1);
        // Both the number and the new text are required, because an edit without a body would
        // otherwise blank the line. The body goes through setBody so that the shortened and whole
        // forms stay in step.
        if (number && body)
            if (std::optional<qsizetype> row = chatMessages_.firstIndexOfNumber(*number))
                chatMessages_.update(*row, [&](ClientChatMessage& m) {
                    setBody(m, *body);
                    m.edited = true;
                });
    } else if (type == u"reactionUpdated") {
        if (std::optional<qint64> number = chatEventMessageId(event))
            if (std::optional<qsizetype> row = chatMessages_.firstIndexOfNumber(*number))
                chatMessages_.update(
                    *row, [&](ClientChatMessage& m) { m.reactions = parseReactions(event); });
    } else if (type == u"searchResults") {
        handleSearchResults(event);
    } else if (type == u"uploadReady") {
        handleUploadReady(event);
    } else if (type == u"typing") {
        handleTyping(event);
    } else {
        // Any type not named above is treated as a chat line, so an event that should leave no
        // line needs a branch of its own, even an empty one as for reportFiled.
        handleMessagePath(type, event);
    }
}

// MARK: conversations on view

void ChatSession::handleChannel(const QJsonObject& event)
{
    clearBoardError();
    // Must run before the name and the DM user change: it files the lines under conversationKey(),
    // which is built from those two values.
    stashConversation();
    setChatChannelName(json::text(event, "name"_L1));
    if (chatChannelName())
        if (std::optional<qsizetype> at = roomRow(*chatChannelName()); at && chatChannels_[*at].unread != 0) {
            // Only the count changes here, not the rows, so roomRows_ stays valid without another
            // setChannels.
            chatChannels_[*at].unread = 0;
            emit channelsChanged();
        }
    chatChannelTopic_ = json::text(event, "topic"_L1);
    lastReadMessageId_ = json::integer(event, "lastRead"_L1);
    roomOpenedAt_ = scheduler_->now();
    // conversationKey() prefers the DM user over the room, so it has to be cleared before
    // openingTail() asks for the key of this room.
    setViewingDMUser(std::nullopt);
    viewingDMChannel_.reset();
    emit conversationChanged();
    if (onRead)
        onRead(chatChannelName(), std::nullopt);
    // The awaited open is settled only when this is the room that was asked for; the arrival of
    // another room leaves it pending.
    if (equalsIgnoringCase(pendingOpen_, chatChannelName()))
        setPendingOpen(std::nullopt);
    openingTail();
}

// Works like handleChannel but leaves the room name in place; the DM user takes precedence in
// conversationKey(), so the room name does no harm to the cache key.
void ChatSession::handleDMView(const QJsonObject& event)
{
    clearBoardError();
    stashConversation();
    setViewingDMUser(json::text(event, "user"_L1));
    viewingDMChannel_ = json::text(event, "channelName"_L1);
    lastReadMessageId_ = json::integer(event, "lastRead"_L1);
    roomOpenedAt_ = scheduler_->now();
    emit conversationChanged();
    if (onRead)
        onRead(std::nullopt, viewingDMUser());
    if (equalsIgnoringCase(pendingOpen_, viewingDMUser()))
        setPendingOpen(std::nullopt);
    // Opening a conversation undoes an earlier closeDM, so that it is no longer filtered out of
    // the list for having been closed.
    if (viewingDMUser())
        ClosedDMStore::reopenDM(*defaults_, *viewingDMUser(), boardKey());
    openingTail();
}

// Resets the paging state for the conversation just opened. A half-collected history batch belongs
// to the old one and is thrown away. Expects the new names to be set, because restoreConversation
// looks the cache up by them.
void ChatSession::openingTail()
{
    hasOlderHistory_ = true;
    historyBuffer_.reset();
    isLoadingHistory_ = false;
    newerMessagesDropped_ = false;
    emit historyStateChanged();
    restoreConversation();
}

// MARK: lists

QList<ChatChannelInfo> ChatSession::parseChannels(const QList<QJsonObject>& items) const
{
    return tavren::parseChannels(items, chatChannelName());
}

void ChatSession::handleUserList(const QJsonObject& event)
{
    // Avatars are handled first because a missing "users" array ends the method early, and the
    // pictures should still be taken over in that case.
    if (std::optional<QJsonObject> avatars = json::object(event, "avatars"_L1)) {
        QHash<QString, QString> map;
        bool allTexts = true;
        for (auto each = avatars->constBegin(); each != avatars->constEnd() && allTexts; ++each) {
            allTexts = each.value().isString();
            map.insert(each.key(), each.value().toString());
        }
        // All or nothing: a single value that is not text stops the loop, and the previous map
        // stays in use.
        if (allTexts) {
            avatars_ = std::move(map);
            emit avatarsChanged();
        }
    }
    std::optional<QJsonArray> users = json::array(event, "users"_L1);
    if (!users)
        return;
    setChatUsers(parsePresence(json::objects(*users)));
    emit usersChanged();
}

// Replaces the people and rebuilds the count for each name. Sorting is put off until the first
// addPerson or removePersonNamed, so a list that is soon replaced again costs no comparisons.
void ChatSession::setChatUsers(QList<ChatUserPresence> people)
{
    chatUsers_ = std::move(people);
    chatUsersSorted_ = false;
    userCounts_.clear();
    for (const ChatUserPresence& person : std::as_const(chatUsers_))
        ++userCounts_[person.name];
}

// The single ordering used for sorting and for the binary searches; these must agree or the
// searches miss their range. Also counts the comparison in listSteps_.
bool ChatSession::comesBefore(const QString& a, const QString& b) const
{
    ++listSteps_;
    return peopleCollator_.compare(a, b) < 0;
}

// Sorts at most once per setChatUsers. The stable sort keeps people with equal names in the order
// the board sent them.
void ChatSession::sortPeopleOnce()
{
    if (chatUsersSorted_)
        return;
    std::stable_sort(chatUsers_.begin(), chatUsers_.end(),
        [&](const ChatUserPresence& a, const ChatUserPresence& b) { return comesBefore(a.name, b.name); });
    chatUsersSorted_ = true;
}

// Inserts at the sorted place and raises the count, so the list stays sorted and needs no new
// sort. It does not look for duplicates; handleMessagePath checks userCounts_ first.
void ChatSession::addPerson(const QString& name)
{
    // After every equal name, as a stable sort of the appended list would place it.
    sortPeopleOnce();
    auto at = std::upper_bound(chatUsers_.begin(), chatUsers_.end(), name,
        [&](const QString& n, const ChatUserPresence& p) { return comesBefore(n, p.name); });
    chatUsers_.insert(at, { name, false, false });
    ++userCounts_[name];
}

// Removes everyone with exactly this name and tells whether anyone went. The hash answers first,
// so an unknown name costs neither a sort nor a search.
bool ChatSession::removePersonNamed(const QString& name)
{
    ++listSteps_;
    if (!userCounts_.contains(name))
        return false;
    sortPeopleOnce();
    // The two searches give the range the collator treats as equal to the name. That range can
    // hold names spelled differently, so the exact comparison below decides who is removed.
    auto first = std::lower_bound(chatUsers_.begin(), chatUsers_.end(), name,
        [&](const ChatUserPresence& p, const QString& n) { return comesBefore(p.name, n); });
    auto last = std::upper_bound(first, chatUsers_.end(), name,
        [&](const QString& n, const ChatUserPresence& p) { return comesBefore(n, p.name); });
    const qsizetype from = first - chatUsers_.begin();
    const qsizetype removed
        = std::count_if(first, last, [&](const ChatUserPresence& p) { return p.name == name; });
    chatUsers_.erase(std::remove_if(chatUsers_.begin() + from, chatUsers_.begin() + from + (last - first),
                         [&](const ChatUserPresence& p) { return p.name == name; }),
        chatUsers_.begin() + from + (last - first));
    // Drops the whole count rather than lowering it by one, because all entries of that name have
    // just been erased.
    userCounts_.remove(name);
    return removed > 0;
}

void ChatSession::setChannels(QList<ChatChannelInfo> rooms)
{
    chatChannels_ = std::move(rooms);
    roomRows_.clear();
    // For a repeated name the first row wins: with rooms a, b, a the third step stores min(2, 0) =
    // 0 for a.
    for (qsizetype i = 0; i < chatChannels_.size(); ++i)
        roomRows_.insert(chatChannels_[i].name, std::min(i, roomRows_.value(chatChannels_[i].name, i)));
}

// Finds a room without walking the list. The row holds until the next setChannels, so anything
// that reorders or replaces chatChannels_ has to go through there.
std::optional<qsizetype> ChatSession::roomRow(const QString& name) const
{
    ++listSteps_;
    auto found = roomRows_.constFind(name);
    if (found == roomRows_.constEnd())
        return std::nullopt;
    return found.value();
}

void ChatSession::handleRoomActivity(const QJsonObject& event)
{
    std::optional<QString> channel = json::text(event, "channel"_L1);
    // The room on view gains no unread count, as its lines are already being shown.
    if (!channel || channel == chatChannelName())
        return;
    std::optional<qsizetype> at = roomRow(*channel);
    if (!at)
        return;
    ++chatChannels_[*at].unread;
    emit channelsChanged();
}

void ChatSession::handleTyping(const QJsonObject& event)
{
    typingUser_ = json::text(event, "user"_L1);
    emit typingUserChanged();
    // Without the cancel, the timer of an earlier typing event would clear the name too soon after
    // a newer one.
    typingClearTask_.cancel();
    typingClearTask_ = scheduler_->schedule(typingClearDelay, this, [this] {
        typingUser_.reset();
        emit typingUserChanged();
    });
}

// MARK: direct-message conversations

QList<ClientDMConversation> ChatSession::parseDMConversations(const QList<QJsonObject>& items)
{
    // One read of the store and one write at the end, however long the list.
    ClosedDMStore store(*defaults_, boardKey());
    // One time for the whole loop, so all entries are migrated against the same moment.
    const QDateTime now = scheduler_->now();
    QList<ClientDMConversation> conversations;
    for (const QJsonObject& item : items) {
        std::optional<QString> channelName = json::text(item, "channelName"_L1);
        std::optional<QString> otherUser = json::text(item, "otherUser"_L1);
        if (!channelName || !otherUser)
            continue;
        std::optional<QString> lastMessageAt = json::text(item, "lastMessageAt"_L1);
        const std::optional<QDateTime> lastDate
            = lastMessageAt ? json::internetDateTimeAnyFraction(*lastMessageAt) : std::nullopt;
        // Migration runs before the closed check so that isClosed already sees what was carried
        // over for this user.
        store.migrateLegacy(*channelName, *otherUser, lastDate, now);
        if (store.isClosed(*otherUser, lastDate))
            continue;
        // The time is kept as the board's text; closeDM parses it again when it needs a date.
        conversations.append({ *channelName, *otherUser, json::text(item, "lastMessage"_L1),
            int(json::integer(item, "unreadCount"_L1).value_or(0)), lastMessageAt });
    }
    store.save();
    return conversations;
}

void ChatSession::closeDM(const QString& channelName)
{
    const ClientDMConversation* found = dmConversations_.find(channelName);
    if (!found)
        return;
    // A copy is needed because removeIf changes the container that found points into, while the
    // user and time are read afterwards.
    const ClientDMConversation closed = *found;
    dmConversations_.removeIf([&](const ClientDMConversation& c) { return c.channelName == channelName; });
    emit dmConversationsChanged();
    const std::optional<QDateTime> at
        = closed.lastMessageAt ? json::internetDateTimeAnyFraction(*closed.lastMessageAt) : std::nullopt;
    ClosedDMStore store(*defaults_, boardKey());
    store.markClosed(closed.otherUser, at, scheduler_->now());
    store.save();
}

// This and the three methods below work on the board key given by the caller, not the session's
// own; null defaults select Defaults::standard().
QHash<QString, double> ChatSession::closedDMs(const QString& boardKey, Defaults* defaults)
{
    return ClosedDMStore::closedDMs(defaults ? *defaults : Defaults::standard(), boardKey);
}

void ChatSession::markDMClosed(
    const QString& user, const std::optional<QDateTime>& at, const QString& boardKey, Defaults* defaults)
{
    ClosedDMStore::markDMClosed(defaults ? *defaults : Defaults::standard(), user, at, boardKey);
}

bool ChatSession::isDMClosed(const QString& user, const std::optional<QDateTime>& lastMessageAt,
    const QString& boardKey, Defaults* defaults)
{
    return ClosedDMStore::isDMClosed(
        defaults ? *defaults : Defaults::standard(), user, lastMessageAt, boardKey);
}

void ChatSession::reopenDM(const QString& user, const QString& boardKey, Defaults* defaults)
{
    ClosedDMStore::reopenDM(defaults ? *defaults : Defaults::standard(), user, boardKey);
}

void ChatSession::updateDMConversation(
    const QString& channelName, const QString& user, const std::optional<QString>& body)
{
    if (channelName.isEmpty())
        return;
    const bool fromSomeoneElse = user.compare(username_, Qt::CaseInsensitive) != 0;
    const ClientDMConversation* found = dmConversations_.find(channelName);
    const bool exists = found != nullptr;
    // A line of the user's own does not start a new entry; it can only refresh one that is already
    // listed.
    if (!exists && !fromSomeoneElse)
        return;
    ClientDMConversation entry;
    entry.channelName = channelName;
    entry.otherUser = exists ? found->otherUser : user;
    entry.lastMessage
        = body ? std::optional<QString>(shownBody(*body)) : (exists ? found->lastMessage : std::nullopt);
    // With 2 unread, a line from someone else gives 3 and one's own line leaves 2. An absent body
    // keeps the earlier last message.
    entry.unreadCount = (exists ? found->unreadCount : 0) + (fromSomeoneElse ? 1 : 0);
    entry.lastMessageAt = json::internetDateTimeText(scheduler_->now());
    // The entry is complete before this call, since found points into the same container that is
    // now reordered.
    dmConversations_.moveToFront(std::move(entry));
    emit dmConversationsChanged();
}

// MARK: uploads

void ChatSession::handleUploadReady(const QJsonObject& event)
{
    std::optional<QString> text = json::text(event, "url"_L1);
    if (!text)
        return;
    std::optional<QUrl> address = fileTransferManager_->resolveURL(*text);
    if (!address) {
        Log::debug([] {
            return std::string("[ChatSession] uploadReady with an address that is not http(s) — dropped");
        });
        return;
    }
    // The address carries the upload's token: scheme, host, port and path only.
    Log::debug([&] { return "[ChatSession] uploadReady received: " + loggableUrl(*address).toStdString(); });
    // With no file queued the address stays here for a later upload; otherwise startChatUpload
    // uses it up at once.
    pendingUploadURL_ = address;
    if (!queuedChatFiles_.isEmpty()) {
        const QUrl file = queuedChatFiles_.takeFirst();
        startChatUpload(file, *address);
        // One address serves one file, so the next queued file needs a request of its own.
        askForNextUpload();
    }
    emit uploadStateChanged();
}

// Clears the pending address before starting, so it is not used twice. The caller must therefore
// pass an address that does not refer to pendingUploadURL_ itself.
void ChatSession::startChatUpload(const QUrl& fileURL, const QUrl& uploadURL)
{
    pendingUploadURL_.reset();
    if (uploader_)
        uploader_->uploadChatAttachment(fileURL, uploadURL);
    else
        fileTransferManager_->uploadChatAttachment(fileURL.toLocalFile(), uploadURL);
    emit uploadStateChanged();
}

} // namespace tavren
