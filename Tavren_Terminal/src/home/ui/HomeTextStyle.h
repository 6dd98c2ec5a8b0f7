#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavren {

// The home window's text styles, each a size relative to the application font (body text) and a weight.
enum class HomeTextStyle {
    body,
    headline,
    subheadline,
    callout,
    footnote,
    caption,
    caption2,
    title3,
    title2
};

QFont homeFont(HomeTextStyle style, const QFont& base);

// Board-supplied text drawn as plain text (never markup) in at most `maxLines` lines wrapped at words, the
// last one elided.  Returns the height used.
qreal drawPlainLines(
    QPainter& painter, const QRectF& rect, const QString& text, int maxLines, Qt::Alignment align);
// The height such text takes in `width`.
qreal plainLinesHeight(const QFont& font, qreal width, const QString& text, int maxLines);

} // namespace tavren
