#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QMenu;
class QWidget;

namespace tavren {

class AppServices;
class WindowManager;

// The application-level events: links handed to the program, a second launch ("reopen"), the tray menu, push
// registration and termination.  Linux has no Dock: the tray icon's menu and click stand for the Dock's.
class TerminalAppDelegate : public QObject {
    Q_OBJECT

public:
    TerminalAppDelegate(WindowManager& windows, AppServices& services, QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    void didFailToRegisterForRemoteNotifications(const QString& description);

    // Each link in order goes to the incoming-link handler, or waits for the first window.
    void openURLs(const QList<QUrl>& urls);
    // With no window visible, shows the favourites window.  Returns `hasVisibleWindows` unchanged.
    bool shouldHandleReopen(bool hasVisibleWindows);
    // A second launch: its links are opened; without links it stands for a reopen.
    void handOver(const QStringList& arguments);

    // A new menu each time, with the one item "Favorites" (and, for the tray, "Quit").
    QMenu* dockMenu(QWidget* parent = nullptr);
    void showBoardsFromDock();

    // Sets the application-wide terminating flag; termination then goes ahead at once.
    void applicationShouldTerminate();
    void applicationWillTerminate();

    static bool hasVisibleWindows();

signals:
    // The tray menu's "Quit".
    void quitRequested();

private:
    WindowManager& windows_;
    AppServices& services_;
};

} // namespace tavren
