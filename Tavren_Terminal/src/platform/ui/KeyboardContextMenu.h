#pragma once

class QKeyEvent;
class QWidget;

namespace tavren {

// Shift+F10, the other key that opens the focused thing's menu on Linux desktops beside the Menu key.
bool isContextMenuShortcut(const QKeyEvent* event);
// Opens `widget`'s context menu as the Menu key does: a keyboard context-menu event at its middle.
void openKeyboardContextMenu(QWidget* widget);
// Makes Shift+F10 open the focused widget's menu in every window of the program, as the Menu key does
// (Qt turns only the latter into a context-menu event).  Safe to call more than once.
void installKeyboardContextMenus();

} // namespace tavren
