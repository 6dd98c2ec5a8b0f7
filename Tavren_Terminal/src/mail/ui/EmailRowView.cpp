/*
 * Measures and paints mail rows as an item delegate. paint() takes the message straight from a
 * MailListModel or from a role of another model, and both ways meet in paintEmail(), which places
 * the trailing column first and gives the name and subject the width that is left. Fonts, written
 * dates and the paperclip are kept in mutable members, because Qt calls paint() and sizeHint() as
 * const. fontsFor() has to run before dateCell() for a row, since it is what drops dates measured
 * in an earlier font.
 */
#include "mail/ui/EmailRowView.h"

#include "mail/MailListModel.h"
#include "mail/MailWindowText.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

namespace tavren {

namespace {

QFont scaledFont(const QFont& base, qreal factor, int weight = QFont::Normal)
{
    QFont font = base;
    // The floor of 1 is there because Qt accepts only point sizes above zero. A 13 point base at
    // 0.85 gives 11.05 points.
    font.setPointSizeF(std::max<qreal>(1, base.pointSizeF() * factor));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

EmailRowView::EmailRowView(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// Members are initialised in the order they are declared, so the header must keep each font above
// the metrics made from it.
EmailRowView::Fonts::Fonts(const QFont& base)
    : base(base)
    , name(scaledFont(base, 1.0))
    , bold(scaledFont(base, 1.0, QFont::Bold))
    , small(scaledFont(base, 0.85))
    , badge(scaledFont(base, 0.8, QFont::Medium))
    , nameMetrics(name)
    , boldMetrics(bold)
    , smallMetrics(small)
    , badgeMetrics(badge)
{
}

// Made once per list font, not once per row and frame.
const EmailRowView::Fonts& EmailRowView::fontsFor(const QFont& base) const
{
    // Each kept date carries a width measured in the old small font, so a new base font empties
    // the dates too. The emplace destroys the former Fonts, and references to it end there.
    if (!fonts_ || fonts_->base != base) {
        fonts_.emplace(base);
        dates_.clear();
    }
    return *fonts_;
}

// Writing a date in the locale's form costs more than the rest of a row (the zone and ICU's formatter are
// looked up each time): each is written once while the system's zone and the locale stay.
const EmailRowView::DateCell& EmailRowView::dateCell(const QDateTime& date, const QFontMetrics& metrics) const
{
    // Static because it is returned by reference. An invalid date thus draws as empty text of
    // width 0.
    static const DateCell none;
    if (!date.isValid())
        return none;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const QLocale locale;
    constexpr qsizetype keptDates = 4096;
    // At 4096 entries the whole table is dropped, which bounds its memory without tracking which
    // dates are old; the rows on screen write theirs again as they are painted.
    if (zone != datesZone_ || locale != datesLocale_ || dates_.size() >= keptDates) {
        dates_.clear();
        datesZone_ = zone;
        datesLocale_ = locale;
    }
    // The key is the instant itself, so two QDateTime values for the same moment share an entry
    // even when their zones differ.
    const qint64 time = date.toMSecsSinceEpoch();
    if (const auto found = dates_.constFind(time); found != dates_.cend())
        return *found;
    QString text = MailWindowText::dateText(date, locale);
    const int width = metrics.horizontalAdvance(text);
    // The width is taken before the text is moved into the cell. The reference points into the
    // hash, so a later insert or clear can end it; a caller uses it before asking for another
    // date.
    return *dates_.insert(time, { std::move(text), width });
}

// Drawn from its SVG once per size and colour, not once per row and frame.
const QPixmap& EmailRowView::paperclip(int side, const QColor& color, qreal ratio) const
{
    // The pixel ratio is part of the test, so a row painted on a screen of another scale gets a
    // newly drawn symbol rather than a stretched one.
    if (paperclip_.isNull() || paperclipSide_ != side || paperclipColor_ != color
        || paperclip_.devicePixelRatio() != ratio) {
        paperclip_ = symbolPixmap(QStringLiteral("paperclip"), side, color, ratio);
        paperclipSide_ = side;
        paperclipColor_ = color;
    }
    return paperclip_;
}

QSize EmailRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Fonts& fonts = fontsFor(option.font);
    // This must add up to what paintEmail() draws. With a name line of 16 and a small line of 13
    // it gives 8 + 16 + 2 + 13 + 2 = 41, and a board line makes it 56.
    int height = verticalPadding * 2 + fonts.nameMetrics.height() + 2 + fonts.smallMetrics.height() + 2;
    // A MailListModel is left out because paint() passes an empty board for it, so no third line
    // is drawn.
    if (!qobject_cast<const MailListModel*>(index.model()) && !index.data(boardRole).toString().isEmpty())
        height += fonts.smallMetrics.height() + 2;
    return { 200, height };
}

void EmailRowView::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (const auto* model = qobject_cast<const MailListModel*>(index.model())) {
        // An index beyond the model's rows draws nothing instead of reading a message that is not
        // there.
        if (index.row() < model->rowCount())
            paintEmail(painter, option, model->email(index.row()), QString());
        return;
    }
    const QVariant email = index.data(emailRole);
    // The type must match exactly: a row without a ClientEmail stays blank rather than being drawn
    // as a default message.
    if (email.metaType() == QMetaType::fromType<ClientEmail>())
        paintEmail(painter, option, email.value<ClientEmail>(), index.data(boardRole).toString());
}

void EmailRowView::paintEmail(QPainter* painter, const QStyleOptionViewItem& option, const ClientEmail& email,
    const QString& board) const
{
    const QPalette& palette = option.palette;
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, namedColor(NamedColor::accent, palette, 0.15));

