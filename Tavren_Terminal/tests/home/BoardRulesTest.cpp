// The boards tab's rules without widgets: the board menu, the move rules, the stored layout and what the
// cards and rows show.
#include "home/BoardFaces.h"
#include "home/BoardListStyle.h"
#include "home/BoardMenuItem.h"
#include "home/FavoriteMoves.h"

#include "favorites/FavoritesStore.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"

#include "FavoritesTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Board;
using boardstatus::Game;
using boardstatus::Move;
using boardstatus::Status;

// Starts from a telnet board and overwrites the protocol, so the host and port 2301 are the same
// for every protocol unless a test changes them.
Favorite favoriteOf(ConnectionProtocol protocol, bool tavren)
{
    Favorite favorite = test::telnetBoard(u"Pellary"_s, u"pellary.example"_s, 2301);
    favorite.connectionProtocol = protocol;
    favorite.isTavren = tavren;
    return favorite;
}

// Flattens a menu into texts, so that one list comparison checks wording, order, dividers and
// which items are enabled. A divider becomes a dash and a disabled item gets " (off)".
QStringList titles(const QList<BoardMenuItem>& items)
{
    QStringList out;
    for (const BoardMenuItem& item : items) {
        QString title = item.isDivider() ? u"—"_s : item.title;
        if (!item.enabled)
            title += u" (off)"_s;
        out.append(title);
    }
    return out;
}

// The last item is checked in every case, because deleting has to stay at the end and be marked as
// destructive.
TEST(BoardMenu, ItemsFollowTheProtocolTheLoginTheMuteAndTheMoves)
{
    struct Case {
        const char* name;
        ConnectionProtocol protocol;
        bool tavren;
        // Filled by position below: login present, muted, moves offered, can move up, can move
        // down. Reordering the fields would silently change the meaning of the cases.
        BoardMenuState state;
        QStringList expected;
    };
    // "Connect Without Logging In" needs both a login and telnet, with or without TLS: the ssh and
    // local shell cases have a login and still lack it. The mute item appears only for the boards
    // marked as tavren. A move that is offered but not possible stays in the menu, disabled.
    const Case cases[] = {
        { "telnet without login", ConnectionProtocol::telnet, false, {}, { "Edit", "—", "Delete" } },
        { "telnet with login, tavren, in the tab", ConnectionProtocol::telnet, true,
            { true, false, true, false, true },
            { "Connect Without Logging In", "—", "Edit", "Mute Notifications", "—", "Move Up (off)",
                "Move Down", "—", "Delete" } },
        { "tls with login, muted", ConnectionProtocol::telnetTLS, true, { true, true, false, false, false },
            { "Connect Without Logging In", "—", "Edit", "Unmute Notifications", "—", "Delete" } },
        { "ssh with login", ConnectionProtocol::ssh, false, { true, false, true, false, false },
            { "Edit", "—", "Move Up (off)", "Move Down (off)", "—", "Delete" } },
        { "local shell with login", ConnectionProtocol::localShell, false,
            { true, false, false, false, false }, { "Edit", "—", "Delete" } },
    };
    for (const Case& c : cases) {
        const QList<BoardMenuItem> items = boardMenuItems(favoriteOf(c.protocol, c.tavren), c.state);
        EXPECT_EQ(titles(items), c.expected) << c.name;
        EXPECT_TRUE(items.last().destructive) << c.name;
        EXPECT_EQ(items.last().symbol, u"trash"_s) << c.name;
    }
}

