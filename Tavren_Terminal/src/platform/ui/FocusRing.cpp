/*
 * Paints a rounded outline over a target widget and keeps it in step by filtering the target's
 * events. Gaining and losing focus show and hide it, a resize refits it, and a new child makes a
 * visible ring rise to the top again. The filter returns false throughout, so the target still
 * handles its own events.
 */
#include "platform/ui/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavren {

FocusRing::FocusRing(QWidget* target, double radius, std::optional<QColor> colour)
    : QWidget(target)
    , target_(target)
    , radius_(radius)
    , colour_(colour)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    // The target may already have the focus, in which case no FocusIn would follow to show the
    // ring.
    setVisible(target->hasFocus());
    target->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != target_)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        setGeometry(target_->rect());
        raise();
        show();
        break;
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::Resize:
        setGeometry(target_->rect());
        break;
    case QEvent::ChildAdded:
        // A child added later would cover the ring.
        if (isVisible())
            raise();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = colour_.value_or(palette().color(QPalette::Highlight));
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-wide pen straddles its path, so an inset of 1 keeps the stroke inside: a 100 by 40
    // widget gets a 98 by 38 outline at (1, 1). The radius shrinks by the same 1, and a radius
    // below 1 becomes 0 rather than negative.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(ring, std::max(0.0, radius_ - 1), std::max(0.0, radius_ - 1));
}

} // namespace tavren
