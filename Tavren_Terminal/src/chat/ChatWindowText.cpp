/*
 * Chooses what the chat window shows from a snapshot of its session. ChatWindowState::of copies
 * the session's values, and the other methods work only on that copy or on plain arguments, so
 * they keep no state and can be called in any order. Within a method the order of the tests sets
 * the priority: a failure outranks a pending open, which outranks the conversation on view. The
 * same flags feed the screen, its texts and the banner, so a change to one test usually has to be
 * matched in the others.
 */
#include "chat/ChatWindowText.h"

#include "chat/ChatSession.h"

using namespace Qt::StringLiterals;

namespace tavren {

ChatWindowState ChatWindowState::of(const ChatSession& session)
{
    ChatWindowState state;
    state.connectionError = session.connectionError();
    state.certificateRefusal = session.certificateRefusal();
    state.pendingOpen = session.pendingOpen();
    state.viewingDMUser = session.viewingDMUser();
    state.chatChannelName = session.chatChannelName();
    state.isChatConnected = session.isChatConnected();
    state.isReconnecting = session.isReconnecting();
    state.hasGivenUp = session.hasGivenUp();
    state.boardEnded = session.hasBoardEnded();
    state.boardError = session.boardError();
    // An empty channel list counts as not yet received.
    state.knowsRooms = !session.chatChannels().isEmpty();
    state.reconnectAttempt = session.reconnectAttempt();
    state.maxReconnectAttempts = ChatSession::maxReconnectAttempts;
    return state;
}

QString ChatWindowText::title(const ChatWindowState& state)
{
    // The target being opened names the window before the board has answered. "@ann" becomes "DM:
    // ann", while "#lobby" already has its sign and is returned unchanged.
    if (state.pendingOpen) {
        if (state.pendingOpen->startsWith(u'@'))
            return u"DM: "_s + state.pendingOpen->mid(1);
        return *state.pendingOpen;
    }
    if (state.viewingDMUser)
        return u"DM: "_s + *state.viewingDMUser;
    if (state.chatChannelName)
        return u"#"_s + *state.chatChannelName;
    return u"Chat"_s;
}

ChatScreen ChatWindowText::screen(const ChatWindowState& state)
{
    if (state.connectionError || state.certificateRefusal)
        return ChatScreen::failed;
    // Retrying stopped: without a conversation to keep on screen, the progress screens would spin for ever.
    if ((state.hasGivenUp || state.boardEnded) && !state.isChatConnected && !state.chatChannelName
        && !state.viewingDMUser)
        return ChatScreen::failed;
    // Tested before the connection, so a target chosen while the chat is down shows as joining
    // rather than connecting.
    if (state.pendingOpen)
        return ChatScreen::joining;
    // With a room known, a lost connection keeps the conversation on screen and leaves the news to
    // the banner.
    if (!state.isChatConnected && !state.chatChannelName)
        return state.isReconnecting ? ChatScreen::reconnecting : ChatScreen::connecting;
    return ChatScreen::conversation;
}

QString ChatWindowText::failureTitle(const ChatWindowState& state)
{
    // An error or a refused certificate takes the headline even if the board also ended the chat,
    // in line with the text chosen by failureText.
    return state.boardEnded && !state.connectionError && !state.certificateRefusal ? u"Chat Ended"_s
                                                                                   : u"Connection Failed"_s;
}

QString ChatWindowText::failureText(const ChatWindowState& state)
{
    if (state.certificateRefusal)
        return *state.certificateRefusal;
    if (state.connectionError)
        return *state.connectionError;
    return QString::fromLatin1(state.boardEnded ? ChatSession::boardEndedText : lostText);
}

bool ChatWindowText::offersTryAgain(const ChatWindowState& state)
{
    if (state.isChatConnected || state.isReconnecting)
        return false;
    // Once the old certificate is forgotten the session connects by itself; this is for the user who
    // changed it elsewhere.
    if (state.certificateRefusal)
        return true;
    // The error is recognised by its wording, so the session has to store exactly this constant
    // for the button to appear.
    if (state.connectionError)
        return *state.connectionError == QLatin1StringView(ChatSession::chatNeverStartedText);
    return state.hasGivenUp || state.boardEnded;
}

QString ChatWindowText::tryAgainTitle(const ChatWindowState& state)
{
    return state.boardEnded ? u"Reconnect"_s : u"Try Again"_s;
}

bool ChatWindowText::bannerIsBusy(const ChatWindowState& state)
{
    // While the connection is down this is the opposite of offersTryAgain: reconnecting gives a
    // spinner, having given up gives a standing notice with the button.
    return !state.isChatConnected && !offersTryAgain(state);
}

std::optional<QString> ChatWindowText::emptyPaneText(const ChatWindowState& state)
{
    if (!state.isChatConnected || state.chatChannelName || state.viewingDMUser || state.pendingOpen)
        return std::nullopt;
    if (state.boardError)
        return *state.boardError;
    // Read as UTF-8 because waitingText contains an ellipsis character, which Latin-1 does not
    // have.
    return QString::fromUtf8(state.knowsRooms ? pickRoomText : waitingText);
}

bool ChatWindowText::asksForRoom(const ChatWindowState& state)
{
    // Unlike emptyPaneText this ignores boardError, so the panel opens even when the pane shows an
    // error instead of the hint.
    return state.isChatConnected && !state.chatChannelName && !state.viewingDMUser && !state.pendingOpen
        && state.knowsRooms;
}

QString ChatWindowText::joiningText(const QString& pendingOpen)
{
    return u"Joining "_s + pendingOpen + u"…"_s;
}

QString ChatWindowText::attemptText(int attempt, int maxAttempts)
{
    return u"Attempt %1 of %2"_s.arg(attempt).arg(maxAttempts);
}

std::optional<QString> ChatWindowText::bannerText(const ChatWindowState& state)
{
    // While connected, a board error appears here only over a room or direct message; with neither
    // on view, emptyPaneText can show it.
    if (state.isChatConnected)
        return state.chatChannelName || state.viewingDMUser ? state.boardError : std::nullopt;
    if (state.boardEnded)
        return QString::fromLatin1(ChatSession::boardEndedText);
    if (state.hasGivenUp && !state.isReconnecting)
        return QString::fromLatin1(lostText);
    // Also the answer when no attempt is running but the session has not given up either.
    return u"Reconnecting…"_s;
}

int ChatWindowText::unreadDMCount(const QList<ClientDMConversation>& conversations)
{
    int count = 0;
    // Negative counts are taken as zero, so 3, -1 and 2 add up to 5 and not 4.
    for (const ClientDMConversation& conversation : conversations)
        count += std::max(conversation.unreadCount, 0);
    return count;
}

QString ChatWindowText::unreadBadgeTooltip(int count)
{
    // Only 1 is singular: 0 and 2 both give "DMs".
    return u"You have %1 unread DM"_s.arg(count) + (count == 1 ? QString() : u"s"_s);
}

QString ChatWindowText::typingText(const QString& name)
{
    return name + u" is typing..."_s;
}

} // namespace tavren
