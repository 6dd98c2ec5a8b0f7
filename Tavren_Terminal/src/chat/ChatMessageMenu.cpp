/*
 * Works out what a user may do with a chat message and returns it as plain data: menu and toolbar
 * entries that carry a command and its argument, without carrying any command out. The functions
 * keep no state between calls; the answer depends on the message, the user's name and the time
 * passed in. Most choices rest on two questions, whose message it is and whether the board gave it
 * a number, and both menus ask the same helpers so that their rules agree. The remaining functions
 * supply the texts and targets that go with the commands.
 */
#include "chat/ChatMessageMenu.h"

#include "TavrenANSI/richtext/ChatRichText.h"
#include "chat/ChatReactions.h"
#include "chat/ChatRowText.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

ChatMenuItem menuAction(
    const QString& title, ChatMessageCommand command, const QString& argument = {}, bool destructive = false)
{
    ChatMenuItem item;
    item.title = title;
    item.command = command;
    item.argument = argument;
    item.destructive = destructive;
    return item;
}

// Only the kind is set. The command keeps its default, copyText, so whoever handles an entry must
// look at the kind before the command.
ChatMenuItem menuDivider()
{
    ChatMenuItem item;
    item.kind = ChatMenuItem::Kind::divider;
    return item;
}

ChatMenuItem submenu(const QString& title, QList<ChatMenuItem> items)
{
    ChatMenuItem item;
    item.kind = ChatMenuItem::Kind::submenu;
    item.title = title;
    item.items = std::move(items);
    return item;
}

ChatToolbarItem toolbarButton(
    const QString& symbol, const QString& tooltip, ChatMessageCommand command, bool red = false)
{
    ChatToolbarItem item;
    item.label = symbol;
    item.tooltip = tooltip;
    item.command = command;
    item.red = red;
    return item;
}

// An empty author counts as nobody, so the context menu offers no reply to it and no block.
bool isOtherAuthor(const QString& author, const QString& username)
{
    return !author.isEmpty() && !ChatMessageMenu::isMe(author, username);
}

} // namespace

bool ChatMessageMenu::isMe(const QString& name, const QString& username)
{
    return name.compare(username, Qt::CaseInsensitive) == 0;
}

// Names compared with the user must come through here: an outgoing direct message carries "to "
// and the recipient in its username, which would otherwise pass for another person's name.
QString ChatMessageMenu::author(const ClientChatMessage& message, const QString& username)
{
    return ChatRowText::isOutgoingDM(message) ? username : message.username;
}

bool ChatMessageMenu::isOwn(const ClientChatMessage& message, const QString& username)
{
    return message.dbMessageId.has_value() && isMe(message.username, username);
}

bool ChatMessageMenu::isEditable(
    const ClientChatMessage& message, const QString& username, const QDateTime& now)
{
    if (!isOwn(message, username) || (message.type != u"message" && message.type != u"emote"))
        return false;
    // Saving an edit of the shortened text would cut the message on the board.
    if (!hasWholeBody(message))
        return false;
    // An invalid timestamp needs its own test, since secsTo() would return 0 for it and pass as
    // just written. The limit is exclusive: 899 seconds after the timestamp the message can be
    // edited, at 900 it can't.
    return message.timestamp.isValid() && message.timestamp.secsTo(now) < editWindowSeconds;
}

// The match is exact and case-sensitive. In the context menu this list governs Block as well as
// Report, so a kind left out, such as "system", gets neither.
bool ChatMessageMenu::isReportableKind(const QString& kind)
{
    static const QStringList kinds { u"message"_s, u"emote"_s, u"attachment"_s, u"dm"_s, u"whisper"_s,
        u"mention"_s };
    return kinds.contains(kind);
}

QList<ChatMenuItem> ChatMessageMenu::reactionItems()
{
    QList<ChatMenuItem> items;
    // The emoji is only the title; the argument carries the name, which is what removesReaction()
    // compares.
    for (const QString& name : chatReactionNames())
        items.append(menuAction(chatReactionEmoji(name), ChatMessageCommand::toggleReaction, name));
    return items;
}

QList<ChatMenuItem> ChatMessageMenu::contextMenu(
    const ClientChatMessage& message, const ChatActionContext& context)
{
    const QString writer = author(message, context.username);
    QList<ChatMenuItem> items;
    // Reacting, replying and editing are offered only for a numbered message. The divider belongs
    // to this group, so a menu without it starts directly with the copy entries.
    if (message.dbMessageId) {
        items.append(submenu(u"Add Reaction"_s, reactionItems()));
        if (isOtherAuthor(writer, context.username))
            items.append(menuAction(u"Reply"_s, ChatMessageCommand::reply));
        if (isEditable(message, context.username, context.now))
            items.append(menuAction(u"Edit Message"_s, ChatMessageCommand::edit));
        items.append(menuDivider());
    }
    items.append(menuAction(u"Copy Text"_s, ChatMessageCommand::copyText));
    items.append(menuAction(u"Copy Message"_s, ChatMessageCommand::copyMessage));
    const QStringList links = copyLinks(message);
    // One link becomes a direct entry, several become a submenu titled by the links themselves,
    // and with none the entry is left out.
    if (links.size() == 1) {
        items.append(menuAction(u"Copy Link"_s, ChatMessageCommand::copyLink, links.first()));
    } else if (links.size() > 1) {
        QList<ChatMenuItem> linkItems;
        for (const QString& link : links)
            linkItems.append(menuAction(link, ChatMessageCommand::copyLink, link));
        items.append(submenu(u"Copy Link"_s, linkItems));
    }
    if (message.type == u"attachment" && message.attachmentURL)
        items.append(menuAction(u"Download"_s, ChatMessageCommand::download));
    // Own messages get Delete and others' get Report or Block, never both: whenever isOwn() holds,
    // author() yields the user's name. The command here is deleteNow, while the toolbar's trash
    // button sends confirmDelete.
    if (isOwn(message, context.username)) {
        items.append(menuDivider());
        items.append(menuAction(u"Delete Message"_s, ChatMessageCommand::deleteNow, {}, true));
    }
    if (isOtherAuthor(writer, context.username) && isReportableKind(message.type)) {
        items.append(menuDivider());
        // reportTarget() has nothing to return without a number, so Report depends on one. Block
        // needs only the writer's name, which goes along as the argument.
        if (message.dbMessageId)
            items.append(menuAction(u"Report\u2026"_s, ChatMessageCommand::report));
        items.append(menuAction(u"Block "_s + writer + u"\u2026"_s, ChatMessageCommand::block, writer, true));
    }
    return items;
}

