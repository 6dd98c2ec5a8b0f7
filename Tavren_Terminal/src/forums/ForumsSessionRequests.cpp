/*
 * Turns the user's actions into JSON requests to the board and prepares the session's state for
 * the answers. Every request goes through sendJson(), which reports whether the frame was handed
 * to the transport; results come back later as events. Selecting a forum or opening a thread
 * resets what was shown before asking, so stale rows never sit under a new selection. Requests are
 * not queued while offline, but the selection and open thread are kept, and refresh() asks for
 * them again.
 */
#include "forums/ForumsSession.h"

#include "boardsession/BoardJson.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// False means nothing was sent: no packet client, no connection, or an object that could not be
// framed. True says only that the transport took the frame, not that the board accepted the
// request.
bool ForumsSession::sendJson(const QJsonObject& object)
{
    if (!packetClient_ || !transport_->isConnected())
        return false;
    std::optional<QByteArray> frame
        = PacketClient::encodeFrame(PacketClient::PacketType::json, json::compact(object));
    if (!frame)
        return false;
    transport_->send(*frame);
    return true;
}

bool ForumsSession::requestTree()
{
    return sendJson({ { u"type"_s, u"tree"_s } });
}

void ForumsSession::refresh()
{
    if (selectedForumId_)
        loadThreads();
    // Sent directly and not through openThread(), which would empty the messages and take a new
    // unread hint; this way the old messages stay up until the answer replaces them.
    if (openThreadRootId_)
        sendJson({ { u"type"_s, u"thread"_s }, { u"rootId"_s, *openThreadRootId_ } });
}

bool ForumsSession::loadThreads()
{
    if (!selectedForumId_)
        return false;
    // Set either way: the list is wanted, and the next connection asks for it again (refresh).
    setLoadingThreads(true);
    return sendJson({ { u"type"_s, u"threads"_s }, { u"forumId"_s, *selectedForumId_ } });
}

bool ForumsSession::loadOlderThreads()
{
    if (!selectedForumId_ || threads_.isEmpty())
        return false;
    // Pages backwards from the last row held. An answer flagged "append" adds to the list instead
    // of replacing it.
    const QJsonObject request { { u"type"_s, u"threads"_s }, { u"forumId"_s, *selectedForumId_ },
        { u"beforeId"_s, threads_.at(threads_.size() - 1).id } };
    if (!sendJson(request))
        return false;
    // Unlike in loadThreads(), set only after a successful send: rows are already shown, and
    // refresh() would not repeat this request.
    setLoadingThreads(true);
    return true;
}

void ForumsSession::selectForum(const QString& forumId)
{
    // Choosing the same forum again does nothing; a caller that wants a reload calls
    // clearForumSelection() first.
    if (selectedForumId_ == forumId)
        return;
    selectedForumId_ = forumId;
    // The set guards counts in the rows of the old list, so it is emptied along with them.
    appliedReplies_.clear();
    threads_.replaceAll({});
    setTotalThreads(0);
    setThreadMessages({});
    setOpenThreadRootId(std::nullopt);
    setSearchResults(std::nullopt);
    emit selectedForumChanged();
    loadThreads();
}

void ForumsSession::clearForumSelection()
{
    const bool changed = selectedForumId_.has_value();
    selectedForumId_.reset();
    appliedReplies_.clear();
    threads_.replaceAll({});
    setTotalThreads(0);
    setOpenThreadRootId(std::nullopt);
    setThreadMessages({});
    setSearchResults(std::nullopt);
    if (changed)
        emit selectedForumChanged();
}

bool ForumsSession::openThread(const QString& rootId)
{
    const std::optional<qsizetype> row = threads_.indexOf(rootId);
    // Must be read now, since handleThreadMessages() sets the row's count to zero. An id without a
    // row, such as a reply's parent reached from a search, gives 0 and no marks.
    openThreadUnreadHint_ = row ? threads_.at(*row).unread : 0;
    setOpenThreadRootId(rootId);
    setThreadMessages({});
    return sendJson({ { u"type"_s, u"thread"_s }, { u"rootId"_s, rootId } });
}

bool ForumsSession::postThread(const QString& forumId, const QString& subject, const QString& body)
{
    const bool sent = sendJson({ { u"type"_s, u"post"_s }, { u"forumId"_s, forumId },
        { u"subject"_s, subject }, { u"body"_s, body } });
    // Only a request that went out is waited for: otherwise the composer would stay busy for ever.
    if (sent)
        setPosting(true);
    return sent;
}

// Waits on the same terms as postThread(); "posted" or "error" ends the wait.
bool ForumsSession::reply(const QString& parentId, const QString& body)
{
    const bool sent
        = sendJson({ { u"type"_s, u"reply"_s }, { u"parentId"_s, parentId }, { u"body"_s, body } });
    if (sent)
        setPosting(true);
    return sent;
}

bool ForumsSession::markAllRead(const QString& forumId)
{
    // The highest id is searched for because a new reply moves its thread to the front, so the
    // first row need not be the newest thread. Rows 310, 295 and 342 give "342"; an empty list
    // gives 0 and sends nothing. The ids come from the loaded list, so forumId must be the
    // selected forum.
    qint64 largest = 0;
    for (const ForumMessage& thread : threads_.toList())
        largest = std::max(largest, forumIdNumber(thread.id));
    if (largest <= 0)
        return false;
    return sendJson({ { u"type"_s, u"markRead"_s }, { u"forumId"_s, forumId },
        { u"upToId"_s, QString::number(largest) }, { u"all"_s, true } });
}

bool ForumsSession::search(const QString& query)
{
    if (!selectedForumId_)
        return false;
    if (lastSearchQuery_ != query) {
        // Remembered even if the send fails; earlier results stay until an answer replaces them.
        lastSearchQuery_ = query;
        emit searchChanged();
    }
    return sendJson(
        { { u"type"_s, u"search"_s }, { u"forumId"_s, *selectedForumId_ }, { u"query"_s, query } });
}

bool ForumsSession::editMessage(const QString& id, const QString& body)
{
    return sendJson({ { u"type"_s, u"edit"_s }, { u"id"_s, id }, { u"body"_s, body } });
}

bool ForumsSession::deleteMessage(const QString& id)
{
    return sendJson({ { u"type"_s, u"delete"_s }, { u"id"_s, id } });
}

bool ForumsSession::setBlocked(bool blocked, const QString& user)
{
    return sendJson({ { u"type"_s, blocked ? u"block"_s : u"unblock"_s }, { u"user"_s, user } });
}

bool ForumsSession::report(const ReportTarget& target, const QString& reason, const QString& note)
{
    return sendJson({ { u"type"_s, u"report"_s }, { u"kind"_s, u"forum"_s },
        { u"id"_s, QString::number(target.contentId) }, { u"reason"_s, reason }, { u"note"_s, note } });
}

} // namespace tavren
