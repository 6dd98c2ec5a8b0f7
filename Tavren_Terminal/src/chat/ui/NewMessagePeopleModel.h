#pragma once

#include "chat/ChatModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace tavren {

class ChatSession;

// The people of the new-message sheet as one list model: the candidates for the search, each with its
// avatar and whether the person is present.  A key or a join rebuilds the list of values, never a widget;
// the view lays out and paints only the rows on screen.
class NewMessagePeopleModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { botRole = Qt::UserRole + 1, avatarRole, presentRole };

    explicit NewMessagePeopleModel(ChatSession* session, QObject* parent = nullptr);

    void setSearch(const QString& search);
    const QList<ChatUserPresence>& shownPeople() const { return shown_; }
    // The row of a name shown; none when it isn't.
    std::optional<int> rowOf(const QString& name) const;
    bool isPresent(const QString& name) const { return present_.contains(name); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void refilter();
    void refreshPresence();

    QPointer<ChatSession> session_;
    QString search_;
    QList<ChatUserPresence> shown_;
    QHash<QString, int> rows_; // exact name -> first row in shown_
    QSet<QString> present_; // exact names of the people present
};

} // namespace tavren
