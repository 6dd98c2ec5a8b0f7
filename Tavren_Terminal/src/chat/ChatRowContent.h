#pragma once

#include "chat/ChatModel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// The colours a row's texts take, resolved against the palette by the view.
enum class ChatRowColour { primary, secondary, tertiary, purple, orange, yellow, green, cyan };

// One run of text in a row's header.
struct ChatRowPiece {
    QString text;
    ChatRowColour colour = ChatRowColour::primary;
    bool bold = false;
    bool italic = false;
    bool small = false; // the classic small size ("@" room) instead of the name size
    bool botMark = false; // the purple sparkle after a bot's name; `text` is empty
    friend bool operator==(const ChatRowPiece&, const ChatRowPiece&) = default;
};

// What the session and the window say about the people in a row.
struct ChatRowContext {
    QString me;
    std::optional<QString> viewingDMUser;
    bool classicLayout = false;
    const QList<ChatUserPresence>* users = nullptr;
    const QHash<QString, QString>* avatars = nullptr;
    std::optional<QString> myAvatar;

    bool isMe(const QString& name) const;
    bool isBot(const QString& name) const;
    std::optional<QString> avatar(const QString& name) const;
};

// Everything a row shows that can be decided without drawing: its shape, the header's runs, the bubble's
// kind label, and how the body is written.
struct ChatRowContent {
    enum class Shape { classic, bubble, systemLine };
    // plain: the text as received; rich: Markdown and links, quote blocks when it holds any;
    // attachment: the attachment card.
    enum class Body { plain, rich, attachment };

    Shape shape = Shape::bubble;
    QString author; // the bubble's name and avatar: the user's own for a direct message they sent
    bool authorIsMe = false; // only then does the avatar open the picker
    bool authorIsBot = false;
    std::optional<QString> avatar;
    QList<ChatRowPiece> classicHeader; // the kind part after the time
    std::optional<ChatRowPiece> kindLabel; // bubble header, after the name
    Body body = Body::rich;
    QString bodyText;
    ChatRowColour bodyColour = ChatRowColour::primary;
    bool bodyItalic = false;
    bool editedSuffix = false;

    static ChatRowContent of(const ClientChatMessage& message, const ChatRowContext& context);
    // Whether a file name reads as a picture: its extension, in any case, is one of the picture types.
    static bool isPictureName(const QString& fileName);
    static bool isSystemKind(const QString& type);
};

} // namespace tavren
