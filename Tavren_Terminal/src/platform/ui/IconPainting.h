#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRect;

namespace tavren {

// What our icon engines share with Qt's own icons.

// The style's look of `picture` for `mode` (greyed when disabled), as Qt gives its own icons one for a mode
// they have no picture of; the picture itself without a style.
QPixmap styledIconPixmap(QIcon::Mode mode, const QPixmap& picture);

// Draws `picture` at its own size, centred in `rect`, as an icon smaller than its place is drawn.
void drawPixmapCentred(QPainter& painter, const QRect& rect, const QPixmap& picture);

} // namespace tavren
