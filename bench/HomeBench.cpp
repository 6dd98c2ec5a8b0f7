// The boards tab at 1280 × 800, offscreen: 40 favourites, 30 of them Tavren boards whose records hold 8
// games, people online and mail, with their logos in a private cache folder.  Measured: a whole frame of
// the tab (`grab()`) expanded and compact; one board's new record from `statusesChanged` to the painted
// frame; and the floor, the same visible content painted in one bare QPainter pass from geometry taken
// beforehand (labels as text, every other drawn piece as its picture).  The counters tell what each run
// rebuilt and asked for after the first frame: views built, records applied, keyring questions, logo
// lookups (memory or disk), scalings and symbols drawn from their SVGs.
//
// The games tab and a board's page, each over records of their own: the tab's Play view with 5 boards of 8
// games, its Your games view with 40 move rows, and a board page with 8 games, every logo cached.  The same
// measures: a frame, a new record applied in place, and the floor, the same visible pieces blitted in one
// bare QPainter pass.
// Run:  build/hb/bench/tavren_home_bench
#include "SampleBoards.h"

#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "home/HomeRouter.h"
#include "home/ui/BoardBanner.h"
#include "home/ui/BoardHomeView.h"
#include "home/ui/BoardSlot.h"
#include "home/ui/BoardsTab.h"
#include "home/ui/FaceCache.h"
#include "home/ui/GameCard.h"
#include "home/ui/GameLinkRow.h"
#include "home/ui/GameTile.h"
#include "home/ui/GamesTab.h"
#include "home/ui/HomeTile.h"
#include "home/ui/LogoPicture.h"
#include "home/ui/MoveRow.h"
#include "home/ui/RoundedButton.h"
#include "home/ui/SymbolPictures.h"
#include "platform/Defaults.h"
#include "status/FavoriteStatusMonitor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTemporaryDir>

namespace {

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

// Fills the place of the push service that the store takes by pointer, so that removing a board
// would have no effect outside the benchmark.
class NoPushForgetting final : public PushForgetting {
public:
    void forgetBoard(const Favorite&) override { }
};

// Member order matters. The store points at the two Defaults and at push, the monitor at user and
// the store, and the tab uses the store, monitor and router. Members are destroyed in reverse, so
// the tab goes first and the folder with the settings files last. Those pointers, and the this
// captured for the keyring count, also mean that a Home must stay where it was built.
struct Home {
    QTemporaryDir dir;
    Defaults user { dir.filePath(u"user.conf"_s) };
    Defaults suite { dir.filePath(u"suite.conf"_s) };
    NoPushForgetting push;
    FavoritesStore store { FavoritesStore::standardStorageKey, { &user, &suite, &push } };
    std::unique_ptr<FavoriteStatusMonitor> monitor;
    HomeRouter router;
    int keyring = 0;
    std::unique_ptr<BoardsTab> tab;
    sample::Boards boards;

