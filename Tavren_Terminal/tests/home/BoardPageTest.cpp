// The board home page, the games tab and their game pieces offscreen, over a real status monitor filled by
// `setStatuses` and actions that record what they are asked.
#include "home/ui/BoardBanner.h"
#include "home/ui/BoardHomeView.h"
#include "home/ui/BoardMenu.h"
#include "home/ui/EmptyNote.h"
#include "home/ui/GameCard.h"
#include "home/ui/GameLinkRow.h"
#include "home/ui/GameTile.h"
#include "home/ui/GamesTab.h"
#include "home/ui/HomeTile.h"
#include "home/ui/MoveRow.h"
#include "home/ui/RoundedButton.h"

#include "favorites/FavoritesStore.h"
#include "home/GameCatalog.h"
#include "home/HomeFaces.h"
#include "home/HomeRouter.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "status/FavoriteStatusMonitor.h"

#include "FavoritesTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Game;
using boardstatus::Move;
using boardstatus::Person;
using boardstatus::Status;

// Fixed clock for all tests here: deadlines are built as offsets from it and the views read it
// through their clock function, so texts such as "1 min left" do not depend on when the tests run.
constexpr double now = 800000000;

// What the views asked of their actions.
struct Recorder {
    // One entry per call, in call order. The tests compare the whole list, so a missing, extra or
    // misplaced call fails them.
    QStringList calls;
    // Counted apart from `calls`, so a refresh does not disturb the lists compared above.
    int refreshes = 0;

    // The lambdas capture `this`, so the recorder has to outlive whatever holds the returned
    // actions. Each call builds a fresh set that writes to the same lists.
    BoardActions actions()
    {
        BoardActions a;
        a.terminal = [this](const Favorite& f) { calls.append(u"terminal "_s + f.name); };
        // The launch text is recorded as given, so the tests can tell a single move
        // ("KESTRUNE/12") from a new game ("KESTRUNE/NEW") and from the game as a whole
        // ("KESTRUNE").
        a.game = [this](const Favorite& f, const QString& launch) {
            calls.append(f.name + u" game "_s + launch);
        };
        a.club = [this](const Favorite& f) { calls.append(f.name + u" club"_s); };
        a.edit = [this](const Favorite& f) { calls.append(u"edit "_s + f.name); };
        a.remove = [this](const Favorite& f) { calls.append(u"delete "_s + f.name); };
        a.refresh = [this] { ++refreshes; };
        // Answers no for every board, and is not recorded because it is a question rather than a
        // command.
        a.hasCredentials = [](const Favorite&) { return false; };
        // Records the request but returns an empty optional, so no session id ever reaches the
        // view. The mail reference is left out of the entry.
        a.mailSession = [this](const Favorite& f, const std::optional<BoardActions::MailReference>&) {
            calls.append(u"mail "_s + f.name);
            return std::optional<QUuid>();
        };
        // Like the mail action: only the board's name is recorded, the two optional texts are
        // dropped and no session id is returned.
        a.chatSession
            = [this](const Favorite& f, const std::optional<QString>&, const std::optional<QString>&) {
                  calls.append(u"chat "_s + f.name);
                  return std::optional<QUuid>();
              };
        a.forumsSession = [this](const Favorite& f) {
            calls.append(u"forums "_s + f.name);
            return std::optional<QUuid>();
        };
        return a;
    }
};

// Called without arguments it gives a game with no moves, no running games and no open seats. The
// tests switch on one of these at a time to see what each changes.
Game kestrune(QList<qint64> moves = {}, qint64 playing = 0, qint64 openSeats = 0)
{
    Game game { .id = u"kestrune"_s,
        .name = u"Kestrune"_s,
        .blurb = u"Conquer the ancient world."_s,
        .tint = u"#5A3A08"_s };
    // Each number becomes a move of round 2 with 90 seconds left, kept in list order. The rows
    // show that as "1 min left": 90 seconds is one whole minute, and the half is dropped.
    for (qint64 number : moves)
        game.yourMove.append(Move { .game = number, .round = 2, .deadline = now + 90 });
    game.playing = playing;
    game.openSeats = openSeats;
    return game;
}

