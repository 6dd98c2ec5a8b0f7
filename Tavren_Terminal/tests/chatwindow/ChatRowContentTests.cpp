// What a message row shows, decided without drawing: the kind part of the classic header, the bubble's kind
// label and author, how the body is written, the edited suffix, bots and avatars, per kind × layout × the
// conversation on view.
#include "chat/ChatRowContent.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using Colour = ChatRowColour;
using Piece = ChatRowPiece;

// Every message is posted in "games", which is where the "@games" and "#games" in the mention
// cases come from. The id and the timestamp are not set here, so no expectation in these tests may
// lean on them. A case that leaves out the body gets "hello".
ClientChatMessage rowMessage(QString type, QString user, QString body = u"hello"_s, bool edited = false)
{
    ClientChatMessage message;
    message.type = std::move(type);
    message.username = std::move(user);
    message.body = std::move(body);
    message.channel = u"games"_s;
    message.edited = edited;
    return message;
}

// The people that the contexts point into. The spellings are chosen to tell exact lookups from
// loose ones: the bot is stored as "Helper-Bot", one avatar key is "Alice" while the user is
// "alice", and "bob" is spelled the same in both tables.
struct RowPeople {
    QList<ChatUserPresence> users { { u"Helper-Bot"_s, false, true }, { u"bob"_s, false, false } };
    QHash<QString, QString> avatars { { u"bob"_s, u"knight"_s }, { u"Alice"_s, u"wizard"_s } };

    // Leaving out dmWith means a room is on view; a name means the direct conversation with that
    // person is. myAvatar is not set, so a test that needs a chosen picture sets it on its own
    // copy.
    ChatRowContext context(bool classic, std::optional<QString> dmWith = std::nullopt) const
    {
        ChatRowContext context;
        context.me = u"alice"_s;
        context.viewingDMUser = std::move(dmWith);
        context.classicLayout = classic;
        // The context keeps addresses, not copies, so the RowPeople object has to outlive every
        // context made from it, and copies of a context share the same tables.
        context.users = &users;
        context.avatars = &avatars;
        return context;
    }
};

Piece boldPiece(QString text, Colour colour = Colour::primary)
{
    return { std::move(text), colour, true };
}

// Expected right after the name of a bot. The text is empty, so the mark is recognised by its
// colour and flags alone.
const Piece botMark { {}, Colour::purple, false, false, true, true };

// The whole header is compared as an ordered list of pieces, so a missing, extra or swapped piece
// fails the case, as does a wrong colour or flag. The time is not one of the pieces, which is why
// a message without an author expects an empty list.
TEST(ChatRowContentTest, ClassicHeadersNameTheKindTheAuthorAndTheRoom)
{
    const RowPeople people;
    struct Case {
        const char* what;
        ClientChatMessage message;
        std::optional<QString> dmWith;
        QList<Piece> header;
    };
    // The direction of a direct message sits in its username. "to bob" is one the user sent and
    // gives "DM to bob"; plain "bob" is an incoming one and gives "DM from bob". With dmWith set
    // to bob, the same incoming message shrinks to the bold name in the primary colour, like a
    // room message.
    const Case cases[] = {
        { "message", rowMessage(u"message"_s, u"bob"_s), {}, { boldPiece(u"bob"_s) } },
        { "no author: the time alone", rowMessage(u"message"_s, {}), {}, {} },
        { "an unknown kind reads as a message", rowMessage(u"shout"_s, u"bob"_s), {},
            { boldPiece(u"bob"_s) } },
        { "a bot, in any case", rowMessage(u"message"_s, u"helper-bot"_s), {},
            { boldPiece(u"helper-bot"_s), botMark } },
        { "emote", rowMessage(u"emote"_s, u"dave"_s), {}, { boldPiece(u"* dave"_s, Colour::purple) } },
        { "join", rowMessage(u"join"_s, u"bob"_s), {}, { { u"System"_s, Colour::secondary, false, true } } },
        { "whisper", rowMessage(u"whisper"_s, u"bob"_s), {},
            { boldPiece(u"bob whispers"_s, Colour::orange) } },
        { "outgoing dm", rowMessage(u"dm"_s, u"to bob"_s), {},
            { boldPiece(u"DM to bob"_s, Colour::purple) } },
        { "incoming dm in a room", rowMessage(u"dm"_s, u"bob"_s), {},
            { boldPiece(u"DM from bob"_s, Colour::purple) } },
        { "incoming dm in its conversation", rowMessage(u"dm"_s, u"bob"_s), u"bob"_s,
            { boldPiece(u"bob"_s) } },
        { "mention", rowMessage(u"mention"_s, u"bob"_s), {},
            { boldPiece(u"bob"_s, Colour::yellow), { u"@games"_s, Colour::yellow, false, false, true } } },
        { "attachment", rowMessage(u"attachment"_s, u"bob"_s, u"notes.txt"_s), {},
            { boldPiece(u"bob"_s), { u"shared:"_s, Colour::secondary } } },
    };
    // The checks are EXPECTs that carry c.what, so one failing case is named and the rest of the
    // table still runs.
    for (const Case& c : cases) {
        const ChatRowContent row = ChatRowContent::of(c.message, people.context(true, c.dmWith));
        EXPECT_EQ(row.shape, ChatRowContent::Shape::classic) << c.what;
        EXPECT_EQ(row.classicHeader, c.header) << c.what;
        EXPECT_FALSE(row.kindLabel) << c.what << ": the label is the bubble's";
    }
}

