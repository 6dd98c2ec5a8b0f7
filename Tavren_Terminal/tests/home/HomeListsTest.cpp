// The home window's inbox and chat lists and its sidebar, headless: what is gathered, in which order, which
// sections appear and how their rows are named, and the counts, over a real status monitor.
#include "home/ChatLists.h"
#include "home/ClosedDMStatusChat.h"
#include "home/HomeSections.h"
#include "home/HomeSidebar.h"
#include "home/InboxLists.h"

#include "chat/ClosedDMStore.h"
#include "platform/Defaults.h"
#include "status/FavoriteStatusMonitor.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tavren::home {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::DM;
using boardstatus::Game;
using boardstatus::MailItem;
using boardstatus::Move;
using boardstatus::Room;
using boardstatus::Status;

// Makes a board with a fresh id and a host taken from its name, "Owl" giving owl.example. Records
// are stored by id, so a test must reuse the value it got.
Favorite homeBoard(const QString& name, bool tavren = true)
{
    return Favorite { .id = QUuid::createUuid(),
        .name = name,
        .host = name.toLower() + u".example"_s,
        .port = 2301,
        .isTavren = tavren };
}

// A date `seconds` after a fixed moment, in the records' own numbers.
boardstatus::Date listsAt(double seconds)
{
    // A fixed base keeps the tests off the clock. Only the distances matter: listsAt(30) is 20
    // seconds newer than listsAt(10).
    return 800'000'000.0 + seconds;
}

// A real monitor over private settings, filled by `setStatuses`.
struct Records {
    // The order of the members matters: the settings live in the folder and the monitor keeps the
    // settings' address, so they are built in this order and destroyed in reverse.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath(u"user.conf"_s) };
    // Starts from the inactive services and replaces only the chat one. It gets the same settings
    // the tests pass to visibleDMs, so a conversation closed through the monitor is seen as closed
    // there.
    FavoriteStatusMonitor monitor { [this] {
        FavoriteStatusMonitor::Setup setup;
        setup.defaults = &defaults;
        setup.services = StatusServices::inactive();
        setup.services.chat = std::make_shared<ClosedDMStatusChat>(defaults);
        return setup;
    }() };

    // Made from the monitor's address, so it must not be used after this object is gone.
    StatusLookup lookup() const { return monitorLookup(&monitor); }
};

// Flattens entries to "board:subject", so one comparison checks both the order and the owner of
// every row, and a failure prints the whole list.
QStringList mailRows(const QList<RecentMail>& entries)
{
    QStringList out;
    for (const RecentMail& entry : entries)
        out.append(entry.favorite.name + u":"_s + entry.mail.subject);
    return out;
}

// As mailRows, with the room's name; the board in front tells rooms of the same name apart.
QStringList roomRows(const QList<RoomEntry>& entries)
{
    QStringList out;
    for (const RoomEntry& entry : entries)
        out.append(entry.favorite.name + u":"_s + entry.room.room);
    return out;
}

// As mailRows, with the other person's name.
QStringList dmRows(const QList<DMEntry>& entries)
{
    QStringList out;
    for (const DMEntry& entry : entries)
        out.append(entry.favorite.name + u":"_s + entry.dm.with);
    return out;
}