// The plain counterpart: no tint, no moves and no open seats, so whatever a view shows for it
// comes from `playing` or from its fallbacks.
Game chess(qint64 playing = 0)
{
    return Game { .id = u"chess"_s, .name = u"Chess"_s, .blurb = u"The old game."_s, .playing = playing };
}

class BoardPageTest : public testing::Test {
protected:
    // `dir` and `user` have member initializers and exist before this body runs, so their
    // addresses can be handed on. The notifier and the monitor share the same temporary settings
    // file.
    BoardPageTest()
    {
        ChatNotifier::Services notifierServices;
        notifierServices.defaults = &user;
        notifier = std::make_unique<ChatNotifier>(std::move(notifierServices));
        // Only the settings are filled in; the records come from the tests through `set`.
        FavoriteStatusMonitor::Setup setup;
        setup.defaults = &user;
        monitor = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
    }

    static Favorite board(const QString& name)
    {
        // The host is derived from the name: "Night Owl" becomes "nightowl.example". Lower-casing
        // and dropping the spaces keeps it a plausible host name.
        Favorite favorite = test::telnetBoard(name, name.toLower().remove(u' ') + u".example"_s, 2301);
        favorite.isTavren = true;
        return favorite;
    }

    // `setStatuses` takes the whole map, so the current one is copied and a single entry replaced;
    // the other boards keep their records. The tests inspect the views straight after this call
    // without running the event loop, so they also rely on the views updating within it.
    void set(const Favorite& favorite, const Status& status)
    {
        QHash<QUuid, Status> all = monitor->statuses();
        all.insert(favorite.id, status);
        monitor->setStatuses(all);
    }

    void forget(const Favorite& favorite)
    {
        QHash<QUuid, Status> all = monitor->statuses();
        all.remove(favorite.id);
        monitor->setStatuses(all);
    }

    // Builds and shows the page at the given width. A second call replaces `page` and destroys the
    // earlier one, so references and tile pointers taken from that one must not be used
    // afterwards.
    BoardHomeView& makePage(const Favorite& favorite, int width = 1000)
    {
        BoardHomeView::Services services;
        services.notifier = notifier.get();
        services.now = [] { return now; };
        // The page gets plain pointers to the monitor, the notifier and the router; the fixture
        // keeps ownership of all three.
        page
            = std::make_unique<BoardHomeView>(favorite, monitor.get(), recorder.actions(), &router, services);
        page->resize(width, 900);
        page->show();
        // Lets the pending show and layout events run, so that visibility and geometry are settled
        // before a test reads them.
        QApplication::processEvents();
        return *page;
    }

    // The same for the games tab. The order of `favorites` matters: cards and door rows come out
    // in that order, and the tests index them by it.
    GamesTab& makeTab(const QList<Favorite>& favorites)
    {
        GamesTab::Services services;
        services.now = [] { return now; };
        tab = std::make_unique<GamesTab>(monitor.get(), favorites, recorder.actions(), services);
        tab->resize(1000, 900);
        tab->show();
        QApplication::processEvents();
        return *tab;
    }

    // Keeps the tiles' order, so comparing the result checks the order as well as the texts.
    static QStringList titles(const QList<HomeTile*>& tiles)
    {
        QStringList out;
        for (const HomeTile* tile : tiles)
            out.append(tile->title());
        return out;
    }

    // Members are destroyed in reverse order: the tab and the page go first, then the recorder,
    // router, monitor and notifier they were given, and last the settings and their directory.
    // Moving a line here can leave a view with a dangling pointer.
    QTemporaryDir dir;
    Defaults user { dir.filePath(u"user.conf"_s) };
    std::unique_ptr<ChatNotifier> notifier;
    std::unique_ptr<FavoriteStatusMonitor> monitor;
    HomeRouter router;
    Recorder recorder;
    std::unique_ptr<BoardHomeView> page;
    std::unique_ptr<GamesTab> tab;
};

