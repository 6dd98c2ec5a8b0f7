/*
 * Builds each window's menu bar and carries out what its items ask for. Every window gets its own
 * actions, tagged with the command's number in a dynamic property, and later lookups and enabling
 * find them by that tag instead of through a stored table. A menu command ends in perform with the
 * window active at that moment, while an Edit item acts on the focus widget of the window it
 * belongs to. Enabled states are worked out when the menus are installed and again each time one
 * is about to open. The raw-source flag and its list of actions span the windows, so one toggle
 * renames the item everywhere.
 */
#include "shell/ui/AppCommands.h"

#include "mail/ui/ClientEmailView.h"
#include "mail/ui/ComposeWindow.h"
#include "mail/ui/EmailDetailView.h"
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
namespace {

// Both tags hold an enum value as an int, so they need separate names: with one shared name, a
// number from one enum could be read as the other's command.
const char* const commandProperty = "tavrenMenuCommand";
const char* const editProperty = "tavrenEditCommand";

// Shown in the menu, taken by the widgets themselves.
void showKeysOnly(QAction& action, const QList<QKeySequence>& keys)
{
    action.setShortcuts(keys);
    // With the window context the action would claim the key before the focused widget saw it.
    action.setShortcutContext(Qt::WidgetShortcut);
}

CommandWindow commandWindowOf(const AppWindow& window)
{
    CommandWindow facts;
    facts.scene = window.request().scene;
    for (const EmailDetailView* message : window.findChildren<EmailDetailView*>()) {
        // A view inside a hidden parent counts as not visible, so a message in a hidden pane does
        // not set the fact.
        if (message->isVisible())
            facts.showsMessage = true;
    }
    return facts;
}

} // namespace