    explicit Home(BoardListStyle style)
    {
        boards = sample::boards(30, 10, 8);
        // The store is filled before the monitor and the tab are built, so both start with the
        // complete list of boards.
        for (const Favorite& favorite : boards.favorites)
            store.add(favorite);
        FavoriteStatusMonitor::Setup setup;
        setup.defaults = &user;
        setup.favorites = &store;
        setup.services = StatusServices::inactive();
        monitor = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
        monitor->setStatuses(boards.statuses);
        // The style reaches the tab only through these settings, which it is given as
        // services.defaults below, so it has to be written before the tab is constructed.
        storeBoardListStyle(user, style);
        BoardActions actions;
        // Stands in for a keyring question: it counts the call and answers from the favourite's
        // user name, so the counter shows how often the tab asks without the cost of a real
        // keyring.
        actions.hasCredentials = [this](const Favorite& favorite) {
            ++keyring;
            return favorite.username.has_value();
        };
        BoardsTab::Services services;
        services.defaults = &user;
        tab = std::make_unique<BoardsTab>(store, monitor.get(), actions, router, std::move(services));
        tab->resize(1280, 800);
        tab->show();
        // Lets the events caused by showing the window, such as layout, run before the first frame
        // is taken.
        QApplication::processEvents();
        tab->grab(); // the first frame: logos read and scaled here, never after
        // Handles what the first frame may have queued, so it does not fall into the first
        // measured iteration.
        QApplication::processEvents();
    }
};

// Running totals at one moment, useful only as a difference between two of them. The first three
// belong to one Home, while lookups, scalings and symbols are counted for the whole process and go
// on rising from one benchmark to the next.
struct Snapshot {
    int views;
    int updates;
    int keyring;
    qint64 lookups;
    qint64 scalings;
    qint64 symbols;
};

Snapshot snapshot(const Home& home)
{
    return { home.tab->counters().viewsBuilt, home.tab->counters().statusUpdates, home.keyring,
        LogoPicture::counters().lookups, LogoPicture::counters().scalings, symbolPicturesDrawn() };
}

// Turns the totals since before into averages per iteration. Call it after the loop, when the
// iteration count is final, with a snapshot taken after Home was built, so that the work of the
// first frame is left out.
void report(benchmark::State& state, const Snapshot& before, const Home& home)
{
    const Snapshot after = snapshot(home);
    // Taking the count as a double keeps small averages visible: 3 views built over 200 iterations
    // show as 0.015, not 0.
    const auto perRun = [&](double count) { return benchmark::Counter(count / double(state.iterations())); };
    state.counters["viewsBuilt"] = perRun(after.views - before.views);
    state.counters["recordsApplied"] = perRun(after.updates - before.updates);
    state.counters["keyring"] = perRun(after.keyring - before.keyring);
    state.counters["logoLookups"] = perRun(double(after.lookups - before.lookups));
    state.counters["scalings"] = perRun(double(after.scalings - before.scalings));
    state.counters["symbolsDrawn"] = perRun(double(after.symbols - before.symbols));
}

void frame(benchmark::State& state, BoardListStyle style)
{
    // The constructor has already shown and grabbed the tab once, so the loop measures repeated
    // frames with the logos loaded.
    Home home(style);
    const Snapshot before = snapshot(home);
    for (auto _ : state) {
        QPixmap picture = home.tab->grab();
        benchmark::DoNotOptimize(picture);
    }
    report(state, before, home);
}

void BM_FrameExpanded(benchmark::State& state)
{
    frame(state, BoardListStyle::expanded);
}
BENCHMARK(BM_FrameExpanded)->Unit(benchmark::kMillisecond);

void BM_FrameCompact(benchmark::State& state)
{
    frame(state, BoardListStyle::compact);
}
BENCHMARK(BM_FrameCompact)->Unit(benchmark::kMillisecond);

// One board's mail count changes: the monitor announces, the card takes its record, the window paints
// what was marked dirty.
void BM_OneBoardChange(benchmark::State& state)
{
    Home home(BoardListStyle::expanded);
    const QUuid changed = home.boards.favorites.first().id;
    // A working copy that lives across iterations, so the mail count keeps rising and each
    // announcement carries a record that really differs from the last one applied.
    QHash<QUuid, boardstatus::Status> statuses = home.boards.statuses;
    const Snapshot before = snapshot(home);
    for (auto _ : state) {
        state.PauseTiming();
        ++statuses[changed].mail;
        {
            // Keeps setStatuses from announcing the change while the clock is paused. The inner
            // block ends the silence before the signal is emitted below; if the blocker lived on,
            // the tab would hear nothing.
            const QSignalBlocker quiet(home.monitor.get());
            home.monitor->setStatuses(statuses);
        }
        state.ResumeTiming();
        // Raised by hand so that the measured time starts at the announcement and leaves out
        // storing the records.
        emit home.monitor->statusesChanged();
        // Widgets mark themselves dirty and are painted later from the event loop, so without this
        // call the painting would be missing from the measurement.
        QApplication::processEvents();
    }
    report(state, before, home);
}
BENCHMARK(BM_OneBoardChange)->Unit(benchmark::kMillisecond);

// What the visible part of the tab is made of, taken once: the cards' and rows' shapes, the labels' texts
// and every other drawn piece as its picture.
struct Piece {
    // The kind decides which fields count: a shape uses the rectangle alone, a text adds its
    // string and font, and a picture adds its pixmap. The others stay empty.
    enum class Kind { shape, text, picture } kind;
    QRect rect;
    QString text;
    QFont font;
    QPixmap picture;
};

// Walks all descendants of the tab as one flat list, so a card and the labels on it become
// separate pieces. The floor paints them in list order, and later pieces lie on top of earlier
// ones.
QList<Piece> pieces(QWidget& tab)
{
    QList<Piece> out;
    const QRect visible = tab.rect();
    for (QWidget* widget : tab.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        // Positions are mapped into the tab's own coordinates, so they can be compared with its
        // rectangle and used directly for painting on an image of the same size.
        const QRect rect(widget->mapTo(&tab, QPoint(0, 0)), widget->size());
        // A widget scrolled out of sight still counts as visible to Qt, so its place must be
        // checked too. In a tab 800 high, a row at 900 is dropped, while one from 780 to 860 is
        // kept whole.
        if (!visible.intersects(rect))
            continue;
        if (qobject_cast<BoardSlot*>(widget) || widget->objectName() == "boardCard"_L1) {
            // Records just the outline. What lies on the card is met later in the same walk, so
            // grabbing the card here would draw its content twice.
            out.append({ Piece::Kind::shape, rect, {}, {}, {} });
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull()) {
            // A label without a pixmap counts as text; one that shows a pixmap falls through and
            // is taken as a picture.
            out.append({ Piece::Kind::text, rect, label->text(), label->font(), {} });
        } else if (widget->findChildren<QWidget*>().isEmpty() && !qobject_cast<QScrollArea*>(widget)) {
            // Only widgets without child widgets are grabbed, because a container's picture would
            // include children that get entries of their own. Scroll areas are ruled out even when
            // they hold nothing.
            out.append({ Piece::Kind::picture, rect, {}, {}, widget->grab() });
        }
    }
    return out;
}

void BM_FloorBarePainter(benchmark::State& state)
{
    Home home(BoardListStyle::expanded);
    // Collected before the loop, so finding widgets, mapping positions and grabbing pictures cost
    // nothing in the measured time.
    const QList<Piece> content = pieces(*home.tab);
    // Premultiplied ARGB is a format that Qt's raster painter handles quickly, which suits a lower
    // bound.
    QImage target(home.tab->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter is created and ended within each iteration, so the cost of starting and
        // finishing a pass is part of the floor.
        QPainter painter(&target);
        // Filling the whole image first wipes the previous iteration's drawing, so antialiased
        // edges do not build up.
        painter.fillRect(target.rect(), home.tab->palette().color(QPalette::Window));
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Piece& piece : content) {
            switch (piece.kind) {
            case Piece::Kind::shape: {
                QPainterPath path;
                path.addRoundedRect(QRectF(piece.rect), 22, 22);
                painter.fillPath(path, Qt::white);
                painter.setPen(QPen(QColor(0, 0, 0, 36), 1));
                painter.drawPath(path);
                break;
            }
            case Piece::Kind::text:
                painter.setFont(piece.font);
                // The pen must be set again here, because a shape drawn earlier leaves its faint
                // outline pen on the painter.
                painter.setPen(Qt::black);
                painter.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
                break;
            case Piece::Kind::picture:
                // Only the corner is given, so the pixmap is copied at its own size and no scaling
                // enters the floor.
                painter.drawPixmap(piece.rect.topLeft(), piece.picture);
                break;
            }
        }
        painter.end();
        benchmark::DoNotOptimize(target);
    }
    // A plain count rather than an average per iteration: it tells how much content the floor
    // stands for.
    state.counters["pieces"] = double(content.size());
}
BENCHMARK(BM_FloorBarePainter)->Unit(benchmark::kMillisecond);