// The font gives way first, down to a floor of 80 percent: from 20 points that is 16.
TEST(HomeTileTitle, ShrinksToEightyPercentBeforeItIsCut)
{
    QFont font;
    font.setPointSizeF(20);
    const QString title = u"Forums · 12"_s;
    // Measured with the font at hand, and the widths below are fractions of it, so the result does
    // not depend on which fonts are installed.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(title);
    EXPECT_EQ(HomeTile::fittedTitleFont(font, title, advance + 1).pointSizeF(), 20);
    // Nine tenths of the width needs about 18 points, which lies between the floor of 16 and the
    // full 20. The range allows for text widths that do not scale exactly with the size.
    const qreal shrunk = HomeTile::fittedTitleFont(font, title, advance * 0.9).pointSizeF();
    EXPECT_LT(shrunk, 20);
    EXPECT_GE(shrunk, 16);
    // Three tenths would need about 6 points, so the floor holds at 16 and the rest of the title
    // has to be cut.
    EXPECT_DOUBLE_EQ(HomeTile::fittedTitleFont(font, title, advance * 0.3).pointSizeF(), 16);
}

// Ends with a click, which has to start the waiting move itself and not just the game.
TEST_F(BoardPageTest, GameTileHeadlineBorderAndHeightFollowTheEntry)
{
    const Favorite owl = board(u"Night Owl"_s);
    struct Case {
        const char* name;
        Game game;
        QColor headline;
        bool border;
    };
    // The first case has both a move and running games: the move wins, with gold instead of green
    // and with the border. An invalid colour in the last case stands for the palette's ordinary
    // text colour.
    const Case cases[] = {
        { "a move while lively", kestrune({ 12 }, 2), home::goldLight, true },
        { "lively only", kestrune({}, 2), home::green, false },
        { "quiet", chess(), QColor(), false },
    };
    // Negative means no tile has been measured yet; from the second case on, each height must
    // equal the one before.
    int height = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameTile tile(owl, std::nullopt, GameCatalog::entry(c.game, now), recorder.actions());
        EXPECT_EQ(tile.headlineColor(),
            c.headline.isValid() ? c.headline : QColor(tile.palette().color(QPalette::WindowText)));
        EXPECT_EQ(tile.hasMoveBorder(), c.border);
        // An empty detail is drawn as a space, so every tile is as tall as one with a detail.
        EXPECT_FALSE(tile.shownDetail().isEmpty());
        if (height >= 0) {
            EXPECT_EQ(tile.sizeHint().height(), height);
        }
        height = tile.sizeHint().height();
        EXPECT_GE(height, GameTile::logoHeight + 20);
    }
    // The launch text is the game's id in capitals, a slash and the number of the move.
    GameTile tile(owl, std::nullopt, GameCatalog::entry(kestrune({ 12 }), now), recorder.actions());
    tile.click();
    EXPECT_EQ(recorder.calls, QStringList { u"Night Owl game KESTRUNE/12"_s });
}

