#pragma once

#include "favorites/Favorite.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace tavren {

// The closures through which the home view acts; the favourites window fills every one.  All run on the main
// thread.
struct BoardActions {
    // A message to open in the mail window: its id and, when it belongs to one, its thread.
    struct MailReference {
        qint64 id = 0;
        std::optional<qint64> thread;
        friend bool operator==(const MailReference&, const MailReference&) = default;
    };

    std::function<void(const Favorite&)> terminal;
    std::function<void(const Favorite&)> terminalWithoutLogin;
    std::function<void(const Favorite&)> mail;
    std::function<void(const Favorite&)> chat;
    std::function<void(const Favorite&)> forums;
    std::function<void(const Favorite&)> club;
    // The launch text is a game's identifier, optionally followed by "/" and a game number or by "/NEW".
    std::function<void(const Favorite&, const QString& launch)> game;
    std::function<void(const Favorite&)> edit;
    std::function<void(const Favorite&)> remove; // the home view's "delete"
    std::function<void()> settings;
    std::function<void()> add;
    std::function<void()> quickConnect;
    std::function<void()> refresh;
    std::function<bool(const Favorite&)> hasCredentials;
    std::function<std::optional<QUuid>(const Favorite&, const std::optional<MailReference>&)> mailSession;
    std::function<std::optional<QUuid>(
        const Favorite&, const std::optional<QString>& room, const std::optional<QString>& person)>
        chatSession;
    std::function<std::optional<QUuid>(const Favorite&)> forumsSession;
    std::function<void(const QUuid&)> endMail;
    std::function<void(const QUuid&)> endChat;
    std::function<void(const QUuid&)> endForums;
};

} // namespace tavren