// What `grab()` costs before any content: an empty window of the same size.
void BM_GrabEmptyWindow(benchmark::State& state)
{
    // Same size as the tab but without children, so subtracting this time from a frame's leaves
    // roughly what the content costs.
    QWidget empty;
    empty.resize(1280, 800);
    empty.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QPixmap picture = empty.grab();
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_GrabEmptyWindow)->Unit(benchmark::kMillisecond);

// The records of the games pieces: `boards` boards of 8 games each with their logos; with `moves`, each game
// holds one move waiting for the user and one other player.
struct Games {
    // As in Home, the order keeps the folder and the settings alive longer than the monitor that
    // points at them. There is no store here: the pages get their favourites from boards directly.
    QTemporaryDir dir;
    Defaults user { dir.filePath(u"user.conf"_s) };
    std::unique_ptr<FavoriteStatusMonitor> monitor;
    HomeRouter router;
    sample::Boards boards;

    Games(int boardCount, bool moves)
    {
        boards = sample::boards(boardCount, 0, 8);
        // Draws both logo shapes for the same eight games that each board is given, so one set of
        // files serves all the boards.
        for (int g = 0; g < 8; ++g) {
            const boardstatus::Game game = sample::game(g, 0);
            // Steps of 53 degrees, wrapped at 360, give eight different hues: game 6 gets 318 and
            // game 7 gets 371 % 360 = 11.
            const QColor colour = QColor::fromHsv((g * 53) % 360, 170, 140);
            sample::drawLogo(game.id, LogoCache::Shape::wide, u"g1"_s, colour, game.name.left(6).toUpper());
            sample::drawLogo(game.id, LogoCache::Shape::square, u"g1"_s, colour, game.name.left(1));
        }
        for (boardstatus::Status& status : boards.statuses) {
            for (boardstatus::Game& game : status.games) {
                // The "g1" here must be the same as in the drawLogo calls above, or the records
                // would name logos that were never drawn.
                game.logos = { { u"wide"_s, u"g1"_s }, { u"square"_s, u"g1"_s } };
                game.blurb = u"A door game of the board, with a line of text about it that wraps."_s;
                // Cleared in either case, so with moves off no waiting move from the sample data
                // remains.
                game.yourMove.clear();
                if (moves) {
                    // One move per game makes the number of rows easy to foresee: 5 boards × 8
                    // games × 1 move = 40.
                    game.yourMove = { boardstatus::Move { .game = 7, .round = 2, .deadline = {} } };
                    game.playing = 2;
                }
            }
        }
        FavoriteStatusMonitor::Setup setup;
        setup.defaults = &user;
        setup.services = StatusServices::inactive();
        monitor = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
        monitor->setStatuses(boards.statuses);
    }

