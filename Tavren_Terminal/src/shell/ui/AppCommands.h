#pragma once

#include "shell/ui/EditCommands.h"
#include "shell/ui/MenuCommands.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;

namespace tavren {

class AppShellState;
class AppWindow;
class ClientEmailView;
class Defaults;
class WindowManager;

// The menu commands and the menus every top-level window carries.  Each window has actions of its own, so
// that its menu bar is whole whether or not it is active, its shortcuts are its own (terminal windows use
// Ctrl+Shift) and an item that cannot apply in it is disabled there.  A title or check mark that changes
// changes in every window.
class AppCommands : public QObject {
    Q_OBJECT

public:
    AppCommands(AppShellState& state, WindowManager& windows, Defaults& defaults, std::function<void()> quit,
        QObject* parent = nullptr);

    // The window's own action for a command; none before its menus are installed.
    static QAction* action(MenuCommand command, const AppWindow& window);
    void installMenus(AppWindow& window);
    // Enables the window's items by what can apply in it now.
    static void refreshEnabled(AppWindow& window);

    // Runs a command as its menu item does; `keyWindow` is the active window, if any.
    void perform(MenuCommand command, QWidget* keyWindow);

    bool isRawSourceVisible() const { return rawSourceVisible_; }

    // The mail window's Message menu: its toolbar's commands with their names and keys.
    static void addMessageMenu(QMenu& menu, const ClientEmailView& mail);

private:
    QAction* makeAction(MenuCommand command, AppWindow& window);
    void addEditItems(QMenu& menu, AppWindow& window);
    // The menu commands alone, without the Edit items.
    static void refreshCommandsEnabled(AppWindow& window);
    void fillWindowList(QMenu& menu, QAction* divider);
    void openLocalShell();
    void resetTextSizes(QWidget* keyWindow);
    void about(QWidget* keyWindow);

    AppShellState& state_;
    WindowManager& windows_;
    Defaults& defaults_;
    std::function<void()> quit_;
    bool rawSourceVisible_ = false;
    std::vector<QPointer<QAction>> rawSourceActions_;
};

} // namespace tavren