    const bool unread = email.isUnread || email.threadHasUnread;
    const int left = rect.left() + spacing;
    // Computed for read messages as well, since the text starts from it and has to line up in all
    // rows. In a row starting at 0 the dot spans 8 to 15 and the text begins at 23.
    const QRect dot(left, rect.center().y() - dotSize / 2, dotSize, dotSize);
    if (unread) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(namedColor(NamedColor::accent, palette));
        painter->drawEllipse(dot);
    }

    const QColor secondary = namedColor(NamedColor::secondary, palette);
    const Fonts& fonts = fontsFor(option.font);
    const QFont& nameFont = unread ? fonts.bold : fonts.name;
    const QFont& smallFont = fonts.small;
    const QFont& badgeFont = fonts.badge;
    const QFontMetrics& nameMetrics = unread ? fonts.boldMetrics : fonts.nameMetrics;
    const QFontMetrics& smallMetrics = fonts.smallMetrics;
    const int textLeft = dot.right() + spacing;
    const int right = rect.right() - spacing;
    const int firstTop = rect.top() + verticalPadding;
    const QRect firstLine(textLeft, firstTop, right - textLeft, nameMetrics.height());

    // Trailing column first: the date, under it the paperclip and size.
    painter->setFont(smallFont);
    painter->setPen(secondary);
    const DateCell& date = dateCell(email.date, smallMetrics);
    const int dateWidth = date.width;
    painter->drawText(
        QRect(right - dateWidth, firstTop, dateWidth, smallMetrics.height()), Qt::AlignRight, date.text);
    const QRect hintLine(textLeft, firstTop + smallMetrics.height(), right - textLeft, smallMetrics.height());
    int hintRight = right;
    if (const std::optional<QString> size = MailWindowText::sizeText(email.size)) {
        const int width = smallMetrics.horizontalAdvance(*size);
        painter->drawText(
            QRect(hintRight - width, hintLine.top(), width, hintLine.height()), Qt::AlignRight, *size);
        // The paperclip ends at hintRight, so it sits 3 pixels left of the size, or at the right
        // edge when there is no size.
        hintRight -= width + 3;
    }
    if (email.hasAttachments) {
        const int side = smallMetrics.height() - 2;
        painter->drawPixmap(QRect(hintRight - side, hintLine.top() + 1, side, side),
            paperclip(side, secondary, painter->device()->devicePixelRatioF()));
    }

    // The correspondent and the conversation badge take what the date leaves.
    int nameRight = right - dateWidth - spacing;
    QString badge;
    int badgeWidth = 0;
    if (email.threadCount >= 2) {
        badge = QString::number(email.threadCount) + QStringLiteral(" \u203A");
        badgeWidth = fonts.badgeMetrics.horizontalAdvance(badge) + 10;
    }
    painter->setFont(nameFont);
    painter->setPen(namedColor(NamedColor::primary, palette));
    // The name is shortened to leave room for the badge and a gap of 4. With nameRight 232,
    // textLeft 23 and a badge of 30 it may take 232 - 23 - 34 = 175 pixels. The floor of 0 covers
    // rows too narrow for any name.
    const QString name = nameMetrics.elidedText(MailWindowText::displayName(email, showFrom_), Qt::ElideRight,
        std::max(0, nameRight - textLeft - (badgeWidth ? badgeWidth + 4 : 0)));
    painter->drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (badgeWidth) {
        // Measured from the shortened name, so the badge follows a short name directly instead of
        // standing beside the date.
        const int x = textLeft + nameMetrics.horizontalAdvance(name) + 4;
        const QRect pill(x, firstLine.top() + 1, badgeWidth, firstLine.height() - 2);
        QPainterPath path;
        path.addRoundedRect(pill, 4, 4);
        painter->fillPath(path, namedColor(NamedColor::secondary, palette, 0.15));
        painter->setFont(badgeFont);
        painter->setPen(secondary);
        painter->drawText(pill, Qt::AlignCenter, badge);
    }

    painter->setFont(smallFont);
    painter->setPen(secondary);
    // QRect::bottom() is top + height - 1, so adding 3 leaves the gap of 2 that sizeHint() counts.
    // A size 30 pixels wide takes 30 + 3 + 8 = 41 from the subject.
    const QRect subjectLine(textLeft, firstLine.bottom() + 3,
        right - textLeft - (hintRight < right ? right - hintRight + 8 : 0), smallMetrics.height());
    painter->drawText(subjectLine, Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(email.subject, Qt::ElideRight, subjectLine.width()));
    if (!board.isEmpty()) {
        const QRect boardLine(textLeft, subjectLine.bottom() + 3, right - textLeft, smallMetrics.height());
        painter->drawText(boardLine, Qt::AlignLeft | Qt::AlignVCenter,
            smallMetrics.elidedText(board, Qt::ElideRight, boardLine.width()));
    }
    // The view uses one painter for its rows, so the pen, brush, font and render hint set here
    // must not reach the next one.
    painter->restore();
}

} // namespace tavren