    // One board's record changes in a way every piece shows (a new round), with the same games.
    void nextRound(QHash<QUuid, boardstatus::Status>& statuses, const QUuid& board)
    {
        // Works on the caller's hash, which must be the same one on each call so that the values
        // keep moving on: a game with round 2 and 2 playing has 5 and 5 after three calls. No game
        // or move is added or removed, so the pieces have no reason to be rebuilt.
        for (boardstatus::Game& game : statuses[board].games) {
            ++game.playing;
            for (boardstatus::Move& move : game.yourMove)
                ++move.round;
        }
        {
            // The monitor takes the records silently here, and the caller emits statusesChanged
            // itself once the clock runs again.
            const QSignalBlocker quiet(monitor.get());
            monitor->setStatuses(statuses);
        }
    }
};

// Names the widgets that collectPieces takes as one picture, children included, without looking
// inside. A type left out is not lost: it is searched for its children, or grabbed if it has none.
bool isDrawnPiece(QWidget* widget)
{
    return qobject_cast<GameCard*>(widget) || qobject_cast<GameTile*>(widget)
        || qobject_cast<MoveRow*>(widget) || qobject_cast<GameLinkRow*>(widget)
        || qobject_cast<HomeTile*>(widget) || qobject_cast<RoundedButton*>(widget)
        || qobject_cast<BoardBanner*>(widget);
}

