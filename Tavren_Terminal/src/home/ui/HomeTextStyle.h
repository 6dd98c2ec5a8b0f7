#pragma once

#include "platform/ui/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavren {

// The home window's text styles are the application's (platform/ui/TextStyle.h).
using HomeTextStyle = TextStyle;

QFont homeFont(HomeTextStyle style, const QFont& base);

// Board-supplied text drawn as plain text (never markup) in at most `maxLines` lines wrapped at words, the
// last one elided.  Returns the height used.
qreal drawPlainLines(
    QPainter& painter, const QRectF& rect, const QString& text, int maxLines, Qt::Alignment align);
// Board-supplied text for one line: line breaks, tabs and other control characters become spaces.
QString plainOneLine(const QString& text);
// Draws such text on one line at `baseline`, elided to `width`; returns the width used.
int drawOneLine(QPainter& painter, const QFont& font, const QColor& color, QPoint baseline, int width,
    const QString& text);

// The height such text takes in `width`.
qreal plainLinesHeight(const QFont& font, qreal width, const QString& text, int maxLines);

} // namespace tavren
