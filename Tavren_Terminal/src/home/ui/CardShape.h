#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

namespace tavren {

// The raised shape of the home's tiles and rows: the card fill in a rounded rectangle and, where asked, the
// 1-pixel hairline (the text colour at 14 %) inside it.
void paintCardShape(
    QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette, bool hairline = true);

} // namespace tavren
