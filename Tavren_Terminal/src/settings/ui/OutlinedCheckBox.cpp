#include "settings/ui/OutlinedCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace tavren {

namespace {

// How far from the window's colour towards the text's the outline lies: half-way and a little more keeps a
// contrast of about 5:1 with the window in the usual light and dark palettes.
constexpr qreal outlineShare = 0.6;

int between(int from, int to, qreal share)
{
    return qRound(from + (to - from) * share);
}

} // namespace

OutlinedCheckBox::OutlinedCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

QColor OutlinedCheckBox::outlineColour(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    return QColor(between(window.red(), text.red(), outlineShare),
        between(window.green(), text.green(), outlineShare),
        between(window.blue(), text.blue(), outlineShare));
}

void OutlinedCheckBox::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    if (box.isEmpty())
        return;
    QPainter painter(this);
    QColor outline = outlineColour(palette());
    if (!isEnabled())
        outline.setAlphaF(0.5);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

} // namespace tavren
