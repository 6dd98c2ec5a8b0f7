/*
 * Turns a file path into a fixed-size tile widget. The constructor tries once to decode the file
 * as an image, and whether that gave a pixmap decides both the widget's width and which of two
 * looks paintEvent() draws. Painting does not decode again: it uses the stored pixmap, or a symbol
 * and the file name when there is none.
 */
#include "shareui/AttachmentThumb.h"

#include "home/ui/HomeTextStyle.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

AttachmentThumb::AttachmentThumb(const QString& path, QWidget* parent)
    : QWidget(parent)
    , path_(path)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The decode is asked for device pixels and the same ratio is then set on the result. At a
    // ratio of 2 the pixmap is 128 x 128 but still measures 64 x 64 when drawn, so it stays sharp.
    picture_ = decodeCropped(path, int(pictureSide * ratio));
    picture_.setDevicePixelRatio(ratio);
    setFixedSize(isPicture() ? pictureSide : documentWidth, pictureSide);
    setToolTip(QFileInfo(path).fileName());
    setAccessibleName(QFileInfo(path).fileName());
}

QPixmap AttachmentThumb::decodeCropped(const QString& path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A file whose size the reader cannot tell counts as no picture, and the null pixmap leads to
    // the document tile.
    if (!size.isValid() || size.isEmpty())
        return {};
    // Decoding at the tile's size keeps a large photo from being decoded whole.
    const QSize covering = size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    // Qt scales a one-bit picture while reading it by dithering to black and white; that one is scaled
    // below in full colour instead.
    const bool isOneBit
        = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
    // Only shrinking is left to the reader. For side 128, a 4000 x 3000 photo is read at 170 x
    // 128, so its short side already fits and the second scaling below is skipped.
    if (covering.width() < size.width() && !isOneBit)
        reader.setScaledSize(covering);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The reader may have turned the picture upright, so the covering size is taken again from the result.
    const QImage filled = std::min(image.width(), image.height()) == side
        ? image
        : image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The crop is centred: at 170 x 128 and side 128 it starts at x = 21, y = 0.
    const QRect crop((filled.width() - side) / 2, (filled.height() - side) / 2,
        std::min(side, filled.width()), std::min(side, filled.height()));
    return QPixmap::fromImage(filled.copy(crop));
}

void AttachmentThumb::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), corner, corner);
    if (isPicture()) {
        painter.setClipPath(shape);
        painter.drawPixmap(rect(), picture_);
        return;
    }
    QColor background = palette().color(QPalette::PlaceholderText);
    background.setAlphaF(0.12f);
    painter.fillPath(shape, background);
    const QFont symbolFont = homeFont(HomeTextStyle::title2, font());
    const int symbolSide = QFontMetrics(symbolFont).height();
    const QPixmap symbol
        = symbolPixmap(u"doc"_s, symbolSide, palette().color(QPalette::Text), devicePixelRatioF());
    const QFont caption = homeFont(HomeTextStyle::caption2, font());
    const int lineHeight = QFontMetrics(caption).height();
    // Room for two caption lines is counted even when the name needs one, so the symbol sits at
    // the same height in each document tile.
    const int blockHeight = symbolSide + 4 + 2 * lineHeight;
    const int top = (height() - blockHeight) / 2;
    painter.drawPixmap(QRect((width() - symbolSide) / 2, top, symbolSide, symbolSide), symbol);
    painter.setFont(caption);
    painter.setPen(palette().color(QPalette::Text));
    drawPlainLines(painter, QRectF(4, top + symbolSide + 4, width() - 8, 2 * lineHeight),
        QFileInfo(path_).fileName(), 2, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace tavren
