#pragma once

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

enum class AppMenu { file, edit, view, window, help };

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
};

// In menu order, menu by menu.
const std::vector<MenuCommandDescription>& menuCommands();
const MenuCommandDescription& describeMenuCommand(MenuCommand command);
QString menuTitle(AppMenu menu);

// "Raw Source ✓" while the raw source is shown; every other title as declared.
QString menuTitle(MenuCommand command, bool rawSourceVisible);

// ⌘ → Ctrl (Ctrl+Shift in terminal windows), ⌥ → Alt, ⇧ → Shift.  Empty where the command has no shortcut, or
// where the sequence would take a key the terminal view itself answers (its copy, paste, find…).
QList<QKeySequence> linuxShortcuts(MenuCommand command, WindowContext context);

// The terminal view's own Ctrl+Shift keys, which no menu command may take in a terminal window.
const QList<QKeySequence>& terminalViewKeys();

// Every command is always available; the windows that receive a broadcast decide what it means for them.
bool isMenuCommandEnabled(MenuCommand command);

} // namespace tavren
