#pragma once

#include "shell/ui/AppShellState.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <string>

class QIcon;

namespace tavren {

class AppCommands;
class AppServices;
class AppState;
class AppWindow;
class Defaults;
class TerminalAppDelegate;
class TrayMenu;
class WindowManager;

// The application: it owns the one state, the windows, the menu commands and the delegate, registers the
// settings' defaults, and hands every shown window's actions to the process-wide services.
class TavrenClientApp : public QObject {
    Q_OBJECT

public:
    static constexpr const char* standardLogFilePath = "/tmp/tavren-client.log";

    // Runs the start-up steps: the log, the launch line, the defaults.  Without a state of its own it makes
    // the application state over `defaults`.  Tests give a log file of their own.
    explicit TavrenClientApp(Defaults& defaults, std::unique_ptr<AppShellState> state = nullptr,
        const std::string& logFilePath = standardLogFilePath, QObject* parent = nullptr);
    ~TavrenClientApp() override;

    // The defaults of the text sizes, the mail settings and the notification settings.
    static void registerDefaults(Defaults& defaults);

    // Queues the links among the arguments and opens the favourites window, which then handles them.
    void start(const QStringList& arguments);
    // The Quit command, the tray's Quit, SIGTERM and SIGINT: the terminating flag, then the end of the loop.
    void requestQuit();
    // What runs when the application is about to quit, by whichever way; once.
    void terminate();

    void openIncomingURL(const QUrl& url);

    AppShellState& state() { return *state_; }
    AppServices& services() { return *services_; }
    WindowManager& windows() { return *windows_; }
    AppCommands& commands() { return *commands_; }
    TerminalAppDelegate& delegate() { return *delegate_; }

private:
    // The chat notifier: how it tells and takes the focus, the home window's broadcast, its start.
    void startNotifications();
    // The favourites window over the application state, in place of its placeholder.
    void installFavoritesWindow(AppState& appState);
    void windowShown(AppWindow* window);
    void installTray(const QIcon& icon);
    void registerWindow(AppWindow* window);

    Defaults& defaults_;
    std::unique_ptr<AppShellState> state_;
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<WindowManager> windows_;
    std::unique_ptr<AppCommands> commands_;
    std::unique_ptr<TerminalAppDelegate> delegate_;
    std::unique_ptr<TrayMenu> tray_;
    bool terminated_ = false;
    bool notificationsStarted_ = false;
    bool firstWindowFollowUpQueued_ = false;
};

} // namespace tavren
