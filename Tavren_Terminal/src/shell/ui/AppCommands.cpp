#include "shell/ui/AppCommands.h"

#include "mail/ui/ComposeWindow.h"
#include "platform/Defaults.h"
#include "platform/ui/Symbols.h"
#include "shell/ui/AppEvents.h"
#include "shell/ui/AppShellState.h"
#include "shell/ui/AppWindow.h"
#include "shell/ui/Scene.h"
#include "shell/ui/TextSizes.h"
#include "shell/ui/WindowManager.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace tavren {

AppCommands::AppCommands(AppShellState& state, WindowManager& windows, Defaults& defaults,
    std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , state_(state)
    , windows_(windows)
    , defaults_(defaults)
    , quit_(std::move(quit))
{
}

QAction* AppCommands::action(MenuCommand command, WindowContext context)
{
    const auto key = std::make_pair(context, command);
    auto found = actions_.find(key);
    if (found == actions_.end())
        found = actions_.emplace(key, makeAction(command, context)).first;
    return found->second;
}

QAction* AppCommands::makeAction(MenuCommand command, WindowContext context)
{
    const MenuCommandDescription& description = describeMenuCommand(command);
    auto* action = new QAction(menuTitle(command, rawSourceVisible_), this);
    action->setShortcuts(linuxShortcuts(command, context));
    action->setEnabled(isMenuCommandEnabled(command));
    if (!description.symbol.isEmpty())
        action->setIcon(symbolIcon(description.symbol));
    if (command == MenuCommand::quit)
        action->setMenuRole(QAction::QuitRole);
    connect(action, &QAction::triggered, this,
        [this, command] { perform(command, QApplication::activeWindow()); });
    return action;
}

void AppCommands::installMenus(AppWindow& window)
{
    QMenuBar* bar = window.menuBar();
    std::map<AppMenu, QMenu*> menus;
    for (AppMenu menu : { AppMenu::file, AppMenu::edit, AppMenu::view, AppMenu::window, AppMenu::help })
        menus[menu] = bar->addMenu(menuTitle(menu));
    for (const MenuCommandDescription& each : menuCommands()) {
        QMenu* menu = menus[each.menu];
        if (each.separatorBefore)
            menu->addSeparator();
        menu->addAction(action(each.command, window.context()));
    }
    // After "Favorites" and a divider, the Window menu lists the open windows.
    QMenu* windowMenu = menus[AppMenu::window];
    QAction* divider = windowMenu->addSeparator();
    connect(windowMenu, &QMenu::aboutToShow, windowMenu,
        [this, windowMenu, divider] { fillWindowList(*windowMenu, divider); });
}

void AppCommands::fillWindowList(QMenu& menu, QAction* divider)
{
    const QList<QAction*> actions = menu.actions();
    for (qsizetype index = actions.indexOf(divider) + 1; index < actions.size(); ++index) {
        menu.removeAction(actions[index]);
        actions[index]->deleteLater();
    }
    for (AppWindow* window : windows_.windows()) {
        // "Favorites" above the divider already brings that window forward.
        if (window->request().scene == Scene::favorites)
            continue;
        QAction* item = menu.addAction(window->windowTitle());
        item->setCheckable(true);
        item->setChecked(window == QApplication::activeWindow());
        connect(item, &QAction::triggered, window, [window] { WindowManager::bringForward(window); });
    }
}

void AppCommands::perform(MenuCommand command, QWidget* keyWindow)
{
    switch (command) {
    case MenuCommand::newLocalShell:
        openLocalShell();
        break;
    case MenuCommand::saveMessage:
        AppEvents::shared().post(AppEvents::saveAsEml);
        break;
    case MenuCommand::closeWindow:
        if (keyWindow)
            keyWindow->close();
        break;
    case MenuCommand::quit:
        if (quit_)
            quit_();
        break;
    case MenuCommand::pasteAsQuotation:
        AppEvents::shared().post(AppEvents::pasteAsQuotation);
        // Into the draft in front only, never into every open one.
        ComposeWindow::pasteAsQuotationInActiveWindow();
        break;
    case MenuCommand::settings:
        windows_.open({ Scene::settings, std::nullopt });
        break;
    case MenuCommand::rawSource:
        rawSourceVisible_ = !rawSourceVisible_;
        for (auto& [key, each] : actions_) {
            if (key.second == MenuCommand::rawSource)
                each->setText(menuTitle(MenuCommand::rawSource, rawSourceVisible_));
        }
        AppEvents::shared().post(AppEvents::showRawSource);
        break;
    case MenuCommand::defaultFontSize:
        resetTextSizes(keyWindow);
        break;
    case MenuCommand::bigger:
        TextSizes::read(defaults_).bigger().write(defaults_);
        break;
    case MenuCommand::smaller:
        TextSizes::read(defaults_).smaller().write(defaults_);
        break;
    case MenuCommand::favorites:
        windows_.showFavorites();
        break;
    case MenuCommand::about:
        about(keyWindow);
        break;
    case MenuCommand::checkForUpdates:
        windows_.open({ Scene::softwareUpdate, std::nullopt });
        AppEvents::shared().post(AppEvents::checkForUpdates);
        break;
    }
}

void AppCommands::openLocalShell()
{
    windows_.open({ Scene::terminal, state_.createLocalTerminalSession() });
}

void AppCommands::resetTextSizes(QWidget* keyWindow)
{
    const TextSizes sizes = TextSizes::defaults();
    sizes.write(defaults_);
    if (!keyWindow)
        return;
    const TerminalFont font(QStringLiteral("Menlo"), sizes.terminal);
    const QSize content = defaultFontContentSize(font.characterWidth(), font.lineHeight()).toSize();
    // A maximised window would keep its size: it comes back to the default size instead.
    if (keyWindow->isMaximized() || keyWindow->isFullScreen())
        keyWindow->showNormal();
    auto* window = qobject_cast<AppWindow*>(keyWindow);
    const int menuHeight = window && window->menuWidget() ? window->menuWidget()->height() : 0;
    keyWindow->resize(content + QSize(0, menuHeight));
}

void AppCommands::about(QWidget* keyWindow)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Tavren Terminal"),
        QStringLiteral("Tavren Terminal\nVersion ") + QString::fromStdString(Log::appVersion()),
        QMessageBox::Ok, keyWindow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace tavren
