/*
 * Takes the board's JSON packets from arrival to the session's state. A packet enters
 * handlePacket(), is decoded in place or on a worker, waits its turn in pendingEvents_, and is
 * then dispatched by its "type" to a handler that changes the forum tree, the thread list, the
 * open thread or the search results. Order matters, because later events build on the rows and
 * messages that earlier ones left. Workers decode and free large events but leave the session's
 * state to the main thread. Between full answers, reply and unread counts are adjusted locally
 * from single-message events.
 */
#include "forums/ForumsSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

void ForumsSession::handlePacket(PacketClient::PacketType type, const QByteArray& payload)
{
    if (type != PacketClient::PacketType::json)
        return;
    auto pending = std::make_shared<PendingEvent>();
    // The slot is queued before anything is decoded, so its place reflects arrival and not how
    // long decoding takes. If a large frame A is followed by a small B, B is ready first, but
    // applyPendingEvents() stops at A; once A is ready, both apply in one run, A then B.
    pendingEvents_.push_back(pending);
    // Taken once on arrival and handed along, so the worker need not touch scheduler_ and a slow
    // decode does not shift the time the messages are read against.
    const QDateTime now = scheduler_->now();
    if (payload.size() <= ForumDecodedEvent::offThreadThreshold) {
        pending->decoded = ForumDecodedEvent::decode(payload, now, false);
        pending->ready = true;
        applyPendingEvents();
        return;
    }
    // A large frame (a long thread) is read on a worker; what arrives meanwhile waits behind it, so that
    // events still apply in arrival order.
    pending->readOffThread = true;
    // The worker may outlive the session, so it carries a guarded pointer that turns null when the
    // session is destroyed.
    QPointer<ForumsSession> self(this);
    QThreadPool::globalInstance()->start([self, pending, payload, now] {
        ForumDecodedEvent decoded = ForumDecodedEvent::decode(payload, now, true);
        // Back on the main thread, through the application (the session may be gone by then; only the
        // main thread may ask).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pending, decoded = std::move(decoded)]() mutable {
                // Written here and not on the worker: the slot's fields are then touched by the
                // main thread alone and need no lock.
                pending->decoded = std::move(decoded);
                pending->ready = true;
                if (self)
                    self->applyPendingEvents();
            },
            Qt::QueuedConnection);
    });
}

void ForumsSession::applyPendingEvents()
{
    // An event applied here may lead to more packets being handled (never in practice, but cheaply safe).
    if (applyingEvents_)
        return;
    // A nested call returns at the guard above, and what it queued is picked up by this loop,
    // because the condition looks at the queue afresh on each turn.
    applyingEvents_ = true;
    while (!pendingEvents_.empty() && pendingEvents_.front()->ready) {
        std::shared_ptr<PendingEvent> next = std::move(pendingEvents_.front());
        pendingEvents_.pop_front();
        // A payload that gave no event still held a slot; it is dropped here so that those behind
        // it can go on.
        if (!next->decoded.event)
            continue;
        // Lends the lists that were already read to messagesOf() for the length of this one event.
        // The pointer leads into *next, so it must be cleared before next is handed away or
        // destroyed.
        decodedLists_ = &next->decoded.messages;
        // Emitted before the handler runs, so directly connected listeners still see the session
        // as it was before the event.
        emit eventReceived(*next->decoded.event);
        handleEvent(*next->decoded.event);
        decodedLists_ = nullptr;
        if (next->readOffThread)
            releaseOffThread(std::move(next));
    }
    applyingEvents_ = false;
}

void ForumsSession::releaseOffThread(std::shared_ptr<PendingEvent> applied)
{
    // A large event's object tree (a hundred thousand threads, or a post of tens of megabytes with what the
    // reader kept of it) takes long to take apart; the worker that read it does that too.
    QThreadPool::globalInstance()->start([applied = std::move(applied)]() mutable { applied.reset(); });
}