// The visible drawn pieces of a page, each as its picture (with what lies on it), and its labels as text.
void collectPieces(QWidget& root, QWidget& widget, QList<Piece>& out)
{
    // Takes one level at a time, unlike pieces(), so that the walk can stop at a drawn piece.
    // Searching all descendants would list a card's labels again beside the card's own picture.
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        // Mapped to the root rather than to the direct parent, since the floor paints everything
        // straight onto an image of the whole page.
        const QRect rect(child->mapTo(&root, QPoint(0, 0)), child->size());
        // Skipping a child here also skips whatever lies inside it.
        if (!root.rect().intersects(rect))
            continue;
        if (isDrawnPiece(child)) {
            out.append({ Piece::Kind::picture, rect, {}, {}, child->grab() });
        } else if (auto* label = qobject_cast<QLabel*>(child); label && label->pixmap().isNull()) {
            out.append({ Piece::Kind::text, rect, label->text(), label->font(), {} });
        } else if (child->findChildren<QWidget*>().isEmpty()) {
            out.append({ Piece::Kind::picture, rect, {}, {}, child->grab() });
        } else {
            // A plain container adds nothing of its own, just the pieces found within it.
            collectPieces(root, *child, out);
        }
    }
}

void blitFloor(benchmark::State& state, QWidget& page)
{
    // The list is filled before the loop, so grabbing the pieces is not measured.
    QList<Piece> content;
    collectPieces(page, page, content);
    QImage target(page.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), page.palette().color(QPalette::Window));
        for (const Piece& piece : content) {
            if (piece.kind == Piece::Kind::text) {
                painter.setFont(piece.font);
                painter.setPen(Qt::black);
                painter.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            } else {
                // collectPieces produces no shapes, so what is not text here is a picture, and no
                // antialiased path has to be drawn.
                painter.drawPixmap(piece.rect.topLeft(), piece.picture);
            }
        }
        painter.end();
        benchmark::DoNotOptimize(target);
    }
    state.counters["pieces"] = double(content.size());
}

// These four totals belong to the whole process, not to one page. The number of pieces built is
// kept by the page itself and reaches reportPieces separately.
struct PiecesSnapshot {
    qint64 lookups;
    qint64 scalings;
    qint64 symbols;
    qint64 faces;
};

PiecesSnapshot piecesSnapshot()
{
    return { LogoPicture::counters().lookups, LogoPicture::counters().scalings, symbolPicturesDrawn(),
        FaceCache::facesDrawn() };
}

// The built argument must already be a difference, taken by the caller after the first frame,
// whereas the other figures are subtracted here.
void reportPieces(benchmark::State& state, const PiecesSnapshot& before, int built)
{
    const PiecesSnapshot after = piecesSnapshot();
    const auto perRun = [&](double count) { return benchmark::Counter(count / double(state.iterations())); };
    state.counters["piecesBuilt"] = perRun(built);
    state.counters["logoLookups"] = perRun(double(after.lookups - before.lookups));
    state.counters["scalings"] = perRun(double(after.scalings - before.scalings));
    state.counters["symbolsDrawn"] = perRun(double(after.symbols - before.symbols));
    state.counters["facesDrawn"] = perRun(double(after.faces - before.faces));
}

