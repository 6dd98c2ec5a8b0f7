// The boards tab offscreen, over a real status monitor filled by `setStatuses` and actions that record what
// they are asked: what each favourite gets, the updates in place, the layouts, the routes, the menu's
// moves, the drag's life and the embedded forums.
#include "home/ui/BoardsTab.h"
#include "home/ui/ActionTile.h"
#include "home/ui/BoardBanner.h"
#include "home/ui/BoardCard.h"
#include "home/ui/BoardHomeView.h"
#include "home/ui/BoardListCanvas.h"
#include "home/ui/BoardMenu.h"
#include "home/ui/BoardSlot.h"
#include "home/ui/CompactBoardRow.h"
#include "home/ui/GamesTile.h"
#include "home/ui/MutedBell.h"
#include "home/ui/PlainBoardRow.h"
#include "home/ui/StatusChips.h"

#include "favorites/FavoritesStore.h"
#include "home/HomeRouter.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "status/FavoriteStatusMonitor.h"

#include "AccessibleNames.h"
#include "FavoritesTestSupport.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/KeyboardContextMenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Status;

// What the tab asked of its actions.
struct Recorder {
    // One entry for each call in the order made, as the verb and the board's name: "terminal
    // Pellary". Adding has no board and is plain "add". Refreshes and ended sessions are kept
    // apart, in the fields below.
    QStringList calls;
    // How often each board was asked about its credentials. Tests compare it before and after a
    // change to prove that the question was not asked again.
    QHash<QUuid, int> credentialQuestions;
    int refreshes = 0;
    // What the chat action hands back. It is read at the time of the call, so a test may set it
    // after the tab is built; unset, the tab gets no session.
    std::optional<QUuid> chatAnswer;
    QList<QUuid> endedChats;
    QList<QUuid> endedForums;
    // Runs inside endForums before the id is recorded, so a test can look at the router at the
    // very moment the tab ends the session.
    std::function<void()> onEndForums;

    // The actions capture this recorder by pointer, so it must outlive whatever tab holds them.
    BoardActions actions()
    {
        BoardActions a;
        a.terminal = [this](const Favorite& f) { calls.append(u"terminal "_s + f.name); };
        a.edit = [this](const Favorite& f) { calls.append(u"edit "_s + f.name); };
        a.remove = [this](const Favorite& f) { calls.append(u"delete "_s + f.name); };
        a.add = [this] { calls.append(u"add"_s); };
        a.quickConnect = [this] { calls.append(u"quickConnect"_s); };
        a.refresh = [this] { ++refreshes; };
        a.hasCredentials = [this](const Favorite& f) {
            ++credentialQuestions[f.id];
            return f.username.has_value();
        };
        a.chatSession
            = [this](const Favorite& f, const std::optional<QString>&, const std::optional<QString>&) {
                  calls.append(u"chat "_s + f.name);
                  return chatAnswer;
              };
        a.endChat = [this](const QUuid& id) { endedChats.append(id); };
        a.endForums = [this](const QUuid& id) {
            if (onEndForums)
                onEndForums();
            endedForums.append(id);
        };
        return a;
    }
};

// A tab over a real store, monitor and notifier, with settings files in a temporary directory.
// Tests fill the store and the monitor, build the tab with makeTab when they need it, then look at
// its slots and at what the recorder heard.
class BoardsTabTest : public testing::Test {
protected:
    // The store and the settings are members with initialisers, so they already exist here and the
    // notifier and monitor can be given pointers to them.
    BoardsTabTest()
    {
        ChatNotifier::Services notifierServices;
        notifierServices.defaults = &user;
        notifier = std::make_unique<ChatNotifier>(std::move(notifierServices));
        FavoriteStatusMonitor::Setup setup;
        setup.defaults = &user;
        setup.favorites = &store;
        monitor = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
    }

    // Stores a telnet board whose host is its name in lower case, so "C" lives at "c.example". The
    // returned copy has the same id as the stored one and is what tests use to find the board's
    // slot.
    Favorite add(const QString& name, bool tavren, ConnectionProtocol protocol = ConnectionProtocol::telnet)
    {
        Favorite favorite = test::telnetBoard(name, name.toLower() + u".example"_s, 2301);
        favorite.isTavren = tavren;
        favorite.connectionProtocol = protocol;
        EXPECT_TRUE(store.add(favorite));
        return favorite;
    }

