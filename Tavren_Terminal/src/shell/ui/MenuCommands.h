#pragma once

#include "shell/ui/Scene.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tavren {

// The application's menu commands as data: where each sits, its exact title, its symbol and its shortcut as
// the Mac writes it, and the Linux key sequence that stands for it in each kind of window.
enum class MenuCommand {
    newLocalShell,
    saveMessage,
    closeWindow,
    quit,
    pasteAsQuotation,
    settings,
    rawSource,
    defaultFontSize,
    bigger,
    smaller,
    favorites,
    about,
    checkForUpdates,
};

// The Message menu is the mail window's own; every other window has the five others.
enum class AppMenu { file, edit, view, message, window, help };

// Windows that hold a terminal view take Ctrl+letter as terminal input, so their shortcuts use Ctrl+Shift.
enum class WindowContext { ordinary, terminal };

struct MacShortcut {
    char key = 0; // lower case, as the Mac menu declares it
    bool shift = false;
    bool option = false;
};

struct MenuCommandDescription {
    MenuCommand command;
    AppMenu menu;
    QString title;
    QString symbol; // empty: no icon
    std::optional<MacShortcut> shortcut;
    bool separatorBefore = false;
    QChar mnemonic; // the title's letter that Alt reaches, unique within its menu
};

// In menu order, menu by menu.
const std::vector<MenuCommandDescription>& menuCommands();
const MenuCommandDescription& describeMenuCommand(MenuCommand command);
QString menuTitle(AppMenu menu);

// A title with its mnemonic marked, as a menu item shows it: "&New Local Shell".  Ampersands of the title
// itself are doubled so that they show.
QString withMnemonic(const QString& title, QChar mnemonic);
// The item text of a command: its title (with the check mark) and its mnemonic.
QString menuItemText(MenuCommand command, bool rawSourceVisible);

// "Raw Source ✓" while the raw source is shown; every other title as declared.
QString menuTitle(MenuCommand command, bool rawSourceVisible);

// ⌘ → Ctrl (Ctrl+Shift in terminal windows), ⌥ → Alt, ⇧ → Shift.  Empty where the command has no shortcut, or
// where the sequence would take a key the terminal view itself answers (its copy, paste, find…).
QList<QKeySequence> linuxShortcuts(MenuCommand command, WindowContext context);

// The terminal view's own Ctrl+Shift keys, which no menu command may take in a terminal window.
const QList<QKeySequence>& terminalViewKeys();

// What the active window is, as far as the commands care.
struct CommandWindow {
    Scene scene = Scene::favorites;
    bool showsMessage = false; // a message is on screen (the mail window's, or one embedded elsewhere)
};

// Whether a command can do anything in that window.  The mail commands need a mail window (Raw Source: a
// message on screen); Paste as Quotation needs a draft, whose window carries no menu bar of these.
bool isMenuCommandEnabled(MenuCommand command, const CommandWindow& window);

} // namespace tavren