// The tab keeps using the monitor inside games, so the caller must declare games first and let it
// outlive the returned tab.
std::unique_ptr<GamesTab> gamesTab(Games& games, home::GamesShow segment)
{
    QList<Favorite> favorites = games.boards.favorites;
    GamesTab::Services services;
    // A clock that stands still, so anything derived from the time is the same in each iteration
    // and each run.
    services.now = [] { return 800000000.0; };
    auto tab = std::make_unique<GamesTab>(games.monitor.get(), favorites, BoardActions {}, services);
    // Chosen before the first frame, so that frame warms up the view that will be measured and not
    // another one.
    tab->setSegment(segment);
    tab->resize(1280, 800);
    tab->show();
    QApplication::processEvents();
    tab->grab(); // the first frame: logos read and scaled here, never after
    QApplication::processEvents();
    return tab;
}

// Adds cards and rows together, so one figure serves both segments. If it does not rise during a
// loop, the tab has reused the pieces it had.
int built(const GamesTab& tab)
{
    return tab.counters().cardsBuilt + tab.counters().rowsBuilt;
}

void gamesFrame(benchmark::State& state, home::GamesShow segment, bool moves)
{
    Games games(5, moves);
    std::unique_ptr<GamesTab> tab = gamesTab(games, segment);
    // Read after gamesTab has drawn its first frame, so the pieces built at the start are not
    // counted.
    const int before = built(*tab);
    const PiecesSnapshot pieces = piecesSnapshot();
    for (auto _ : state) {
        QPixmap picture = tab->grab();
        benchmark::DoNotOptimize(picture);
    }
    reportPieces(state, pieces, built(*tab) - before);
    // The sizes at the end show what the frame really held, so a quick time caused by an empty
    // view would be noticed.
    state.counters["cards"] = double(tab->cards().size());
    state.counters["moveRows"] = double(tab->moveRows().size());
}

void BM_GamesPlayFrame(benchmark::State& state)
{
    // Without waiting moves, the records hold games alone; the yours variant below needs them, as
    // its rows come from the moves.
    gamesFrame(state, home::GamesShow::play, false);
}
BENCHMARK(BM_GamesPlayFrame)->Unit(benchmark::kMillisecond);

void BM_GamesYoursFrame(benchmark::State& state)
{
    gamesFrame(state, home::GamesShow::yours, true);
}
BENCHMARK(BM_GamesYoursFrame)->Unit(benchmark::kMillisecond);

// One board's new round: the tab derives its lists again, the cards and rows take their values in place,
// the window paints.
void gamesChange(benchmark::State& state, home::GamesShow segment)
{
    // Moves are on for both segments, so nextRound changes the rounds as well as the number of
    // players.
    Games games(5, true);
    std::unique_ptr<GamesTab> tab = gamesTab(games, segment);
    // Shares its data with games.boards until the first write, then becomes a separate copy that
    // advances from iteration to iteration.
    QHash<QUuid, boardstatus::Status> statuses = games.boards.statuses;
    const QUuid changed = games.boards.favorites.first().id;
    const int before = built(*tab);
    const PiecesSnapshot pieces = piecesSnapshot();
    for (auto _ : state) {
        state.PauseTiming();
        // Storing the new records happens while the clock is paused; the measured part starts with
        // the signal and ends when the queued painting is done.
        games.nextRound(statuses, changed);
        state.ResumeTiming();
        emit games.monitor->statusesChanged();
        QApplication::processEvents();
    }
    // An average of 0 for piecesBuilt means that the cards and rows took the new values in place.
    reportPieces(state, pieces, built(*tab) - before);
}

void BM_GamesPlayOneBoardChange(benchmark::State& state)
{
    gamesChange(state, home::GamesShow::play);
}
BENCHMARK(BM_GamesPlayOneBoardChange)->Unit(benchmark::kMillisecond);

void BM_GamesYoursOneBoardChange(benchmark::State& state)
{
    gamesChange(state, home::GamesShow::yours);
}
BENCHMARK(BM_GamesYoursOneBoardChange)->Unit(benchmark::kMillisecond);

