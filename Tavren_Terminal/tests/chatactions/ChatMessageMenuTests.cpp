// What a message's context menu, hover toolbar and chips offer, and the texts its copies and reply make.
#include "chat/ChatMessageMenu.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds chat messages of different kinds, senders and ages, asks ChatMessageMenu what may be done
// with them, and compares the answers as flat lists of strings. The fixed time here is shared by
// menuLine, which dates messages back from it, and by the contexts passed to the menus, so a
// message's age is exact and doesn't depend on when the test runs. The later tests check the texts
// and targets that the offered commands work with: copies, replies, reaction toggles and reports.
const QDateTime menuNow(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());

// The defaults describe a message one minute old that has a number, so it qualifies for whatever
// depends on either. Pass std::nullopt to take the number away, or a larger `secondsAgo` to age
// the message past the time allowed for editing.
ClientChatMessage menuLine(const QString& type, const QString& user, const QString& body,
    std::optional<qint64> number = 4711, int secondsAgo = 60)
{
    ClientChatMessage message;
    message.id = QUuid::createUuid();
    message.type = type;
    message.username = user;
    message.body = body;
    message.dbMessageId = number;
    message.timestamp = menuNow.addSecs(-secondsAgo);
    return message;
}

// Titles in order, submenus flattened as "title > item", dividers "--", destructive ones marked "!".
QStringList flatTitles(const QList<ChatMenuItem>& items, const QString& prefix = {})
{
    QStringList titles;
    for (const ChatMenuItem& item : items) {
        if (item.kind == ChatMenuItem::Kind::divider)
            titles.append(prefix + u"--"_s);
        else if (item.kind == ChatMenuItem::Kind::submenu && item.title == u"Add Reaction")
            titles.append(prefix + item.title + u" ("_s + QString::number(item.items.size()) + u")"_s);
        else if (item.kind == ChatMenuItem::Kind::submenu)
            titles.append(flatTitles(item.items, prefix + item.title + u" > "_s));
        else
            titles.append(prefix + item.title + (item.destructive ? u" !"_s : QString()));
    }
    return titles;
}

