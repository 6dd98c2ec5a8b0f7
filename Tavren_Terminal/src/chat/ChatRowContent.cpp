/*
 * Turns one chat message and its context into a row description that a view can draw without
 * knowing the message types. ChatRowContent::of picks the shape first, since the header and body
 * both depend on it, then settles the author, the header or kind label, and the body. System lines
 * get their text and colour replaced at the end. The context only borrows its user list and avatar
 * map, which must stay alive during the call; the finished row holds its own values.
 */
#include "chat/ChatRowContent.h"

#include "chat/ChatRowText.h"

#include <TavrenANSI/richtext/ChatRichText.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavren {

namespace {

using Colour = ChatRowColour;
using Piece = ChatRowPiece;

// Looking for ">" first spares most bodies the full parse. Messages with quote blocks get no
// edited suffix flag.
bool holdsQuotes(const QString& body)
{
    return body.contains(u'>') && ChatRichText::blocks(body.toStdString()).has_value();
}

Piece bold(QString text, Colour colour = Colour::primary)
{
    return { std::move(text), colour, true };
}

// The mark is a piece of its own with empty text, small and flagged botMark, placed after whatever
// pieces came before.
QList<Piece> withBotMark(QList<Piece> pieces, bool isBot)
{
    if (isBot)
        pieces.append({ {}, Colour::purple, false, false, true, true });
    return pieces;
}

// Gives the runs that follow the time in the classic layout. `isBot` speaks of message.username,
// not of the row's author, and the two differ for a direct message the user sent. A type not named
// here shows the bare name, or no header when the name is empty.
QList<Piece> classicHeaderOf(const ClientChatMessage& message, const ChatRowContext& context, bool isBot)
{
    const QString& type = message.type;
    const QString& name = message.username;
    if (type == u"emote")
        return withBotMark({ bold(u"* "_s + name, Colour::purple) }, isBot);
    if (ChatRowContent::isSystemKind(type))
        return { { u"System"_s, Colour::secondary, false, true } };
    if (type == u"whisper")
        return { bold(name + u" whispers"_s, Colour::orange) };
    if (type == u"dm") {
        // The username of a sent message already begins with "to ", so "to bob" becomes "DM to
        // bob".
        if (ChatRowText::isOutgoingDM(message))
            return { bold(u"DM "_s + name, Colour::purple) };
        if (context.viewingDMUser)
            return withBotMark({ bold(name) }, isBot);
        return { bold(u"DM from "_s + name, Colour::purple) };
    }
    if (type == u"mention")
        return { bold(name, Colour::yellow),
            { u"@"_s + message.channel, Colour::yellow, false, false, true } };
    if (type == u"attachment")
        return withBotMark({ bold(name) }, isBot) << Piece { u"shared:"_s, Colour::secondary };
    if (name.isEmpty())
        return {};
    return withBotMark({ bold(name) }, isBot);
}

std::optional<Piece> kindLabelOf(const ClientChatMessage& message, const ChatRowContext& context)
{
    const QString& type = message.type;
    if (type == u"whisper")
        return Piece { u"whispered"_s, Colour::orange };
    if (type == u"mention")
        return Piece { u"mentioned you in #"_s + message.channel, Colour::yellow };
    // A picture gets no label, only other files do; the body of an attachment message is read as
    // its file name here.
    if (type == u"attachment" && !ChatRowContent::isPictureName(message.body))
        return Piece { u"shared a file"_s, Colour::secondary };
    // The bubble carries the user's own name as author, so the label is where the recipient
    // appears, as "to bob".
    if (type == u"dm" && ChatRowText::isOutgoingDM(message))
        return Piece { message.username, Colour::purple };
    if (type == u"dm" && !context.viewingDMUser)
        return Piece { u"direct message"_s, Colour::purple };
    return std::nullopt;
}

// Sets only what differs from the row's defaults, so mentions, direct messages and ordinary chat
// stay rich text. It reads row.shape, which must be set beforehand.
void writeBody(ChatRowContent& row, const ClientChatMessage& message, const ChatRowContext& context)
{
    const QString& type = message.type;
    row.bodyText = message.body;
    if (type == u"emote") {
        row.body = ChatRowContent::Body::plain;
        row.bodyColour = Colour::purple;
        // The classic header already shows "* name", so only the other shapes put the name into
        // the text itself.
        if (row.shape != ChatRowContent::Shape::classic) {
            row.bodyText = message.username + u' ' + message.body;
            row.bodyItalic = true;
        }
    } else if (type == u"system") {
        row.body = ChatRowContent::Body::plain;
        row.bodyText = u"*** "_s + message.body + u" ***"_s;
        row.bodyColour = Colour::cyan;
        row.bodyItalic = true;
    } else if (type == u"join" || type == u"leave") {
        row.body = ChatRowContent::Body::plain;
        const bool join = type == u"join";
        row.bodyText = (join ? u">> "_s : u"<< "_s) + message.username + (join ? u" joined"_s : u" left"_s);
        row.bodyColour = join ? Colour::green : Colour::yellow;
    } else if (type == u"whisper") {
        row.body = ChatRowContent::Body::plain;
        row.bodyColour = Colour::orange;
    } else if (type == u"attachment") {
        row.body = ChatRowContent::Body::attachment;
    } else if (type == u"mention") {
        row.bodyColour = Colour::yellow;
    } else if (type == u"dm") {
        // Inside an open conversation the other person's lines take the normal colour; sent ones
        // stay purple, as do all direct messages seen outside one.
        const bool inConversation = context.viewingDMUser && !ChatRowText::isOutgoingDM(message);
        row.bodyColour = inConversation ? Colour::primary : Colour::purple;
        row.editedSuffix = message.edited && !holdsQuotes(message.body);
    } else {
        row.editedSuffix = message.edited && !holdsQuotes(message.body);
    }
}

} // namespace