// Covers a card with everything on it, then a plain one, then how the blurb wraps at different
// widths.
TEST_F(BoardPageTest, GameCardBadgeButtonsAndBlurb)
{
    const Favorite owl = board(u"Night Owl"_s);
    EXPECT_EQ(GameCard::badgeFace(true), (GameCard::BadgeFace { home::goldBadgeText, home::gold }));
    EXPECT_EQ(GameCard::badgeFace(false),
        (GameCard::BadgeFace {
            QColor::fromRgbF(0.04f, 0.16f, 0.10f), QColor::fromRgbF(0.49f, 0.88f, 0.64f) }));

    // One move and three open seats give three buttons: play the move, start a new game, open the
    // game. The empty last argument means no board name on the card.
    GameCard card(owl, std::nullopt, GameCatalog::entry(kestrune({ 12 }, 0, 3), now), recorder.actions(), {});
    // No layout holds the card, so the test has to ask for the height that belongs to the width
    // and set both.
    card.resize(400, card.heightForWidth(400));
    card.show();
    // Stops the test here if the count is wrong, since the lines below index the list.
    ASSERT_EQ(card.buttons().size(), 3);
    const QList<RoundedButton*>& buttons = card.buttons();
    EXPECT_EQ(buttons[0]->look(), RoundedButton::Look::prominent);
    EXPECT_EQ(buttons[0]->tint(), home::gold);
    EXPECT_EQ(buttons[0]->labelColor(), home::goldBadgeText);
    EXPECT_EQ(buttons[0]->radius(), GameCard::buttonRadius);
    // The others keep their ideal width; the first takes what they leave.
    for (RoundedButton* button : buttons.mid(1)) {
        EXPECT_EQ(button->look(), RoundedButton::Look::bordered);
        EXPECT_EQ(button->width(), button->sizeHint().width());
    }
    EXPECT_EQ(buttons[0]->x(), 14);
    // For integer rectangles `right()` is the last pixel inside, so 1 is added to get the edge:
    // 386, which is 14 short of the card's 400.
    EXPECT_EQ(buttons[2]->geometry().right() + 1, 400 - 14);
    for (RoundedButton* button : buttons)
        EXPECT_GE(button->height(), GameCard::buttonHeight);
    EXPECT_FALSE(card.badgeRect().isEmpty());
    // This rectangle has floating-point corners, so its right side is the edge itself and needs no
    // added 1.
    EXPECT_EQ(
        card.badgeRect().topRight().toPoint(), QPoint(400 - GameCard::badgeInset, GameCard::badgeInset));
    for (RoundedButton* button : buttons)
        button->click();
    // The buttons were clicked from left to right, so this also fixes which button does what.
    EXPECT_EQ(recorder.calls,
        (QStringList { u"Night Owl game KESTRUNE/12"_s, u"Night Owl game KESTRUNE/NEW"_s,
            u"Night Owl game KESTRUNE"_s }));

    // A plain game: one button across the width, white on the accent, no badge.
    GameCard plain(owl, std::nullopt, GameCatalog::entry(chess(), now), recorder.actions(), {});
    plain.resize(400, plain.heightForWidth(400));
    plain.show();
    ASSERT_EQ(plain.buttons().size(), 1);
    // The full 400 less the margin of 14 on either side, which leaves 372.
    EXPECT_EQ(plain.buttons()[0]->width(), 400 - 28);
    EXPECT_EQ(plain.buttons()[0]->labelColor(), QColor(Qt::white));
    EXPECT_TRUE(plain.badgeRect().isEmpty());

    // The blurb keeps every line: a narrower card grows instead of cutting it; without a board name the
    // text starts with the blurb.
    Game wordy = chess();
    wordy.blurb = u"A long description of the game that needs several lines at a narrow width to be read."_s;
    GameCard named(owl, std::nullopt, GameCatalog::entry(wordy, now), recorder.actions(), u"Night Owl"_s);
    GameCard bare(owl, std::nullopt, GameCatalog::entry(wordy, now), recorder.actions(), {});
    bare.resize(600, bare.heightForWidth(600));
    bare.show();
    // Reference height at 600 wide, taken before the same card is narrowed to 220.
    const qreal wideBlurb = bare.blurbRect().height();
    bare.resize(220, bare.heightForWidth(220));
    named.resize(220, named.heightForWidth(220));
    named.show();
    EXPECT_GT(bare.blurbRect().height(), wideBlurb);
    // Half as much again is more than rounding could cause, so the text must really have wrapped
    // onto further lines.
    EXPECT_GT(bare.blurbRect().height(), 1.5 * wideBlurb); // more lines, none cut
    // The named card has the board's name above the blurb, which pushes its blurb further down.
    EXPECT_LT(bare.blurbRect().top(), named.blurbRect().top());
    // However many lines the blurb takes, it must end above the first button and not run into it.
    EXPECT_LE(bare.blurbRect().bottom(), bare.buttons()[0]->geometry().top());
}

// The move is passed apart from the game, so `kestrune()` needs none of its own here.
TEST_F(BoardPageTest, MoveRowTextsAndPlay)
{
    const Favorite owl = board(u"Night Owl"_s);
    // Thirty seconds still read as "1 min left": less than a whole minute is not shown as zero.
    Move move { .game = 7, .round = 2, .deadline = now + 30 };
    MoveRow row(owl, kestrune(), move, owl.name, std::nullopt, recorder.actions(), [] { return now; });
    EXPECT_EQ(row.title(), u"Kestrune #7"_s);
    EXPECT_EQ(row.detail(), u"Round 2 · 1 min left · Night Owl"_s);
    EXPECT_EQ(row.playButton()->tint(), home::gold);
    EXPECT_EQ(row.playButton()->labelColor(), home::goldBadgeText);
    row.playButton()->click();
    EXPECT_EQ(recorder.calls, QStringList { u"Night Owl game KESTRUNE/7"_s });
}

