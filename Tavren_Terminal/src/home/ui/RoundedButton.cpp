/*
 * Draws a push button by hand on top of QAbstractButton, which supplies the text, the pressed
 * state and the clicks. Setters store a value and then ask for a new layout, a repaint or both,
 * depending on what the value affects. Colours are resolved at paint time, so unset ones follow
 * the current palette. The size hint and the painting use the same padding, symbol side and gap,
 * and must change together.
 */
#include "home/ui/RoundedButton.h"

#include "home/ui/HomePalette.h"
#include "home/ui/SymbolPictures.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavren {

namespace {

constexpr int symbolGap = 8;

int symbolSide(const QFont& font)
{
    return static_cast<int>(std::lround(QFontMetricsF(font).height()));
}

} // namespace

RoundedButton::RoundedButton(QString title, Look look, qreal radius, QWidget* parent)
    : QAbstractButton(parent)
    , look_(look)
    , radius_(radius)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void RoundedButton::setTint(const std::optional<QColor>& tint)
{
    tint_ = tint;
    update();
}

QColor RoundedButton::tint() const
{
    if (tint_)
        return *tint_;
    return look_ == Look::prominent ? HomePalette::accent(palette()) : HomePalette::primary(palette());
}

void RoundedButton::setLabelColor(const std::optional<QColor>& color)
{
    labelColor_ = color;
    update();
}

// Unset on a bordered button, this falls through to tint(), so a custom tint colours the label
// too.
QColor RoundedButton::labelColor() const
{
    if (labelColor_)
        return *labelColor_;
    return look_ == Look::prominent ? QColor(Qt::white) : tint();
}

void RoundedButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    // A symbol widens the button, so the layout must ask for the size again before the repaint.
    updateGeometry();
    update();
}

void RoundedButton::setMinimumButtonHeight(int height)
{
    minimumHeight_ = height;
    updateGeometry();
}

void RoundedButton::setHorizontalPadding(int padding)
{
    padding_ = padding;
    updateGeometry();
}

QSize RoundedButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The 2 extra pixels keep rounding from eliding the label at its hinted size: text 100 wide
    // with padding 12 gives 126, and painting then has room for 102.
    qreal width = metrics.horizontalAdvance(text()) + 2 * padding_ + 2;
    if (!symbol_.isEmpty())
        width += symbolSide(font()) + symbolGap;
    // A font 17 high needs 29, so the default minimum of 34 wins; a font 30 high gives 42.
    const int height = std::max(minimumHeight_, static_cast<int>(std::ceil(metrics.height())) + 12);
    return { static_cast<int>(std::ceil(width)), height };
}

QSize RoundedButton::minimumSizeHint() const
{
    return sizeHint();
}

void RoundedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = tint();
    QColor fill = base;
    QColor edge = Qt::transparent;
    if (look_ == Look::bordered) {
        fill.setAlphaF(0.10f);
        edge = base;
        edge.setAlphaF(0.35f);
    }
    // Pressed darkens the fill; disabled halves its opacity, for example from 0.10 to 0.05 when
    // bordered.
    if (isDown())
        fill = fill.darker(115);
    else if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    // The half-pixel inset keeps the whole 1-pixel edge inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(edge.alpha() > 0 ? QPen(edge, 1) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(area, radius_, radius_);
    if (hasFocus()) {
        painter.setPen(QPen(HomePalette::accent(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring is 2 wide, so it moves in by 1, and its radius shrinks by 1 to stay concentric
        // with the corners.
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), radius_ - 1, radius_ - 1);
    }

    const QFontMetricsF metrics(font());
    const int side = symbol_.isEmpty() ? 0 : symbolSide(font());
    const qreal room = width() - 2.0 * padding_ - (side > 0 ? side + symbolGap : 0);
    // In a very narrow button room goes negative, so it is held at 0.
    const QString label = metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, room));
    const qreal contentWidth = metrics.horizontalAdvance(label) + (side > 0 ? side + symbolGap : 0);
    qreal x = (width() - contentWidth) / 2;
    if (side > 0) {
        painter.drawPixmap(QPointF(x, (height() - side) / 2.0),
            symbolPicture(symbol_, side, labelColor(), devicePixelRatioF()));
        x += side + symbolGap;
    }
    painter.setFont(font());
    painter.setPen(labelColor());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

} // namespace tavren
