#include "shell/ui/TavrenClientApp.h"

#include "app/AppState.h"
#include "app/ApplicationTermination.h"
#include "chat/ChatSession.h"
#include "chat/ui/ClientChatView.h"
#include "connections/CommunityGuidelines.h"
#include "favorites/ui/FavoriteEditorPanel.h"
#include "forums/ForumsSession.h"
#include "forums/ui/ClientForumsView.h"
#include "mail/MailSession.h"
#include "mail/ui/ClientEmailView.h"
#include "mail/ui/WebViews.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "platform/SecretStore.h"
#include "platform/ui/AfterFirstFrame.h"
#include "platform/ui/AlertDecoration.h"
#include "platform/ui/KeyboardContextMenu.h"
#include "register/ui/CommunityGuidelinesGate.h"
#include "settings/MyAvatar.h"
#include "shell/ui/AppCommands.h"
#include "shell/ui/AppEvents.h"
#include "shell/ui/AppIcon.h"
#include "shell/ui/AppServices.h"
#include "shell/ui/AppStateAdapter.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/FavoritesView.h"
#include "shell/ui/LinkRouting.h"
#include "shell/ui/Scene.h"
#include "shell/ui/TerminalAppDelegate.h"
#include "shell/ui/TextSizes.h"
#include "shell/ui/TrayMenu.h"
#include "shell/ui/UnmatchedLinkAlert.h"
#include "shell/ui/WindowManager.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalWindow.h"
#include "updates/UpdateChecker.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <QApplication>
#include <QPointer>