// The state, window manager and defaults are kept by reference and must outlive this object. The
// quit function may be empty; perform then does nothing for that command.
AppCommands::AppCommands(AppShellState& state, WindowManager& windows, Defaults& defaults,
    std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , state_(state)
    , windows_(windows)
    , defaults_(defaults)
    , quit_(std::move(quit))
{
}

// Searches the window's whole child tree, which works because makeAction parents its actions to
// the window.
QAction* AppCommands::action(MenuCommand command, const AppWindow& window)
{
    for (QAction* each : window.findChildren<QAction*>()) {
        const QVariant tag = each->property(commandProperty);
        // The validity test matters: an untagged action yields an invalid variant that converts to
        // 0 and would pass for the command numbered 0.
        if (tag.isValid() && tag.toInt() == int(command))
            return each;
    }
    return nullptr;
}

QAction* AppCommands::makeAction(MenuCommand command, AppWindow& window)
{
    const MenuCommandDescription& description = describeMenuCommand(command);
    // The text takes the present raw-source state, so a window opened after a toggle starts with
    // the right wording.
    auto* action = new QAction(menuItemText(command, rawSourceVisible_), &window);
    action->setProperty(commandProperty, int(command));
    action->setShortcuts(linuxShortcuts(command, window.context()));
    action->setShortcutContext(Qt::WindowShortcut);
    if (!description.symbol.isEmpty())
        action->setIcon(symbolIcon(description.symbol));
    if (command == MenuCommand::quit)
        action->setMenuRole(QAction::QuitRole);
    // The window owns the action and may be destroyed first, so the list holds guarded pointers
    // that turn null by themselves.
    if (command == MenuCommand::rawSource)
        rawSourceActions_.emplace_back(action);
    // The active window is looked up when the item is triggered, not when it is made, and can be
    // null if no window of the application is active.
    connect(action, &QAction::triggered, this,
        [this, command] { perform(command, QApplication::activeWindow()); });
    // The window takes the keys even while its menu bar is hidden or not yet shown.
    window.addAction(action);
    return action;
}

void AppCommands::installMenus(AppWindow& window)
{
    QMenuBar* bar = window.menuBar();
    std::map<AppMenu, QMenu*> menus;
    // The central widget has to be set before this call, or a mail window gets no Message menu.
    auto* mail = qobject_cast<ClientEmailView*>(window.centralWidget());
    // This list sets the order of the menu bar; the map is just for lookup.
    for (AppMenu menu :
        { AppMenu::file, AppMenu::edit, AppMenu::view, AppMenu::message, AppMenu::window, AppMenu::help }) {
        if (menu == AppMenu::message && !mail)
            continue;
        menus[menu] = bar->addMenu(menuTitle(menu));
    }
    // Added ahead of the commands, so a command that belongs to the Edit menu lands below these
    // items.
    addEditItems(*menus[AppMenu::edit], window);
    for (const MenuCommandDescription& each : menuCommands()) {
        // Every command's menu must have been created above, because the lookup gives a null
        // pointer for a missing one.
        QMenu* menu = menus[each.menu];
        if (each.separatorBefore)
            menu->addSeparator();
        menu->addAction(makeAction(each.command, window));
    }
    if (mail)
        addMessageMenu(*menus[AppMenu::message], *mail);
    for (auto& [kind, menu] : menus) {
        QPointer<AppWindow> owner(&window);
        connect(menu, &QMenu::aboutToShow, menu, [owner] {
            if (owner)
                refreshEnabled(*owner);
        });
    }
    // After "Favorites" and a divider, the Window menu lists the open windows.
    QMenu* windowMenu = menus[AppMenu::window];
    // Has to come after the commands of this menu: fillWindowList deletes everything that follows
    // the divider.
    QAction* divider = windowMenu->addSeparator();
    connect(windowMenu, &QMenu::aboutToShow, windowMenu,
        [this, windowMenu, divider] { fillWindowList(*windowMenu, divider); });
    // Only the commands, whose keys work while their menu is closed.  The Edit items take no keys and are
    // set as their menu opens; asking now whether there is text to paste would, on X, load every
    // image-format plugin with each new window.
    refreshCommandsEnabled(window);
}

void AppCommands::addEditItems(QMenu& menu, AppWindow& window)
{
    const bool terminal = window.context() == WindowContext::terminal;
    for (const EditCommandDescription& each : editCommands()) {
        // Terminal windows leave out the Edit commands that are not marked for them.
        if (terminal && !each.inTerminalWindows)
            continue;
        if (each.separatorBefore)
            menu.addSeparator();
        QAction* action = menu.addAction(each.text);
        action->setProperty(editProperty, int(each.command));
        showKeysOnly(*action, editCommandKeys(each.command, terminal));
        QPointer<AppWindow> owner(&window);
        const EditCommand command = each.command;
        // The focus widget is read at the moment of the click, so the command reaches the field in
        // use then, and a window already gone is skipped.
        connect(action, &QAction::triggered, action, [owner, command] {
            if (owner)
                EditTarget(owner->focusWidget(), owner).perform(command);
        });
    }
}

// The mail window's own commands, which its toolbar shows as icons: here they have their names and keys.
// The items follow the toolbar's actions, which keep the keys and the enabled state.
void AppCommands::addMessageMenu(QMenu& menu, const ClientEmailView& mail)
{
    // A null text stands for a separator. A text whose action is null is left out of the menu.
    const std::pair<QAction*, const char*> items[] = {
        { mail.composeAction(), "&New Message" },
        { nullptr, nullptr },
        { mail.replyAction(), "&Reply" },
        { mail.replyAllAction(), "Reply &All" },
        { mail.forwardAction(), "&Forward" },
        { nullptr, nullptr },
        { mail.deleteAction(), "&Delete" },
    };
    for (const auto& [source, text] : items) {
        if (!text) {
            menu.addSeparator();
            continue;
        }
        if (!source)
            continue;
        QAction* item = menu.addAction(source->icon(), QString::fromUtf8(text));
        showKeysOnly(*item, source->shortcuts());
        item->setEnabled(source->isEnabled());
        // The copying runs one way, from toolbar action to item, so it cannot loop. With the item
        // as context, the connection ends when the menu's item is destroyed.
        connect(source, &QAction::changed, item, [item, source] {
            item->setEnabled(source->isEnabled());
            showKeysOnly(*item, source->shortcuts());
        });
        // Triggering the toolbar's action, not a handler of its own, keeps both routes on the same
        // code.
        connect(item, &QAction::triggered, source, [source] {
            if (source->isEnabled())
                source->trigger();
        });
    }
}

void AppCommands::refreshEnabled(AppWindow& window)
{
    refreshCommandsEnabled(window);
    // The field that has, or will get, the keyboard in this window, whichever window is active.
    const EditTarget target(window.focusWidget(), &window);
    for (QAction* each : window.findChildren<QAction*>()) {
        if (const QVariant edit = each->property(editProperty); edit.isValid())
            each->setEnabled(target.canPerform(EditCommand(edit.toInt())));
    }
}

void AppCommands::refreshCommandsEnabled(AppWindow& window)
{
    // Gathered once per pass, so all commands are judged by the same facts.
    const CommandWindow facts = commandWindowOf(window);
    for (QAction* each : window.findChildren<QAction*>()) {
        if (const QVariant tag = each->property(commandProperty); tag.isValid())
            each->setEnabled(isMenuCommandEnabled(MenuCommand(tag.toInt()), facts));
    }
}

void AppCommands::fillWindowList(QMenu& menu, QAction* divider)
{
    // A copy of the list, so removing actions from the menu does not shift the indexes. With the
    // divider at index 3 of 6 actions, those at 4 and 5 are removed.
    const QList<QAction*> actions = menu.actions();
    for (qsizetype index = actions.indexOf(divider) + 1; index < actions.size(); ++index) {
        menu.removeAction(actions[index]);
        // Removing an action from a menu does not delete it. Deletion waits for the event loop, in
        // case the action is still in use.
        actions[index]->deleteLater();
    }
    for (AppWindow* window : windows_.windows()) {
        // "Favorites" above the divider already brings that window forward.
        if (window->request().scene == Scene::favorites)
            continue;
        QAction* item = menu.addAction(window->windowTitle());
        item->setCheckable(true);
        item->setChecked(window == QApplication::activeWindow());
        // The listed window is the connection's context, so an item whose window has closed since
        // the menu opened does nothing.
        connect(item, &QAction::triggered, window, [window] { WindowManager::bringForward(window); });
    }
}

// The key window may be null: closing is then skipped, and the helpers that receive it cope with
// null themselves.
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
        // The flag flips before the texts are renewed and the event is posted, so a listener that
        // asks isRawSourceVisible gets the new state.
        rawSourceVisible_ = !rawSourceVisible_;
        // Actions of closed windows are dropped first, since the loop below dereferences every
        // entry.
        std::erase_if(rawSourceActions_, [](const QPointer<QAction>& each) { return each.isNull(); });
        for (const QPointer<QAction>& each : rawSourceActions_)
            each->setText(menuItemText(MenuCommand::rawSource, rawSourceVisible_));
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
        // Opened before the event is posted, so that anything the window sets up to listen while
        // opening is in place by then.
        windows_.open({ Scene::softwareUpdate, std::nullopt });
        AppEvents::shared().post(AppEvents::checkForUpdates);
        break;
    }
}