TEST(BoardMenu, SymbolsAreThoseOfTheTable)
{
    // Login present, moves offered and both directions possible: this is the menu with all its
    // items.
    const QList<BoardMenuItem> items
        = boardMenuItems(favoriteOf(ConnectionProtocol::telnet, true), { true, false, true, true, true });
    QStringList symbols;
    for (const BoardMenuItem& item : items) {
        // Dividers are left out, so the list below holds commands only.
        if (!item.isDivider())
            symbols.append(item.symbol);
    }
    EXPECT_EQ(symbols,
        (QStringList { "person.crop.circle.badge.questionmark", "pencil", "bell.slash", "arrow.up",
            "arrow.down", "trash" }));
    // Without a login the menu starts with "Edit", so index 1 is the mute item. The board is muted
    // here, and the item shows the plain bell instead of the struck-out one.
    EXPECT_EQ(
        boardMenuItems(favoriteOf(ConnectionProtocol::telnet, true), { false, true })[1].symbol, u"bell"_s);
}

// Runs the commands against a real notifier on temporary settings, with actions that only take
// notes.
class BoardMenuCommands : public testing::Test {
protected:
    BoardMenuCommands()
    {
        ChatNotifier::Services services;
        services.defaults = &defaults;
        // Called by the notifier when a board is muted; the ids are kept in the order they arrive.
        services.forgetBoard = [this](const QUuid& id) { forgotten.append(id); };
        notifier = std::make_unique<ChatNotifier>(std::move(services));
        actions.refresh = [this] { ++refreshes; };
        actions.terminalWithoutLogin = [this](const Favorite&) { calls.append(u"withoutLogin"_s); };
        actions.edit = [this](const Favorite&) { calls.append(u"edit"_s); };
        actions.remove = [this](const Favorite&) { calls.append(u"delete"_s); };
    }

    // Reads the stored text itself and not the notifier's answer, so the tests also pin down the
    // format in the settings.
    QString muted() const { return defaults.stringValue(QLatin1String(ChatNotifier::mutedBoardsKey)); }

    QTemporaryDir dir;
    // Declared after `dir`, whose path it needs, and before the notifier, which keeps a pointer to
    // it.
    Defaults defaults { dir.filePath(u"user.conf"_s) };
    std::unique_ptr<ChatNotifier> notifier;
    BoardActions actions;
    int refreshes = 0;
    QStringList calls;
    QList<QUuid> forgotten;
};