// A missing "type" becomes an empty string and ends in the debug log like an unknown one.
// "reportFiled" changes nothing in the session and is named just to keep it out of that log;
// listeners have already had it through eventReceived.
void ForumsSession::handleEvent(const QJsonObject& event)
{
    const QString type = json::text(event, "type"_L1).value_or(QString());
    if (type == "forumTree"_L1)
        handleForumTree(event);
    else if (type == "threadList"_L1)
        handleThreadList(event);
    else if (type == "threadMessages"_L1)
        handleThreadMessages(event);
    else if (type == "posted"_L1)
        handlePosted(event);
    else if (type == "newMessage"_L1)
        handleNewMessage(event);
    else if (type == "readState"_L1)
        handleReadState(event);
    else if (type == "searchResults"_L1)
        handleSearchResults(event);
    else if (type == "edited"_L1)
        handleEdited(event);
    else if (type == "blocks"_L1)
        handleBlocks();
    else if (type == "reportFiled"_L1)
        return;
    else if (type == "deleted"_L1)
        handleDeleted(event);
    else if (type == "error"_L1)
        handleError(event);
    else
        Log::debug([&] { return "[ForumsSession] Unhandled packet type: " + type.toStdString(); });
}

// Hands out the list read during decoding if there is one, and otherwise reads it from the event
// now. The list is moved out, not copied, so a handler may ask for each member once per event.
QList<ForumMessage> ForumsSession::messagesOf(const QJsonObject& event, QLatin1StringView member) const
{
    if (decodedLists_) {
        auto found = decodedLists_->find(member);
        if (found != decodedLists_->end())
            return std::move(found.value());
    }
    return ForumDecodedEvent::decodeMessages(event, member, scheduler_->now());
}

std::optional<ForumMessage> ForumsSession::messageOf(const QJsonObject& event) const
{
    std::optional<QJsonObject> object = json::object(event, "message"_L1);
    if (!object)
        return std::nullopt;
    return ForumMessage::fromJson(*object, scheduler_->now());
}

void ForumsSession::handleForumTree(const QJsonObject& event)
{
    QList<ForumConferenceNode> conferences;
    for (const QJsonObject& entry :
        json::objects(json::array(event, "conferences"_L1).value_or(QJsonArray())))
        if (std::optional<ForumConferenceNode> conference = ForumConferenceNode::fromJson(entry))
            conferences.append(std::move(*conference));
    const bool sysop = json::flag(event, "isSysop"_L1).value_or(false);
    // The tree is requested often, after posts and deletes for instance, so an unchanged answer
    // must not make the views rebuild.
    if (conferences != conferences_ || sysop != isSysop_) {
        conferences_ = std::move(conferences);
        isSysop_ = sysop;
        emit conferencesChanged();
    }
    // The exchange makes this a one-time jump: the next tree finds nothing waiting. The forum has
    // to be selected first, because selectForum() closes the open thread.
    if (std::optional<std::pair<QString, QString>> pending = std::exchange(openOnConnect_, std::nullopt)) {
        selectForum(pending->first);
        openThread(pending->second);
        return;
    }
    if (selectedForumId_ || !autoSelectsFirstForum_)
        return;
    if (conferences_.isEmpty() || conferences_.first().forums.isEmpty())
        return;
    // Directly, without the clearing of selectForum(): nothing was selected.
    selectedForumId_ = conferences_.first().forums.first().id;
    emit selectedForumChanged();
    loadThreads();
}

void ForumsSession::handleThreadList(const QJsonObject& event)
{
    // An answer for a forum the user has since left is dropped. The loading flag stays set, as the
    // answer for the current forum is still awaited.
    if (json::text(event, "forumId"_L1) != selectedForumId_)
        return;
    QList<ForumMessage> listed = messagesOf(event, "threads"_L1);
    if (json::flag(event, "append"_L1).value_or(false))
        threads_.appendNew(listed);
    else
        threads_.replaceAll(std::move(listed));
    // Read after the rows are merged: without a total from the board, the number of rows now held
    // stands in for it.
    setTotalThreads(json::integer(event, "totalThreads"_L1).value_or(threads_.size()));
    setLoadingThreads(false);
}

