/*
 * Opens, finds, places and closes the application's windows, one for each WindowRequest. open()
 * first checks that a session scene still has its session, then reuses the matching window or lets
 * create() build one, and brings it forward. The content factory, menu installer and terminal size
 * are read while a window is being built, so changing them does not affect windows already open.
 * Closing works in both directions: a closed window closes its session, and an ended session
 * closes its window, with a session lookup in windowClosed() breaking the circle.
 */
#include "shell/ui/WindowManager.h"

#include "app/ApplicationTermination.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/FrameGeometry.h"
#include "shell/ui/UtilityWindows.h"
#include "shell/ui/WindowFrameAutosaver.h"
#include "shell/ui/WindowFrameNames.h"

#include "TavrenANSI/Log.h"

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>

namespace tavren {

WindowManager::WindowManager(AppShellState& state, Defaults& defaults, QObject* parent)
    : QObject(parent)
    , state_(state)
    , defaults_(defaults)
{
    // The windows that need no board; the application installs the rest.
    contentFactory_ = [](const WindowRequest& request, const std::optional<SessionFacts>&) {
        return UtilityWindows::make(request.scene);
    };
    // Tables change in the middle of the state's own operations: look once they are done.
    connect(&state_, &AppShellState::sessionsChanged, this, &WindowManager::dismissWindowsOfEndedSessions,
        Qt::QueuedConnection);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus that leaves the application or goes to a window of another type does not count, so
        // the last AppWindow used stays remembered.
        if (auto* window = now ? qobject_cast<AppWindow*>(now->window()) : nullptr)
            lastActive_ = window;
    });
}

WindowManager::~WindowManager()
{
    // Windows that are still open when the application ends go without closing their sessions.
    for (const QPointer<AppWindow>& each : windows_)
        delete each.data();
}

void WindowManager::setContentFactory(ContentFactory factory)
{
    contentFactory_ = std::move(factory);
}

void WindowManager::setMenuInstaller(MenuInstaller installer)
{
    menuInstaller_ = std::move(installer);
}

void WindowManager::setTerminalDefaultSize(QSizeF size)
{
    terminalDefaultSize_ = size;
    // A fixed size cancels a measurement still waiting, which would otherwise replace it at the
    // next terminal window.
    measureTerminalDefaultSize_ = nullptr;
}

void WindowManager::setTerminalDefaultSize(std::function<QSizeF()> measure)
{
    // Only kept here: create() runs it for the next terminal window that has content, and then
    // drops it.
    measureTerminalDefaultSize_ = std::move(measure);
}

QString WindowManager::windowIdentifier(const WindowRequest& request)
{
    // The result becomes the window's object name, and favoritesWindow() searches by how that name
    // starts.
    const QString scene
        = request.scene == Scene::settings ? QStringLiteral("settings") : sceneIdentifier(request.scene);
    if (!request.sessionID)
        return scene;
    return scene + QLatin1Char('-') + WindowFrameNames::uuidText(*request.sessionID);
}

QString WindowManager::frameName(const WindowRequest& request, const std::optional<SessionFacts>& facts)
{
    const QUuid sessionID = request.sessionID.value_or(QUuid());
    // A session without a favourite falls back to its own id, so its frame is not shared with
    // other boards. The terminal case passes the optional on instead, because
    // WindowFrameNames::terminal() makes the same choice itself.
    const QUuid favoriteID = facts && facts->favoriteID ? *facts->favoriteID : sessionID;
    switch (request.scene) {
    case Scene::favorites:
        return WindowFrameNames::favorites;
    case Scene::terminal:
        return WindowFrameNames::terminal(
            facts ? facts->favoriteID : std::nullopt, sessionID, facts && facts->isClubOrGame);
    case Scene::chat:
        return WindowFrameNames::chat(favoriteID);
    case Scene::mail:
        return WindowFrameNames::mail(favoriteID);
    case Scene::forums:
        return WindowFrameNames::forums(favoriteID);
    case Scene::settings:
    case Scene::softwareUpdate:
        // An empty name means no autosaver: these windows get their default size and placement
        // each time they are created.
        return {};
    }
    return {};
}