void gamesFloor(benchmark::State& state, home::GamesShow segment, bool moves)
{
    // Uses the same number of boards, segment and moves as gamesFrame, so the floor stands for the
    // same visible content as the frame it is compared with.
    Games games(5, moves);
    std::unique_ptr<GamesTab> tab = gamesTab(games, segment);
    blitFloor(state, *tab);
}

void BM_FloorGamesPlay(benchmark::State& state)
{
    gamesFloor(state, home::GamesShow::play, false);
}
BENCHMARK(BM_FloorGamesPlay)->Unit(benchmark::kMillisecond);

void BM_FloorGamesYours(benchmark::State& state)
{
    gamesFloor(state, home::GamesShow::yours, true);
}
BENCHMARK(BM_FloorGamesYours)->Unit(benchmark::kMillisecond);

// Builds the page of the first board. It receives pointers to the monitor and the router in games,
// so games must outlive it, as with gamesTab.
std::unique_ptr<BoardHomeView> boardPage(Games& games)
{
    BoardHomeView::Services services;
    services.now = [] { return 800000000.0; };
    auto page = std::make_unique<BoardHomeView>(
        games.boards.favorites.first(), games.monitor.get(), BoardActions {}, &games.router, services);
    page->resize(1280, 800);
    page->show();
    QApplication::processEvents();
    // The first frame is thrown away, so loading and scaling the logos falls outside the loops
    // that follow.
    page->grab();
    QApplication::processEvents();
    return page;
}

void BM_BoardPageFrame(benchmark::State& state)
{
    Games games(1, true);
    std::unique_ptr<BoardHomeView> page = boardPage(games);
    // The page counts its own tiles, and this starting value is subtracted after the loop so that
    // the tiles built at the start do not show.
    const int before = page->counters().gameTilesBuilt;
    const PiecesSnapshot pieces = piecesSnapshot();
    for (auto _ : state) {
        QPixmap picture = page->grab();
        benchmark::DoNotOptimize(picture);
    }
    reportPieces(state, pieces, page->counters().gameTilesBuilt - before);
    state.counters["gameTiles"] = double(page->gameTiles().size());
}
BENCHMARK(BM_BoardPageFrame)->Unit(benchmark::kMillisecond);

void BM_BoardPageNewRecord(benchmark::State& state)
{
    Games games(1, true);
    std::unique_ptr<BoardHomeView> page = boardPage(games);
    // Kept outside the loop so that each iteration continues from the last record instead of
    // repeating the same one, which might leave nothing to repaint.
    QHash<QUuid, boardstatus::Status> statuses = games.boards.statuses;
    const QUuid changed = games.boards.favorites.first().id;
    const int before = page->counters().gameTilesBuilt;
    const PiecesSnapshot pieces = piecesSnapshot();
    for (auto _ : state) {
        state.PauseTiming();
        games.nextRound(statuses, changed);
        ++statuses[changed].mail;
        state.ResumeTiming();
        emit games.monitor->statusesChanged();
        QApplication::processEvents();
    }
    reportPieces(state, pieces, page->counters().gameTilesBuilt - before);
}
BENCHMARK(BM_BoardPageNewRecord)->Unit(benchmark::kMillisecond);

void BM_FloorBoardPage(benchmark::State& state)
{
    Games games(1, true);
    std::unique_ptr<BoardHomeView> page = boardPage(games);
    // The page has already been shown and grabbed, so its layout is settled when the pieces are
    // collected.
    blitFloor(state, *page);
}
BENCHMARK(BM_FloorBoardPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application, so the folder is removed only after the application object
    // is gone.
    QTemporaryDir home;
    // Both paths must be set before anything looks up a settings or cache folder. They keep the
    // drawn logos and any settings out of the user's own folders.
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. With the offscreen plugin the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