namespace tavren {

TavrenClientApp::TavrenClientApp(
    Defaults& defaults, std::unique_ptr<AppShellState> state, const std::string& logFilePath, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , state_(state ? std::move(state) : AppStateAdapter::makeStandard(defaults))
    , services_(std::make_unique<AppServices>())
    , windows_(std::make_unique<WindowManager>(*state_, defaults))
{
    Log::setLogFilePath(logFilePath);
    Log::debug(
        [] { return "TavrenClient launching — version " + Log::appVersion() + ", " + Log::platform(); });
    registerDefaults(defaults_);
    installKeyboardContextMenus();
    installAlertDecoration();
    // The user's picture is announced to every window through the application's broadcasts.
    MyAvatar::setAnnouncer([](const QString& event) { AppEvents::shared().post(event); });

    commands_ = std::make_unique<AppCommands>(*state_, *windows_, defaults_, [this] { requestQuit(); });
    delegate_ = std::make_unique<TerminalAppDelegate>(*windows_, *services_);
    connect(delegate_.get(), &TerminalAppDelegate::quitRequested, this, &TavrenClientApp::requestQuit);

    windows_->setTerminalDefaultSize([] {
        const TerminalFont& font = TerminalFont::standard();
        return terminalDefaultSize(font.characterWidth(), font.lineHeight());
    });
    windows_->setMenuInstaller([this](AppWindow& window) { commands_->installMenus(window); });
    if (state_->appState())
        installFavoritesWindow(*state_->appState());
    connect(windows_.get(), &WindowManager::windowShown, this, &TavrenClientApp::windowShown);

    connect(qApp, &QCoreApplication::aboutToQuit, this, &TavrenClientApp::terminate);
    // The process's notifier works over the standard settings; an application over settings of its own
    // (a test's) leaves it alone.
    if (&defaults_ == &Defaults::standard())
        startNotifications();
}

void TavrenClientApp::startNotifications()
{
    notificationsStarted_ = true;
    ChatNotifier& notifier = ChatNotifier::shared();
    notifier.setApplicationHooks([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        [windows = QPointer<WindowManager>(windows_.get()), delegate = delegate_.get()] {
            AppWindow* last = windows ? windows->lastActiveWindow() : nullptr;
            if (last && last->isVisible())
                WindowManager::bringForward(last);
            else
                delegate->showBoardsFromDock();
        });
    connect(&notifier, &ChatNotifier::openChatFromNotification, this,
        [] { AppEvents::shared().post(QLatin1String(AppEvents::openChatFromNotification)); });
    AppState* appState = state_->appState();
    notifier.start(appState ? ChatNotifier::storeReadingFor(appState->favoritesStore().favorites())
                            : ChatNotifier::StoreReading::atStart);
}

TavrenClientApp::~TavrenClientApp()
{
    // The notifier outlives the application object: it must not reach for windows that are gone.
    if (notificationsStarted_)
        ChatNotifier::shared().setApplicationHooks(nullptr, nullptr);
    // Windows go before the state they show.
    windows_.reset();
}

void TavrenClientApp::installFavoritesWindow(AppState& appState)
{
    // The settings and software update windows stay with the window manager's own factory.
    windows_->setContentFactory(
        [this, &appState, handOn = windows_->contentFactory()](
            const WindowRequest& request, const std::optional<SessionFacts>& facts) -> QWidget* {
            if (request.scene == Scene::terminal && request.sessionID) {
                if (auto* session
                    = qobject_cast<TerminalSession*>(appState.terminalSession(*request.sessionID))) {
                    auto* terminal = new TerminalWindow(*session, &appState, &defaults_);
                    QPointer<WindowManager> windows(windows_.get());
                    terminal->onOpenChatWindow = [windows](const ChatWindowID& id) {
                        if (windows)
                            windows->open({ Scene::chat, id.sessionID });
                    };
                    terminal->onOpenMailWindow = [windows](const MailWindowID& id) {
                        if (windows)
                            windows->open({ Scene::mail, id.sessionID });
                    };
                    return terminal;
                }
            }
            if (request.scene == Scene::chat && request.sessionID) {
                if (auto* chat = qobject_cast<ChatSession*>(appState.chatSession(*request.sessionID)))
                    return new ClientChatView(*chat, appState, {}, &defaults_);
            }
            if (request.scene == Scene::mail && request.sessionID) {
                if (auto* mail = qobject_cast<MailSession*>(appState.mailSession(*request.sessionID))) {
                    ClientEmailViewServices services;
                    services.defaults = &defaults_;
                    // The view answers the menu's Save Message itself, as the home window's inbox does.
                    return new ClientEmailView(*mail, ClientEmailView::Pane::split, std::move(services));
                }
            }
            if (request.scene == Scene::forums && request.sessionID) {
                if (auto* forums = qobject_cast<ForumsSession*>(appState.forumsSession(*request.sessionID)))
                    return new ClientForumsView(*forums);
            }
            // A session of a kind this application does not show has no window.
            if (request.scene != Scene::favorites)
                return handOn ? handOn(request, facts) : nullptr;
            QPointer<WindowManager> windows(windows_.get());
            auto opener = [windows](Scene scene) {
                return [windows, scene](const QUuid& sessionID) {
                    if (windows)
                        windows->open({ scene, sessionID });
                };
            };
            FavoritesWindowModel::Hooks hooks;
            hooks.openTerminal = opener(Scene::terminal);
            hooks.openChat = opener(Scene::chat);
            hooks.openMail = opener(Scene::mail);
            hooks.openForums = opener(Scene::forums);
            hooks.openSettings = [windows] {
                if (windows)
                    windows->open({ Scene::settings, std::nullopt });
            };
            hooks.presentEditor
                = [](const std::optional<Favorite>& favorite, std::function<void(const Favorite&)> saved) {
                      FavoriteEditorPanel::present(favorite, std::move(saved));
                  };
            auto* view = new FavoritesView(appState, std::move(hooks));
            // A first launch: the guidelines cover the window until the user agrees.  An agreement the
            // keyring holds from another home takes the sheet away when the keyring answers, which the
            // window does not wait for.
            const bool acceptedHere = CommunityGuidelines::isAcceptedHere(defaults_);
            const QPointer<CommunityGuidelinesGate> gate = CommunityGuidelinesGate::apply(*view,
                !acceptedHere, [this] { CommunityGuidelines::accept(defaults_, SecretStore::preferred()); });
            if (gate)
                CommunityGuidelines::findInKeyring(defaults_, SecretStore::preferred(), gate, [gate] {
                    if (gate && !gate->hasAgreed())
                        gate->withdraw();
                });
            return view;
        });
}

void TavrenClientApp::registerDefaults(Defaults& defaults)
{
    TextSizes::registerDefaults(defaults);
    MailSession::registerMailDefaults(defaults);
    ChatNotifier::registerDefaults(defaults);
}

void TavrenClientApp::start(const QStringList& arguments)
{
    delegate_->openURLs(linksFromArguments(arguments));
    windows_->open({ Scene::favorites, std::nullopt });
    delegate_->applicationDidFinishLaunching();
}

void TavrenClientApp::requestQuit()
{
    delegate_->applicationShouldTerminate();
    QCoreApplication::quit();
}

void TavrenClientApp::terminate()
{
    if (terminated_)
        return;
    terminated_ = true;
    if (!ApplicationTermination::isRequested())
        delegate_->applicationShouldTerminate();
    state_->handleTermination();
    delegate_->applicationWillTerminate();
}

void TavrenClientApp::windowShown(AppWindow* window)
{
    if (!firstWindowFollowUpQueued_) {
        firstWindowFollowUpQueued_ = true;
        // Once the first window has been drawn: every window, the dock and Alt+Tab get our icon rather than
        // the desktop's generic one (drawing it at the window manager's four sizes and sending them to the
        // display, or reading the theme's index, is no part of that first frame), and the tray comes.
        AfterFirstFrame::call(*window, this, [this] {
            const QIcon icon = appIcon();
            QApplication::setWindowIcon(icon);
            installTray(icon);
        });
    }
    if (window->request().scene == Scene::favorites && !state_->hasSessionRestoreRun())
        state_->runSessionRestore(windows_->opener());
    registerWindow(window);
}

// Asking whether the desktop has a tray is a round trip on the session bus, and the icon and its menu are
// registered with the desktop in a few more: after the first window, which needs neither.
void TavrenClientApp::installTray(const QIcon& icon)
{
    if (tray_ || !TrayMenu::isAvailable())
        return;
    tray_ = std::make_unique<TrayMenu>(*delegate_, icon);
    // Like the Mac, the application stays when its last window closes while the tray can bring it back.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TavrenClientApp::registerWindow(AppWindow* window)
{
    services_->registeredBy = window;
    services_->favoritesOpener = [windows = windows_.get()] {
        windows->open({ Scene::favorites, std::nullopt });
    };
    // The checker lives as long as the process and keeps the first action it is given.
    UpdateChecker::shared().startDailyChecks(
        [windows = QPointer<WindowManager>(windows_.get())](const UpdateRelease&) {
            if (windows)
                windows->open({ Scene::softwareUpdate, std::nullopt });
        });
    services_->incomingLinkHandler = [this](const QUrl& url) { openIncomingURL(url); };
    // A "tavren:" link clicked in a message goes where the desktop's would.
    WebViews::setApplicationLinkHandler([this](const QUrl& url) { openIncomingURL(url); });
    for (const QUrl& url : services_->takePendingLinks())
        openIncomingURL(url);
}

void TavrenClientApp::openIncomingURL(const QUrl& url)
{
    const LinkRoute route = routeIncomingLink(url, *state_);
    if (route.forumsSession) {
        windows_->open({ Scene::forums, route.forumsSession });
        return;
    }
    windows_->showFavorites();
    if (route.unmatchedHost)
        showUnmatchedLinkAlert(windows_->favoritesWindow(), *route.unmatchedHost);
}

} // namespace tavren