// The three counts add up differently: mail is a sum of messages, chat is the number of boards
// with unread chat, and games is a sum of waiting moves.
TEST(HomeSidebar, CountsOnlyTavrenBoardsAndNothingForOpenViews)
{
    Records records;
    const Favorite first = homeBoard(u"First"_s);
    const Favorite second = homeBoard(u"Second"_s);
    const Favorite third = homeBoard(u"Third"_s);
    const Favorite plain = homeBoard(u"Plain"_s, false);
    // Gets no record, yet still belongs to the list of boards and must add nothing to the counts.
    const Favorite silent = homeBoard(u"Silent"_s);
    Game twoMoves { .id = u"a"_s, .yourMove = { Move { .game = 1 }, Move { .game = 2 } } };
    Game oneMove { .id = u"b"_s, .yourMove = { Move { .game = 3 } } };
    records.monitor.setStatuses({
        { first.id, Status { .mail = 3, .chat = 5, .games = { twoMoves, oneMove } } },
        { second.id, Status { .mail = 4, .chat = 0 } },
        { third.id, Status { .mail = 0, .chat = 1 } },
        // A record of an ordinary board never counts.
        { plain.id, Status { .mail = 50, .chat = 9, .games = { twoMoves } } },
    });
    const QList<Favorite> boards = tavrenBoards({ first, plain, second, third, silent });
    // Only the ordinary board is dropped, and the others keep their order, so Second moves up to
    // index 1.
    ASSERT_EQ(boards.size(), 4);
    EXPECT_EQ(boards[1].name, u"Second"_s);

    // Mail is 3 + 4 + 0 = 7. Chat is 2, for First and Third, although First alone has 5 messages.
    // Moves are 2 + 1 = 3.
    EXPECT_EQ(sidebarCounts(boards, records.lookup()), (SidebarCounts { 7, 2, 3 }));
    // With First's mail on screen its 3 messages drop out, leaving 4; its moves still count.
    records.monitor.setViewOpen(StatusMonitoring::View::mail, first.id);
    EXPECT_EQ(sidebarCounts(boards, records.lookup()), (SidebarCounts { 4, 2, 3 }));
    // Third leaves the chat count, 2 becoming 1. First's mail view is still open, so mail stays at
    // 4.
    records.monitor.setViewOpen(StatusMonitoring::View::chat, third.id);
    EXPECT_EQ(sidebarCounts(boards, records.lookup()), (SidebarCounts { 4, 1, 3 }));
    EXPECT_EQ(sidebarCounts({}, records.lookup()), (SidebarCounts {}));

    // Counts go in as mail, chat, games; the favorites row has none and shows 0.
    const QList<SidebarRow> rows = sidebarRows({ 7, 2, 3 });
    const QList<SidebarRow> expected {
        { HomeTab::boards, u"Favorites"_s, u"rectangle.grid.1x2"_s, 0 },
        { HomeTab::inbox, u"Inbox"_s, u"envelope"_s, 7 },
        { HomeTab::chat, u"Chat"_s, u"bubble.left.and.bubble.right"_s, 2 },
        { HomeTab::games, u"Games"_s, u"gamecontroller"_s, 3 },
    };
    EXPECT_EQ(rows, expected);
}

TEST(InboxLists, RecentMailInterleavesBoardsNewestFirstWithUndatedLast)
{
    Records records;
    const Favorite owl = homeBoard(u"Owl"_s);
    const Favorite pellary = homeBoard(u"Pellary"_s);
    const Favorite silent = homeBoard(u"Silent"_s);
    // Neither record is in date order, and the undated mails stand first and in the middle, so
    // simply joining the lists would fail. Both boards have a mail dated 20 and a mail with id 1,
    // for the ties and the row ids checked below.
    records.monitor.setStatuses({
        { owl.id,
            Status { .recentMail = { MailItem { .id = 1, .subject = u"o-undated"_s },
                         MailItem { .id = 2, .subject = u"o-30"_s, .at = listsAt(30) },
                         MailItem { .id = 3, .subject = u"o-10"_s, .at = listsAt(10) },
                         MailItem { .id = 4, .subject = u"o-20"_s, .at = listsAt(20) } } } },
        { pellary.id,
            Status { .recentMail = { MailItem { .id = 1, .subject = u"p-20"_s, .at = listsAt(20) },
                         MailItem { .id = 5, .subject = u"p-undated"_s },
                         MailItem { .id = 6, .subject = u"p-40"_s, .at = listsAt(40) } } } },
    });
    // Silent has no record and adds no row.
    const QList<RecentMail> entries = recentMail({ owl, pellary, silent }, records.lookup());
    // Equal dates keep the gathering order: boards in list order, then the record's.
    EXPECT_EQ(mailRows(entries),
        (QStringList { u"Pellary:p-40"_s, u"Owl:o-30"_s, u"Owl:o-20"_s, u"Pellary:p-20"_s, u"Owl:o-10"_s,
            u"Owl:o-undated"_s, u"Pellary:p-undated"_s }));
    // The same mail id on two boards is two rows.
    EXPECT_EQ(entries[3].id(), Favorite::idText(pellary.id) + u"-1"_s);
    // Indexes 3 and 5 are Pellary's p-20 and Owl's o-undated, the two mails that share id 1.
    EXPECT_EQ(entries[5].id(), Favorite::idText(owl.id) + u"-1"_s);
    // No record gives an empty list, not a failure.
    EXPECT_TRUE(recentMail({ silent }, records.lookup()).isEmpty());
}

