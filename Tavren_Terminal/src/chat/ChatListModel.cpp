/*
 * Presents the session's messages as rows: a paging row when older history can be loaded, the
 * messages, and a bottom marker. Messages are not copied; signals of their list are passed on with
 * row numbers shifted by pagingRows(), and entry() works out a row when asked. The model itself
 * holds canPage_, the layout choice, a cache of local days and divider_, which is a message index
 * and not a row. This state must be settled before the end call of a change, because views read
 * back as soon as that is emitted.
 */
#include "chat/ChatListModel.h"

#include "chat/ChatAccessibleText.h"
#include "chat/ChatSession.h"

namespace tavren {

ChatListModel::ChatListModel(ChatSession& session, QObject* parent)
    : QAbstractListModel(parent)
    , session_(&session)
    , canPage_(session.canLoadOlderHistory())
{
    // The divider is placed before the signals are connected, so later changes start from a valid
    // position.
    ChatMessageList& messages = session.chatMessages();
    placeDivider();
    connect(&messages, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) {
            // The begin call has to come while the message list still has its old size, hence the
            // two signals for one insertion.
            beginInsertRows({}, first + pagingRows(), last + pagingRows());
        });
    connect(&messages, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { messagesInserted(first, last); });
    connect(&messages, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) {
            beginRemoveRows({}, first + pagingRows(), last + pagingRows());
        });
    connect(&messages, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { messagesRemoved(first, last); });
    connect(&messages, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to) { messagesChanged(from.row(), to.row()); });
    connect(&messages, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&messages, &QAbstractItemModel::modelReset, this, [this] {
        // Paging, days and divider all belong to the old conversation and are renewed before
        // endResetModel() lets views read again.
        canPage_ = session_ && session_->canLoadOlderHistory();
        localDays_.clear(); // a new conversation also takes up a time zone changed meanwhile
        placeDivider();
        endResetModel();
    });
    connect(&session, &ChatSession::historyStateChanged, this, &ChatListModel::pagingChanged);
    connect(&session, &ChatSession::conversationChanged, this, [this] {
        // Both the line that loses the divider and the one that gains it look different, so both
        // are announced.
        const auto before = divider_;
        placeDivider();
        if (before != divider_) {
            if (before)
                lineChanged(int(*before));
            if (divider_)
                lineChanged(int(*divider_));
        }
    });
}

int ChatListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !session_)
        return 0;
    // The extra row is the bottom marker, so even an empty conversation has one row.
    return int(session_->chatMessages().size()) + pagingRows() + 1;
}

ChatListEntry ChatListModel::entry(int row) const
{
    if (!session_)
        return { ChatListEntry::Kind::bottomMarker, -1, {} };
    if (row < pagingRows())
        return { ChatListEntry::Kind::pagingRow, -1, {} };
    // From here on, `index` counts messages: with one paging row, row 5 is message 4.
    const qsizetype index = row - pagingRows();
    const ChatMessageList& messages = session_->chatMessages();
    if (index >= messages.size())
        return { ChatListEntry::Kind::bottomMarker, -1, {} };
    const ClientChatMessage& message = messages.at(index);
    const ClientChatMessage* previous = index > 0 ? &messages.at(index - 1) : nullptr;
    // The days come from the cache, because converting to local time for each row asked for would
    // be costly.
    const bool startsDay = !previous || localDay(message) != localDay(*previous);
    return { ChatListEntry::Kind::message, index,
        ChatListEntries::entry(message, previous, divider_ == index, classic_, startsDay) };
}

qint64 ChatListModel::localDay(const ClientChatMessage& message) const
{
    // Bounded by a few times the list's own length: history paged in and out leaves old times behind.
    constexpr qsizetype kept = 4 * ChatSession::messageLimit;
    const qint64 utc = message.timestamp.toMSecsSinceEpoch();
    // The key is the moment in UTC, so messages with the same timestamp share one result.
    if (const auto found = localDays_.constFind(utc); found != localDays_.constEnd())
        return *found;
    // Dropping the whole cache costs no more than working out the days again.
    if (localDays_.size() >= kept)
        localDays_.clear();
    const qint64 day = message.timestamp.toLocalTime().date().toJulianDay();
    localDays_.insert(utc, day);
    return day;
}

