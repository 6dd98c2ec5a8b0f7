/*
 * Runs a callback again whenever a widget's palette or style changes, so that colours taken from
 * the palette stay current. Following a widget creates a child object of it, applies the callback
 * once and leaves the repeats to the event filter. The two free functions build on this, one for
 * an action's icon and one for a palette role of the widget.
 */
#include "platform/ui/PaletteFollower.h"

#include "platform/ui/Symbols.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

namespace tavren {

PaletteFollower::PaletteFollower(QWidget* widget, std::function<void()> apply)
    : QObject(widget)
    , widget_(widget)
    , apply_(std::move(apply))
{
    widget->installEventFilter(this);
}

PaletteFollower* PaletteFollower::follow(QWidget* widget, std::function<void()> apply)
{
    auto* follower = new PaletteFollower(widget, std::move(apply));
    follower->applyOnce();
    return follower;
}

bool PaletteFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        applyOnce();
    return QObject::eventFilter(watched, event);
}

// What `apply` sets may itself change the palette it reads (a role of the widget's own); that change is the
// answer to this one, not a new one to follow.
void PaletteFollower::applyOnce()
{
    // Setting a widget's palette delivers PaletteChange before the setter returns, so without this
    // flag the callback would re-enter itself through the event filter.
    if (applying_ || !apply_)
        return;
    applying_ = true;
    apply_();
    applying_ = false;
}

void setSymbolFollowingPalette(QAction* action, const QString& symbol, NamedColor colour, QWidget* widget)
{
    // The action may be deleted before the widget that the follower lives with; the guarded
    // pointer then turns the callback into a no-op.
    const QPointer<QAction> guarded(action);
    const QPointer<QWidget> around(widget);
    PaletteFollower::follow(widget, [guarded, around, symbol, colour] {
        if (guarded && around)
            guarded->setIcon(symbolIcon(symbol, namedColor(colour, around->palette())));
    });
}

void setRoleFollowingPalette(QWidget* widget, QPalette::ColorRole role, NamedColor colour)
{
    PaletteFollower::follow(widget, [widget, role, colour] {
        QPalette palette = widget->palette();
        const QColor wanted = namedColor(colour, palette);
        // When the role already has the wanted colour, the widget's palette is left alone and no
        // further change event is caused.
        if (palette.color(role) == wanted)
            return;
        palette.setColor(role, wanted);
        widget->setPalette(palette);
    });
}

} // namespace tavren
