// The boards tab on a real X server for the drag test: three boards A, B and C.  Prints "ready <window id>",
// "focused", then the slots' screen rectangles ("slot <name> <x> <y> <width> <height>") whenever one
// moves, and one line per change of what the drag leaves: "order ABC", "dimmed B" or "dimmed none",
// "dragging B" or "dragging none".
#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "home/HomeRouter.h"
#include "home/ui/BoardSlot.h"
#include "home/ui/BoardsTab.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

class NoPushForgetting final : public PushForgetting {
public:
    void forgetBoard(const Favorite&) override { }
};

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Announces the focus once, as the probe protocol asks, and only then starts `then`: the test reads
// everything after "focused".
class FocusWatch : public QObject {
public:
    explicit FocusWatch(std::function<void()> then)
        : then_(std::move(then))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && !announced_) {
            announced_ = true;
            say(u"focused"_s);
            then_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
    bool announced_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
    QApplication application(argc, argv);
    Defaults user(home.filePath(u"user.conf"_s));
    Defaults suite(home.filePath(u"suite.conf"_s));
    NoPushForgetting push;
    FavoritesStore store(FavoritesStore::standardStorageKey, { &user, &suite, &push });
    for (const QString& name : { u"A"_s, u"B"_s, u"C"_s }) {
        Favorite favorite;
        favorite.id = QUuid::createUuid();
        favorite.name = name;
        favorite.host = name.toLower() + u".example"_s;
        favorite.port = 23;
        store.add(favorite);
    }
    HomeRouter router;
    BoardsTab::Services services;
    services.defaults = &user;
    BoardsTab tab(store, nullptr, BoardActions {}, router, std::move(services));
    tab.resize(900, 600);
    tab.move(0, 0);
    QString order;
    QStringList places;
    QString dimmed = u"none"_s;
    QString dragging = u"none"_s;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QString nowOrder;
        QString nowDimmed = u"none"_s;
        for (BoardSlot* slot : tab.slotsInOrder()) {
            nowOrder += slot->favorite().name;
            if (slot->isDimmed())
                nowDimmed = slot->favorite().name;
        }
        QString nowDragging = u"none"_s;
        if (tab.dragging()) {
            for (BoardSlot* slot : tab.slotsInOrder()) {
                if (slot->id() == *tab.dragging())
                    nowDragging = slot->favorite().name;
            }
        }
        // The layout follows a new order one event later, so a tick may see the new order with the old
        // places: every change of place is printed, ahead of the order line of the same tick.
        QStringList nowPlaces;
        for (BoardSlot* slot : tab.slotsInOrder()) {
            const QRect rect(slot->mapToGlobal(QPoint(0, 0)), slot->size());
            nowPlaces.append(u"slot %1 %2 %3 %4 %5"_s.arg(slot->favorite().name)
                                 .arg(rect.x())
                                 .arg(rect.y())
                                 .arg(rect.width())
                                 .arg(rect.height()));
        }
        if (nowPlaces != places) {
            places = nowPlaces;
            for (const QString& place : std::as_const(places))
                say(place);
        }
        if (nowOrder != order)
            say(u"order "_s + (order = nowOrder));
        if (nowDimmed != dimmed)
            say(u"dimmed "_s + (dimmed = nowDimmed));
        if (nowDragging != dragging)
            say(u"dragging "_s + (dragging = nowDragging));
    });
    FocusWatch focus([&watch] { watch.start(20); });
    tab.installEventFilter(&focus);
    tab.show();
    say(u"ready %1"_s.arg(static_cast<unsigned long long>(tab.winId())));
    return QApplication::exec();
}
