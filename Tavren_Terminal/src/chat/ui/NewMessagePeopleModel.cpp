/*
 * Turns a chat session's people and the search text into rows for a view. A new search, directory
 * or user list rebuilds all rows in a model reset, together with the lookup from name to row. A
 * change of avatars keeps the rows and only has their pictures read again.
 */
#include "chat/ui/NewMessagePeopleModel.h"

#include "chat/ChatSession.h"
#include "chat/NewMessageCandidates.h"

namespace tavren {

NewMessagePeopleModel::NewMessagePeopleModel(ChatSession* session, QObject* parent)
    : QAbstractListModel(parent)
    , session_(session)
{
    if (session_) {
        connect(session_, &ChatSession::directoryChanged, this, &NewMessagePeopleModel::refilter);
        connect(session_, &ChatSession::usersChanged, this, [this] {
            // Presence goes first: the reset in refilter makes views read the rows again, and they
            // must find the new set.
            refreshPresence();
            refilter();
        });
        connect(session_, &ChatSession::avatarsChanged, this, [this] {
            // With no rows the last index would be row -1, which is not a valid range to announce.
            if (!shown_.isEmpty())
                emit dataChanged(index(0), index(int(shown_.size()) - 1), { avatarRole });
        });
    }
    refreshPresence();
    refilter();
}

void NewMessagePeopleModel::setSearch(const QString& search)
{
    if (search == search_)
        return;
    search_ = search;
    refilter();
}

void NewMessagePeopleModel::refreshPresence()
{
    present_.clear();
    if (!session_)
        return;
    present_.reserve(session_->chatUsers().size());
    for (const ChatUserPresence& person : session_->chatUsers())
        present_.insert(person.name);
}

void NewMessagePeopleModel::refilter()
{
    beginResetModel();
    shown_ = session_
        ? newMessageCandidates(session_->directory(), session_->chatUsers(), session_->username(), search_)
        : QList<ChatUserPresence>();
    rows_.clear();
    rows_.reserve(shown_.size());
    // The first row wins when a name occurs twice: at rows 2 and 5 it maps to 2. The lookup is
    // rebuilt inside the reset, so it matches shown_ when views start reading.
    for (qsizetype row = 0; row < shown_.size(); ++row)
        if (!rows_.contains(shown_[row].name))
            rows_.insert(shown_[row].name, int(row));
    endResetModel();
}

std::optional<int> NewMessagePeopleModel::rowOf(const QString& name) const
{
    const auto found = rows_.constFind(name);
    if (found == rows_.constEnd())
        return std::nullopt;
    return *found;
}

int NewMessagePeopleModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which is a row, has no children.
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant NewMessagePeopleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const ChatUserPresence& person = shown_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return person.name;
    case botRole:
        return person.isBot;
    case presentRole:
        return present_.contains(person.name);
    case avatarRole: {
        if (!session_)
            return {};
        const auto avatar = session_->avatars().constFind(person.name);
        // An invalid value means there is no avatar; the row's painter checks for that.
        return avatar == session_->avatars().constEnd() ? QVariant() : QVariant(*avatar);
    }
    default:
        return {};
    }
}

} // namespace tavren
