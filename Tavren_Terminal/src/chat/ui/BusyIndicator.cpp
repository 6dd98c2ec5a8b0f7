/*
 * Paints a ring of dots whose opacity rises around the circle, and turns it by advancing phase_ on
 * a timer that runs between the show and hide events.
 */
#include "chat/ui/BusyIndicator.h"

#include "platform/ui/NamedColor.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace tavren {

namespace {

constexpr int dots = 8;

} // namespace

BusyIndicator::BusyIndicator(int side, QWidget* parent)
    : QWidget(parent)
    , side_(side)
{
    setFixedSize(side, side);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Eight steps of 100 ms make one turn in 0.8 s.
        phase_ = (phase_ + 1) % dots;
        update();
    });
}

void BusyIndicator::draw(QPainter& painter, const QRectF& rect, const QColor& color, int phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal side = qMin(rect.width(), rect.height());
    // A dot reaches 0.38 + 0.09 = 0.47 of the side from the centre, so the ring stays inside
    // `rect`.
    const qreal radius = side * 0.38;
    const qreal dot = side * 0.09;
    for (int i = 0; i < dots; ++i) {
        const double angle = 2 * std::numbers::pi * i / dots;
        QColor shade = color;
        // Adding `dots` keeps the remainder from going negative. At phase 3, dot 3 gets 0.2 and
        // dot 2 gets 0.2 + 0.8 * 7 / 7 = 1.0, so the bright end moves on by one dot per phase.
        shade.setAlphaF(static_cast<float>(0.2 + 0.8 * ((i - phase + dots) % dots) / (dots - 1)));
        painter.setBrush(shade);
        painter.drawEllipse(
            rect.center() + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot, dot);
    }
    painter.restore();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter, rect(), namedColor(NamedColor::secondary, palette()), phase_);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace tavren
