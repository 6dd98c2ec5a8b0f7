/*
 * Measures and draws text without reading markup. Both plainLinesHeight and drawPlainLines break
 * lines through wrap, so a height asked for beforehand matches the drawing when font, width and
 * line limit are the same. The one-line path cleans the text with plainOneLine and elides it
 * instead of wrapping.
 */
#include "home/ui/HomeTextStyle.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace tavren {

namespace {

struct Lines {
    QStringList texts;
};

Lines wrap(const QFont& font, qreal width, const QString& text, int maxLines)
{
    Lines result;
    // No lines means a height of 0 for both callers.
    if (text.isEmpty() || maxLines < 1)
        return result;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (result.texts.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = result.texts.size() == maxLines - 1;
        // The last permitted line takes all the text that remains, not just what fits, so that
        // eliding shows that something was cut. With maxLines 2 and text that needs three lines,
        // the second holds lines two and three joined, elided to the width.
        const QString piece
            = last ? flat.mid(line.textStart()) : flat.mid(line.textStart(), line.textLength());
        result.texts.append(
            last ? QFontMetricsF(font).elidedText(piece, Qt::ElideRight, width) : piece.trimmed());
    }
    layout.endLayout();
    return result;
}

} // namespace

QFont homeFont(HomeTextStyle style, const QFont& base)
{
    return textStyleFont(style, base);
}

QString plainOneLine(const QString& text)
{
    QString line = text;
    for (QChar& each : line) {
        if (each.category() == QChar::Other_Control || each == QChar::LineSeparator
            || each == QChar::ParagraphSeparator)
            each = QLatin1Char(' ');
    }
    return line;
}

int drawOneLine(QPainter& painter, const QFont& font, const QColor& color, QPoint baseline, int width,
    const QString& text)
{
    if (width <= 0 || text.isEmpty())
        return 0;
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(plainOneLine(text), Qt::ElideRight, width);
    painter.setFont(font);
    painter.setPen(color);
    // drawText of a QString never reads markup.
    painter.drawText(baseline, shown);
    // Measured on the elided text, so it is the space really taken and not the width offered.
    return metrics.horizontalAdvance(shown);
}

qreal plainLinesHeight(const QFont& font, qreal width, const QString& text, int maxLines)
{
    return wrap(font, width, text, maxLines).texts.size() * QFontMetricsF(font).lineSpacing();
}

qreal drawPlainLines(
    QPainter& painter, const QRectF& rect, const QString& text, int maxLines, Qt::Alignment align)
{
    const Lines lines = wrap(painter.font(), rect.width(), text, maxLines);
    const qreal spacing = QFontMetricsF(painter.font()).lineSpacing();
    const qreal height = lines.texts.size() * spacing;
    // The block moves as a whole by its real height: two lines of spacing 20, centred in a
    // rectangle from 0 to 100, start at 50 - 20 = 30.
    qreal top = rect.top();
    if (align & Qt::AlignBottom)
        top = rect.bottom() - height;
    else if (align & Qt::AlignVCenter)
        top = rect.center().y() - height / 2;
    const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines.texts) {
        // drawText of a QString never reads markup.
        painter.drawText(
            QRectF(rect.left(), top, rect.width(), spacing), horizontal | Qt::AlignVCenter, line);
        top += spacing;
    }
    return height;
}

} // namespace tavren
