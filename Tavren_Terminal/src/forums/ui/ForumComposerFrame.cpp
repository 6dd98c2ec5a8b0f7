/*
 * Clips a composer's editor to rounded corners with a mask renewed at each resize, and strokes a
 * translucent outline in the one-pixel margin its layout leaves free around the editor.
 */
#include "forums/ui/ForumComposerFrame.h"

#include "forums/ui/ComposerTextView.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace tavren {

namespace {

constexpr qreal cornerRadius = 6;

QPainterPath roundedOutline(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

} // namespace

ForumComposerFrame::ForumComposerFrame(ComposerTextView* editor, QWidget* parent)
    : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    editor->setFrameShape(QFrame::NoFrame);
    layout->addWidget(editor);
}

void ForumComposerFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    setMask(QRegion(roundedOutline(QRectF(rect())).toFillPolygon().toPolygon()));
}

void ForumComposerFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor grey(128, 128, 128);
    grey.setAlphaF(0.3);
    painter.setPen(QPen(grey, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inward puts the 1-px pen on the centres of the edge pixels; on the bare rect
    // half of the stroke would fall outside the widget.
    painter.drawPath(roundedOutline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace tavren