void ForumsSession::handleThreadMessages(const QJsonObject& event)
{
    std::optional<QString> rootId = json::text(event, "rootId"_L1);
    if (!rootId || !openThreadRootId_)
        return;
    QList<ForumMessage> messages = messagesOf(event, "messages"_L1);
    // Either a late answer for a thread no longer open, or the real root of the one asked for.
    // Finding the asked message in the answer tells them apart.
    if (*rootId != *openThreadRootId_) {
        // A search hit that answers a reply opens the reply's parent, which need not be the root: the
        // board's answer names the real root, and holds the message that was asked for.
        const QString asked = *openThreadRootId_;
        const bool holdsAsked = std::any_of(
            messages.cbegin(), messages.cend(), [&](const ForumMessage& m) { return m.id == asked; });
        if (!holdsAsked)
            return;
        setOpenThreadRootId(*rootId);
    }
    // Without flags from the board, the unread count the row had when the thread was opened is
    // spread over the newest messages of other people. With a hint of 2 and others numbered 12,
    // 15, 19 and 22, the messages 22 and 19 are marked.
    if (!event.contains("unreadFlags"_L1) && openThreadUnreadHint_ > 0) {
        QList<ForumMessage*> others;
        for (ForumMessage& message : messages)
            if (!message.isOwn)
                others.append(&message);
        // Sorting pointers leaves the messages themselves in the board's order. They point into
        // the list, so it must not grow or shrink until the marks are set.
        std::stable_sort(others.begin(), others.end(), [](const ForumMessage* a, const ForumMessage* b) {
            return forumIdNumber(a->id) > forumIdNumber(b->id);
        });
        const qsizetype marked = std::min<qsizetype>(others.size(), openThreadUnreadHint_);
        for (qsizetype i = 0; i < marked; ++i)
            others[i]->isUnread = true;
    }
    setThreadMessages(std::move(messages));
    if (std::optional<qsizetype> row = threads_.indexOf(*rootId))
        threads_.update(*row, [](ForumMessage& thread) { thread.unread = 0; });
}

void ForumsSession::appendThreadMessage(const ForumMessage& message)
{
    // The board may tell of one message twice ("posted" and "newMessage" for the user's own reply).
    if (std::any_of(threadMessages_.cbegin(), threadMessages_.cend(),
            [&](const ForumMessage& m) { return m.id == message.id; }))
        return;
    threadMessages_.append(message);
    emit threadMessagesChanged();
}

void ForumsSession::handlePosted(const QJsonObject& event)
{
    // Cleared before the message is read, so that an unreadable answer still frees the composer.
    setPosting(false);
    std::optional<ForumMessage> message = messageOf(event);
    if (!message)
        return;
    if (message->parentId) {
        if (!openThreadRootId_)
            return;
        appendThreadMessage(*message);
        applyReplyToThreadList(*openThreadRootId_, *message);
    } else if (selectedForumId_ == message->forumId) {
        // The total grows only if prepend() reports that the row went in, which keeps it in step
        // with the list.
        if (threads_.prepend(*message))
            setTotalThreads(totalThreads_ + 1);
        openThread(message->id);
    }
    requestTree();
}

void ForumsSession::handleNewMessage(const QJsonObject& event)
{
    std::optional<ForumMessage> message = messageOf(event);
    std::optional<QString> rootId = json::text(event, "rootId"_L1);
    if (!message || !rootId)
        return;
    if (selectedForumId_ == message->forumId) {
        if (openThreadRootId_ == *rootId)
            appendThreadMessage(*message);
        if (message->parentId)
            applyReplyToThreadList(*rootId, *message);
        else if (threads_.prepend(*message)) {
            setTotalThreads(totalThreads_ + 1);
        }
    }
    // Applies to whichever forum the message belongs to, selected or not. The user's own messages
    // never count as unread.
    if (!message->isOwn)
        changeForumUnread(message->forumId, [](qint64 unread) { return std::max<qint64>(0, unread + 1); });
}

void ForumsSession::handleReadState(const QJsonObject& event)
{
    std::optional<QString> forumId = json::text(event, "forumId"_L1);
    std::optional<qint64> unread = json::integer(event, "unread"_L1);
    if (!forumId || !unread)
        return;
    // The board's count replaces the old one outright; the previous value is ignored.
    changeForumUnread(*forumId, [count = *unread](qint64) { return count; });
    // A forum count above zero does not tell which threads were read, so rows are cleared only
    // when nothing is left unread.
    if (*unread == 0 && selectedForumId_ == *forumId)
        threads_.updateAll([](ForumMessage& thread) { thread.unread = 0; });
}

void ForumsSession::handleSearchResults(const QJsonObject& event)
{
    if (json::text(event, "forumId"_L1) != selectedForumId_)
        return;
    setSearchResults(messagesOf(event, "messages"_L1));
}

