#include "home/ui/HomeTextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace tavren {

namespace {

struct StyleRow {
    HomeTextStyle style;
    qreal scale; // of the body size
    bool bold;
};

// The desktop's sizes of the named styles, over a 13-point body.
constexpr StyleRow styleTable[] = {
    { HomeTextStyle::body, 1.0, false },
    { HomeTextStyle::headline, 1.0, true },
    { HomeTextStyle::subheadline, 11.0 / 13.0, false },
    { HomeTextStyle::callout, 12.0 / 13.0, false },
    { HomeTextStyle::footnote, 10.0 / 13.0, false },
    { HomeTextStyle::caption, 10.0 / 13.0, false },
    { HomeTextStyle::caption2, 9.5 / 13.0, false },
    { HomeTextStyle::title3, 15.0 / 13.0, false },
    { HomeTextStyle::title2, 17.0 / 13.0, false },
};

struct Lines {
    QStringList texts;
};

Lines wrap(const QFont& font, qreal width, const QString& text, int maxLines)
{
    Lines result;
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
    QFont font = base;
    for (const StyleRow& row : styleTable) {
        if (row.style != style)
            continue;
        if (base.pointSizeF() > 0)
            font.setPointSizeF(base.pointSizeF() * row.scale);
        else if (base.pixelSize() > 0)
            font.setPixelSize(qMax(1, qRound(base.pixelSize() * row.scale)));
        font.setBold(row.bold);
    }
    return font;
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