bool ChatRowContext::isMe(const QString& name) const
{
    return name.compare(me, Qt::CaseInsensitive) == 0;
}

bool ChatRowContext::isBot(const QString& name) const
{
    // Without a user list nobody is taken for a bot.
    if (!users)
        return false;
    return std::any_of(users->cbegin(), users->cend(), [&](const ChatUserPresence& user) {
        return user.isBot && user.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The user's own picture wins over the map. The map is searched by the exact name, while isMe
// ignores case.
std::optional<QString> ChatRowContext::avatar(const QString& name) const
{
    if (myAvatar && isMe(name))
        return myAvatar;
    if (avatars) {
        if (const auto found = avatars->constFind(name); found != avatars->constEnd())
            return *found;
    }
    return std::nullopt;
}

bool ChatRowContent::isSystemKind(const QString& type)
{
    return type == u"system" || type == u"join" || type == u"leave";
}

bool ChatRowContent::isPictureName(const QString& fileName)
{
    static const QStringList pictures { u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"bmp"_s, u"tiff"_s,
        u"webp"_s };
    // The text after the last dot decides: "photo.JPG" gives "jpg" and counts, "notes.png.txt"
    // gives "txt" and does not. A name without a dot is never a picture.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 && pictures.contains(fileName.mid(dot + 1).toLower());
}

ChatRowContent ChatRowContent::of(const ClientChatMessage& message, const ChatRowContext& context)
{
    ChatRowContent row;
    // The classic layout takes precedence, so there even joins and system messages keep the
    // classic shape and get a "System" header.
    row.shape = context.classicLayout ? Shape::classic
        : isSystemKind(message.type)  ? Shape::systemLine
                                      : Shape::bubble;
    // A sent direct message has "to bob" as its username, so the author is replaced by the user;
    // the name, bot flag and avatar lookups below depend on this.
    row.author = ChatRowText::isOutgoingDM(message) ? context.me : message.username;
    row.authorIsMe = context.isMe(row.author);
    row.authorIsBot = context.isBot(row.author);
    row.avatar = context.avatar(row.author);
    if (row.shape == Shape::classic)
        row.classicHeader = classicHeaderOf(message, context, context.isBot(message.username));
    else if (row.shape == Shape::bubble)
        row.kindLabel = kindLabelOf(message, context);
    writeBody(row, message, context);
    if (row.shape == Shape::systemLine) {
        // The centred line: the plain event, without the classic decorations.
        row.bodyColour = Colour::secondary;
        // Undoes the italics writeBody gave to "system" messages, and the text below drops its
        // marks: ">> ann joined" becomes "ann joined".
        row.bodyItalic = false;
        row.bodyText = message.type == u"join" ? message.username + u" joined"_s
            : message.type == u"leave"         ? message.username + u" left"_s
                                               : message.body;
    }
    return row;
}

} // namespace tavren