    // Builds and shows the tab over whatever the store and monitor hold by then. A test that wants
    // to see the first build from given data must fill them before calling this; one that wants to
    // see updates changes them afterwards.
    BoardsTab& makeTab(BoardActions actions = {})
    {
        BoardsTab::Services services;
        services.defaults = &user;
        services.notifier = notifier.get();
        // A forums session counts as alive exactly while its id is in liveForums, so tests start
        // and end one by editing that set.
        services.forumsSessionExists = [this](const QUuid& id) { return liveForums.contains(id); };
        // A stand-in for each forums view, named after the level it shows, keeping the push it was given.
        services.forumsView = [this](const QUuid&, const std::optional<HomeRoute>& route,
                                  const std::function<void(const HomeRoute&)>& push, QWidget* parent) {
            // Each new forums view overwrites the push kept from the one before, so forumsPush
            // belongs to the view built last.
            forumsPush = push;
            auto* view = new QLabel(parent);
            // No route means the whole-tab face with its columns; otherwise the kind of route
            // picks the name, and what is neither the forum list nor a forum is taken for a
            // thread.
            view->setObjectName(!route               ? u"forumsSplit"_s
                    : route->as<HomeRoute::Forums>() ? u"forumsTree"_s
                    : route->as<HomeRoute::Forum>()  ? u"forumsThreads"_s
                                                     : u"forumsThread"_s);
            return view;
        };
        // Actions without a terminal count as none given, and the recorder's take their place
        // whole. A test with its own actions therefore starts from recorder.actions() and adds to
        // them.
        if (!actions.terminal)
            actions = recorder.actions();
        tab = std::make_unique<BoardsTab>(
            store, monitor.get(), std::move(actions), router, std::move(services));
        tab->resize(1280, 800);
        // Shown even offscreen, since isVisible is false for the children of a hidden window.
        tab->show();
        return *tab;
    }

    // The boards' names from top to bottom run together, as "BCA"; empty while no slots exist.
    // This is why most boards here have one-letter names.
    QString order() const
    {
        QString names;
        for (BoardSlot* slot : tab->slotsInOrder())
            names += slot->favorite().name;
        return names;
    }

    // The view in a board's slot if it is a T. Null means either that the board has no slot or
    // that its view is of another kind, so a null check also tests which kind of view was chosen.
    template <typename T> T* viewOf(const Favorite& favorite) const
    {
        BoardSlot* slot = tab->slotOf(favorite.id);
        return slot ? qobject_cast<T*>(slot->view()) : nullptr;
    }

    // Declared first so the directory outlives the settings files opened in it.
    QTemporaryDir dir;
    Defaults user { dir.filePath(u"user.conf"_s) };
    Defaults suite { dir.filePath(u"suite.conf"_s) };
    test::RecordingPushForgetting push;
    // Uses the fixture's own settings and a recording push object, so the boards added here stay
    // out of the standard settings.
    FavoritesStore store { FavoritesStore::standardStorageKey, { &user, &suite, &push } };
    std::unique_ptr<ChatNotifier> notifier;
    std::unique_ptr<FavoriteStatusMonitor> monitor;
    HomeRouter router;
    Recorder recorder;
    QSet<QUuid> liveForums;
    std::function<void(const HomeRoute&)> forumsPush;
    // Last, so it is destroyed first: it holds references or pointers to the store, monitor,
    // router and notifier above, and its actions and services point back into this fixture.
    std::unique_ptr<BoardsTab> tab;
};

// A status with just these counts: record(3, 2, 1) is three mails, two messages and a chat count
// of one. What is left out stays at zero, and the other fields keep their defaults.
Status record(qint64 mail, qint64 messages = 0, qint64 chat = 0)
{
    Status status;
    status.mail = mail;
    status.messages = messages;
    status.chat = chat;
    return status;
}

// With an empty store the layout picker has nothing to lay out and is hidden, while the ways to
// reach or add a board stay in view.
TEST_F(BoardsTabTest, WithoutFavouritesItShowsTheEmptyStateAndNoPicker)
{
    BoardsTab& shown = makeTab();
    EXPECT_TRUE(shown.findChild<QWidget*>(u"emptyState"_s)->isVisible());
    EXPECT_FALSE(shown.findChild<QWidget*>(u"listStyle"_s)->isVisible());
    EXPECT_TRUE(shown.findChild<QWidget*>(u"quickConnect"_s)->isVisible());
    EXPECT_TRUE(shown.findChild<QWidget*>(u"addBoard"_s)->isVisible());
    shown.findChild<QAbstractButton*>(u"addFavorite"_s)->click();
    EXPECT_EQ(recorder.calls, QStringList { u"add"_s });
    EXPECT_EQ(shown.findChild<QLabel*>(u"title"_s)->text(), u"Favorites"_s);
}