// The bubble counterpart of the header table: the kind moves out of the header into an optional
// label, and the author is a field of its own. An unset label means the bubble shows no kind at
// all, which is different from an empty text.
TEST(ChatRowContentTest, BubbleLabelsAndAuthorsFollowTheKindAndTheConversationOnView)
{
    const RowPeople people;
    struct Case {
        const char* what;
        ClientChatMessage message;
        std::optional<QString> dmWith;
        std::optional<Piece> label;
        QString author;
    };
    // For "to bob" the author has to come from context.me, giving "alice", while the username
    // itself becomes the label. Attachments are split by file extension, ignoring case:
    // "Photo.JPG" is a picture and gets no label, while "notes.txt" and "README", which has no
    // extension, are both "shared a file".
    const Case cases[] = {
        { "message", rowMessage(u"message"_s, u"bob"_s), {}, std::nullopt, u"bob"_s },
        { "whisper", rowMessage(u"whisper"_s, u"bob"_s), {}, Piece { u"whispered"_s, Colour::orange },
            u"bob"_s },
        { "mention", rowMessage(u"mention"_s, u"bob"_s), {},
            Piece { u"mentioned you in #games"_s, Colour::yellow }, u"bob"_s },
        { "outgoing dm: mine, to bob", rowMessage(u"dm"_s, u"to bob"_s), {},
            Piece { u"to bob"_s, Colour::purple }, u"alice"_s },
        { "incoming dm in a room", rowMessage(u"dm"_s, u"bob"_s), {},
            Piece { u"direct message"_s, Colour::purple }, u"bob"_s },
        { "incoming dm in its conversation", rowMessage(u"dm"_s, u"bob"_s), u"bob"_s, std::nullopt,
            u"bob"_s },
        { "a file", rowMessage(u"attachment"_s, u"bob"_s, u"notes.txt"_s), {},
            Piece { u"shared a file"_s, Colour::secondary }, u"bob"_s },
        { "a file without extension", rowMessage(u"attachment"_s, u"bob"_s, u"README"_s), {},
            Piece { u"shared a file"_s, Colour::secondary }, u"bob"_s },
        { "a picture, in capitals", rowMessage(u"attachment"_s, u"bob"_s, u"Photo.JPG"_s), {}, std::nullopt,
            u"bob"_s },
    };
    for (const Case& c : cases) {
        const ChatRowContent row = ChatRowContent::of(c.message, people.context(false, c.dmWith));
        EXPECT_EQ(row.shape, ChatRowContent::Shape::bubble) << c.what;
        EXPECT_EQ(row.kindLabel, c.label) << c.what;
        EXPECT_EQ(row.author, c.author) << c.what;
        EXPECT_TRUE(row.classicHeader.isEmpty()) << c.what;
    }
}