void ForumsSession::handleEdited(const QJsonObject& event)
{
    std::optional<ForumMessage> message = messageOf(event);
    if (!message)
        return;
    for (ForumMessage& shown : threadMessages_) {
        if (shown.id != message->id)
            continue;
        // Compared before the move, so an edit that changes nothing causes no signal.
        if (shown != *message) {
            shown = std::move(*message);
            emit threadMessagesChanged();
        }
        return;
    }
}

// The event's content is not read. What is shown is simply asked for again, and openThread()
// empties the message list until the answer comes.
void ForumsSession::handleBlocks()
{
    if (openThreadRootId_)
        openThread(*openThreadRootId_);
    if (selectedForumId_)
        loadThreads();
}

void ForumsSession::handleDeleted(const QJsonObject& event)
{
    std::optional<QString> id = json::text(event, "id"_L1);
    if (!id)
        return;
    // Works on a copy because the row summary below needs the messages that remain, while
    // setThreadMessages() takes the list away afterwards.
    QList<ForumMessage> kept = threadMessages_;
    const bool wasInOpenThread = kept.removeIf([&](const ForumMessage& m) { return m.id == *id; }) > 0;
    // A reply of the open thread: its row in the list follows what is left of the thread.
    if (wasInOpenThread && openThreadRootId_ && *openThreadRootId_ != *id)
        if (const std::optional<qsizetype> row = threads_.indexOf(*openThreadRootId_))
            threads_.update(*row, [&](ForumMessage& thread) { thread = summaryAfterDelete(thread, kept); });
    setThreadMessages(std::move(kept));
    // The root itself is gone, so the thread closes; its row is removed just below, which is why
    // no summary was made for it.
    if (openThreadRootId_ == *id) {
        setOpenThreadRootId(std::nullopt);
        setThreadMessages({});
    }
    if (threads_.removeId(*id) > 0)
        setTotalThreads(std::max<qint64>(0, totalThreads_ - 1));
    requestTree();
}

// Any error ends both waiting states, whichever request it answers, so neither the composer nor
// the list stays busy after a refusal.
void ForumsSession::handleError(const QJsonObject& event)
{
    setPosting(false);
    setLoadingThreads(false);
    lastError_ = json::text(event, "message"_L1).value_or(QString::fromLatin1(unknownErrorText));
    emit lastErrorChanged();
    Log::debug([&] {
        return "[ForumsSession] server error for "
            + json::text(event, "for"_L1).value_or(u"?"_s).toStdString() + ": " + lastError_->toStdString();
    });
}

void ForumsSession::applyReplyToThreadList(const QString& rootId, const ForumMessage& reply)
{
    // The user's own reply comes as "posted" and as "newMessage": it counts once.
    if (appliedReplies_.contains(reply.id))
        return;
    const std::optional<qsizetype> row = threads_.indexOf(rootId);
    if (!row)
        return;
    // Recorded only once a row was found: a reply to a thread that is not listed leaves no trace
    // here and can still be counted later.
    appliedReplies_.insert(reply.id);
    ForumMessage thread = threads_.at(*row);
    thread.replyCount = thread.replyCount.value_or(0) + 1;
    thread.lastReplyAt = reply.date;
    thread.lastAuthorName = reply.authorName;
    if (std::optional<QString> preview = stripANSIEscapes(reply.body))
        thread.preview = std::move(preview);
    // A thread the user has open gains no unread count, as the reply is already on screen.
    if (!reply.isOwn && openThreadRootId_ != rootId)
        thread.unread += 1;
    thread.isBlocked = false;
    thread.isUnread = false;
    threads_.moveToFront(*row, std::move(thread));
}

void ForumsSession::changeForumUnread(const QString& forumId, const std::function<qint64(qint64)>& change)
{
    bool changed = false;
    for (ForumConferenceNode& conference : conferences_) {
        for (ForumNode& forum : conference.forums) {
            if (forum.id != forumId)
                continue;
            const qint64 updated = change(forum.unread);
            changed = changed || updated != forum.unread;
            forum.unread = updated;
            // Leaves the inner loop only, so a forum listed under several conferences is updated
            // in each, with one signal at the end.
            break;
        }
    }
    if (changed)
        emit conferencesChanged();
}

} // namespace tavren