TEST(ChatMessageMenuTest, TheContextMenuOffersWhatTheMessageAllows)
{
    ClientChatMessage attachment = menuLine(u"attachment"_s, u"alice"_s, u"report.pdf"_s);
    attachment.attachmentURL = QUrl(u"https://bbs.example/f/1"_s);
    // Copied from the own attachment and given another sender, so a difference between their menus
    // can come only from who sent the file.
    ClientChatMessage othersAttachment = attachment;
    othersAttachment.username = u"bob"_s;
    struct Case {
        const char* what;
        ClientChatMessage message;
        bool viewingDM;
        QStringList titles;
    };
    // Who sent the line, its number, its age and its type decide together. Without a number, Add
    // Reaction, Reply and Report go, but the copies and Block stay. Edit is still there at 14
    // minutes (840 seconds) and gone at exactly 15 (900 seconds), so the limit itself is already
    // too late. The 14-minute row is sent by "Alice" and viewed by "alice", which shows that
    // ownership ignores case. A link named twice in a text gets one entry, in the order of first
    // appearance.
    const Case cases[] = {
        { "another's numbered message", menuLine(u"message"_s, u"bob"_s, u"hi"_s), false,
            { u"Add Reaction (12)"_s, u"Reply"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s, u"--"_s,
                u"Report\u2026"_s, u"Block bob\u2026 !"_s } },
        { "another's message without a number", menuLine(u"message"_s, u"bob"_s, u"hi"_s, std::nullopt),
            false, { u"Copy Text"_s, u"Copy Message"_s, u"--"_s, u"Block bob\u2026 !"_s } },
        { "own message of 14 minutes", menuLine(u"message"_s, u"Alice"_s, u"hi"_s, 42, 14 * 60), false,
            { u"Add Reaction (12)"_s, u"Edit Message"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s, u"--"_s,
                u"Delete Message !"_s } },
        { "own message of 15 minutes", menuLine(u"message"_s, u"alice"_s, u"hi"_s, 42, 15 * 60), false,
            { u"Add Reaction (12)"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s, u"--"_s,
                u"Delete Message !"_s } },
        { "own shortened message whose whole text is gone",
            [] {
                // At one minute old this message would be editable by age; the flag alone removes
                // Edit Message. Editing the shortened text would put the cut version in place of
                // the whole one.
                ClientChatMessage m
                    = menuLine(u"message"_s, u"alice"_s, u"long \u2026 [message shortened]"_s, 42);
                m.bodyShortened = true;
                return m;
            }(),
            false,
            { u"Add Reaction (12)"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s, u"--"_s,
                u"Delete Message !"_s } },
        { "own emote", menuLine(u"emote"_s, u"alice"_s, u"waves"_s), false,
            { u"Add Reaction (12)"_s, u"Edit Message"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s, u"--"_s,
                u"Delete Message !"_s } },
        { "own attachment", attachment, false,
            { u"Add Reaction (12)"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s, u"Download"_s, u"--"_s,
                u"Delete Message !"_s } },
        { "another's attachment whose name looks like a link",
            [&] {
                // The body of an attachment is its file name, so even one that reads like a link
                // must give Download and no Copy Link.
                ClientChatMessage m = othersAttachment;
                m.body = u"https://x.example/a.png"_s;
                return m;
            }(),
            false,
            { u"Add Reaction (12)"_s, u"Reply"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s, u"Download"_s,
                u"--"_s, u"Report\u2026"_s, u"Block bob\u2026 !"_s } },
        { "outgoing direct message", menuLine(u"dm"_s, u"to bob"_s, u"psst"_s), true,
            { u"Add Reaction (12)"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s } },
        { "another's system line", menuLine(u"system"_s, u"server"_s, u"bob joined"_s), false,
            { u"Add Reaction (12)"_s, u"Reply"_s, u"--"_s, u"Copy Text"_s, u"Copy Message"_s } },
        { "one link", menuLine(u"message"_s, u"bob"_s, u"see https://a.example/x"_s, std::nullopt), false,
            { u"Copy Text"_s, u"Copy Message"_s, u"Copy Link"_s, u"--"_s, u"Block bob\u2026 !"_s } },
        { "two links, one twice",
            menuLine(u"message"_s, u"bob"_s,
                u"https://a.example/x and https://b.example/y https://a.example/x"_s, std::nullopt),
            false,
            { u"Copy Text"_s, u"Copy Message"_s, u"Copy Link > https://a.example/x"_s,
                u"Copy Link > https://b.example/y"_s, u"--"_s, u"Block bob\u2026 !"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Uses the same time that menuLine counts back from; with another one, the 14 and 15
        // minute rows would no longer sit on either side of the limit.
        const ChatActionContext context { u"alice"_s, menuNow, c.viewingDM };
        EXPECT_EQ(flatTitles(ChatMessageMenu::contextMenu(c.message, context)), c.titles);
    }
}

TEST(ChatMessageMenuTest, TheReactionSubmenuShowsEmojiAndSendsNames)
{
    const auto items
        = ChatMessageMenu::contextMenu(menuLine(u"message"_s, u"bob"_s, u"hi"_s), { u"alice"_s, menuNow });
    // Asserted rather than expected, so that an empty submenu ends the test before first() and
    // last() read from it.
    ASSERT_EQ(items.first().items.size(), 12);
    EXPECT_EQ(items.first().items.first().argument, u"+1"_s);
    EXPECT_EQ(items.first().items.first().title, u"\U0001F44D"_s);
    EXPECT_EQ(items.first().items.last().argument, u"pray"_s);
    EXPECT_EQ(items.first().items.first().command, ChatMessageCommand::toggleReaction);
}

TEST(ChatMessageMenuTest, TheHoverToolbarOffersItsButtonsInOrder)
{
    // Turns a toolbar into one string per item, "|" for a divider and " !" after a red button, so
    // that order, wording and colour are compared at once.
    const auto describe = [](const ClientChatMessage& message) {
        QStringList out;
        for (const ChatToolbarItem& item : ChatMessageMenu::hoverToolbar(message, { u"alice"_s, menuNow }))
            out.append(item.kind == ChatToolbarItem::Kind::divider
                    ? u"|"_s
                    : item.tooltip + (item.red ? u" !"_s : QString()));
        return out;
    };
    // The beginning shared by the toolbars below: four quick reactions, a divider and the button
    // for the rest. The expectations add just the buttons that depend on sender and type.
    const QStringList quick { u"React with \U0001F44D"_s, u"React with \U0001F606"_s,
        u"React with \U0001F440"_s, u"React with \U0001F4AF"_s, u"|"_s, u"Add Reaction"_s };
    EXPECT_EQ(describe(menuLine(u"message"_s, u"bob"_s, u"hi"_s)),
        (quick + QStringList { u"Reply"_s, u"Copy Text"_s }));
    EXPECT_EQ(describe(menuLine(u"message"_s, u"alice"_s, u"hi"_s, 1, 60)),
        (quick + QStringList { u"Edit"_s, u"Copy Text"_s, u"Delete !"_s }));
    EXPECT_EQ(describe(menuLine(u"attachment"_s, u"alice"_s, u"a.png"_s)),
        (quick + QStringList { u"Copy Text"_s, u"Delete !"_s }));
    // A message without a number gets no toolbar at all, whereas its context menu still offers the
    // copies and Block.
    EXPECT_TRUE(describe(menuLine(u"message"_s, u"bob"_s, u"hi"_s, std::nullopt)).isEmpty());
    // The toolbar's Delete asks first; the menu's deletes at once.
    const auto own
        = ChatMessageMenu::hoverToolbar(menuLine(u"message"_s, u"alice"_s, u"hi"_s), { u"alice"_s, menuNow });
    EXPECT_EQ(own.last().command, ChatMessageCommand::confirmDelete);
    EXPECT_EQ(own.last().label, u"trash"_s);
}

TEST(ChatMessageMenuTest, CopyMessageWritesEachKindItsOwnWay)
{
    struct Case {
        QString type, user, body, copied;
    };
    // The type picks the pattern around the body. A system line leaves out the sender even when
    // there is one, and a line with an empty sender is copied as its body alone, without a leading
    // colon.
    const Case cases[] = {
        { u"emote"_s, u"bob"_s, u"waves"_s, u"* bob waves"_s },
        { u"whisper"_s, u"bob"_s, u"psst"_s, u"[whisper] bob: psst"_s },
        { u"system"_s, u"bob"_s, u"bob joined"_s, u"*** bob joined ***"_s },
        { u"attachment"_s, u"alice"_s, u"report.pdf"_s, u"alice shared: report.pdf"_s },
        { u"message"_s, u"bob"_s, u"hi"_s, u"bob: hi"_s },
        { u"mention"_s, u""_s, u"hi"_s, u"hi"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatMessageMenu::copyMessageText(menuLine(c.type, c.user, c.body)), c.copied)
            << c.type.toStdString();
}

TEST(ChatMessageMenuTest, TheFirstEntryOfTheNameDecidesWhetherAToggleTakesTheReactionBack)
{
    // Starts with no reactions, where a toggle can only add one.
    ClientChatMessage message = menuLine(u"message"_s, u"bob"_s, u"hi"_s);
    EXPECT_FALSE(ChatMessageMenu::removesReaction(message, u"+1"_s));
    message.reactions = { { u"+1"_s, 2, true }, { u"+1"_s, 1, false } };
    EXPECT_TRUE(ChatMessageMenu::removesReaction(message, u"+1"_s));
    // The same name occurs twice with the user's own mark on the second entry. The first one wins,
    // so this toggle counts as adding, although the user does appear further down.
    message.reactions = { { u"+1"_s, 2, false }, { u"+1"_s, 1, true } };
    EXPECT_FALSE(ChatMessageMenu::removesReaction(message, u"+1"_s));
    EXPECT_EQ(ChatMessageMenu::chipTooltip({ u"+1"_s, 2, true }), u"Remove your reaction"_s);
    EXPECT_EQ(ChatMessageMenu::chipTooltip({ u"eyes"_s, 2, false }), u"React with \U0001F440"_s);
}

TEST(ChatMessageMenuTest, AReplyPutsTheMentionInFrontOnce)
{
    QString input = u"see above"_s;
    input = ChatMessageMenu::replyInput(input, u"alice"_s);
    // The second call gets the result of the first and must find the mention already in front, or
    // the text would begin "@alice @alice".
    input = ChatMessageMenu::replyInput(input, u"alice"_s);
    EXPECT_EQ(input, u"@alice see above"_s);
    EXPECT_EQ(ChatMessageMenu::replyInput(u""_s, u"bob"_s), u"@bob "_s);
}

TEST(ChatMessageMenuTest, AReportIsADirectMessageOneWhenOneIsOnViewOrTheLineIsOne)
{
    // Both lines have the same sender, body and number and differ in type alone. The last argument
    // of reportTarget selects the card's report: with it set, the "dm" line outside a direct
    // message is reported as "chat", and without it as "dm".
    const ClientChatMessage dm = menuLine(u"dm"_s, u"bob"_s, u"hey"_s, 9);
    const ClientChatMessage room = menuLine(u"message"_s, u"bob"_s, u"hey"_s, 9);
    EXPECT_EQ(ChatMessageMenu::reportTarget(dm, { u"alice"_s, menuNow, false }, false)->kind, u"dm"_s);
    EXPECT_EQ(ChatMessageMenu::reportTarget(room, { u"alice"_s, menuNow, false }, false)->kind, u"chat"_s);
    EXPECT_EQ(ChatMessageMenu::reportTarget(room, { u"alice"_s, menuNow, true }, true)->kind, u"dm"_s);
    // The card's report looks at the conversation only.
    EXPECT_EQ(ChatMessageMenu::reportTarget(dm, { u"alice"_s, menuNow, false }, true)->kind, u"chat"_s);
    const auto target = ChatMessageMenu::reportTarget(room, { u"alice"_s, menuNow, false }, false);
    EXPECT_EQ(target->contentId, 9);
    EXPECT_EQ(target->name, u"bob"_s);
    EXPECT_EQ(target->excerpt, u"hey"_s);
    EXPECT_TRUE(target->canBlock);
    // The report identifies its message by number, which becomes contentId, so a line without one
    // yields no target.
    EXPECT_FALSE(ChatMessageMenu::reportTarget(
        menuLine(u"message"_s, u"bob"_s, u"x"_s, std::nullopt), { u"alice"_s, menuNow }, false));
}

} // namespace
} // namespace tavren
