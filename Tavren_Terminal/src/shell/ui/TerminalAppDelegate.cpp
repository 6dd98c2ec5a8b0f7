/*
 * Turns application-level events into calls on the window manager and the services. Links, whether
 * handed over directly or found among a second launch's arguments, pass through openURLs() in the
 * order given. A second launch without links, a tray click and the Favorites item share one
 * fallback, showBoardsFromDock(), which prefers an existing favourites window to opening a new
 * one. The menu's Quit only emits quitRequested(); the terminating flag is set separately, by
 * applicationShouldTerminate().
 */
#include "shell/ui/TerminalAppDelegate.h"

#include "app/ApplicationTermination.h"
#include "notifications/PushRegistrar.h"
#include "shell/ui/AppServices.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/LinkRouting.h"
#include "shell/ui/WindowManager.h"

#include "TavrenANSI/Log.h"

#include <QApplication>
#include <QMenu>

namespace tavren {

TerminalAppDelegate::TerminalAppDelegate(WindowManager& windows, AppServices& services, QObject* parent)
    : QObject(parent)
    , windows_(windows)
    , services_(services)
{
}

void TerminalAppDelegate::applicationDidFinishLaunching()
{
    // Linux has no push service for desktop programs: registration fails once, as it would without a network.
    PushRegistrar::shared().registerForRemoteNotifications();
}

void TerminalAppDelegate::didFailToRegisterForRemoteNotifications(const QString& description)
{
    PushRegistrar::shared().didFail(description);
}

void TerminalAppDelegate::openURLs(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls)
        services_.deliverOrQueue(url);
}

bool TerminalAppDelegate::shouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        showBoardsFromDock();
    return hasVisibleWindows;
}

void TerminalAppDelegate::handOver(const QStringList& arguments)
{
    const QList<QUrl> links = linksFromArguments(arguments);
    // A launch that carries links ends here and raises no window itself; that is left to whatever
    // handles the links.
    if (!links.isEmpty()) {
        openURLs(links);
        return;
    }
    // Launching a running application activates it: its last window comes forward, or the favourites.
    if (shouldHandleReopen(hasVisibleWindows())) {
        AppWindow* last = windows_.lastActiveWindow();
        // The last active window can be hidden while another one is visible, and bringForward()
        // would show it again. A minimised one still counts as visible to Qt and is restored.
        if (last && last->isVisible())
            WindowManager::bringForward(last);
    }
}

QMenu* TerminalAppDelegate::dockMenu(QWidget* parent)
{
    // Without a parent the caller owns the menu and has to delete it; TrayMenu keeps it in a
    // unique_ptr.
    auto* menu = new QMenu(parent);
    QAction* favorites = menu->addAction(QStringLiteral("Favorites"));
    favorites->setShortcut(QKeySequence());
    connect(favorites, &QAction::triggered, this, &TerminalAppDelegate::showBoardsFromDock);
    // The Dock offers Quit by itself; a tray menu has to.
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, this,
        &TerminalAppDelegate::quitRequested);
    return menu;
}

void TerminalAppDelegate::showBoardsFromDock()
{
    if (AppWindow* existing = windows_.favoritesWindow())
        WindowManager::bringForward(existing);
    else if (services_.favoritesOpener)
        services_.favoritesOpener();
}

void TerminalAppDelegate::applicationShouldTerminate()
{
    ApplicationTermination::request();
}

void TerminalAppDelegate::applicationWillTerminate()
{
    Log::debug("TavrenTerminal exiting");
}

bool TerminalAppDelegate::hasVisibleWindows()
{
    for (QWidget* each : QApplication::topLevelWidgets()) {
        // Qt reports a minimised window as visible, hence the extra test: with every window
        // minimised, a relaunch leads to the favourites window.
        if (qobject_cast<AppWindow*>(each) && each->isVisible() && !each->isMinimized())
            return true;
    }
    return false;
}

} // namespace tavren
