/*
 * Moves the keyboard focus out of a field on Ctrl+Tab by walking Qt's focus chain from that field.
 * The key handler checks the event, works out the direction and leaves the search to the walk,
 * which stops at the first widget that qualifies.
 */
#include "platform/ui/FocusChain.h"

#include <QKeyEvent>
#include <QWidget>

namespace tavren {

namespace {

bool takesTabFocus(const QWidget* widget, const QWidget* window)
{
    // A widget with a focus proxy is passed over, because setFocus on it would send the focus to
    // the proxy instead.
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()
        && widget->window() == window && !widget->focusProxy();
}

} // namespace

bool isControlTab(const QKeyEvent* event)
{
    // Qt usually reports Shift+Tab as Key_Backtab, so both keys count.
    const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    return tabKey && event->modifiers().testFlag(Qt::ControlModifier);
}

bool moveFocusAlongChain(QWidget* from, bool forward)
{
    const QWidget* window = from->window();
    QWidget* candidate = forward ? from->nextInFocusChain() : from->previousInFocusChain();
    // The chain is a ring; a full turn without a candidate ends the search.
    while (candidate && candidate != from) {
        if (takesTabFocus(candidate, window)) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
    return false;
}

bool leaveFieldOnControlTab(QWidget* field, QKeyEvent* event)
{
    if (!isControlTab(event))
        return false;
    const bool backwards = event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier);
    // The result is not needed: with no other candidate the focus stays where it is, and the key
    // still counts as handled.
    moveFocusAlongChain(field, !backwards);
    event->accept();
    return true;
}

} // namespace tavren
