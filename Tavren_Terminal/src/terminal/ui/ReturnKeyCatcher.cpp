/*
 * Filters key events of the whole application and, for a plain Return aimed at the owner's window,
 * runs the callback and swallows the key.
 */
#include "terminal/ui/ReturnKeyCatcher.h"

#include <QApplication>
#include <QKeyEvent>

namespace tavren {

ReturnKeyCatcher::ReturnKeyCatcher(QWidget& owner)
    : QObject(&owner)
    , owner_(&owner)
{
    qApp->installEventFilter(this);
}

ReturnKeyCatcher::~ReturnKeyCatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ReturnKeyCatcher::catches(
    const QWidget& owner, const QObject* target, int key, Qt::KeyboardModifiers modifiers)
{
    if (!owner.isVisible())
        return false;
    // Qt also passes the filter the press sent to the QWindow, which is no QWidget; letting that
    // one through keeps a single press from acting twice.
    const auto* widget = qobject_cast<const QWidget*>(target);
    if (!widget || widget->window() != owner.window())
        return false;
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // The keypad flag tells nothing here; any other modifier lets the key through to the terminal.
    const Qt::KeyboardModifiers held
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held == Qt::NoModifier;
}

bool ReturnKeyCatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    if (!owner_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!catches(*owner_, watched, key->key(), key->modifiers()))
        return false;
    // Accepting the override makes Qt deliver the key as an ordinary press instead of a shortcut.
    // The action waits for that press, so it runs once.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (onReturn)
        onReturn();
    return true;
}

} // namespace tavren