QList<ChatToolbarItem> ChatMessageMenu::hoverToolbar(
    const ClientChatMessage& message, const ChatActionContext& context)
{
    if (!message.dbMessageId)
        return {};
    QList<ChatToolbarItem> items;
    // The quick reactions are direct buttons, each with its reaction name as argument; the full
    // set sits behind the menu button after the divider.
    for (const QString& name : chatQuickReactionNames()) {
        ChatToolbarItem item;
        item.kind = ChatToolbarItem::Kind::reaction;
        item.label = chatReactionEmoji(name);
        item.tooltip = u"React with "_s + item.label;
        item.command = ChatMessageCommand::toggleReaction;
        item.argument = name;
        items.append(item);
    }
    ChatToolbarItem divider;
    divider.kind = ChatToolbarItem::Kind::divider;
    items.append(divider);
    // Has no argument because the button stands for no single reaction; the name comes from the
    // entry picked out of reactionItems().
    ChatToolbarItem menu;
    menu.kind = ChatToolbarItem::Kind::reactionMenu;
    menu.label = u"face.smiling"_s;
    menu.tooltip = u"Add Reaction"_s;
    menu.command = ChatMessageCommand::toggleReaction;
    items.append(menu);
    // Asks about author() rather than the username, so a direct message the user sent shows no
    // Reply button.
    if (!isMe(author(message, context.username), context.username))
        items.append(toolbarButton(u"arrowshape.turn.up.left"_s, u"Reply"_s, ChatMessageCommand::reply));
    if (isEditable(message, context.username, context.now))
        items.append(toolbarButton(u"pencil"_s, u"Edit"_s, ChatMessageCommand::edit));
    items.append(toolbarButton(u"doc.on.doc"_s, u"Copy Text"_s, ChatMessageCommand::copyText));
    if (isOwn(message, context.username))
        items.append(toolbarButton(u"trash"_s, u"Delete"_s, ChatMessageCommand::confirmDelete, true));
    return items;
}

// Starts from the whole body, so a message shown shortened is copied in full. With user ann and
// body "waves", an emote gives "* ann waves" and a plain message "ann: waves". Kinds without a
// form of their own use the plain one, and an empty username leaves just the body.
QString ChatMessageMenu::copyMessageText(const ClientChatMessage& message)
{
    const QString& u = message.username;
    const QString body = wholeBodyText(message);
    if (message.type == u"emote")
        return u"* "_s + u + u' ' + body;
    if (message.type == u"whisper")
        return u"[whisper] "_s + u + u": "_s + body;
    if (message.type == u"system")
        return u"*** "_s + body + u" ***"_s;
    if (message.type == u"attachment")
        return u + u" shared: "_s + body;
    if (!u.isEmpty())
        return u + u": "_s + body;
    return body;
}

QStringList ChatMessageMenu::copyLinks(const ClientChatMessage& message)
{
    if (message.type == u"attachment")
        return {};
    QStringList links;
    // Links come from the body the message holds, not from wholeBodyText(). The round trip through
    // std::string is UTF-8 both ways, so characters outside ASCII survive.
    for (const std::string& link : ChatRichText::links(message.body.toStdString()))
        links.append(QString::fromStdString(link));
    return links;
}

bool ChatMessageMenu::removesReaction(const ClientChatMessage& message, const QString& name)
{
    for (const ClientReaction& reaction : message.reactions) {
        if (reaction.name == name)
            return reaction.selfReacted;
    }
    // With no entry of that name there is nothing to take back, so the toggle adds the reaction.
    return false;
}

QString ChatMessageMenu::chipTooltip(const ClientReaction& reaction)
{
    return reaction.selfReacted ? u"Remove your reaction"_s
                                : u"React with "_s + chatReactionEmoji(reaction.name);
}

QString ChatMessageMenu::replyInput(const QString& input, const QString& author)
{
    // The trailing space is part of the test, so a draft starting with "@anna " isn't mistaken for
    // a mention of ann. A reply to ann turns "hi" into "@ann hi", and a second one leaves that as
    // it is. Case counts: "@Ann hi" would get another mention in front.
    const QString mention = u'@' + author + u' ';
    return input.startsWith(mention) ? input : mention + input;
}

std::optional<ReportTarget> ChatMessageMenu::reportTarget(
    const ClientChatMessage& message, const ChatActionContext& context, bool fromCard)
{
    if (!message.dbMessageId)
        return std::nullopt;
    // Viewing a direct conversation makes it a "dm" report whatever the message's type. Outside
    // one, the type decides, except from the card, which then reports as "chat".
    const bool dm = context.viewingDM || (!fromCard && message.type == u"dm");
    const QString name = fromCard ? message.username : author(message, context.username);
    return ReportTarget { dm ? u"dm"_s : u"chat"_s, *message.dbMessageId, name, message.body, true };
}

} // namespace tavren