// entryEmail looks for the entry's mail id in the session's list. If found, that message is used
// with the record's unread flag; otherwise a message is built from the few fields the record has.
TEST(InboxLists, AnEntryTakesTheSessionsMessageWithItsOwnUnreadFlagElseOneMadeFromIt)
{
    const Favorite owl = homeBoard(u"Owl"_s);
    const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    ClientEmail listed;
    listed.id = 7;
    listed.fromUserId = 12;
    listed.fromUsername = u"carol"_s;
    listed.subject = u"From the list"_s;
    listed.threadId = 70;
    listed.threadCount = 4;
    // The opposite of the record's flag below, so the result shows which side the flag came from.
    listed.isUnread = false;
    listed.size = 900;
    const QList<ClientEmail> session { listed };

    const RecentMail inList { owl, MailItem { .id = 7, .from = u"c"_s, .subject = u"s"_s, .unread = true } };
    // Both have id 7. Sender and subject come from the list, not the record's "c" and "s", and
    // only the unread flag is the record's.
    const ClientEmail taken = entryEmail(inList, &session, now);
    EXPECT_EQ(taken, listed.withUnread(true));

    struct Case {
        const char* name;
        MailItem item;
        const QList<ClientEmail>* list;
        QString subject;
        QDateTime date;
    };
    // The first case has no list at all, the second a list without id 8. The second also lacks a
    // subject and a date, so both replacements are checked.
    const Case cases[] = {
        { "no session",
            MailItem { .id = 7, .from = u"bob"_s, .subject = u"Hi"_s, .at = listsAt(0), .unread = true },
            nullptr, u"Hi"_s, boardstatus::toDateTime(listsAt(0)) },
        { "not in the list, empty subject, no date",
            MailItem { .id = 8, .thread = 80, .from = u"bob"_s, .unread = false }, &session,
            u"(no subject)"_s, now },
    };
    // What a record cannot tell gets a neutral value: user ids and size 0, no recipient, no
    // attachments, and a thread of one message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientEmail made = entryEmail({ owl, c.item }, c.list, now);
        EXPECT_EQ(made.id, c.item.id);
        EXPECT_EQ(made.fromUserId, 0);
        EXPECT_EQ(made.fromUsername, u"bob"_s);
        EXPECT_EQ(made.toUserId, 0);
        EXPECT_TRUE(made.toUsername.isEmpty());
        EXPECT_EQ(made.subject, c.subject);
        EXPECT_EQ(made.date, c.date);
        EXPECT_EQ(made.isUnread, c.item.unread);
        EXPECT_FALSE(made.hasAttachments || made.isExternal || made.externalFrom || made.externalTo);
        EXPECT_EQ(made.size, 0);
        EXPECT_EQ(made.threadId, c.item.thread);
        EXPECT_EQ(made.threadCount, 1);
        EXPECT_FALSE(made.threadHasUnread);
    }
}

// A board without a record reads the same as one with no unread mail. The header is singular for
// zero boards as well as for one.
TEST(InboxLists, MailboxRowsSayHowMuchIsUnread)
{
    EXPECT_EQ(mailboxSubtitle(std::nullopt), u"No new mail"_s);
    EXPECT_EQ(mailboxSubtitle(Status { .mail = 0 }), u"No new mail"_s);
    EXPECT_EQ(mailboxSubtitle(Status { .mail = 3 }), u"3 unread"_s);
    EXPECT_EQ(mailboxUnread(std::nullopt), 0);
    EXPECT_EQ(mailboxUnread(Status { .mail = 3 }), 3);
    EXPECT_EQ(mailboxesHeader(0), u"Mailbox"_s);
    EXPECT_EQ(mailboxesHeader(1), u"Mailbox"_s);
    EXPECT_EQ(mailboxesHeader(2), u"Mailboxes"_s);
}

