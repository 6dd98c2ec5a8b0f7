#pragma once

#include "shell/ui/AppShellState.h"
#include "shell/ui/MenuCommands.h"
#include "shell/ui/WindowRequest.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace tavren {

class AppWindow;
class Defaults;
class WindowFrameAutosaver;

// Opens the application's windows: at most one per (scene, session id), raised when it is already open.  A
// request for a session that the state does not hold opens nothing (the stale-window path: the restore runs
// if it has not, and the favourites window is shown when nothing else would be); nor does a request that the
// content factory has nothing for (it returns nullptr), and the favourites window is shown when no other
// window is open.  The factory in place at the start makes the settings and software update windows only.
// Every window gets its size
// and placement from its scene, the menus, and a frame autosaver; closing a session window closes its session
// unless the application is terminating, and a window whose session has ended closes by itself.
class WindowManager : public QObject {
    Q_OBJECT

public:
    // The content of a new window, or nullptr when the application has nothing to show for the request.
    using ContentFactory
        = std::function<QWidget*(const WindowRequest& request, const std::optional<SessionFacts>& facts)>;
    using MenuInstaller = std::function<void(AppWindow& window)>;

    WindowManager(AppShellState& state, Defaults& defaults, QObject* parent = nullptr);
    ~WindowManager() override;

    void setContentFactory(ContentFactory factory);
    // The factory now in place, for one that handles some scenes itself and hands on the rest.
    const ContentFactory& contentFactory() const { return contentFactory_; }
    void setMenuInstaller(MenuInstaller installer);
    void setTerminalDefaultSize(QSizeF size);
    // Worked out when the first terminal window opens: measuring the terminal font is a part of start-up
    // that a launch showing only the favourites does not need.
    void setTerminalDefaultSize(std::function<QSizeF()> measure);

    // The window showing the request, opened if need be and brought forward; nullptr on the stale path.
    AppWindow* open(const WindowRequest& request);
    AppWindow* window(const WindowRequest& request) const;
    // The first top-level window whose identifier begins with "favorites".
    AppWindow* favoritesWindow() const;
    // Brings the favourites window forward, or opens it.
    void showFavorites();
    // Open windows, oldest first.
    QList<AppWindow*> windows() const;
    // The window that had the keyboard last, if it is still open.
    AppWindow* lastActiveWindow() const { return lastActive_; }
    OpenWindow opener();

    // "favorites", "software-update", or the scene's identifier, "-" and the session id.
    static QString windowIdentifier(const WindowRequest& request);
    // The autosave name of a window, or empty for the windows that keep no frame.
    static QString frameName(const WindowRequest& request, const std::optional<SessionFacts>& facts);
    static void bringForward(QWidget* window);

signals:
    // Each time a window is shown (favourites windows before the others' registration runs).
    void windowShown(AppWindow* window);

private:
    // nullptr when the content factory has nothing for the request.
    AppWindow* create(const WindowRequest& request, const std::optional<SessionFacts>& facts);
    void declined(const WindowRequest& request);
    void dismissStale();
    // The screen a new window opens on.
    QScreen* screenForNewWindow() const;
    void applySize(AppWindow& window, const SceneDescription& scene);
    void fitOnScreen(AppWindow& window, const SceneDescription& scene, QScreen* screen);
    // Where the scene opens a window that has no stored frame, inside the available area of `screen`.
    void place(AppWindow& window, const SceneDescription& scene, QScreen* screen);
    void windowClosed(AppWindow* window);
    // Closes the windows whose sessions have left their tables.
    void dismissWindowsOfEndedSessions();

    AppShellState& state_;
    Defaults& defaults_;
    ContentFactory contentFactory_;
    MenuInstaller menuInstaller_;
    QSizeF terminalDefaultSize_ { 640, 400 };
    std::function<QSizeF()> measureTerminalDefaultSize_;
    std::vector<QPointer<AppWindow>> windows_;
    QPointer<AppWindow> lastActive_;
};

} // namespace tavren