void WindowManager::bringForward(QWidget* window)
{
    // show() alone would leave a minimised window minimised.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

AppWindow* WindowManager::window(const WindowRequest& request) const
{
    for (const QPointer<AppWindow>& each : windows_) {
        // An entry is null when its window was deleted without passing through windowClosed();
        // such entries stay until the next window closes.
        if (each && each->request() == request)
            return each;
    }
    return nullptr;
}

AppWindow* WindowManager::favoritesWindow() const
{
    // Looks through all top-level widgets rather than windows_, so a favourites window created
    // elsewhere is found too.
    for (QWidget* each : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<AppWindow*>(each);
        if (window && window->objectName().startsWith(QLatin1String("favorites")))
            return window;
    }
    return nullptr;
}

void WindowManager::showFavorites()
{
    if (AppWindow* existing = favoritesWindow())
        bringForward(existing);
    else
        open({ Scene::favorites, std::nullopt });
}

QList<AppWindow*> WindowManager::windows() const
{
    // The list is a copy, so a caller may close windows while going through it.
    QList<AppWindow*> open;
    for (const QPointer<AppWindow>& each : windows_) {
        if (each)
            open.append(each);
    }
    return open;
}

OpenWindow WindowManager::opener()
{
    // The returned function can outlive the manager; the QPointer then turns a call into nothing.
    return [self = QPointer<WindowManager>(this)](const WindowRequest& request) {
        if (self)
            self->open(request);
    };
}

AppWindow* WindowManager::open(const WindowRequest& request)
{
    std::optional<SessionFacts> facts;
    // Only presentsSession matters here, so an empty size will do and the terminal measurement is
    // not run early.
    if (describeScene(request.scene, {}).presentsSession) {
        if (request.sessionID)
            facts = state_.session(request.scene, *request.sessionID);
        // Either the request names no session or the state no longer has it; a window would have
        // nothing to present.
        if (!facts) {
            dismissStale();
            return nullptr;
        }
    }
    // The whole request is compared, so asking again for the same scene and session brings back
    // the same window.
    AppWindow* target = window(request);
    if (!target)
        target = create(request, facts);
    if (!target) {
        declined(request);
        return nullptr;
    }
    bringForward(target);
    return target;
}

void WindowManager::declined(const WindowRequest& request)
{
    Log::debug([&] {
        return "[WindowManager] Nothing to show for a " + sceneIdentifier(request.scene).toStdString()
            + " window, it does not open";
    });
    // The application never sits without a window: the favourites window is the way back to the boards.
    if (request.scene != Scene::favorites && windows().isEmpty())
        open({ Scene::favorites, std::nullopt });
}

// Handles a request whose session does not exist. If the session restore has not run yet it is
// started now, and the windows it asks for come back through open(). If it has already run, the
// request is dropped.
void WindowManager::dismissStale()
{
    if (state_.hasSessionRestoreRun())
        return;
    if (state_.runSessionRestore(opener()) == 0 && !favoritesWindow())
        open({ Scene::favorites, std::nullopt });
}

AppWindow* WindowManager::create(const WindowRequest& request, const std::optional<SessionFacts>& facts)
{
    // The content comes first, so a factory that declines leaves no window behind and uses up no
    // measurement.
    QWidget* content = contentFactory_ ? contentFactory_(request, facts) : nullptr;
    if (!content)
        return nullptr;
    // The exchange empties the member before the measurement is called, so it runs once and later
    // terminal windows reuse the stored size.
    if (request.scene == Scene::terminal && measureTerminalDefaultSize_)
        terminalDefaultSize_ = std::exchange(measureTerminalDefaultSize_, nullptr)();
    const SceneDescription scene = describeScene(request.scene, terminalDefaultSize_);
    auto* window = new AppWindow(request);
    window->setObjectName(windowIdentifier(request));
    window->setWindowTitle(scene.title);
    window->setContent(content);
    // Menus go in before any sizing, because applySize() and fitOnScreen() both allow for the
    // menu's height.
    if (menuInstaller_)
        menuInstaller_(*window);

    QScreen* screen = screenForNewWindow();
    // The order matters: the default size, then the limits of the screen, then the stored frame,
    // which overrides both. Restoring after fitOnScreen() means that a minimum too large for the
    // screen has already been lowered and cannot force the restored frame larger. place() runs
    // only when no frame came back.
    applySize(*window, scene);
    fitOnScreen(*window, scene, screen);
    bool frameRestored = false;
    const QString name = frameName(request, facts);
    if (!name.isEmpty()) {
        auto* autosaver = new WindowFrameAutosaver(window, name, defaults_);
        frameRestored = autosaver->restore() != WindowFrameAutosaver::Restored::nothing;
    }
    if (!frameRestored)
        place(*window, scene, screen);

    // Connected before open() brings the window forward, so its first showing is announced as
    // well.
    connect(window, &AppWindow::shown, this, [this, window] { emit windowShown(window); });
    connect(window, &AppWindow::closed, this, [this, window] { windowClosed(window); });
    windows_.emplace_back(window);
    return window;
}

QScreen* WindowManager::screenForNewWindow() const
{
    // A new window opens beside the one the user was working in, else where the pointer is.
    if (lastActive_ && lastActive_->screen())
        return lastActive_->screen();
    if (QScreen* pointed = QGuiApplication::screenAt(QCursor::pos()))
        return pointed;
    return QGuiApplication::primaryScreen();
}

void WindowManager::applySize(AppWindow& window, const SceneDescription& scene)
{
    QWidget* content = window.centralWidget();
    // Scene sizes describe the content alone. With a default of 800 by 600 and a menu 25 high, the
    // window is resized to 800 by 625.
    const int menuHeight = window.menuWidget() ? window.menuWidget()->sizeHint().height() : 0;
    if (!scene.minimumSize.isEmpty())
        content->setMinimumSize(scene.minimumSize.toSize());
    if (scene.hasFixedSize) {
        // Without a default size the layout's size hint decides, and the constraint below holds
        // the window to it.
        if (!scene.defaultSize.isEmpty())
            content->setFixedSize(scene.defaultSize.toSize());
        window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    } else if (!scene.defaultSize.isEmpty()) {
        window.resize(scene.defaultSize.toSize() + QSize(0, menuHeight));
    }
}

void WindowManager::fitOnScreen(AppWindow& window, const SceneDescription& scene, QScreen* screen)
{
    if (!screen || scene.hasFixedSize)
        return;
    // At a large scale factor a minimum measured in cells or points can be wider or taller than the whole
    // screen; the window must still fit, title bar and borders included, so the minimum gives way first.
    const QMargins furniture = WindowFrameAutosaver::furnitureOf(&window);
    // Takes the furniture off the usable area but keeps at least 1 by 1. On a 1280 by 720 area
    // with a 30 high title bar, 1280 by 690 is left; a 25 high menu then leaves the content 665,
    // and a minimum height of 800 drops to that.
    const QSize available = screen->availableGeometry().size().shrunkBy(furniture).expandedTo(QSize(1, 1));
    QWidget* content = window.centralWidget();
    const int menuHeight = window.menuWidget() ? window.menuWidget()->sizeHint().height() : 0;
    const QSize room(available.width(), qMax(1, available.height() - menuHeight));
    if (content && (content->minimumWidth() > room.width() || content->minimumHeight() > room.height()))
        content->setMinimumSize(content->minimumSize().boundedTo(room));
    // The size the window shows at: its layout's least size wins over a smaller default.
    if (window.layout())
        window.layout()->activate();
    // Only the dimension that is too large shrinks; the other keeps its value.
    if (window.width() > available.width() || window.height() > available.height())
        window.resize(window.size().boundedTo(available));
}

void WindowManager::place(AppWindow& window, const SceneDescription& scene, QScreen* screen)
{
    if (!screen || scene.placement == ScenePlacement::platformDefault)
        return;
    const QMargins furniture = WindowFrameAutosaver::furnitureOf(&window);
    // Before the first show, size() need not reflect the fixed-size constraint yet, so the size
    // hint is used for such windows.
    const QSize content = scene.hasFixedSize ? window.sizeHint() : window.size();
    const QSize frame = content.grownBy(furniture);
    const QRect wanted
        = FrameGeometry::newWindowFrame(scene.placement, QSizeF(frame), QRectF(screen->availableGeometry()))
              .toRect();
    // The chosen frame may differ in size from the one asked for. resize() sets the area inside
    // the furniture, so the margins come off again.
    if (!scene.hasFixedSize && wanted.size() != frame)
        window.resize(wanted.size().shrunkBy(furniture));
    // A window's position is that of its frame, title bar included.
    window.move(wanted.topLeft());
}

void WindowManager::dismissWindowsOfEndedSessions()
{
    // close() leads to windowClosed(), which removes entries from windows_; going through the copy
    // keeps this loop valid. The session is already gone by then, so it is not closed a second
    // time.
    for (AppWindow* window : windows()) {
        const WindowRequest& request = window->request();
        if (request.sessionID && !state_.session(request.scene, *request.sessionID))
            window->close();
    }
}

void WindowManager::windowClosed(AppWindow* window)
{
    const WindowRequest request = window->request();
    // Closed windows no longer count in the favourites search, even before they are deleted.
    window->setObjectName(QString());
    // The window leaves the list before its session is closed, so the dismissal that follows a
    // session change does not meet it again. Null entries are swept out at the same time.
    std::erase_if(windows_, [window](const QPointer<AppWindow>& each) { return !each || each == window; });
    // While the application is terminating, windows close without ending their sessions. The test
    // for an id comes first because the session lookup at the end dereferences it.
    if (!request.sessionID || state_.isTerminating() || ApplicationTermination::isRequested()
        || !state_.session(request.scene, *request.sessionID))
        return;
    state_.closeSession(request.scene, *request.sessionID);
}

} // namespace tavren
