/*
 * Turns Shift+F10 into a keyboard context-menu event for the widget that has the focus, through
 * one filter on the application object. The filter matches the key press on that widget, sends it
 * the new event and swallows the key.
 */
#include "platform/ui/KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tavren {

namespace {

class ShiftF10Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        if (!isContextMenuShortcut(static_cast<QKeyEvent*>(event)))
            return false;
        // The key reaches the focus widget first; its window and parents see it only when it is ignored.
        QWidget* focus = QApplication::focusWidget();
        if (watched != focus || !focus)
            return false;
        openKeyboardContextMenu(focus);
        // The press is consumed whether or not the widget opened a menu for the event.
        return true;
    }
};

} // namespace

bool isContextMenuShortcut(const QKeyEvent* event)
{
    // The keypad bit is masked off and the rest must be exactly Shift, so Ctrl+Shift+F10 does not
    // match.
    return event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

void openKeyboardContextMenu(QWidget* widget)
{
    const QPoint middle = widget->rect().center();
    // The event carries the point twice, in the widget's own coordinates and on the screen, and
    // both must name the same spot.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, widget->mapToGlobal(middle));
    QApplication::sendEvent(widget, &menu);
}

void installKeyboardContextMenus()
{
    static ShiftF10Filter* filter = nullptr;
    // Without an application object nothing is stored, so a later call can still install the
    // filter.
    if (filter || !qApp)
        return;
    filter = new ShiftF10Filter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace tavren