// The list and the empty state are made when first shown, and the list made late still takes the layout
// chosen before it existed.
TEST_F(BoardsTabTest, TheListAndTheEmptyStateAreMadeWhenFirstShown)
{
    BoardsTab& shown = makeTab();
    // A null child, rather than a hidden one, shows that the list has not been built yet.
    EXPECT_EQ(shown.findChild<QWidget*>(u"boardScroll"_s), nullptr);
    EXPECT_EQ(order(), QString());
    shown.setListStyle(BoardListStyle::compact);

    // The store tells the tab of the change directly, so the new slot can be checked at once
    // without running the event loop.
    const Favorite first = add(u"First"_s, false);
    EXPECT_EQ(order(), u"First"_s);
    EXPECT_TRUE(shown.findChild<QWidget*>(u"boardScroll"_s)->isVisible());
    EXPECT_FALSE(shown.findChild<QWidget*>(u"emptyState"_s)->isVisible());
    EXPECT_TRUE(shown.findChild<QWidget*>(u"hint"_s)->isVisible());

    store.remove(first);
    EXPECT_EQ(order(), QString());
    EXPECT_TRUE(shown.findChild<QWidget*>(u"emptyState"_s)->isVisible());
    // The list stays built once made and is merely hidden, which is why the found pointer can be
    // used here without a check.
    EXPECT_FALSE(shown.findChild<QWidget*>(u"boardScroll"_s)->isVisible());
}

// A page made after the window has more controls is still reached by Tab right after the header.
TEST_F(BoardsTabTest, APageMadeLateFollowsTheHeaderInTabOrder)
{
    const Favorite only = add(u"Only"_s, false);
    makeTab();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The layout gives the tab to the window, which then deletes it. The fixture must let go of it
    // first, or it would be deleted twice.
    BoardsTab* shown = tab.release();
    column->addWidget(shown);
    auto* later = new QPushButton(u"Later"_s, &window);
    column->addWidget(later);
    window.show();

    // Removing the last board makes the empty state now, when Later is already in the focus chain.
    // A new widget joins the end of that chain by default, so without care its button would come
    // after Later.
    store.remove(only);
    QWidget* addFavorite = shown->findChild<QWidget*>(u"addFavorite"_s);
    ASSERT_NE(addFavorite, nullptr);
    // Walks the focus chain past widgets that Tab does not stop at or that are hidden. The chain
    // is a ring, so the walk ends as long as one visible Tab stop is left in it.
    const auto nextTabStop = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible())
            next = next->nextInFocusChain();
        return next;
    };
    EXPECT_EQ(nextTabStop(shown->findChild<QWidget*>(u"addBoard"_s)), addFavorite);
    EXPECT_EQ(nextTabStop(addFavorite), later);
}

// The counterpart of the late list: with a board in the store from the start, the empty state is
// not built at all.
TEST_F(BoardsTabTest, ATabWithFavouritesMakesNoEmptyState)
{
    add(u"Pellary"_s, true);
    BoardsTab& shown = makeTab();
    EXPECT_EQ(order(), u"Pellary"_s);
    EXPECT_EQ(shown.findChild<QWidget*>(u"emptyState"_s), nullptr);
}

TEST_F(BoardsTabTest, TavrenBoardsGetCardsAndTheOthersPlainRowsInStoredOrder)
{
    const Favorite pellary = add(u"Pellary"_s, true);
    const Favorite plain = add(u"Plain"_s, false);
    const Favorite shell = add(u"Shell"_s, false, ConnectionProtocol::localShell);
    // Set before the tab is made, so this checks the counts a card gets when first built; the
    // other two boards have no record.
    monitor->setStatuses({ { pellary.id, record(3, 2, 1) } });
    makeTab();
    EXPECT_EQ(order(), u"PellaryPlainShell"_s);
    BoardCard* card = viewOf<BoardCard>(pellary);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<ActionTile*>(u"mail"_s)->count(), 3);
    EXPECT_EQ(card->findChild<ActionTile*>(u"forums"_s)->count(), 2);
    // A chat count of one lights a dot on the tile, where mail and forums show their numbers.
    EXPECT_TRUE(card->findChild<ActionTile*>(u"chat"_s)->dot());
    EXPECT_EQ(card->banner()->accessibleName(), u"Pellary home"_s);
    ASSERT_NE(viewOf<PlainBoardRow>(plain), nullptr);
    // The slot paints the background behind a plain row but not behind a Tavren card.
    EXPECT_TRUE(tab->slotOf(plain.id)->hasCardBackground());
    EXPECT_FALSE(tab->slotOf(pellary.id)->hasCardBackground());
    // The board still has the host "shell.example", but for a local shell the row names the shell
    // instead.
    EXPECT_EQ(viewOf<PlainBoardRow>(shell)->face().address, u"Local Shell"_s);
    EXPECT_TRUE(tab->findChild<QWidget*>(u"listStyle"_s)->isVisible());
    EXPECT_FALSE(tab->findChild<QWidget*>(u"hint"_s)->isVisible());
}

