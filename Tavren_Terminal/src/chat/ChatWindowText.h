#pragma once

#include "chat/ChatModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavren {

class ChatSession;

// What the chat window reads of its session to choose its screen, title and banner.
struct ChatWindowState {
    std::optional<QString> connectionError;
    std::optional<QString> certificateRefusal;
    std::optional<QString> pendingOpen;
    std::optional<QString> viewingDMUser;
    std::optional<QString> chatChannelName;
    bool isChatConnected = false;
    bool isReconnecting = false;
    bool hasGivenUp = false;
    bool boardEnded = false;
    std::optional<QString> boardError;
    bool knowsRooms = false; // the board's room list came
    int reconnectAttempt = 0;
    int maxReconnectAttempts = 5;

    static ChatWindowState of(const ChatSession& session);
};

enum class ChatScreen { failed, joining, reconnecting, connecting, conversation };

// The chat window's decisions about its frame: which screen, the title, the failure and progress texts, the
// banner over a conversation whose connection is down, and the unread direct-message badge.
struct ChatWindowText {
    static constexpr const char* lostText = "Lost the connection to the board.";
    static constexpr const char* waitingText = "Waiting for the board to open a room…";
    static constexpr const char* pickRoomText = "Pick a room from the side panel to start chatting.";

    static QString title(const ChatWindowState& state);
    static ChatScreen screen(const ChatWindowState& state);

    // The failed screen's headline: "Chat Ended" after the board ended it, else "Connection Failed".
    static QString failureTitle(const ChatWindowState& state);
    // The failed screen's explanation: the session's error, or the lost connection once retrying stopped.
    static QString failureText(const ChatWindowState& state);
    // Whether the failed screen or the banner offers "Try Again".  A refused login never does: repeating
    // it may lock the account.
    static bool offersTryAgain(const ChatWindowState& state);
    // "Reconnect" after the board ended the chat, else "Try Again".
    static QString tryAgainTitle(const ChatWindowState& state);
    // Whether the banner shows work under way (a spinner) rather than a standing notice.
    static bool bannerIsBusy(const ChatWindowState& state);
    // Over an empty conversation pane while no room or conversation is on view: none once one is.
    static std::optional<QString> emptyPaneText(const ChatWindowState& state);
    // The side panel opens so that the user can pick a room.
    static bool asksForRoom(const ChatWindowState& state);

    static QString joiningText(const QString& pendingOpen);
    static QString attemptText(int attempt, int maxAttempts);

    // Over the conversation while the connection is down; none while it is up.
    static std::optional<QString> bannerText(const ChatWindowState& state);

    static int unreadDMCount(const QList<ClientDMConversation>& conversations);
    static QString unreadBadgeTooltip(int count);
    static QString typingText(const QString& name);
};

} // namespace tavren