// Walks one page through three records in turn and checks that the widgets survive the changes.
TEST_F(BoardPageTest, PageWithoutRecordShowsBannerButtonAndBareTilesThenFollowsRecordsInPlace)
{
    const Favorite owl = board(u"Night Owl"_s);
    // No record has been set for this board yet, so the page has to manage without one.
    BoardHomeView& view = makePage(owl);
    EXPECT_TRUE(view.banner()->isVisible());
    EXPECT_TRUE(view.openTerminalButton()->isVisible());
    EXPECT_EQ(titles(view.tiles()), (QStringList { u"Mail"_s, u"Chat"_s, u"Forums"_s }));
    EXPECT_FALSE(view.onlineLabel()->isVisible());
    EXPECT_FALSE(view.gamesTitle()->isVisible());
    EXPECT_TRUE(view.gameTiles().isEmpty());

    // Three people are listed while the record below counts five, so the online line has to
    // account for the difference.
    const QList<Person> online { { .name = u"Ann"_s, .place = u"chat"_s }, { .name = u"Bo"_s },
        { .name = u"Cy"_s } };
    set(owl,
        Status { .messages = 2,
            .mail = 3,
            .clubOpen = true,
            .games = { kestrune({ 12 }) },
            .onlineCount = 5,
            .online = online });
    // Remembered so that the next record can be shown to leave the banner in place.
    BoardBanner* banner = view.banner();
    // Mail shows its count and Forums the number of messages. Chat names Ann, the only one listed
    // whose place is the chat.
    EXPECT_EQ(titles(view.tiles()), (QStringList { u"Mail · 3"_s, u"Chat · Ann"_s, u"Forums · 2"_s }));
    EXPECT_TRUE(view.onlineLabel()->isVisible());
    // Five online less the three named leaves "2 more".
    EXPECT_EQ(view.onlineLabel()->text(), u"5 online · Ann, Bo, Cy and 2 more"_s);
    EXPECT_TRUE(view.onlineDot()->property("green").toBool());
    EXPECT_TRUE(view.gamesTitle()->isVisible());
    ASSERT_EQ(view.gameTiles().size(), 2); // the game, then the club the board opened
    EXPECT_EQ(view.gameTiles()[1]->game().id(), u"club"_s);
    // Counts tiles built, not tiles shown, so a rebuild that ended with the same two tiles would
    // still be noticed.
    EXPECT_EQ(view.counters().gameTilesBuilt, 2);

    // The same games with new values: the tiles take them in place.
    GameTile* first = view.gameTiles()[0];
    set(owl, Status { .clubOpen = true, .games = { kestrune({ 12, 14 }) }, .offline = true });
    EXPECT_EQ(view.banner(), banner);
    EXPECT_EQ(view.gameTiles()[0], first);
    EXPECT_EQ(view.counters().gameTilesBuilt, 2);
    // Games 12 and 14 are both waiting, so the headline gives their number.
    EXPECT_EQ(first->game().headline, u"Your move · 2 games"_s);
    // Being offline replaces the list of people and takes the green off the dot. The new record
    // has no mail or messages either, so the tiles below fall back to their bare titles.
    EXPECT_EQ(view.onlineLabel()->text(), u"Can't reach the board right now"_s);
    EXPECT_FALSE(view.onlineDot()->property("green").toBool());
    EXPECT_EQ(titles(view.tiles()), (QStringList { u"Mail"_s, u"Chat"_s, u"Forums"_s }));

    // A record without games or club: no title and no grid.
    set(owl, Status { .chat = 2 });
    EXPECT_FALSE(view.gamesTitle()->isVisible());
    EXPECT_FALSE(view.gamesGrid()->isVisible());
    // Chat activity with nobody listed as being there gives "new" in place of a name.
    EXPECT_EQ(view.tiles()[1]->title(), u"Chat · new"_s);
}

