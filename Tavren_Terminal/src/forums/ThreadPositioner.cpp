/*
 * Decides which message the thread list scrolls to and when, handing the ids to the callbacks the
 * view installs. Both listShown and messagesChanged can lead to position, which records the thread
 * and the time; later changes in the message count are judged against that record. Within the
 * settle window they repeat the first-unread scroll, after it they centre the newest message.
 */
#include "forums/ThreadPositioner.h"

#include "forums/ForumsSession.h"
#include "forums/ThreadItem.h"

namespace tavren {

ThreadPositioner::ThreadPositioner(ForumsSession& session, QObject* parent)
    : QObject(parent)
    , session_(session)
    , messageCount_(session.threadMessages().size())
{
    connect(&session_, &ForumsSession::threadMessagesChanged, this, [this] { messagesChanged(); });
}

std::optional<QString> ThreadPositioner::firstUnreadId() const
{
    const QList<ForumMessage>& messages = session_.threadMessages();
    // Reading order can differ from the order of the messages, so an item's position serves as the
    // index into them.
    const std::vector<ThreadItem> items = threadItems(messages);
    if (items.empty())
        return std::nullopt;
    for (const ThreadItem& item : items)
        if (messages[item.position].isUnread)
            return messages[item.position].id;
    return messages[items.front().position].id;
}

void ThreadPositioner::listShown()
{
    if (session_.threadMessages().isEmpty())
        return;
    if (positioned_ && positionedThreadId_ == session_.openThreadRootId())
        return;
    position();
}

void ThreadPositioner::messagesChanged()
{
    const qsizetype count = session_.threadMessages().size();
    if (count == messageCount_)
        return; // an edit replaces a message in place: the list stays where it is
    messageCount_ = count;
    if (count == 0) {
        positioned_ = false;
        positionedThreadId_.reset();
        return;
    }
    // The window runs from position() alone, so late arrivals do not extend it: a sixth message
    // 1000 ms after opening repeats the first-unread scroll, one at 1500 ms is centred.
    if (!positioned_ || positionedThreadId_ != session_.openThreadRootId()) {
        position();
    } else if (positionedAt_.msecsTo(session_.scheduler().now()) < settleWindow.count()) {
        scrollToFirstUnread();
    } else if (scrollToCentre) {
        scrollToCentre(session_.threadMessages().last().id);
    }
}

void ThreadPositioner::position()
{
    positioned_ = true;
    positionedThreadId_ = session_.openThreadRootId();
    positionedAt_ = session_.scheduler().now();
    scrollToFirstUnread();
}

void ThreadPositioner::scrollToFirstUnread()
{
    const std::optional<QString> target = firstUnreadId();
    if (!target)
        return;
    if (scrollToTop)
        scrollToTop(*target);
    // The list may still be settling its row heights; a thread opened meanwhile cancels these.
    const std::optional<QString> thread = session_.openThreadRootId();
    // The id is captured, so the repeats aim at the message chosen now, even if it has been read
    // meanwhile.
    for (std::chrono::milliseconds delay : rescrollDelays) {
        session_.scheduler().schedule(delay, this, [this, thread, id = *target] {
            if (session_.openThreadRootId() == thread && scrollToTop)
                scrollToTop(id);
        });
    }
}

} // namespace tavren
