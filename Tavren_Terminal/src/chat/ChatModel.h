#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace tavren {

// The value types of native chat, shared by the chat session, the chat window, the home chat tab and the
// terminal's in-terminal chat.  Plain values: a copy shares nothing.

struct ClientReaction {
    QString name;
    int count = 0;
    bool selfReacted = false;
    friend bool operator==(const ClientReaction&, const ClientReaction&) = default;
};

struct ClientLinkPreview {
    QUuid id;
    QString url;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> siteName;
    std::optional<QString> imageURL;
    std::optional<QString> author;
};

struct ClientChatMessage {
    QUuid id;
    QDateTime timestamp;
    QString type;
    QString username;
    QString body; // as shown: at most shownBodyLimit characters and the shortening mark
    // The whole text when `body` was shortened, while the session's store still holds it.
    std::weak_ptr<const QString> wholeBody;
    bool bodyShortened = false; // `body` is a cut of a longer text
    QString channel;
    std::optional<qint64> dbMessageId;
    std::optional<QUrl> attachmentURL;
    std::optional<qint64> attachmentSize;
    QList<ClientLinkPreview> linkPreviews;
    bool edited = false;
    QList<ClientReaction> reactions;
};

struct ChatChannelInfo {
    QString name; // without "#"
    QString topic;
    int userCount = 0;
    int unread = 0;
    friend bool operator==(const ChatChannelInfo&, const ChatChannelInfo&) = default;
};

struct ChatUserPresence {
    QString name;
    bool isAway = false;
    bool isBot = false;
    friend bool operator==(const ChatUserPresence&, const ChatUserPresence&) = default;
};

struct ClientDMConversation {
    QString channelName;
    QString otherUser;
    std::optional<QString> lastMessage;
    int unreadCount = 0;
    std::optional<QString> lastMessageAt; // as the board sent it
    friend bool operator==(const ClientDMConversation&, const ClientDMConversation&) = default;
};

// The longest body kept for display, in UTF-16 units; a longer one is cut and ends with the mark.
inline constexpr qsizetype shownBodyLimit = 4096;
inline constexpr QStringView shortenedMark = u" \u2026 [message shortened]";
// At most this many previews per message; later ones are dropped.
inline constexpr qsizetype maxPreviewsPerMessage = 8;
// At most this many reactions per message, in the board's order.
inline constexpr qsizetype maxReactionsPerMessage = 64;

// The text to show of a body: itself when short enough, else its head (never half a surrogate pair)
// and the mark.
QString shownBody(const QString& whole);
bool isShortened(const QString& whole);
// The whole text of a message's body where the session still has it, else the body as shown.
QString wholeBodyText(const ClientChatMessage& message);
// Whether wholeBodyText gives the text the board holds: the body was never cut, or its whole text is kept.
bool hasWholeBody(const ClientChatMessage& message);

// "messageId" of an event: a whole JSON number; any other type gives none.
std::optional<qint64> chatEventMessageId(const QJsonObject& event);

// The appliers of edit and reaction events, for any list of messages (the in-terminal chat keeps a plain
// list).  The first message with the event's number changes; the position changed, or none.
std::optional<qsizetype> applyEdit(QList<ClientChatMessage>& messages, const QJsonObject& event);
std::optional<qsizetype> applyReactions(QList<ClientChatMessage>& messages, const QJsonObject& event);

// JSON readers that need no session state.  Items without their required text are skipped.
QList<ChatUserPresence> parsePresence(const QList<QJsonObject>& items);
QList<ChatUserPresence> parseDirectory(const QList<QJsonObject>& items);
// Rooms; the room named `roomOnView` (same case) reads as 0 unread.
QList<ChatChannelInfo> parseChannels(
    const QList<QJsonObject>& items, const std::optional<QString>& roomOnView);
// The reactions of a "reactionUpdated" event: items need "name" and a "count" above 0.
QList<ClientReaction> parseReactions(const QJsonObject& event);

// People by name, ascending, case-insensitive in the user's locale.
void sortPeople(QList<ChatUserPresence>& people);
bool isPersonPresent(const QList<ChatUserPresence>& people, const QString& name);
// True when someone was removed.
bool removePerson(QList<ChatUserPresence>& people, const QString& name);
std::optional<qsizetype> roomPosition(const QList<ChatChannelInfo>& rooms, const QString& name);
bool isPreviewPresent(const QList<ClientLinkPreview>& previews, const QString& url);

} // namespace tavren
