/*
 * Measures and paints the rows of the destination list from the model's roles alone, keeping no
 * state between calls. sizeHint() and paint() use the same fonts and gaps, so a change to a row's
 * layout has to be made in both. A header is one bold line; other rows run from the symbol column
 * over the name and optional topic to a check mark at the right edge.
 */
#include "shareui/ShareDestinationDelegate.h"

#include "shareui/ShareDestinationListModel.h"

#include "home/ui/HomeTextStyle.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QPainter>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int padding = 12;
constexpr int spacing = 8;
constexpr int symbolSize = 15;

QColor secondaryColor(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QString topicOf(const QModelIndex& index)
{
    return index.data(ShareDestinationListModel::detailRole).toString();
}

} // namespace

// Only the height matters here; a vertical list view that does not wrap gives its rows the full
// width itself.
QSize ShareDestinationDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics body(option.font);
    if (index.data(ShareDestinationListModel::isHeaderRole).toBool())
        return { 0, body.height() + 12 };
    int height = body.height();
    if (!topicOf(index).isEmpty())
        height += 1 + QFontMetrics(homeFont(HomeTextStyle::caption, option.font)).height();
    // The 10 is the 5 above and 5 below that paint() takes off the text area. With a body height
    // of 17 and a caption height of 14, a row with a topic is 17 + 1 + 14 + 10 = 42 high, one
    // without is 27.
    return { 0, height + 10 };
}

void ShareDestinationDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view paints its rows with one painter, so font, pen and render hint must be put back on
    // both ways out of this method.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;
    const QRect area = option.rect.adjusted(padding, 0, -padding, 0);
    if (index.data(ShareDestinationListModel::isHeaderRole).toBool()) {
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(secondaryColor(palette));
        painter->drawText(area.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, palette.color(QPalette::AlternateBase));

    const bool isRoom
        = index.data(ShareDestinationListModel::kindRole).toInt() == int(ShareDestination::Kind::room);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap symbol
        = symbolPixmap(isRoom ? u"number"_s : u"person.fill"_s, symbolSize, secondaryColor(palette), ratio);
    const QRect iconCell(area.left(), area.top(), iconColumn, area.height());
    if (!symbol.isNull()) {
        const QSize size = symbol.deviceIndependentSize().toSize();
        // QRect::center() rounds down, which the + 1 makes up for. In a 22-wide cell starting at 0
        // the centre is 10, so a 14-wide symbol starts at 10 - 7 + 1 = 4 and leaves 4 on each
        // side.
        painter->drawPixmap(QRect(QPoint(iconCell.center().x() - size.width() / 2 + 1,
                                      iconCell.center().y() - size.height() / 2 + 1),
                                size),
            symbol);
    }

    const bool isChosen = index.data(ShareDestinationListModel::isChosenRole).toBool();
    // The chosen row gives up 15 + 8 = 23 at the right, so a long name or topic is elided before
    // it reaches the check mark.
    const int checkWidth = isChosen ? symbolSize + spacing : 0;
    QRect text = area.adjusted(iconColumn + spacing, 5, -checkWidth, -5);
    const QString topic = topicOf(index);
    const QFontMetrics body(option.font);
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::Text));
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(text.left(), text.top(), text.width(), body.height()),
        Qt::AlignLeft | Qt::AlignVCenter, body.elidedText(name, Qt::ElideRight, text.width()));
    if (!topic.isEmpty()) {
        const QFont caption = homeFont(HomeTextStyle::caption, option.font);
        const QFontMetrics captionMetrics(caption);
        painter->setFont(caption);
        painter->setPen(secondaryColor(palette));
        QString line = topic;
        // The row has height for one topic line, so line breaks become spaces before the text is
        // measured and elided.
        line.replace(u'\n', u' ');
        painter->drawText(
            QRect(text.left(), text.top() + body.height() + 1, text.width(), captionMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, captionMetrics.elidedText(line, Qt::ElideRight, text.width()));
    }
    if (isChosen) {
        const QPixmap check
            = symbolPixmap(u"checkmark"_s, symbolSize, palette.color(QPalette::Highlight), ratio);
        const QSize size = check.deviceIndependentSize().toSize();
        painter->drawPixmap(
            QRect(QPoint(area.right() - size.width(), area.center().y() - size.height() / 2), size), check);
    }
    painter->restore();
}

} // namespace tavren