// Guards the cheap path for a status change: the same views stay, just the changed board is
// updated, and the credentials question, which may go to the keyring, is not repeated.
TEST_F(BoardsTabTest, ANewRecordUpdatesOnlyItsCardInPlaceAndAsksNoKeyring)
{
    const Favorite a = add(u"A"_s, true);
    const Favorite b = add(u"B"_s, true);
    monitor->setStatuses({ { a.id, record(1) }, { b.id, record(1) } });
    makeTab();
    BoardCard* cardA = viewOf<BoardCard>(a);
    BoardCard* cardB = viewOf<BoardCard>(b);
    // The counters run on from the build, so later checks compare against this snapshot instead of
    // fixed numbers.
    const BoardsTab::Counters before = tab->counters();
    const QHash<QUuid, int> questions = recorder.credentialQuestions;
    EXPECT_EQ(questions.value(a.id), 1);

    // Both boards are in the new set, but A's record equals its old one. The update count must
    // therefore rise by one, for B, and not by two.
    monitor->setStatuses({ { a.id, record(1) }, { b.id, record(7) } });
    EXPECT_EQ(viewOf<BoardCard>(a), cardA);
    EXPECT_EQ(viewOf<BoardCard>(b), cardB);
    EXPECT_EQ(cardB->findChild<ActionTile*>(u"mail"_s)->count(), 7);
    EXPECT_EQ(tab->counters().statusUpdates, before.statusUpdates + 1);
    EXPECT_EQ(tab->counters().viewsBuilt, before.viewsBuilt);
    EXPECT_EQ(recorder.credentialQuestions, questions);

    // An open mail window hides the board's mail count, through the same path.
    monitor->setViewOpen(StatusMonitoring::View::mail, b.id);
    EXPECT_EQ(cardB->findChild<ActionTile*>(u"mail"_s)->count(), 0);
}

TEST_F(BoardsTabTest, TheGamesTileFollowsRecordsWithoutBeingReplaced)
{
    const Favorite a = add(u"A"_s, true);
    // A game with no move waiting still shows the tile, with a waiting count of zero; it is the
    // list of games that decides whether it is visible.
    Status games = record(0);
    boardstatus::Game chess;
    chess.id = u"chess"_s;
    chess.name = u"Chess"_s;
    games.games = { chess };
    monitor->setStatuses({ { a.id, games } });
    makeTab();
    auto* tile = viewOf<BoardCard>(a)->findChild<GamesTile*>(u"games"_s);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(tile->waitingCount(), 0);

    monitor->setStatuses({ { a.id, record(0) } });
    // Without games the tile is hidden, not deleted, so the pointer taken at the start stays good
    // for the rest of the test.
    EXPECT_EQ(viewOf<BoardCard>(a)->findChild<GamesTile*>(u"games"_s), tile);
    EXPECT_FALSE(tile->isVisible());

    boardstatus::Move waiting;
    waiting.game = 4;
    // The same record again with one move to make, so the tile returns and counts 1.
    games.games[0].yourMove = { waiting };
    monitor->setStatuses({ { a.id, games } });
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(tile->waitingCount(), 1);
}

TEST_F(BoardsTabTest, FavouriteChangesMoveTheSlotsAndOnlyAChangedOneGetsANewView)
{
    const Favorite a = add(u"A"_s, true);
    const Favorite b = add(u"B"_s, false);
    Favorite c = add(u"C"_s, true);
    makeTab();
    BoardSlot* slotA = tab->slotOf(a.id);
    BoardView* viewA = slotA->view();
    // The target is counted before the board is taken out, so 3 means past the end of three: "ABC"
    // becomes "BCA". A move keeps both the slot and the view in it.
    store.move(0, 3);
    EXPECT_EQ(order(), u"BCA"_s);
    EXPECT_EQ(tab->slotOf(a.id), slotA);
    EXPECT_EQ(slotA->view(), viewA);

    c.username = u"carol"_s;
    ASSERT_TRUE(store.update(c));
    // C was asked once when built and once more for its new view after the update. A, which just
    // moved, stays at one.
    EXPECT_EQ(recorder.credentialQuestions.value(c.id), 2);
    EXPECT_EQ(recorder.credentialQuestions.value(a.id), 1);
    // The key mark follows from the answer to the credentials question, which is yes once a
    // username is set.
    EXPECT_TRUE(viewOf<BoardCard>(c)->face().keyMark);
}

