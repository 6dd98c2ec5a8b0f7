#pragma once

#include "boardsession/ReportTarget.h"
#include "chat/ChatModel.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// What one entry of a message's menus or toolbar does when chosen.
enum class ChatMessageCommand {
    toggleReaction, // argument: the reaction name
    reply,
    edit,
    copyText,
    copyMessage,
    copyLink, // argument: the link
    download,
    deleteNow,
    confirmDelete,
    report,
    block,
};

// One entry of a message's context menu: an action, a submenu of actions, or a divider.
struct ChatMenuItem {
    enum class Kind { action, submenu, divider };
    Kind kind = Kind::action;
    QString title;
    ChatMessageCommand command = ChatMessageCommand::copyText;
    QString argument;
    bool destructive = false;
    QList<ChatMenuItem> items; // of a submenu

    friend bool operator==(const ChatMenuItem&, const ChatMenuItem&) = default;
};

// One entry of the hover toolbar, left to right.
struct ChatToolbarItem {
    enum class Kind { reaction, divider, reactionMenu, button };
    Kind kind = Kind::button;
    QString label; // the emoji of a reaction; else a symbol name
    QString tooltip;
    ChatMessageCommand command = ChatMessageCommand::copyText;
    QString argument;
    bool red = false;

    friend bool operator==(const ChatToolbarItem&, const ChatToolbarItem&) = default;
};

// Who looks at the message, and when the menus are built (the edit window is measured then).
struct ChatActionContext {
    QString username;
    QDateTime now;
    bool viewingDM = false;
};

// The decisions behind a message's context menu, its hover toolbar and its reaction chips.
struct ChatMessageMenu {
    static constexpr qint64 editWindowSeconds = 900;

    static bool isMe(const QString& name, const QString& username);
    // The user, for a direct message they sent ("to " + name); else the message's writer.
    static QString author(const ClientChatMessage& message, const QString& username);
    // Written by the user and numbered by the board; an outgoing direct message is not (its name is "to …").
    static bool isOwn(const ClientChatMessage& message, const QString& username);
    static bool isEditable(const ClientChatMessage& message, const QString& username, const QDateTime& now);
    static bool isReportableKind(const QString& kind);

    static QList<ChatMenuItem> contextMenu(
        const ClientChatMessage& message, const ChatActionContext& context);
    // Empty for a message the board gave no number.
    static QList<ChatToolbarItem> hoverToolbar(
        const ClientChatMessage& message, const ChatActionContext& context);
    // The full reaction set, emoji titles, for the two reaction menus.
    static QList<ChatMenuItem> reactionItems();

    static QString copyMessageText(const ClientChatMessage& message);
    // Links of a body in order, each once; none for an attachment.
    static QStringList copyLinks(const ClientChatMessage& message);
    // Whether the toggle takes the user's reaction back: the first entry of that exact name decides.
    static bool removesReaction(const ClientChatMessage& message, const QString& name);
    static QString chipTooltip(const ClientReaction& reaction);
    // The composer's text after a reply to `author`: "@author " in front, once.
    static QString replyInput(const QString& input, const QString& author);
    // The report a menu opens; `fromCard` is the attachment card's, which names the message's writer.
    static std::optional<ReportTarget> reportTarget(
        const ClientChatMessage& message, const ChatActionContext& context, bool fromCard);
};

} // namespace tavren
