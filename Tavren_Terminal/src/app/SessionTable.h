#pragma once

#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavren {

// The live sessions of one kind, keyed by the session's own id, in the order they were added (the order in
// which "the first session of a favourite" is looked for).  Owns its sessions.
template <typename Session> class SessionTable {
public:
    using Entries = std::vector<std::unique_ptr<Session>>;

    Session* insert(std::unique_ptr<Session> session)
    {
        entries_.push_back(std::move(session));
        return entries_.back().get();
    }

    // Removes the session and hands it to the caller; nothing when the id is not in the table.
    std::unique_ptr<Session> take(const QUuid& id)
    {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
            [&](const std::unique_ptr<Session>& session) { return session->id() == id; });
        if (found == entries_.end())
            return nullptr;
        std::unique_ptr<Session> session = std::move(*found);
        entries_.erase(found);
        return session;
    }

    Session* find(const QUuid& id) const
    {
        const auto found = position(id);
        return found == entries_.end() ? nullptr : found->get();
    }

    // The first session that satisfies the predicate, or nullptr.
    template <typename Predicate> Session* findFirst(Predicate predicate) const
    {
        for (const std::unique_ptr<Session>& session : entries_) {
            if (predicate(*session))
                return session.get();
        }
        return nullptr;
    }

    std::size_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    typename Entries::const_iterator position(const QUuid& id) const
    {
        return std::find_if(entries_.begin(), entries_.end(),
            [&](const std::unique_ptr<Session>& session) { return session->id() == id; });
    }

    Entries entries_;
};

} // namespace tavren