TEST(ChatRowContentTest, BodiesByKindWithTheEditedSuffixOnlyWhereItBelongs)
{
    const RowPeople people;
    using Body = ChatRowContent::Body;
    // The last three columns are the colour, the italic flag and the edited suffix. The layout is
    // a column too, because the same kind can be written differently in each.
    struct Case {
        const char* what;
        ClientChatMessage message;
        bool classic;
        std::optional<QString> dmWith;
        Body body;
        QString text;
        Colour colour;
        bool italic;
        bool suffix;
    };
    // Being edited is not enough for the suffix: the plain message and the direct message get it,
    // but the one with a quote, the classic mention and the whisper do not. Join and leave texts
    // are built from the username: the classic leave carries the default body "hello" and still
    // reads "<< bob left". A bubble emote puts "dave" into the text, while the classic one leaves
    // the name to the header.
    const Case cases[] = {
        { "edited message", rowMessage(u"message"_s, u"bob"_s, u"hi"_s, true), false, {}, Body::rich, u"hi"_s,
            Colour::primary, false, true },
        { "edited message with a quote", rowMessage(u"message"_s, u"bob"_s, u"> hi\nyes"_s, true), false, {},
            Body::rich, u"> hi\nyes"_s, Colour::primary, false, false },
        { "edited mention", rowMessage(u"mention"_s, u"bob"_s, u"hi"_s, true), true, {}, Body::rich, u"hi"_s,
            Colour::yellow, false, false },
        { "edited dm", rowMessage(u"dm"_s, u"bob"_s, u"hi"_s, true), false, {}, Body::rich, u"hi"_s,
            Colour::purple, false, true },
        { "outgoing dm", rowMessage(u"dm"_s, u"to bob"_s, u"hi"_s), false, u"bob"_s, Body::rich, u"hi"_s,
            Colour::purple, false, false },
        { "incoming dm in its conversation", rowMessage(u"dm"_s, u"bob"_s, u"hi"_s), false, u"bob"_s,
            Body::rich, u"hi"_s, Colour::primary, false, false },
        { "bubble emote", rowMessage(u"emote"_s, u"dave"_s, u"waves *loudly*"_s), false, {}, Body::plain,
            u"dave waves *loudly*"_s, Colour::purple, true, false },
        { "classic emote", rowMessage(u"emote"_s, u"dave"_s, u"waves"_s), true, {}, Body::plain, u"waves"_s,
            Colour::purple, false, false },
        { "classic system", rowMessage(u"system"_s, {}, u"Restart"_s), true, {}, Body::plain,
            u"*** Restart ***"_s, Colour::cyan, true, false },
        { "classic join", rowMessage(u"join"_s, u"bob"_s, u"bob joined #lobby"_s), true, {}, Body::plain,
            u">> bob joined"_s, Colour::green, false, false },
        { "classic leave", rowMessage(u"leave"_s, u"bob"_s), true, {}, Body::plain, u"<< bob left"_s,
            Colour::yellow, false, false },
        { "bubble join: a system line", rowMessage(u"join"_s, u"bob"_s), false, {}, Body::plain,
            u"bob joined"_s, Colour::secondary, false, false },
        { "whisper", rowMessage(u"whisper"_s, u"bob"_s, u"psst *x*"_s, true), false, {}, Body::plain,
            u"psst *x*"_s, Colour::orange, false, false },
        { "attachment", rowMessage(u"attachment"_s, u"bob"_s, u"a.png"_s), false, {}, Body::attachment,
            u"a.png"_s, Colour::primary, false, false },
    };
    for (const Case& c : cases) {
        const ChatRowContent row = ChatRowContent::of(c.message, people.context(c.classic, c.dmWith));
        EXPECT_EQ(row.body, c.body) << c.what;
        EXPECT_EQ(row.bodyText, c.text) << c.what;
        EXPECT_EQ(row.bodyColour, c.colour) << c.what;
        EXPECT_EQ(row.bodyItalic, c.italic) << c.what;
        EXPECT_EQ(row.editedSuffix, c.suffix) << c.what;
    }
    // Outside the classic layout a leave takes a third shape, neither classic nor bubble. The join
    // case in the table checks only the text and colour of such a line.
    EXPECT_EQ(ChatRowContent::of(rowMessage(u"leave"_s, u"bob"_s), people.context(false)).shape,
        ChatRowContent::Shape::systemLine);
}

TEST(ChatRowContentTest, BotsAvatarsAndOnlyTheUsersOwnPictureOpensThePicker)
{
    RowPeople people;
    const ChatRowContext plain = people.context(false);
    const ChatRowContent bot = ChatRowContent::of(rowMessage(u"message"_s, u"HELPER-BOT"_s), plain);
    EXPECT_TRUE(bot.authorIsBot) << "bots are found ignoring case";
    EXPECT_FALSE(bot.authorIsMe);
    const ChatRowContent bob = ChatRowContent::of(rowMessage(u"message"_s, u"bob"_s), plain);
    EXPECT_FALSE(bob.authorIsBot);
    EXPECT_EQ(bob.avatar, u"knight"_s);
    // Only the case differs from the "bob" that found "knight" just above.
    EXPECT_FALSE(ChatRowContent::of(rowMessage(u"message"_s, u"Bob"_s), plain).avatar)
        << "the board's avatar table is keyed exactly";

    // "ALICE" matches the user "alice" when case is ignored, yet the table holds only "Alice", so
    // being recognised as the user does not bring a picture along.
    const ChatRowContent mine = ChatRowContent::of(rowMessage(u"message"_s, u"ALICE"_s), plain);
    EXPECT_TRUE(mine.authorIsMe);
    EXPECT_FALSE(mine.avatar) << "no stored choice and no exact key for ALICE";
    // A copy, so plain stays without a chosen picture; both still point at the tables in people.
    ChatRowContext chosen = plain;
    chosen.myAvatar = u"dragon"_s;
    EXPECT_EQ(ChatRowContent::of(rowMessage(u"message"_s, u"ALICE"_s), chosen).avatar, u"dragon"_s);
    EXPECT_TRUE(ChatRowContent::of(rowMessage(u"dm"_s, u"to bob"_s), chosen).authorIsMe)
        << "a direct message the user sent shows their own picture";
    // The picture follows the sender. Looking it up by the other person's name would have given
    // bob's "knight".
    EXPECT_EQ(ChatRowContent::of(rowMessage(u"dm"_s, u"to bob"_s), chosen).avatar, u"dragon"_s);
}

} // namespace
} // namespace tavren