void AppCommands::openLocalShell()
{
    // The session is created first, because the window request carries its identifier.
    windows_.open({ Scene::terminal, state_.createLocalTerminalSession() });
}

void AppCommands::resetTextSizes(QWidget* keyWindow)
{
    const TextSizes sizes = TextSizes::defaults();
    // The default sizes are stored even when there is no window to resize.
    sizes.write(defaults_);
    if (!keyWindow)
        return;
    // Measured at the size just restored, so the window is fitted to the default text and not to
    // the text it showed before.
    const TerminalFont font(QStringLiteral("Menlo"), sizes.terminal);
    const QSize content = defaultFontContentSize(font.characterWidth(), font.lineHeight()).toSize();
    // A maximised window would keep its size: it comes back to the default size instead.
    if (keyWindow->isMaximized() || keyWindow->isFullScreen())
        keyWindow->showNormal();
    auto* window = qobject_cast<AppWindow*>(keyWindow);
    // Resizing covers the menu bar too, so its height is added: a content height of 600 under a
    // bar of 24 makes 624. A window without a bar, or of another type, adds 0.
    const int menuHeight = window && window->menuWidget() ? window->menuWidget()->height() : 0;
    keyWindow->resize(content + QSize(0, menuHeight));
}

void AppCommands::about(QWidget* keyWindow)
{
    // Shown without blocking, so the box lives on the heap and deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Tavren Terminal"),
        QStringLiteral("Tavren Terminal\nVersion ") + QString::fromStdString(Log::appVersion()),
        QMessageBox::Ok, keyWindow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace tavren
