#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

class QAction;
class QToolBar;

#include <functional>

namespace tavren {

// Gives a widget whose content a screen reader cannot reach by itself (a painted view, a web page whose
// own tree stays empty) a read-only text object: `text` is asked for only while a reader reads.
void exposeAccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> text);

// Names the button a tool bar shows for `action` (an icon and a bare count say nothing by themselves).
void nameActionButton(QToolBar* bar, QAction* action, const QString& name);

// The words of an HTML text as a reader reads them: no tags, entities decoded, one line per block.
QString accessiblePlainText(const QString& html);

} // namespace tavren
