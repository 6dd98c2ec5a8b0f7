#pragma once

#include "terminal/TerminalChatEvents.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavren {

class ANSIScreen;
class Scheduler;
class Defaults;
class NotificationCenter;
class NotificationCenterDelegate;
class TerminalSession;

// The commands a board sends inside the terminal stream (OSC 777), one at a time on the main thread after
// the chunk that carried them: the end of the session, chat mode, the backdrop, a desktop notification,
// the club chat, the in-terminal chat and mail events; everything else goes to the session's transfer
// manager.  Malformed payloads are dropped without a word, except that a bad "backdrop" clears it.
//
// The window stays the owner of what only it can do: it closes itself (`onCloseWindow`, by its own
// identity, never whichever window has the focus) and opens the club chat (`onOpenClubChat`).
class BoardCommandDispatcher : public QObject {
    Q_OBJECT

public:
    // How long a board's plain end of session may take to hang up before the window does.
    static constexpr std::chrono::seconds sessionEndGrace { 5 };
    static constexpr const char* identifierPrefix = "board-";

    struct Services {
        Defaults* defaults = nullptr; // the standard settings when not set
        Scheduler* scheduler = nullptr; // the standard one when not set
        // Where "notify" posts, and who decides how it is presented (the shared chat notifier's centre and
        // the notifier itself when not set).
        NotificationCenter* notifications = nullptr;
        NotificationCenterDelegate* presentation = nullptr;
        TerminalChatEvents::Services chatEvents;
    };

    BoardCommandDispatcher(
        TerminalSession& session, ANSIScreen& screen, Services services, QObject* parent = nullptr);

    // Set just before a club or game window hangs up for good, so that the lost connection shows no bar.
    std::function<void()> onWindowClosing;
    // Closes this terminal window and its session.
    std::function<void()> onCloseWindow;
    std::function<void(const QString& room)> onOpenClubChat;

    void handleBoardCommand(const std::string& command, const std::string& payload);
    bool isClosingClubWindow() const { return closingClubWindow_; }

    // The payload read as a JSON object: nothing when it is not UTF-8 JSON whose top level is an object.
    static std::optional<QJsonObject> jsonObject(const std::string& payload);
    // A colour member: "#", an optional "+", and a hexadecimal number of at most 32 bits.
    static std::optional<std::uint32_t> hexColor(const QString& name, const QJsonObject& object);
    // The notification's identifier, within the board's own namespace so that a board can replace only its
    // own notifications: "board-" + favourite UUID + "-" + tag (a random UUID without a tag).
    static QString notificationIdentifier(const QUuid& boardID, const std::optional<QString>& tag);

    void postBoardNotification(const QString& title, const QString& body, const std::optional<QString>& tag);

private:
    void endSession();
    void setBackdrop(const std::optional<QJsonObject>& object);
    void notify(const std::optional<QJsonObject>& object);
    Defaults& defaults() const;

    QPointer<TerminalSession> session_;
    ANSIScreen& screen_;
    Services services_;
    bool closingClubWindow_ = false;
};

} // namespace tavren