// The number is how many boards there are: 0 and 1 give no name, since it would tell nothing
// apart, and 2 or more do.
TEST(InboxLists, RowsNameTheirBoardOnlyFromTwoBoards)
{
    const RecentMail entry { homeBoard(u"Owl"_s), MailItem { .id = 7 } };
    EXPECT_EQ(rowBoardName(entry, 0), std::nullopt);
    EXPECT_EQ(rowBoardName(entry, 1), std::nullopt);
    EXPECT_EQ(rowBoardName(entry, 2), u"Owl"_s);
    EXPECT_EQ(rowBoardName(entry, 5), u"Owl"_s);
}

// Rooms are sorted first by whether anyone is there, then by date with undated ones last, then by
// gathering order. So busy-old, dated 1, stands above empty-new, dated 90, and busy-undated still
// precedes every empty room.
TEST(ChatLists, RoomsWithPeopleComeFirstThenNewest)
{
    Records records;
    const Favorite owl = homeBoard(u"Owl"_s);
    const Favorite pellary = homeBoard(u"Pellary"_s);
    records.monitor.setStatuses({
        { owl.id,
            Status { .chatRooms = { Room { .room = u"quiet-undated"_s },
                         Room { .room = u"busy-old"_s, .people = { u"ann"_s }, .at = listsAt(1) },
                         Room { .room = u"empty-new"_s, .at = listsAt(90) } } } },
        { pellary.id,
            Status { .chatRooms = { Room { .room = u"lobby"_s, .at = listsAt(50) },
                         Room { .room = u"busy-new"_s, .people = { u"bo"_s }, .at = listsAt(60) },
                         Room { .room = u"busy-undated"_s, .people = { u"cy"_s } },
                         // The same name as the other board's room: two rows.
                         Room { .room = u"empty-new"_s, .at = listsAt(90) } } } },
    });
    EXPECT_EQ(roomRows(rooms({ owl, pellary }, records.lookup())),
        (QStringList { u"Pellary:busy-new"_s, u"Owl:busy-old"_s, u"Pellary:busy-undated"_s,
            u"Owl:empty-new"_s, u"Pellary:empty-new"_s, u"Pellary:lobby"_s, u"Owl:quiet-undated"_s }));

    // When the last person leaves, the room drops below the rooms with people.
    Status owlNow = *records.monitor.status(owl);
    // Index 1 is busy-old in the record's own order, not in the sorted list.
    owlNow.chatRooms[1].people.clear();
    records.monitor.setStatuses({ { owl.id, owlNow }, { pellary.id, *records.monitor.status(pellary) } });
    // Now judged by its date of 1, it falls below both empty-new rooms at 90 and lobby at 50, and
    // stays above quiet-undated: index 5 of 7.
    EXPECT_EQ(roomRows(rooms({ owl, pellary }, records.lookup())).indexOf(u"Owl:busy-old"_s), 5);
}

