/*
 * One fixed table describes every command, and the other functions derive from it what a menu
 * needs: the title, the text with its mnemonic and the key sequences. Shortcuts are translated in
 * two steps, the character to a Qt key and then the modifiers according to the kind of window;
 * keys the terminal view needs are taken out last. Only the raw source title and the enabled state
 * depend on what a window is showing.
 */
#include "shell/ui/MenuCommands.h"

namespace tavren {
namespace {

Qt::Key keyFor(char key)
{
    // Qt numbers its letter and digit keys consecutively, so the distance carries over: 't' is 19
    // after 'a' and gives Key_T. Upper-case letters are not covered and end as Key_unknown.
    if (key >= 'a' && key <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + (key - 'a'));
    if (key >= '0' && key <= '9')
        return static_cast<Qt::Key>(Qt::Key_0 + (key - '0'));
    switch (key) {
    case '+':
        return Qt::Key_Plus;
    case '-':
        return Qt::Key_Minus;
    case ',':
        return Qt::Key_Comma;
    default:
        return Qt::Key_unknown;
    }
}

QKeySequence sequenceFor(const MacShortcut& shortcut, WindowContext context, Qt::Key key)
{
    // The 'w' of Close Window becomes Ctrl+W in an ordinary window and Ctrl+Shift+W in a terminal
    // one. A shortcut that already has Shift comes out the same in both.
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    if (shortcut.shift || context == WindowContext::terminal)
        modifiers |= Qt::ShiftModifier;
    if (shortcut.option)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

} // namespace

const std::vector<MenuCommandDescription>& menuCommands()
{
    // Built on first use and kept until the program ends, so references to its rows stay valid.
    // The flags after a shortcut's key are Shift, then Option. The order of the rows is the order
    // in the menus, so a new row belongs beside the others of its menu.
    static const std::vector<MenuCommandDescription> commands = {
        { MenuCommand::newLocalShell, AppMenu::file, "New Local Shell", {}, MacShortcut { 't', true, false },
            false, u'N' },
        { MenuCommand::saveMessage, AppMenu::file, "Save Message...", {}, MacShortcut { 's', false, true },
            true, u'S' },
        // The Mac gives every application these two; a Linux window has to offer them itself.
        { MenuCommand::closeWindow, AppMenu::file, "Close Window", {}, MacShortcut { 'w' }, true, u'C' },
        { MenuCommand::quit, AppMenu::file, "Quit", {}, MacShortcut { 'q' }, false, u'Q' },
        { MenuCommand::pasteAsQuotation, AppMenu::edit, "Paste as Quotation", {}, MacShortcut { 'v', true },
            true, u'Q' },
        { MenuCommand::settings, AppMenu::edit, "Settings…", {}, MacShortcut { ',' }, true, u'n' },
        { MenuCommand::rawSource, AppMenu::view, "Raw Source", "doc.plaintext",
            MacShortcut { 'u', false, true }, false, u'R' },
        { MenuCommand::defaultFontSize, AppMenu::view, "Default Font Size", "textformat.size",
            MacShortcut { '0' }, false, u'D' },
        { MenuCommand::bigger, AppMenu::view, "Bigger", "textformat.size.larger", MacShortcut { '+' }, false,
            u'B' },
        { MenuCommand::smaller, AppMenu::view, "Smaller", "textformat.size.smaller", MacShortcut { '-' },
            false, u'm' },
        { MenuCommand::favorites, AppMenu::window, "Favorites", {}, MacShortcut { '1' }, false, u'F' },
        { MenuCommand::about, AppMenu::help, "About Tavren Terminal", {}, std::nullopt, false, u'A' },
        { MenuCommand::checkForUpdates, AppMenu::help, "Check for Updates…", {}, std::nullopt, false, u'U' },
    };
    return commands;
}

const MenuCommandDescription& describeMenuCommand(MenuCommand command)
{
    for (const MenuCommandDescription& each : menuCommands()) {
        if (each.command == command)
            return each;
    }
    // Each command has a row today, so this line is not reached. A command added without one would
    // silently pass for the first row, New Local Shell.
    return menuCommands().front();
}

QString menuTitle(AppMenu menu)
{
    switch (menu) {
    case AppMenu::file:
        return QStringLiteral("&File");
    case AppMenu::edit:
        return QStringLiteral("&Edit");
    case AppMenu::view:
        return QStringLiteral("&View");
    case AppMenu::message:
        return QStringLiteral("&Message");
    case AppMenu::window:
        return QStringLiteral("&Window");
    case AppMenu::help:
        return QStringLiteral("&Help");
    }
    return {};
}

QString menuTitle(MenuCommand command, bool rawSourceVisible)
{
    if (command == MenuCommand::rawSource && rawSourceVisible)
        return QStringLiteral("Raw Source \u2713");
    return describeMenuCommand(command).title;
}

QString withMnemonic(const QString& title, QChar mnemonic)
{
    QString text = title;
    // Doubling comes before the marker is inserted; the other way round, the marker itself would
    // be doubled and show as a plain ampersand.
    text.replace(u'&', QStringLiteral("&&"));
    // The search is case-sensitive and takes the first match: 'n' turns "Settings…" into
    // "Setti&ngs…". A null or absent letter leaves the title unmarked.
    const qsizetype at = mnemonic.isNull() ? -1 : text.indexOf(mnemonic);
    if (at >= 0)
        text.insert(at, u'&');
    return text;
}

QString menuItemText(MenuCommand command, bool rawSourceVisible)
{
    return withMnemonic(menuTitle(command, rawSourceVisible), describeMenuCommand(command).mnemonic);
}

const QList<QKeySequence>& terminalViewKeys()
{
    // A key the terminal view comes to answer has to be added here as well, or a menu command
    // could take it.
    static const QList<QKeySequence> keys = {
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
    };
    return keys;
}

QList<QKeySequence> linuxShortcuts(MenuCommand command, WindowContext context)
{
    // The reference points into the static table, so it remains valid after the call.
    const std::optional<MacShortcut>& shortcut = describeMenuCommand(command).shortcut;
    if (!shortcut)
        return {};
    // The sequence from the table comes first and any alternative after it.
    QList<QKeySequence> sequences { sequenceFor(*shortcut, context, keyFor(shortcut->key)) };
    // Linux programs zoom in on the =/+ key without Shift as well.
    if (command == MenuCommand::bigger)
        sequences.append(sequenceFor(*shortcut, context, Qt::Key_Equal));
    // The filter has to follow the translation, since it compares finished sequences. Paste as
    // Quotation becomes Ctrl+Shift+V, which is the terminal's own, and so ends up with no shortcut
    // in a terminal window.
    if (context == WindowContext::terminal) {
        sequences.removeIf([](const QKeySequence& each) { return terminalViewKeys().contains(each); });
    }
    return sequences;
}

bool isMenuCommandEnabled(MenuCommand command, const CommandWindow& window)
{
    switch (command) {
    case MenuCommand::saveMessage:
        return window.scene == Scene::mail;
    case MenuCommand::rawSource:
        // This depends on the message and not on the scene, so the command also works where a
        // message is embedded in another kind of window.
        return window.showsMessage;
    case MenuCommand::pasteAsQuotation:
        return false;
    // A new command is enabled everywhere until it gets a case of its own.
    default:
        return true;
    }
}

} // namespace tavren
