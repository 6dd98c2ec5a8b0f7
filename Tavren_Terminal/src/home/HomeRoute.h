#pragma once

#include <QString>
#include <QUuid>

#include <variant>

namespace tavren {

// A destination pushed onto a home tab's navigation stack.  Only `Board` names a favourite; every other case
// names a live session by the id under which the application state keeps it.
struct HomeRoute {
    struct Board {
        QUuid favoriteID;
        friend bool operator==(const Board&, const Board&) = default;
    };
    // A forums session showing its forum list.
    struct Forums {
        QUuid sessionID;
        friend bool operator==(const Forums&, const Forums&) = default;
    };
    struct Forum {
        QUuid sessionID;
        QString forumID;
        friend bool operator==(const Forum&, const Forum&) = default;
    };
    struct Thread {
        QUuid sessionID;
        QString rootID;
        friend bool operator==(const Thread&, const Thread&) = default;
    };
    // A mail session showing its message list.
    struct Mail {
        QUuid sessionID;
        friend bool operator==(const Mail&, const Mail&) = default;
    };
    // A mail session showing its selected message.
    struct Message {
        QUuid sessionID;
        friend bool operator==(const Message&, const Message&) = default;
    };

    using Value = std::variant<Board, Forums, Forum, Thread, Mail, Message>;

    Value value;

    static HomeRoute board(const QUuid& favoriteID) { return { Board { favoriteID } }; }
    static HomeRoute forums(const QUuid& sessionID) { return { Forums { sessionID } }; }
    static HomeRoute forum(const QUuid& sessionID, const QString& forumID)
    {
        return { Forum { sessionID, forumID } };
    }
    static HomeRoute thread(const QUuid& sessionID, const QString& rootID)
    {
        return { Thread { sessionID, rootID } };
    }
    static HomeRoute mail(const QUuid& sessionID) { return { Mail { sessionID } }; }
    static HomeRoute message(const QUuid& sessionID) { return { Message { sessionID } }; }

    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }

    friend bool operator==(const HomeRoute&, const HomeRoute&) = default;
};

// Over the case and every payload value, so that equal routes hash alike.
size_t qHash(const HomeRoute& route, size_t seed = 0);

} // namespace tavren