TEST(ChatLists, ClosedConversationsStayHiddenUntilNewerActivity)
{
    Records records;
    const Favorite owl = homeBoard(u"Owl"_s);
    // The mark is stored per board, so it has to be written under the key the monitor derives for
    // this one.
    const QString key = FavoriteStatusMonitor::boardKey(owl);
    // Closed at 100 under "Ann", while the records below mostly say "ann": names are matched
    // without regard to case.
    ClosedDMStore::markDMClosed(records.defaults, u"Ann"_s, boardstatus::toDateTime(listsAt(100)), key);
    struct Case {
        const char* name;
        DM dm;
        bool listed;
    };
    // Activity one second after the close is still hidden, and two seconds after brings the
    // conversation back. A missing date cannot prove newer activity, so it stays hidden, but it
    // does not hide a conversation that was never closed.
    const Case cases[] = {
        { "activity 1 s after the close", DM { .with = u"ann"_s, .at = listsAt(101) }, false },
        { "activity 2 s after the close", DM { .with = u"ann"_s, .at = listsAt(102) }, true },
        { "no activity date", DM { .with = u"ann"_s }, false },
        { "another letter case", DM { .with = u"ANN"_s, .at = listsAt(50) }, false },
        { "never closed", DM { .with = u"bo"_s }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the board's record, while the mark written before the loop serves
        // them all.
        records.monitor.setStatuses({ { owl.id, Status { .dms = { c.dm } } } });
        EXPECT_EQ(visibleDMs({ owl }, records.lookup(), records.defaults).size(), c.listed ? 1 : 0);
    }

    // A stored value of another kind hides nothing.
    records.defaults.setValue(ClosedDMStore::storeKey(key), u"garbage"_s);
    // The same undated conversation that was hidden in the loop is listed now, so the unreadable
    // value counts as no marks at all.
    records.monitor.setStatuses({ { owl.id, Status { .dms = { DM { .with = u"ann"_s } } } } });
    EXPECT_EQ(visibleDMs({ owl }, records.lookup(), records.defaults).size(), 1);
}

TEST(ChatLists, ClosingFromTheTabHidesTheConversationAndSortsTheRestNewestFirst)
{
    Records records;
    const Favorite owl = homeBoard(u"Owl"_s);
    const Favorite pellary = homeBoard(u"Pellary"_s);
    records.monitor.setStatuses({
        { owl.id,
            Status { .chat = 2,
                .dms = { DM { .with = u"ann"_s, .at = listsAt(10) },
                    DM { .with = u"Bo"_s, .at = listsAt(30) }, DM { .with = u"cy"_s } } } },
        { pellary.id, Status { .dms = { DM { .with = u"di"_s, .at = listsAt(20) } } } },
    });
    // Sorted across boards by date, 30, 20, 10, with the undated cy last.
    EXPECT_EQ(dmRows(visibleDMs({ owl, pellary }, records.lookup(), records.defaults)),
        (QStringList { u"Owl:Bo"_s, u"Pellary:di"_s, u"Owl:ann"_s, u"Owl:cy"_s }));

    // Goes through the chat service set up in Records, which writes to the settings that
    // visibleDMs reads next.
    records.monitor.closeDM(u"Bo"_s, owl);
    // Closing hides a conversation but leaves the board's unread count alone.
    EXPECT_EQ(records.monitor.status(owl)->chat, 2);
    // Reported again later under another case, with no newer activity: still closed.
    Status again = *records.monitor.status(owl);
    // The date is the one the conversation had when it was closed, so nothing newer has happened
    // and neither spelling may come back.
    again.dms.append(DM { .with = u"bo"_s, .at = listsAt(30) });
    records.monitor.setStatuses({ { owl.id, again }, { pellary.id, *records.monitor.status(pellary) } });
    EXPECT_EQ(dmRows(visibleDMs({ owl, pellary }, records.lookup(), records.defaults)),
        (QStringList { u"Pellary:di"_s, u"Owl:ann"_s, u"Owl:cy"_s }));
}

// Checks the text and marks of single rows. The flag passed to roomRow and dmRow decides whether
// the board's name is filled in.
TEST(ChatLists, RowsSayWhatTheRecordsSay)
{
    const Favorite owl = homeBoard(u"Owl"_s);
    const QDateTime when = boardstatus::toDateTime(listsAt(5));
    const RoomEntry live {
        owl,
        Room {
            .room = u"lobby"_s, .topic = u"Welcome"_s, .people = { u"ann"_s }, .at = listsAt(5), .unread = 3 }
    };
    const RoomEntry spoken { owl,
        Room { .room = u"games"_s, .topic = u"Play"_s, .lastFrom = u"bo"_s, .lastText = u"gg"_s } };
    // People present win over the topic: the line says who is here, and the last field is true.
    EXPECT_EQ(roomRow(live, false),
        (ChatRowFace { u"#"_s, u"lobby"_s, u"ann here"_s, when, 3, std::nullopt, true }));
    // With nobody there the last message is shown, again ahead of the topic.
    EXPECT_EQ(roomRow(spoken, true),
        (ChatRowFace { u"#"_s, u"games"_s, u"bo: gg"_s, std::nullopt, 0, u"Owl"_s, false }));
    // The unread number is passed on as it is, 100 included; any shortening is left to whoever
    // draws it.
    EXPECT_EQ(
        dmRow({ owl, DM { .with = u"cy"_s, .last = u"see you"_s, .at = listsAt(5), .unread = 100 } }, true),
        (ChatRowFace { u"@"_s, u"cy"_s, u"see you"_s, when, 100, u"Owl"_s, false }));
    // No last message gives an empty line.
    EXPECT_EQ(dmRow({ owl, DM { .with = u"cy"_s } }, false).line, QString());

    // A request names either a room or a person, and the other part stays unset.
    EXPECT_EQ(roomRequest(live), (ChatRequest { u"lobby"_s, std::nullopt }));
    EXPECT_EQ(dmRequest({ owl, DM { .with = u"cy"_s } }), (ChatRequest { std::nullopt, u"cy"_s }));
    EXPECT_EQ(chatBoardUnread(std::nullopt), 0);
    EXPECT_EQ(chatBoardUnread(Status { .chat = 0 }), 0);
    // Five unread messages give 1: a board counts once, as in the sidebar's chat count.
    EXPECT_EQ(chatBoardUnread(Status { .chat = 5 }), 1);
}

TEST(HomeSections, SectionsAppearAsTheirRowsDoAndNameRowsStably)
{
    const Favorite owl = homeBoard(u"Owl"_s);
    const Favorite pellary = homeBoard(u"Pellary"_s);
    const QString owlID = Favorite::idText(owl.id);
    const QString pellaryID = Favorite::idText(pellary.id);
    using Kind = HomeSection::Kind;

    // The mailboxes and boards sections are there even with no rows; recent, rooms and messages
    // appear only when they have some.
    EXPECT_EQ(inboxSections({}, {}), (QList<HomeSection> { { Kind::mailboxes, u"Mailbox"_s, {} } }));
    EXPECT_EQ(chatSections({}, {}, {}), (QList<HomeSection> { { Kind::boards, u"Board"_s, {} } }));
    // Both mails have id 9, so the board's id in front is what keeps the two row names distinct.
    const QList<RecentMail> recent { { owl, MailItem { .id = 9 } }, { pellary, MailItem { .id = 9 } } };
    EXPECT_EQ(inboxSections(recent, { owl, pellary }),
        (QList<HomeSection> {
            { Kind::recent, u"Recent"_s, { owlID + u"-9"_s, pellaryID + u"-9"_s } },
            { Kind::mailboxes, u"Mailboxes"_s, { owlID, pellaryID } },
        }));

    // Two rooms called x: rooms and messages are named by their position, starting at 0 in each
    // section, while board rows use the board's id.
    const QList<RoomEntry> two { { owl, Room { .room = u"x"_s } }, { pellary, Room { .room = u"x"_s } } };
    const QList<DMEntry> one { { owl, DM { .with = u"ann"_s } } };
    EXPECT_EQ(chatSections(two, one, { owl, pellary }),
        (QList<HomeSection> {
            { Kind::rooms, u"Rooms"_s, { u"0"_s, u"1"_s } },
            { Kind::messages, u"Messages"_s, { u"0"_s } },
            { Kind::boards, u"Boards"_s, { owlID, pellaryID } },
        }));
    // Without rooms that section is left out and the messages move to the front; a single board
    // makes the heading singular.
    EXPECT_EQ(chatSections({}, one, { owl }),
        (QList<HomeSection> {
            { Kind::messages, u"Messages"_s, { u"0"_s } },
            { Kind::boards, u"Board"_s, { owlID } },
        }));
}

} // namespace
} // namespace tavren::home
