// The boards tab at 1280 × 800, offscreen: 40 favourites, 30 of them Tavren boards whose records hold 8
// games, people online and mail, with their logos in a private cache folder.  Measured: a whole frame of
// the tab (`grab()`) expanded and compact; one board's new record from `statusesChanged` to the painted
// frame; and the floor, the same visible content painted in one bare QPainter pass from geometry taken
// beforehand (labels as text, every other drawn piece as its picture).  The counters tell what each run
// rebuilt and asked for after the first frame: views built, records applied, keyring questions, logo
// lookups (memory or disk), scalings and symbols drawn from their SVGs.
// Run:  build/hb/bench/tavren_home_bench
#include "SampleBoards.h"

#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "home/HomeRouter.h"
#include "home/ui/BoardSlot.h"
#include "home/ui/BoardsTab.h"
#include "home/ui/LogoPicture.h"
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

class NoPushForgetting final : public PushForgetting {
public:
    void forgetBoard(const Favorite&) override { }
};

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
        for (const Favorite& favorite : boards.favorites)
            store.add(favorite);
        FavoriteStatusMonitor::Setup setup;
        setup.defaults = &user;
        setup.favorites = &store;
        setup.services = StatusServices::inactive();
        monitor = std::make_unique<FavoriteStatusMonitor>(std::move(setup));
        monitor->setStatuses(boards.statuses);
        storeBoardListStyle(user, style);
        BoardActions actions;
        actions.hasCredentials = [this](const Favorite& favorite) {
            ++keyring;
            return favorite.username.has_value();
        };
        BoardsTab::Services services;
        services.defaults = &user;
        tab = std::make_unique<BoardsTab>(store, monitor.get(), actions, router, std::move(services));
        tab->resize(1280, 800);
        tab->show();
        QApplication::processEvents();
        tab->grab(); // the first frame: logos read and scaled here, never after
        QApplication::processEvents();
    }
};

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

void report(benchmark::State& state, const Snapshot& before, const Home& home)
{
    const Snapshot after = snapshot(home);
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
    QHash<QUuid, boardstatus::Status> statuses = home.boards.statuses;
    const Snapshot before = snapshot(home);
    for (auto _ : state) {
        state.PauseTiming();
        ++statuses[changed].mail;
        {
            const QSignalBlocker quiet(home.monitor.get());
            home.monitor->setStatuses(statuses);
        }
        state.ResumeTiming();
        emit home.monitor->statusesChanged();
        QApplication::processEvents();
    }
    report(state, before, home);
}
BENCHMARK(BM_OneBoardChange)->Unit(benchmark::kMillisecond);

// What the visible part of the tab is made of, taken once: the cards' and rows' shapes, the labels' texts
// and every other drawn piece as its picture.
struct Piece {
    enum class Kind { shape, text, picture } kind;
    QRect rect;
    QString text;
    QFont font;
    QPixmap picture;
};

QList<Piece> pieces(QWidget& tab)
{
    QList<Piece> out;
    const QRect visible = tab.rect();
    for (QWidget* widget : tab.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const QRect rect(widget->mapTo(&tab, QPoint(0, 0)), widget->size());
        if (!visible.intersects(rect))
            continue;
        if (qobject_cast<BoardSlot*>(widget) || widget->objectName() == "boardCard"_L1) {
            out.append({ Piece::Kind::shape, rect, {}, {}, {} });
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull()) {
            out.append({ Piece::Kind::text, rect, label->text(), label->font(), {} });
        } else if (widget->findChildren<QWidget*>().isEmpty() && !qobject_cast<QScrollArea*>(widget)) {
            out.append({ Piece::Kind::picture, rect, {}, {}, widget->grab() });
        }
    }
    return out;
}

void BM_FloorBarePainter(benchmark::State& state)
{
    Home home(BoardListStyle::expanded);
    const QList<Piece> content = pieces(*home.tab);
    QImage target(home.tab->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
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
                painter.setPen(Qt::black);
                painter.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
                break;
            case Piece::Kind::picture:
                painter.drawPixmap(piece.rect.topLeft(), piece.picture);
                break;
            }
        }
        painter.end();
        benchmark::DoNotOptimize(target);
    }
    state.counters["pieces"] = double(content.size());
}
BENCHMARK(BM_FloorBarePainter)->Unit(benchmark::kMillisecond);

// What `grab()` costs before any content: an empty window of the same size.
void BM_GrabEmptyWindow(benchmark::State& state)
{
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

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
