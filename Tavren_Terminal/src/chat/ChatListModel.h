#pragma once

#include "chat/ChatListEntries.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

#include <optional>

namespace tavren {

class ChatSession;

// The lines of the message list: the paging row while older history can be paged in, one line per message
// with what stands above it, and the bottom marker.  It follows the session's message list row by row: an
// appended or removed message changes its own line and the one after it, never the whole list.  The unread
// divider is placed again only when the conversation or the lines before it change.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ChatListModel(ChatSession& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    ChatListEntry entry(int row) const;
    // The line of a message; -1 when it isn't in the list.
    int rowOfMessage(qsizetype messageIndex) const { return int(messageIndex) + pagingRows(); }
    std::optional<qsizetype> dividerIndex() const { return divider_; }
    bool classicLayout() const { return classic_; }
    void setClassicLayout(bool classic);

private:
    int pagingRows() const { return canPage_ ? 1 : 0; }
    void placeDivider();
    void messagesInserted(int first, int last);
    void messagesRemoved(int first, int last);
    void messagesChanged(int first, int last);
    void pagingChanged();
    void lineChanged(int messageIndex);
    // The message's day of the local calendar.  Remembered per time: every look at a line asks for two,
    // and each conversion to local time asks the system about its time zone.
    qint64 localDay(const ClientChatMessage& message) const;

    QPointer<ChatSession> session_;
    std::optional<qsizetype> divider_;
    bool canPage_ = false;
    bool classic_ = false;
    mutable QHash<qint64, qint64> localDays_; // UTC milliseconds → Julian day
};

} // namespace tavren
