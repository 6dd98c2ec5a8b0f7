#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace tavren {

// The symbols the home views paint on every frame, drawn once per symbol, size, colour and pixel ratio:
// drawing one from its SVG parses the file each time.  Main thread only; a small table that forgets
// everything when it grows past its bound.
QPixmap symbolPicture(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio);

// How many pictures were drawn (not taken from the table) since the start.
qint64 symbolPicturesDrawn();

} // namespace tavren
