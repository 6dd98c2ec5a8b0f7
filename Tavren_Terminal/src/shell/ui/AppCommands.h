#pragma once

#include "shell/ui/MenuCommands.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <map>

class QAction;
class QMenu;

namespace tavren {

class AppShellState;
class AppWindow;
class Defaults;
class WindowManager;

// The menu commands and the menus every top-level window carries.  Each command is one shared action per kind
// of window (ordinary windows and terminal windows differ only in their shortcuts); every window's menu bar
// holds the same actions, so a title or check mark changes everywhere at once.  Commands act on the active
// window where they need one.
class AppCommands : public QObject {
    Q_OBJECT

public:
    AppCommands(AppShellState& state, WindowManager& windows, Defaults& defaults, std::function<void()> quit,
        QObject* parent = nullptr);

    QAction* action(MenuCommand command, WindowContext context);
    void installMenus(AppWindow& window);

    // Runs a command as its menu item does; `keyWindow` is the active window, if any.
    void perform(MenuCommand command, QWidget* keyWindow);

    bool isRawSourceVisible() const { return rawSourceVisible_; }

private:
    QAction* makeAction(MenuCommand command, WindowContext context);
    void fillWindowList(QMenu& menu, QAction* divider);
    void openLocalShell();
    void resetTextSizes(QWidget* keyWindow);
    void about(QWidget* keyWindow);

    AppShellState& state_;
    WindowManager& windows_;
    Defaults& defaults_;
    std::function<void()> quit_;
    bool rawSourceVisible_ = false;
    std::map<std::pair<WindowContext, MenuCommand>, QAction*> actions_;
};

} // namespace tavren