// Clicks everything in a fixed order and compares the whole record once.
TEST_F(BoardPageTest, PageControlsCallTheirActions)
{
    const Favorite owl = board(u"Night Owl"_s);
    set(owl, Status { .clubOpen = true, .games = { kestrune({ 12 }) } });
    BoardHomeView& view = makePage(owl);
    view.openTerminalButton()->click();
    for (HomeTile* tile : view.tiles())
        tile->click();
    for (GameTile* tile : view.gameTiles())
        tile->click();
    // The club tile goes to the `club` action and not to `game`, although it sits among the game
    // tiles.
    EXPECT_EQ(recorder.calls,
        (QStringList { u"terminal Night Owl"_s, u"mail Night Owl"_s, u"chat Night Owl"_s,
            u"forums Night Owl"_s, u"Night Owl game KESTRUNE/12"_s, u"Night Owl club"_s }));

    // "More" is the board menu without the moves.
    std::unique_ptr<BoardMenu> menu(view.makeMoreMenu());
    EXPECT_NE(menu->item(u"Edit"_s), nullptr);
    EXPECT_NE(menu->item(u"Delete"_s), nullptr);
    EXPECT_EQ(menu->item(u"Move Up"_s), nullptr);
    EXPECT_EQ(menu->item(u"Move Down"_s), nullptr);
    // Looked up by object name; renaming the button in the view would make this null, hence the
    // check before it is used.
    auto* more = view.toolbar()->findChild<QToolButton*>(u"more"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->menu(), nullptr); // an instant popup of its own, no indicator

    view.toolbar()->findChild<QToolButton*>(u"refresh"_s)->click();
    // The keys are sent to a button inside the page, so the refresh must be reachable from there
    // and not only from the page itself.
    QTest::keyClick(view.openTerminalButton(), Qt::Key_F5);
    QTest::keyClick(view.openTerminalButton(), Qt::Key_R, Qt::ControlModifier);
    // One each from the toolbar button, F5 and Ctrl+R.
    EXPECT_EQ(recorder.refreshes, 3);
}

TEST_F(BoardPageTest, PageGeometry)
{
    const Favorite owl = board(u"Night Owl"_s);
    set(owl, Status { .games = { kestrune(), chess(), chess() } });
    // At 1400 the page is wider than both maximum widths, so banner and body are held at their
    // limits and must be centred.
    BoardHomeView& wide = makePage(owl, 1400);
    // Measured on the viewport because the scroll area may give part of the page's width to a
    // scroll bar.
    const int viewport = wide.findChild<QScrollArea*>()->viewport()->width();
    EXPECT_EQ(wide.banner()->width(), BoardHomeView::bannerMaximumWidth);
    EXPECT_EQ(wide.body()->width(), BoardHomeView::bodyMaximumWidth);
    EXPECT_NEAR(wide.body()->geometry().center().x(), viewport / 2, 2);
    // Both centres are mapped to the page first, since coordinates relative to different parents
    // cannot be compared. The tolerance of 2 absorbs halves lost in rounding.
    EXPECT_NEAR(wide.banner()->mapTo(&wide, wide.banner()->rect().center()).x(),
        wide.body()->mapTo(&wide, wide.body()->rect().center()).x(), 2);
    EXPECT_GE(wide.openTerminalButton()->height(), BoardHomeView::openTerminalHeight);
    EXPECT_EQ(wide.openTerminalButton()->radius(), 18);
    EXPECT_EQ(wide.openTerminalButton()->tint(), home::green);
    EXPECT_EQ(wide.openTerminalButton()->width(), BoardHomeView::bodyMaximumWidth - 32);
    for (HomeTile* tile : wide.tiles())
        EXPECT_GE(tile->height(), HomeTile::minimumContentHeight);
    // 768 wide: four columns of at least 160, 10 apart.
    const QList<GameTile*> tiles = wide.gameTiles();
    ASSERT_EQ(tiles.size(), 3);
    // Four columns need 4 × 160 + 3 × 10 = 670, which fits into 768, while five would need 840.
    // Three tiles therefore share the first row.
    EXPECT_EQ(tiles[0]->y(), tiles[2]->y());
    EXPECT_EQ(tiles[1]->x() - tiles[0]->geometry().right() - 1, BoardHomeView::gameSpacing);
    EXPECT_GE(tiles[0]->width(), BoardHomeView::gameColumnWidth);

    // This destroys the wide page: `wide` and `tiles` are dangling from here on.
    BoardHomeView& narrow = makePage(owl, 500);
    EXPECT_LT(narrow.body()->width(), 500);
    const QList<GameTile*> column = narrow.gameTiles();
    // Three columns need 3 × 160 + 2 × 10 = 500, more than a body under 500 can hold, so the third
    // tile drops to a lower row.
    EXPECT_GT(column[2]->y(), column[0]->y()); // fewer columns
}