TEST_F(BoardMenuCommands, MutingIsSortedAndSilentUnmutingRefreshesOnce)
{
    Favorite a = favoriteOf(ConnectionProtocol::telnet, true);
    Favorite b = favoriteOf(ConnectionProtocol::telnet, true);
    // The ids are chosen so that the order of muting is the reverse of the sorted order: F0… is
    // muted first but has to be stored after 0A….
    a.id = QUuid::fromString(u"F0000000-0000-4000-8000-000000000000"_s);
    b.id = QUuid::fromString(u"0A000000-0000-4000-8000-000000000000"_s);
    runBoardMenuCommand(BoardMenuCommand::mute, a, actions, *notifier);
    runBoardMenuCommand(BoardMenuCommand::mute, b, actions, *notifier);
    // Ids are joined by a comma without a space, smallest first.
    EXPECT_EQ(muted(), Favorite::idText(b.id) + u',' + Favorite::idText(a.id));
    EXPECT_EQ(refreshes, 0);
    // The notifier forgets each board at the moment it is muted, so this list keeps the order of
    // muting and is not sorted.
    EXPECT_EQ(forgotten, (QList<QUuid> { a.id, b.id }));
    EXPECT_TRUE(notifier->isBoardMuted(a.id));

    runBoardMenuCommand(BoardMenuCommand::unmute, a, actions, *notifier);
    EXPECT_EQ(muted(), Favorite::idText(b.id));
    // Only unmuting asks for a refresh; the count was still zero after both boards had been muted.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(BoardMenuCommands, TheOtherCommandsCallTheirActionOrTheMove)
{
    const Favorite favorite = favoriteOf(ConnectionProtocol::telnet, false);
    QList<int> steps;
    // Receives the direction as a step: -1 for up and 1 for down.
    const auto move = [&](int step) { steps.append(step); };
    for (const BoardMenuCommand command : { BoardMenuCommand::connectWithoutLogin, BoardMenuCommand::edit,
             BoardMenuCommand::moveUp, BoardMenuCommand::moveDown, BoardMenuCommand::remove })
        runBoardMenuCommand(command, favorite, actions, *notifier, move);
    // The two move commands leave no entry here; they go to the `move` callback alone.
    EXPECT_EQ(calls, (QStringList { "withoutLogin", "edit", "delete" }));
    EXPECT_EQ(steps, (QList<int> { -1, 1 }));
    // No move given, no actions filled: nothing happens and nothing breaks.
    runBoardMenuCommand(BoardMenuCommand::moveUp, favorite, BoardActions {}, *notifier);
    runBoardMenuCommand(BoardMenuCommand::unmute, favorite, BoardActions {}, *notifier);
}

class FavoriteMovesTest : public testing::Test {
protected:
    // Done in `SetUp` and not in a constructor because a failing `ASSERT_TRUE` returns from the
    // function, which a constructor does not allow.
    void SetUp() override
    {
        for (const char* name : { "A", "B", "C" })
            ASSERT_TRUE(store.add(test::telnetBoard(QString::fromLatin1(name), u"h"_s)));
    }
    const Favorite& named(const QString& name) const
    {
        for (const Favorite& favorite : store.favorites()) {
            if (favorite.name == name)
                return favorite;
        }
        // Static, so that the reference returned for an unknown name stays valid after the call.
        static const Favorite none;
        return none;
    }
    // Back to A, B, C.
    void restore()
    {
        // Fills the places from the left. The letters already placed are not touched again, so
        // each one is found at its place or to the right of it. From "BAC", A moves from 1 to 0
        // and the other two are already right.
        for (qsizetype place = 0; place < 3; ++place) {
            const QString name(QChar(char16_t(u'A' + place)));
            store.move(order().indexOf(name), place);
        }
    }
    // One text for the whole order, such as "ACB", so a comparison covers all three places.
    QString order() const
    {
        QString names;
        for (const Favorite& favorite : store.favorites())
            names += favorite.name;
        return names;
    }

    // The store comes last because it is given pointers to the members above it, and so it is also
    // destroyed before them.
    QTemporaryDir dir;
    Defaults user { dir.filePath(u"user.conf"_s) };
    Defaults suite { dir.filePath(u"suite.conf"_s) };
    test::RecordingPushForgetting push;
    FavoritesStore store { FavoritesStore::standardStorageKey, { &user, &suite, &push } };
};

TEST_F(FavoriteMovesTest, TheSecondOfThreeMovedDownGoesLastAndUpGoesFirst)
{
    struct Case {
        const char* moved;
        int step;
        const char* expected;
    };
    // B goes both ways, A up and C down have no room and change nothing, and A down swaps with B.
    const Case cases[]
        = { { "B", 1, "ACB" }, { "B", -1, "BAC" }, { "A", -1, "ABC" }, { "C", 1, "ABC" }, { "A", 1, "BAC" } };
    for (const Case& c : cases) {
        // The list as shown before the move; the step is counted in this list.
        const QList<Favorite> shown = store.favorites();
        moveFavorite(shown, store, named(QString::fromLatin1(c.moved)), c.step);
        EXPECT_EQ(order(), QString::fromLatin1(c.expected)) << c.moved << c.step;
        // Each case starts again from A, B, C, so they do not depend on one another.
        restore();
    }
    // The order survives: a store reading the same settings sees it.
    moveFavorite(store.favorites(), store, named(u"B"_s), 1);
    // A second store over the same settings has only what was saved to go by.
    FavoritesStore reread { FavoritesStore::standardStorageKey, { &user, &suite, &push } };
    QString names;
    for (const Favorite& favorite : reread.favorites())
        names += favorite.name;
    EXPECT_EQ(names, u"ACB"_s);
}

TEST_F(FavoriteMovesTest, CanMoveAnswersForTheEndsAndForAnUnknownFavourite)
{
    const QList<Favorite> shown = store.favorites();
    EXPECT_FALSE(canMoveFavorite(shown, named(u"A"_s), -1));
    EXPECT_TRUE(canMoveFavorite(shown, named(u"A"_s), 1));
    EXPECT_TRUE(canMoveFavorite(shown, named(u"C"_s), -1));
    EXPECT_FALSE(canMoveFavorite(shown, named(u"C"_s), 1));
    // Never added to the store, so it has no place in the list and no step is possible for it.
    const Favorite stranger = test::telnetBoard(u"X"_s, u"x"_s);
    EXPECT_FALSE(canMoveFavorite(shown, stranger, 1));
    // Asking for the move anyway must leave the order alone, even though the caller did not check
    // first.
    moveFavorite(shown, store, stranger, 1);
    EXPECT_EQ(order(), u"ABC"_s);
}

TEST(BoardListStyles, OnlyCompactReadsAsCompactAndTheChoiceIsStored)
{
    EXPECT_EQ(boardListStyle(u"compact"_s), BoardListStyle::compact);
    // The match is exact: "Compact" with a capital and the unknown "grid" both fall back to
    // expanded.
    for (const QString& text : { u"expanded"_s, u""_s, u"Compact"_s, u"grid"_s })
        EXPECT_EQ(boardListStyle(text), BoardListStyle::expanded) << text.toStdString();
    QTemporaryDir dir;
    {
        // The inner scope destroys this object before the file is opened again, so the value read
        // afterwards must have reached the file.
        Defaults defaults(dir.filePath(u"user.conf"_s));
        EXPECT_EQ(storedBoardListStyle(defaults), BoardListStyle::expanded);
        storeBoardListStyle(defaults, BoardListStyle::compact);
    }
    Defaults again(dir.filePath(u"user.conf"_s));
    EXPECT_EQ(again.stringValue(u"home.boards.listStyle"_s), u"compact"_s);
    EXPECT_EQ(storedBoardListStyle(again), BoardListStyle::compact);
}

// A record with something in every field the faces look at: one move in game 12, 4 mail, 2
// messages, chat activity and 5 people online.
Status busyStatus()
{
    Status status;
    Game chess;
    chess.id = u"chess"_s;
    chess.name = u"Chess"_s;
    chess.yourMove = { Move { 12 } };
    status.games = { chess };
    status.mail = 4;
    status.messages = 2;
    status.chat = 1;
    status.onlineCount = 5;
    return status;
}

// Chat gets a dot and a count of 0 even though the record has a chat value; only mail and messages
// are shown as numbers.
TEST(BoardFaces, CardTilesCountMailAndMessagesAndDotChat)
{
    const Favorite favorite = favoriteOf(ConnectionProtocol::telnet, true);
    const home::CardFace face = home::cardFace(favorite, busyStatus(), true);
    EXPECT_EQ(face.homeName, u"Pellary home"_s);
    EXPECT_EQ(face.host, u"pellary.example"_s);
    EXPECT_TRUE(face.keyMark);
    EXPECT_EQ(face.tiles,
        (QList<home::TileFace> { { u"Terminal"_s, u"terminal"_s, true, 0, false },
            { u"Mail"_s, u"envelope"_s, false, 4, false },
            { u"Chat"_s, u"bubble.left.and.bubble.right"_s, false, 0, true },
            { u"Forums"_s, u"text.bubble"_s, false, 2, false } }));
    EXPECT_TRUE(face.gamesTile);
    // With a single waiting move the summary names the game and its number.
    EXPECT_EQ(face.summary, u"Your move in Chess game #12"_s);

    const home::CardFace bare = home::cardFace(favorite, std::nullopt, false);
    // `summary` is optional, so this tests that there is none at all, not that its text is empty.
    EXPECT_FALSE(bare.titleRow || bare.keyMark || bare.gamesTile || bare.summary);
    for (const home::TileFace& tile : bare.tiles)
        EXPECT_FALSE(tile.count || tile.dot);
}

// The record is built up step by step, so each check differs from the one before by a single
// change.
TEST(BoardFaces, TitleRowOnlyWithAWideLogoAndGamesTileOnlyWithGamesOrAnOpenClub)
{
    const Favorite favorite = favoriteOf(ConnectionProtocol::telnet, true);
    Status status;
    EXPECT_FALSE(home::cardFace(favorite, status, false).titleRow);
    status.board = Board { u"Pellary"_s, 2302, { { u"square"_s, u"v1"_s } }, std::nullopt };
    EXPECT_FALSE(home::cardFace(favorite, status, false).titleRow);
    // The square logo alone was not enough; adding the wide one is what brings the title row.
    status.board->logos.insert(u"wide"_s, u"v2"_s);
    EXPECT_TRUE(home::cardFace(favorite, status, false).titleRow);

    EXPECT_FALSE(home::cardFace(favorite, status, false).gamesTile);
    // The record still lists no games, so the tile appears because of the open club alone.
    status.clubOpen = true;
    EXPECT_TRUE(home::cardFace(favorite, status, false).gamesTile);
}

TEST(BoardFaces, CompactRowMarksChipsAndSecondLine)
{
    const Favorite favorite = favoriteOf(ConnectionProtocol::telnet, true);
    struct Case {
        const char* name;
        std::optional<Status> status;
        home::OnlineMark mark;
        QStringList chips;
        QString secondLine;
    };
    // The same record, five people included, but offline: that mark takes precedence over the
    // count, while the chips stay.
    Status offline = busyStatus();
    offline.offline = true;
    Status quiet;
    quiet.onlineCount = 0;
    // Chips and second line exclude each other in these cases. With no chips the line says
    // "Nothing new" if there is a record and shows the host if there is none. Zero people online
    // gives no mark instead of a count of 0.
    const Case cases[] = {
        { "busy", busyStatus(), home::OnlineMark::count, { "Your move", "4 mail", "2 new" }, {} },
        { "offline with people", offline, home::OnlineMark::offline, { "Your move", "4 mail", "2 new" }, {} },
        { "quiet", quiet, home::OnlineMark::none, {}, u"Nothing new"_s },
        { "no status", std::nullopt, home::OnlineMark::none, {}, u"pellary.example"_s },
    };
    for (const Case& c : cases) {
        const home::CompactRowFace face = home::compactRowFace(favorite, c.status);
        EXPECT_EQ(face.online, c.mark) << c.name;
        QStringList chips;
        for (const home::StatusChip& chip : face.chips)
            chips.append(chip.text);
        EXPECT_EQ(chips, c.chips) << c.name;
        EXPECT_EQ(face.secondLine, c.secondLine) << c.name;
    }
    EXPECT_EQ(home::compactRowFace(favorite, busyStatus()).onlineCount, 5);
    // The waiting move comes first and is the chip drawn in gold.
    EXPECT_TRUE(home::compactRowFace(favorite, busyStatus()).chips.first().gold);
}

TEST(BoardFaces, PlainRowsShowHostAndPortOrLocalShell)
{
    // An ssh board in spite of the variable's name; the row shows only host and port, not the
    // protocol.
    Favorite telnet = favoriteOf(ConnectionProtocol::ssh, false);
    telnet.port = 2222;
    EXPECT_EQ(home::plainRowFace(telnet, false), (home::PlainRowFace { u"pellary.example:2222"_s, false }));
    Favorite shell = favoriteOf(ConnectionProtocol::localShell, false);
    // The host and port are still set on this favourite, but a local shell shows its fixed text
    // instead. The flag passed in comes back in the face in both cases.
    EXPECT_EQ(home::plainRowFace(shell, true), (home::PlainRowFace { u"Local Shell"_s, true }));
}

} // namespace
} // namespace tavren