QVariant ChatListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatListEntry line = entry(index.row());
    if (role == Qt::DisplayRole && line.kind == ChatListEntry::Kind::message)
        return session_->chatMessages().at(line.messageIndex).body;
    // This role answers for the paging row too, while the display role gives message bodies alone.
    // The bottom marker yields an empty list.
    if (role == Qt::AccessibleTextRole)
        return ChatAccessibleText::line(line,
            line.kind == ChatListEntry::Kind::message ? &session_->chatMessages().at(line.messageIndex)
                                                      : nullptr,
            session_->isLoadingHistory(), QDateTime::currentDateTime());
    return {};
}

void ChatListModel::setClassicLayout(bool classic)
{
    if (classic == classic_)
        return;
    // The layout affects the grouping of the rows but not their number, so a data change is enough
    // and no reset is needed.
    classic_ = classic;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

void ChatListModel::placeDivider()
{
    if (!session_) {
        divider_.reset();
        return;
    }
    // Searches from the oldest message. No last read number, or no candidate, leaves the divider
    // unset.
    divider_ = ChatListEntries::unreadDividerIndex(session_->chatMessages(), session_->lastReadMessageId(),
        session_->roomOpenedAt(), session_->username());
}

void ChatListModel::messagesInserted(int first, int last)
{
    const qsizetype added = last - first + 1;
    const ChatMessageList& messages = session_->chatMessages();
    const bool atEnd = last == messages.size() - 1;
    if (divider_ && *divider_ >= first)
        *divider_ += added;
    // Messages put in before the end may include an earlier unread one, so the whole list is
    // searched again. At the end a placed divider stays where it is, and without one the new
    // messages alone are tested.
    if (!atEnd) {
        placeDivider(); // lines before the divider arrived (older history)
    } else if (!divider_ && session_->lastReadMessageId()) {
        for (qsizetype i = first; i <= last && !divider_; ++i) {
            if (ChatListEntries::isUnreadCandidate(messages.at(i), *session_->lastReadMessageId(),
                    session_->roomOpenedAt(), session_->username()))
                divider_ = i;
        }
    }
    // The divider has to be right by now, since views may ask for the new rows during this call.
    endInsertRows();
    lineChanged(last + 1); // its neighbour above is new
    // Comes after the insertion has ended, because it may insert or remove the paging row and two
    // such changes must not overlap.
    pagingChanged();
}

void ChatListModel::messagesRemoved(int first, int last)
{
    const qsizetype removed = last - first + 1;
    if (divider_) {
        // With the divider at 8, removing messages 2 to 4 moves it to 5. If its own message goes,
        // the next candidate is searched for; a divider before the gap stays.
        if (*divider_ > last)
            *divider_ -= removed;
        else if (*divider_ >= first)
            placeDivider();
    }
    endRemoveRows();
    lineChanged(first); // the line now after the gap has a new neighbour above
    pagingChanged();
}

void ChatListModel::messagesChanged(int first, int last)
{
    const int lastMessage = int(session_->chatMessages().size()) - 1;
    // The message after the last changed one is included, since its day separator and grouping
    // depend on its neighbour. The minimum stops this at the last message, short of the bottom
    // marker.
    emit dataChanged(index(first + pagingRows()), index(std::min(last + 1, lastMessage) + pagingRows()));
}

void ChatListModel::pagingChanged()
{
    const bool canPage = session_ && session_->canLoadOlderHistory();
    // The history state can change without the paging row coming or going; then row 0 is repainted
    // if it is the paging row.
    if (canPage == canPage_) {
        if (canPage_)
            emit dataChanged(index(0), index(0)); // "Loading…" or the button again
        return;
    }
    if (canPage) {
        beginInsertRows({}, 0, 0);
        // Switched between the begin and end calls, because pagingRows() has to give the old count
        // before the change and the new one after it.
        canPage_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, 0, 0);
        canPage_ = false;
        endRemoveRows();
    }
}

void ChatListModel::lineChanged(int messageIndex)
{
    // Callers may pass an index just past the last message, as after an append or a removal at the
    // end; it is ignored here.
    if (!session_ || messageIndex < 0 || messageIndex >= session_->chatMessages().size())
        return;
    const QModelIndex line = index(messageIndex + pagingRows());
    emit dataChanged(line, line);
}

} // namespace tavren