TEST_F(BoardPageTest, GamesTabWithoutGamesShowsOneNoteForBothSegments)
{
    const Favorite owl = board(u"Night Owl"_s);
    set(owl, Status { .mail = 1 });
    // One board has a record without games and the other has no record at all; neither counts as
    // having games.
    GamesTab& games = makeTab({ owl, board(u"Silent"_s) });
    EXPECT_TRUE(games.noGamesNote()->isVisible());
    EXPECT_FALSE(games.playView()->isVisible());
    EXPECT_FALSE(games.filterButton()->isVisible());
    EXPECT_TRUE(games.playSegment()->isVisible());
    // Switching segments must not swap the shared note for the view of the other segment.
    games.yoursSegment()->click();
    EXPECT_TRUE(games.noGamesNote()->isVisible());
    EXPECT_FALSE(games.yoursView()->isVisible());
}

TEST_F(BoardPageTest, GamesTabPlayViewFilterAndCardNames)
{
    const Favorite owl = board(u"Night Owl"_s);
    const Favorite pellary = board(u"The Pellary"_s);
    set(owl, Status { .games = { kestrune({ 7 }, 3), chess() } });
    set(pellary, Status { .clubOpen = true });
    // Two boards with something to play, which is what makes the filter and the board names on the
    // cards appear.
    GamesTab& games = makeTab({ owl, pellary });
    EXPECT_TRUE(games.playView()->isVisible());
    // Night Owl's two games come first, then the open club of The Pellary, which gets a card
    // although that board lists no games.
    ASSERT_EQ(games.cards().size(), 3);
    for (GameCard* card : games.cards())
        EXPECT_TRUE(card->boardName().has_value());
    EXPECT_EQ(games.cards()[2]->boardName(), u"The Pellary"_s);
    // One door row for each board, in the order of the favourites; clicking one opens that board's
    // terminal.
    ASSERT_EQ(games.doorRows().size(), 2);
    EXPECT_EQ(games.doorRows()[1]->detail(), u"The Pellary · in the terminal"_s);
    games.doorRows()[1]->click();
    games.cards()[2]->buttons()[0]->click();
    EXPECT_EQ(recorder.calls, (QStringList { u"terminal The Pellary"_s, u"The Pellary club"_s }));

    EXPECT_TRUE(games.filterButton()->isVisible());
    EXPECT_EQ(games.filterButton()->text(), u"All Boards"_s);
    // Only Kestrune's game 7 is waiting, so the segment counts one move.
    EXPECT_EQ(games.yoursSegment()->text(), u"Your games · 1 to move"_s);
    QMenu* menu = games.filterMenu();
    // "All Boards" and then the two boards, so index 2 below picks The Pellary.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), u"All Boards"_s);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[2]->trigger();
    EXPECT_EQ(games.filterButton()->text(), u"The Pellary"_s);
    ASSERT_EQ(games.cards().size(), 1);
    // With a single board chosen, the filter button already names it and the card leaves the name
    // out.
    EXPECT_FALSE(games.cards()[0]->boardName().has_value());
    // The count follows the filter too: the one waiting move belongs to Night Owl.
    EXPECT_EQ(games.yoursSegment()->text(), u"Your games"_s);

    // The filtered board loses its games: the filter lets go rather than hiding everything, and with one
    // board left there is no menu to undo it with.
    set(pellary, Status {});
    EXPECT_FALSE(games.boardFilter().has_value());
    EXPECT_FALSE(games.filterButton()->isVisible());
    // Night Owl's two games are back. It is now the only board with games, so its cards go without
    // a name.
    EXPECT_EQ(games.cards().size(), 2);
    for (GameCard* card : games.cards())
        EXPECT_FALSE(card->boardName().has_value());
}