TEST_F(BoardsTabTest, TheLayoutIsStoredAndCompactShowsRowsDividersAndTheHint)
{
    const Favorite a = add(u"A"_s, true);
    add(u"B"_s, false);
    const Favorite c = add(u"C"_s, true);
    // Offline together with a count of five people online: the offline mark must win over the
    // count.
    Status offline;
    offline.offline = true;
    offline.onlineCount = 5;
    monitor->setStatuses({ { a.id, offline } });
    makeTab();
    tab->findChild<QAbstractButton*>(u"compact"_s)->click();
    EXPECT_EQ(tab->listStyle(), BoardListStyle::compact);
    EXPECT_EQ(user.stringValue(u"home.boards.listStyle"_s), u"compact"_s);
    EXPECT_TRUE(tab->findChild<QWidget*>(u"hint"_s)->isVisible());
    EXPECT_EQ(tab->findChild<QLabel*>(u"hint"_s)->text(),
        u"Click a board for its home. The green button connects the terminal straight away."_s);
    ASSERT_NE(viewOf<CompactBoardRow>(a), nullptr);
    EXPECT_EQ(viewOf<CompactBoardRow>(a)->face().online, home::OnlineMark::offline);
    // C has no record, so its second line falls back to its host.
    EXPECT_EQ(viewOf<CompactBoardRow>(c)->face().secondLine, u"c.example"_s);
    EXPECT_FALSE(tab->slotOf(a.id)->hasCardBackground());

    // Lets the pending layout run; the dividers are checked against the slots' final geometry.
    QApplication::processEvents();
    auto* canvas = tab->findChild<BoardListCanvas*>();
    const QList<QLineF> dividers = canvas->dividers();
    // Dividers stand between rows, so three rows have two. Each checked start is 70 pixels in from
    // the row's left edge.
    ASSERT_EQ(dividers.size(), 2);
    const QList<BoardSlot*> shown = tab->slotsInOrder();
    EXPECT_EQ(dividers[0].x1(), shown[0]->geometry().left() + 70);
    // The tab is 1280 wide, yet a row stops growing at 720.
    EXPECT_LE(shown[0]->width(), 720);

    // A second tab over the same settings starts compact; an unknown value reads as expanded.
    tab.reset();
    makeTab();
    EXPECT_EQ(tab->listStyle(), BoardListStyle::compact);
    user.setValue(u"home.boards.listStyle"_s, u"mosaic"_s);
    tab.reset();
    makeTab();
    EXPECT_EQ(tab->listStyle(), BoardListStyle::expanded);
    EXPECT_NE(viewOf<BoardCard>(a), nullptr);
}

// The lower edge of the divider rule: one row has nothing to be parted from, so the list is empty.
TEST_F(BoardsTabTest, OneRowHasNoDivider)
{
    add(u"A"_s, true);
    user.setValue(u"home.boards.listStyle"_s, u"compact"_s);
    makeTab();
    QApplication::processEvents();
    EXPECT_TRUE(tab->findChild<BoardListCanvas*>()->dividers().isEmpty());
}

