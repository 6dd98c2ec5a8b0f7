#include "shell/ui/WindowManager.h"

#include "app/ApplicationTermination.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/UtilityWindows.h"
#include "shell/ui/WindowFrameAutosaver.h"
#include "shell/ui/WindowFrameNames.h"

#include "TavrenANSI/Log.h"

#include <QApplication>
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
}

QString WindowManager::windowIdentifier(const WindowRequest& request)
{
    const QString scene
        = request.scene == Scene::settings ? QStringLiteral("settings") : sceneIdentifier(request.scene);
    if (!request.sessionID)
        return scene;
    return scene + QLatin1Char('-') + WindowFrameNames::uuidText(*request.sessionID);
}

QString WindowManager::frameName(const WindowRequest& request, const std::optional<SessionFacts>& facts)
{
    const QUuid sessionID = request.sessionID.value_or(QUuid());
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
        return {};
    }
    return {};
}

void WindowManager::bringForward(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

AppWindow* WindowManager::window(const WindowRequest& request) const
{
    for (const QPointer<AppWindow>& each : windows_) {
        if (each && each->request() == request)
            return each;
    }
    return nullptr;
}

AppWindow* WindowManager::favoritesWindow() const
{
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
    QList<AppWindow*> open;
    for (const QPointer<AppWindow>& each : windows_) {
        if (each)
            open.append(each);
    }
    return open;
}

OpenWindow WindowManager::opener()
{
    return [self = QPointer<WindowManager>(this)](const WindowRequest& request) {
        if (self)
            self->open(request);
    };
}

AppWindow* WindowManager::open(const WindowRequest& request)
{
    std::optional<SessionFacts> facts;
    if (describeScene(request.scene, {}).presentsSession) {
        if (request.sessionID)
            facts = state_.session(request.scene, *request.sessionID);
        if (!facts) {
            dismissStale();
            return nullptr;
        }
    }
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

void WindowManager::dismissStale()
{
    if (state_.hasSessionRestoreRun())
        return;
    if (state_.runSessionRestore(opener()) == 0 && !favoritesWindow())
        open({ Scene::favorites, std::nullopt });
}

AppWindow* WindowManager::create(const WindowRequest& request, const std::optional<SessionFacts>& facts)
{
    QWidget* content = contentFactory_ ? contentFactory_(request, facts) : nullptr;
    if (!content)
        return nullptr;
    const SceneDescription scene = describeScene(request.scene, terminalDefaultSize_);
    auto* window = new AppWindow(request);
    window->setObjectName(windowIdentifier(request));
    window->setWindowTitle(scene.title);
    window->setContent(content);
    if (menuInstaller_)
        menuInstaller_(*window);

    applySize(*window, scene);
    fitOnScreen(*window, scene);
    bool frameRestored = false;
    const QString name = frameName(request, facts);
    if (!name.isEmpty()) {
        auto* autosaver = new WindowFrameAutosaver(window, name, defaults_);
        frameRestored = autosaver->restore() != WindowFrameAutosaver::Restored::nothing;
    }
    if (!frameRestored)
        place(*window, scene);

    connect(window, &AppWindow::shown, this, [this, window] { emit windowShown(window); });
    connect(window, &AppWindow::closed, this, [this, window] { windowClosed(window); });
    windows_.emplace_back(window);
    return window;
}

void WindowManager::applySize(AppWindow& window, const SceneDescription& scene)
{
    QWidget* content = window.centralWidget();
    const int menuHeight = window.menuWidget() ? window.menuWidget()->sizeHint().height() : 0;
    if (!scene.minimumSize.isEmpty())
        content->setMinimumSize(scene.minimumSize.toSize());
    if (scene.hasFixedSize) {
        if (!scene.defaultSize.isEmpty())
            content->setFixedSize(scene.defaultSize.toSize());
        window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    } else if (!scene.defaultSize.isEmpty()) {
        QSize size = scene.defaultSize.toSize() + QSize(0, menuHeight);
        // A default larger than a small screen opens at the screen's size instead.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        window.resize(size);
    }
}

void WindowManager::fitOnScreen(AppWindow& window, const SceneDescription& scene)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || scene.hasFixedSize)
        return;
    // At a large scale factor a minimum measured in cells or points can be wider or taller than the whole
    // screen; the window must still fit, so the minimum gives way first.
    const QSize available = screen->availableGeometry().size();
    QWidget* content = window.centralWidget();
    const int menuHeight = window.menuWidget() ? window.menuWidget()->sizeHint().height() : 0;
    const QSize room(available.width(), qMax(1, available.height() - menuHeight));
    if (content && (content->minimumWidth() > room.width() || content->minimumHeight() > room.height()))
        content->setMinimumSize(content->minimumSize().boundedTo(room));
    if (window.width() > available.width() || window.height() > available.height())
        window.resize(window.size().boundedTo(available));
}

void WindowManager::place(AppWindow& window, const SceneDescription& scene)
{
    if (scene.placement == ScenePlacement::platformDefault)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    const QSize size = scene.hasFixedSize ? window.sizeHint() : window.size();
    const int top = visible.top() + (visible.height() - size.height()) / 2;
    if (scene.placement == ScenePlacement::centred)
        window.move(visible.left() + (visible.width() - size.width()) / 2, top);
    else
        window.move(visible.left() + visible.width() - size.width(), top);
}

void WindowManager::dismissWindowsOfEndedSessions()
{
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
    std::erase_if(windows_, [window](const QPointer<AppWindow>& each) { return !each || each == window; });
    if (!request.sessionID || state_.isTerminating() || ApplicationTermination::isRequested()
        || !state_.session(request.scene, *request.sessionID))
        return;
    state_.closeSession(request.scene, *request.sessionID);
}

} // namespace tavren