// The three games cover the three situations: moves waiting, only running, and neither.
TEST_F(BoardPageTest, GamesTabYourGamesRowsFollowRecordsInPlace)
{
    const Favorite owl = board(u"Night Owl"_s);
    set(owl,
        Status { .games = { kestrune({ 7, 9 }, 3), chess(1), Game { .id = u"open"_s, .name = u"Open"_s } } });
    GamesTab& games = makeTab({ owl });
    games.yoursSegment()->click();
    EXPECT_TRUE(games.yoursView()->isVisible());
    EXPECT_FALSE(games.noProgressNote()->isVisible());
    EXPECT_EQ(games.moveHeader()->text(), u"Your move"_s);
    ASSERT_EQ(games.moveRows().size(), 2);
    EXPECT_EQ(games.moveRows()[0]->title(), u"Kestrune #7"_s);
    EXPECT_EQ(games.moveRows()[1]->title(), u"Kestrune #9"_s);
    EXPECT_EQ(games.moveRows()[0]->detail(), u"Round 2 · 1 min left · Night Owl"_s);
    // Kestrune has three running games of which two wait for a move, leaving 3 − 2 = 1 for the
    // others. Chess has one running game, and the third game gets no row.
    ASSERT_EQ(games.waitingRows().size(), 2);
    EXPECT_EQ(games.waitingHeader()->text(), u"Waiting on others"_s);
    EXPECT_EQ(games.waitingRows()[0]->detail(), u"1 game · Night Owl"_s);
    EXPECT_EQ(games.waitingRows()[1]->title(), u"Chess"_s);
    // A waiting row opens the game without a number, while the button of a move row starts its own
    // game, here number 9.
    games.waitingRows()[0]->click();
    games.moveRows()[1]->playButton()->click();
    EXPECT_EQ(recorder.calls, (QStringList { u"Night Owl game KESTRUNE"_s, u"Night Owl game KESTRUNE/9"_s }));
    EXPECT_FALSE(games.filterButton()->isVisible());

    tab->findChild<QToolButton*>(u"refresh"_s)->click();
    QTest::keyClick(games.moveRows()[0], Qt::Key_F5);
    QTest::keyClick(games.moveRows()[0], Qt::Key_R, Qt::ControlModifier);
    // One each from the toolbar button, F5 and Ctrl+R, with the keys sent to a row inside the tab.
    EXPECT_EQ(recorder.refreshes, 3);

    // A new round of the same rows: taken in place.
    const int built = games.counters().rowsBuilt;
    MoveRow* firstRow = games.moveRows()[0];
    set(owl, Status { .games = { kestrune({ 8, 9 }, 5), chess(2) } });
    EXPECT_EQ(games.counters().rowsBuilt, built);
    EXPECT_EQ(games.moveRows()[0], firstRow);
    // The very same row object now stands for game 8 instead of 7, so anything the row derives
    // from its move has to be renewed with it.
    EXPECT_EQ(firstRow->title(), u"Kestrune #8"_s);
    // Five running games less the two that wait for a move.
    EXPECT_EQ(games.waitingRows()[0]->detail(), u"3 games · Night Owl"_s);

    // Only open games: "No Games in Progress".
    set(owl, Status { .games = { Game { .id = u"open"_s, .name = u"Open"_s } } });
    EXPECT_TRUE(games.noProgressNote()->isVisible());
    EXPECT_FALSE(games.moveHeader()->isVisible());
    EXPECT_FALSE(games.waitingHeader()->isVisible());
    // Rows that no longer apply are removed, not merely hidden along with their header.
    EXPECT_TRUE(games.moveRows().isEmpty());
    EXPECT_EQ(games.yoursSegment()->text(), u"Your games"_s);
}

} // namespace
} // namespace tavren