TEST_F(BoardsTabTest, ClickingABannerOpensTheBoardsPageAndAPlainRowOpensNothing)
{
    const Favorite pellary = add(u"Pellary"_s, true);
    const Favorite plain = add(u"Plain"_s, false);
    makeTab();
    // The slots need their final sizes before the clicks below work out points from them.
    QApplication::processEvents();
    BoardSlot* plainSlot = tab->slotOf(plain.id);
    QTest::mouseClick(plainSlot, Qt::LeftButton, {}, QPoint(80, plainSlot->height() / 2));
    EXPECT_TRUE(tab->path().isEmpty());

    BoardCard* card = viewOf<BoardCard>(pellary);
    const QPoint onBanner = card->banner()->geometry().center();
    // The click goes to the slot, not the banner, so the banner's centre is carried from the
    // card's coordinates to the slot's. The slot itself must work out that the banner was hit.
    QTest::mouseClick(
        tab->slotOf(pellary.id), Qt::LeftButton, {}, card->mapTo(tab->slotOf(pellary.id), onBanner));
    ASSERT_EQ(tab->path(), QList<HomeRoute> { HomeRoute::board(pellary.id) });
    auto* page = qobject_cast<BoardHomeView*>(tab->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(tab->findChild<QLabel*>(u"title"_s)->text(), u"Pellary"_s);
    EXPECT_TRUE(tab->findChild<QWidget*>(u"back"_s)->isVisible());
    page->findChild<QAbstractButton*>(u"openTerminal"_s)->click();
    EXPECT_EQ(recorder.calls, QStringList { u"terminal Pellary"_s });
    // The page's Refresh and "More" stand in the tab's header while it is shown.
    QToolButton* more = tab->findChild<QToolButton*>(u"more"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isVisible());
    EXPECT_NE(more->window(), nullptr);
    EXPECT_FALSE(page->isAncestorOf(more));

    tab->findChild<QToolButton*>(u"back"_s)->click();
    EXPECT_TRUE(tab->path().isEmpty());
    EXPECT_EQ(tab->findChild<QLabel*>(u"title"_s)->text(), u"Favorites"_s);
    // The left page and its header buttons are deleted later, not at once. Running the deferred
    // deletes here makes sure that a button found afterwards would be a real leftover.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab->findChild<QToolButton*>(u"more"_s), nullptr);

    // From the keyboard: Return on a board's slot opens its home; a plain row has none.
    QTest::keyClick(tab->slotOf(plain.id), Qt::Key_Return);
    EXPECT_TRUE(tab->path().isEmpty());
    QTest::keyClick(tab->slotOf(pellary.id), Qt::Key_Return);
    EXPECT_EQ(tab->path(), QList<HomeRoute> { HomeRoute::board(pellary.id) });
    tab->back();

    // A route to a favourite that is gone shows an empty page.
    tab->push(HomeRoute::board(QUuid::createUuid()));
    ASSERT_NE(tab->currentPage(), nullptr);
    EXPECT_EQ(qobject_cast<BoardHomeView*>(tab->currentPage()), nullptr);
}

TEST_F(BoardsTabTest, TheChatTileKeepsTheShownSessionAndRefreshKeysCallRefresh)
{
    const Favorite pellary = add(u"Pellary"_s, true);
    makeTab();
    // The same session is answered for both clicks. The second click must see that it is already
    // the shown one and not end it as if it had been replaced.
    recorder.chatAnswer = QUuid::createUuid();
    auto* chat = viewOf<BoardCard>(pellary)->findChild<ActionTile*>(u"chat"_s);
    chat->click();
    chat->click();
    EXPECT_TRUE(recorder.endedChats.isEmpty());
    EXPECT_EQ(router.chat(), recorder.chatAnswer);
    EXPECT_EQ(router.tab(), HomeTab::chat);

    tab->findChild<QToolButton*>(u"refresh"_s)->click();
    // Shortcuts answer in the active window only.
    QApplication::setActiveWindow(tab.get());
    QTest::keyClick(tab.get(), Qt::Key_F5);
    QTest::keyClick(tab.get(), Qt::Key_R, Qt::ControlModifier);
    // One refresh each from the button, F5 and Ctrl+R.
    EXPECT_EQ(recorder.refreshes, 3);
}

TEST_F(BoardsTabTest, TheMenuMovesWithinTheListAndDisablesTheEnds)
{
    add(u"A"_s, false);
    const Favorite b = add(u"B"_s, true);
    add(u"C"_s, false);
    makeTab();
    // A menu reads the board's place and mute state when it is made, so each step asks for a new
    // one. It is made without a parent and belongs to the unique_ptr.
    auto menuOf = [&](const QUuid& id) {
        return std::unique_ptr<BoardMenu>(qobject_cast<BoardMenu*>(tab->slotOf(id)->makeMenu(nullptr)));
    };
    menuOf(b.id)->item(u"Move Down"_s)->trigger();
    EXPECT_EQ(order(), u"ACB"_s);
    std::unique_ptr<BoardMenu> last = menuOf(b.id);
    EXPECT_FALSE(last->item(u"Move Down"_s)->isEnabled());
    EXPECT_TRUE(last->item(u"Move Up"_s)->isEnabled());
    // From "ACB" this gives "ABC", and the next Move Up gives "BAC", where B is first and can go
    // no higher.
    last->item(u"Move Up"_s)->trigger();
    menuOf(b.id)->item(u"Move Up"_s)->trigger();
    EXPECT_EQ(order(), u"BAC"_s);
    EXPECT_FALSE(menuOf(b.id)->item(u"Move Up"_s)->isEnabled());

    menuOf(b.id)->item(u"Mute Notifications"_s)->trigger();
    EXPECT_TRUE(notifier->isBoardMuted(b.id));
    // The same entry changes its name with the state, so finding the unmute text shows that the
    // new menu saw the mute.
    EXPECT_NE(menuOf(b.id)->item(u"Unmute Notifications"_s), nullptr);
}

TEST_F(BoardsTabTest, MutingShowsTheBellOnTheCompactRow)
{
    const Favorite b = add(u"B"_s, true);
    user.setValue(u"home.boards.listStyle"_s, u"compact"_s);
    makeTab();
    auto* bell = viewOf<CompactBoardRow>(b)->findChild<MutedBell*>();
    EXPECT_FALSE(bell->showsBell());
    // The row's bell follows the standard settings, where the mute list lives.
    Defaults::standard().setValue(QLatin1String(ChatNotifier::mutedBoardsKey), Favorite::idText(b.id));
    EXPECT_TRUE(bell->showsBell());
    // The standard settings are shared by the whole test process and outlast this fixture, so the
    // mute is taken out again.
    Defaults::standard().remove(QLatin1String(ChatNotifier::mutedBoardsKey));
}

// Follows one drag through the slot events without real mouse input. The order changes while the
// drag is still under way, and dimming starts with the first entry into another board's slot, not
// with beginDrag.
TEST_F(BoardsTabTest, ADragDimsAndMovesAtOnceAndEndsWhicheverWayItEnds)
{
    add(u"A"_s, true);
    const Favorite b = add(u"B"_s, true);
    const Favorite c = add(u"C"_s, false);
    makeTab();
    BoardSlot* source = tab->slotOf(b.id);

    // Over its own place: nothing moves and nothing dims.
    tab->beginDrag(b.id);
    source->dragEntered();
    EXPECT_FALSE(tab->reordering());
    EXPECT_FALSE(source->isDimmed());

    source->dragEntered();
    // B enters C's place, so "ABC" becomes "ACB" before any drop. The source slot must be the same
    // object afterwards, since the drag began on it.
    tab->slotOf(c.id)->dragEntered();
    EXPECT_TRUE(tab->reordering());
    EXPECT_EQ(order(), u"ACB"_s);
    EXPECT_EQ(tab->slotOf(b.id), source);
    EXPECT_TRUE(source->isDimmed());
    EXPECT_FALSE(tab->slotOf(c.id)->isDimmed());

    // Let go outside the cards (or Escape): no drop, and still nothing stays dimmed.
    tab->endDrag();
    EXPECT_FALSE(tab->dragging());
    EXPECT_FALSE(tab->reordering());
    EXPECT_FALSE(source->isDimmed());

    // A drop ends it too.
    tab->beginDrag(b.id);
    // The order is still "ACB" from the first drag, which kept its move though it ended without a
    // drop. Entering C from below brings B back over it: "ABC".
    tab->slotOf(c.id)->dragEntered();
    EXPECT_EQ(order(), u"ABC"_s);
    EXPECT_TRUE(tab->slotOf(c.id)->dropped());
    EXPECT_FALSE(tab->dragging());
    EXPECT_FALSE(source->isDimmed());
    // The store has the new order too, so the move was more than a change of what the tab shows.
    EXPECT_EQ(store.favorites()[1].name, u"B"_s);
}

TEST_F(BoardsTabTest, AShownForumsSessionFillsTheTabUntilItsCloseClearsTheRouterFirst)
{
    const Favorite pellary = add(u"Pellary"_s, true);
    makeTab();
    const QUuid session = QUuid::createUuid();
    BoardActions actions = recorder.actions();
    // The recorder leaves this action unset, so the test supplies it. It refers to the local
    // session id, which lives to the end of the test.
    actions.forumsSession = [&](const Favorite&) -> std::optional<QUuid> { return session; };

    // A session that is not (or no longer) there changes nothing.
    router.showForums(pellary, actions);
    EXPECT_FALSE(tab->showsEmbeddedForums());
    // Clears the session the router still holds, so the next showForums starts afresh.
    router.clearForums();

    liveForums.insert(session);
    router.showForums(pellary, actions);
    EXPECT_TRUE(tab->showsEmbeddedForums());
    EXPECT_FALSE(tab->findChild<QWidget*>(u"listStyle"_s)->isVisible());
    // Starts as a null id, which still counts as a value. It can end up empty only if endForums
    // ran and the router had already been cleared by then.
    std::optional<QUuid> shownWhenEnded = QUuid();
    recorder.onEndForums = [&] { shownWhenEnded = router.forums(); };
    tab->findChild<QAbstractButton*>(u"closeForums"_s)->click();
    EXPECT_EQ(recorder.endedForums, QList<QUuid> { session });
    EXPECT_FALSE(shownWhenEnded);
    EXPECT_FALSE(tab->showsEmbeddedForums());

    // The session going away brings the list back as well.
    router.showForums(pellary, actions);
    ASSERT_TRUE(tab->showsEmbeddedForums());
    liveForums.clear();
    // The set cannot announce its change, so the tab is told to ask again whether the session
    // exists.
    tab->updateEmbeddedForums();
    EXPECT_FALSE(tab->showsEmbeddedForums());
}

TEST_F(BoardsTabTest, CardsAreNamedShowTheirFocusAndOpenTheirMenuOnShiftF10)
{
    add(u"Pellary"_s, true);
    add(u"Owl"_s, false);
    BoardsTab& shown = makeTab();
    shown.activateWindow();
    // Focus and the ring depend on an active window, so the test stops here if the window does not
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    // Shift+F10 is turned into a context menu request by this application-wide handler, which has
    // to be in place before the key is sent.
    installKeyboardContextMenus();
    // The report lists the focusable widgets without an accessible name, so an empty one means
    // each has a name.
    EXPECT_EQ(test::unnamedFocusableReport(&shown), "");

    BoardSlot* slot = tab->slotsInOrder().value(0);
    ASSERT_NE(slot, nullptr);
    slot->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(slot->hasFocus());
    auto* ring = slot->findChild<FocusRing*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    QTest::keyClick(slot, Qt::Key_F10, Qt::ShiftModifier);
    // The menu opens without blocking, so the key click returns while it is still up. It is closed
    // again before the focus moves on.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Shift+F10 opens the card's menu as the Menu key does";
    EXPECT_FALSE(menu->actions().isEmpty());
    menu->close();
    tab->slotsInOrder().value(1)->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(ring->isVisible());
}

// The board page's Forums tile leads into the forums a level at a time on the tab's own stack: the forum
// list above the page, a forum's threads above that, then one thread; Back walks down again, and Back past
// the forum list closes the forums as their Close does.  The list's Forums tile keeps the whole-tab face.
TEST_F(BoardsTabTest, TheBoardPagesForumsTileStacksEachForumsLevelAndBackReturnsToThePage)
{
    const Favorite pellary = add(u"Pellary"_s, true);
    const QUuid session = QUuid::createUuid();
    liveForums.insert(session);
    BoardActions actions = recorder.actions();
    actions.forumsSession = [&](const Favorite&) -> std::optional<QUuid> { return session; };
    // These actions come from the recorder and so have a terminal, which makes makeTab keep them,
    // forums session included.
    makeTab(actions);
    tab->openBoard(pellary);
    auto* page = qobject_cast<BoardHomeView*>(tab->currentPage());
    ASSERT_NE(page, nullptr);
    page->findChild<QAbstractButton*>(u"forumsTile"_s)->click();
    EXPECT_EQ(router.forums(), session);
    EXPECT_EQ(router.tab(), HomeTab::boards);
    // The router now holds the session, but the tab shows it as a page on its stack. A session in
    // the router alone must not bring up the whole-tab face.
    EXPECT_FALSE(tab->showsEmbeddedForums());

    const QString forumID = u"f1"_s;
    const QString rootID = u"42"_s;
    const struct {
        QList<HomeRoute> path;
        const char* page;
    } levels[] = {
        { { HomeRoute::board(pellary.id), HomeRoute::forums(session) }, "forumsTree" },
        { { HomeRoute::board(pellary.id), HomeRoute::forums(session), HomeRoute::forum(session, forumID) },
            "forumsThreads" },
        { { HomeRoute::board(pellary.id), HomeRoute::forums(session), HomeRoute::forum(session, forumID),
              HomeRoute::thread(session, rootID) },
            "forumsThread" },
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.page);
        // The tile's click has already opened the first level, whose path has two routes; the
        // deeper ones are pushed here. By the third level forumsPush is the one given to the
        // threads view.
        if (level.path.size() > 2) {
            // The level's view pushes the next one through the action it was built with.
            ASSERT_TRUE(forumsPush);
            forumsPush(level.path.last());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(tab->path(), level.path);
        ASSERT_NE(tab->currentPage(), nullptr);
        EXPECT_EQ(tab->currentPage()->objectName(), QString::fromLatin1(level.page));
        EXPECT_EQ(tab->findChild<QLabel*>(u"title"_s)->text(), u"Forums"_s);
        EXPECT_TRUE(tab->findChild<QWidget*>(u"back"_s)->isVisible());
    }

    // Two steps back from the thread stay within the forums, so the session must not be ended yet.
    for (const char* below : { "forumsThreads", "forumsTree" }) {
        tab->findChild<QToolButton*>(u"back"_s)->click();
        EXPECT_EQ(tab->currentPage()->objectName(), QString::fromLatin1(below));
        EXPECT_TRUE(recorder.endedForums.isEmpty());
    }
    std::optional<QUuid> shownWhenEnded = QUuid();
    recorder.onEndForums = [&] { shownWhenEnded = router.forums(); };
    // The third Back leaves the forum list. It clears the router before ending the session, the
    // same order as the Close button, and lands on the board's page.
    tab->findChild<QToolButton*>(u"back"_s)->click();
    EXPECT_EQ(tab->path(), QList<HomeRoute> { HomeRoute::board(pellary.id) });
    EXPECT_NE(qobject_cast<BoardHomeView*>(tab->currentPage()), nullptr);
    EXPECT_EQ(recorder.endedForums, QList<QUuid> { session });
    EXPECT_FALSE(shownWhenEnded);
    EXPECT_FALSE(tab->showsEmbeddedForums());

    // From the list, the card's Forums tile fills the tab with the three columns.
    tab->back();
    viewOf<BoardCard>(pellary)->findChild<ActionTile*>(u"forums"_s)->click();
    EXPECT_TRUE(tab->showsEmbeddedForums());
    EXPECT_NE(tab->findChild<QLabel*>(u"forumsSplit"_s), nullptr);
}

} // namespace
} // namespace tavren
