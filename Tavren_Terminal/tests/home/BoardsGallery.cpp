// The boards tab as a user sees it, over made-up boards: --compact, --dark, --empty, --size WxH.  Looked at,
// not asserted.

#include "SampleBoards.h"

#include "DarkPalette.h"
#include "favorites/FavoritesStore.h"
#include "home/HomeRouter.h"
#include "home/ui/BoardsTab.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "status/FavoriteStatusMonitor.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTemporaryDir>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the window size from the word after --size: "--size 900x600" gives 900 by 600. A missing
// value, or one that does not split into two parts at the x, falls back to 1280 by 800. A part
// that is not a number becomes 0, as toInt does.
QSize sizeArgument(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(u"--size"_s);
    if (at < 0 || at + 1 >= arguments.size())
        return { 1280, 800 };
    const QStringList parts = arguments[at + 1].split(u'x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize(1280, 800);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application and the settings exist, so paths taken from these variables land
    // in the temporary directory.
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    const QStringList arguments = app.arguments();
    if (arguments.contains(u"--dark"_s))
        app.setPalette(tavren::test::darkPalette());

    Defaults& defaults = Defaults::standard();
    // Stored before the tab is built, because the tab takes its first layout from the settings.
    storeBoardListStyle(
        defaults, arguments.contains(u"--compact"_s) ? BoardListStyle::compact : BoardListStyle::expanded);
    FavoritesStore store(FavoritesStore::standardStorageKey);
    FavoriteStatusMonitor::Setup setup;
    // The monitor keeps a pointer to the store, so the store is declared first and destroyed last.
    setup.favorites = &store;
    FavoriteStatusMonitor monitor(std::move(setup));
    if (!arguments.contains(u"--empty"_s)) {
        const sample::Boards boards = sample::boards(5, 3, 3);
        for (const Favorite& favorite : boards.favorites)
            store.add(favorite);
        monitor.setStatuses(boards.statuses);
    }
    // Mutes the first board so the gallery has a muted one to show; with --empty a null id is
    // written.
    defaults.setValue(QLatin1String(ChatNotifier::mutedBoardsKey),
        Favorite::idText(store.favorites().isEmpty() ? QUuid() : store.favorites().first().id));

    HomeRouter router;
    BoardActions actions;
    actions.hasCredentials = [](const Favorite& favorite) { return favorite.username.has_value(); };
    BoardsTab tab(store, &monitor, actions, router);
    tab.setWindowTitle(u"Tavren Terminal"_s);
    tab.resize(sizeArgument(arguments));
    tab.move(0, 0);
    tab.show();
    return app.exec();
}
