#pragma once

#include "favorites/Favorite.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavren {

// What the application state needs of a chat session.  The chat session derives from it and keeps the room
// and conversation it shows current through the setters, which announce changes; tests use fakes.  Main
// thread only.
class AppChatSession : public QObject {
    Q_OBJECT

public:
    // A fresh id; not connected.
    explicit AppChatSession(Favorite favorite, QObject* parent = nullptr);
    ~AppChatSession() override;

    QUuid id() const { return id_; }
    const Favorite& favorite() const { return favorite_; }

    // The room the window shows.
    const std::optional<QString>& chatChannelName() const { return chatChannelName_; }
    void setChatChannelName(const std::optional<QString>& name);
    // The partner of the direct conversation the window shows.
    const std::optional<QString>& viewingDMUser() const { return viewingDMUser_; }
    void setViewingDMUser(const std::optional<QString>& user);

    // Logged in and speaking the packet protocol.
    virtual bool isChatConnected() const = 0;
    virtual bool isReconnecting() const = 0;
    // Started and on its way to the chat: neither failed, given up nor ended.
    virtual bool isConnecting() const { return false; }
    // Connected, connecting or reconnecting: a request for the board's chat reuses the session.
    bool isLive() const { return isChatConnected() || isReconnecting() || isConnecting(); }
    // Starts the connection with automatic login in chat mode; returns at once.
    virtual void connect() = 0;
    // Ends the session as closed by the user.
    virtual void disconnect() = 0;

    // Opened once the session has logged in: the conversation with `dmOnConnect` in preference to the room
    // `joinRoomOnConnect` ("#" is put in front when it lacks one).
    std::optional<QString> joinRoomOnConnect;
    std::optional<QString> dmOnConnect;
    // The user has read a room (room given) or a direct conversation (partner given).
    std::function<void(const std::optional<QString>& room, const std::optional<QString>& partner)> onRead;

signals:
    void chatChannelNameChanged();
    void viewingDMUserChanged();

private:
    QUuid id_;
    Favorite favorite_;
    std::optional<QString> chatChannelName_;
    std::optional<QString> viewingDMUser_;
};

} // namespace tavren
