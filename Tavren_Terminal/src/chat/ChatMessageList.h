#pragma once

#include "chat/ChatModel.h"

#include <QAbstractListModel>

#include <deque>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tavren {

// The messages of the conversation on view (`chatMessages`), as a list model that tells a view exactly
// which rows were inserted, removed or changed.
//
// The list is the hot structure of chat: live appends and the drop of the oldest at the cap cost O(1),
// history prepends cost the lines added, and an index of message numbers answers "is this number on view"
// without a scan.  Whole-list replacements (a switch of conversation, a burst merge) keep the rows
// that stay at either end and report only the middle.
class ChatMessageList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TypeRole,
        UsernameRole,
        BodyRole,
        TimestampRole,
        MessageIdRole,
        EditedRole,
    };

    explicit ChatMessageList(QObject* parent = nullptr);

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype size() const { return qsizetype(messages_.size()); }
    bool isEmpty() const { return messages_.empty(); }
    const ClientChatMessage& at(qsizetype row) const { return messages_[std::size_t(row)]; }
    const ClientChatMessage& first() const { return messages_.front(); }
    const ClientChatMessage& last() const { return messages_.back(); }
    QList<ClientChatMessage> toList() const;

    // Numbers of the board's messages on view.
    bool containsNumber(qint64 number) const { return numbers_.find(number) != numbers_.end(); }
    qsizetype numberedCount() const { return numberedCount_; }
    std::optional<qsizetype> lastIndexOfNumber(qint64 number) const;
    std::optional<qsizetype> firstIndexOfNumber(qint64 number) const;
    std::optional<qsizetype> firstNumberedIndex() const;
    std::optional<qsizetype> lastIndexWhereBodyContains(const QString& text) const;

    void append(ClientChatMessage message);
    void append(QList<ClientChatMessage> messages);
    void prepend(QList<ClientChatMessage> messages);
    // Removes the first `count` messages (all when fewer) as one change.
    void removeFirst(qsizetype count = 1);
    // Removes from the end until at most `count` remain; the number removed.
    qsizetype truncate(qsizetype count);
    // Removes every message the predicate picks, reporting each run of rows; the number removed.
    qsizetype removeIf(const std::function<bool(const ClientChatMessage&)>& pick);
    // Changes one message in place (its number may change too) and reports the row.
    void update(qsizetype row, const std::function<void(ClientChatMessage&)>& change);
    // Makes the list `messages`, reporting the rows that differ by identity at the ends as they are.
    void replaceAll(QList<ClientChatMessage> messages);

signals:
    // After every change, once; for owners that want one notice per change of the list.
    void changed();

private:
    // Whether a view would draw the two the same.
    static bool looksTheSame(const ClientChatMessage& a, const ClientChatMessage& b);
    // Every row has a place number: the front's is `front_`, each next one more.  Changes at the ends keep
    // the places of the other rows, so the index of numbers holds places and answers in O(log n).
    qint64 placeOf(qsizetype row) const { return front_ + row; }
    void indexAdd(const ClientChatMessage& message, qint64 place);
    void indexRemove(const ClientChatMessage& message, qint64 place);
    // After a change in the middle, which moves rows: O(n), as the change itself.
    void reindex();

    std::deque<ClientChatMessage> messages_;
    std::unordered_map<qint64, std::set<qint64>> numbers_; // number -> places of the messages carrying it
    qsizetype numberedCount_ = 0;
    qint64 front_ = 0;
};

} // namespace tavren
