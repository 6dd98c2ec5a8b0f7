/*
 * Paints one mail as two lines of text with an unread dot. The upper line is filled from the
 * right, first the date, then the board name if there is one, and the sender gets the room left
 * between them and the dot. The enter and leave events keep hovered_, which paintEvent reads for
 * the background.
 */
#include "home/ui/InboxMailRow.h"

#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "mail/MailDateText.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavren {

namespace {

constexpr int inboxRowPadding = 8;

} // namespace

InboxMailRow::InboxMailRow(ClientEmail email, std::optional<QString> board, QWidget* parent)
    : QAbstractButton(parent)
    , email_(std::move(email))
    , board_(std::move(board))
{
    setObjectName(QStringLiteral("inboxMailRow"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(email_.subject);
    setAttribute(Qt::WA_Hover);
}

QSize InboxMailRow::sizeHint() const
{
    const QFontMetrics name(homeFont(HomeTextStyle::headline, font()));
    const QFontMetrics line(homeFont(HomeTextStyle::subheadline, font()));
    // Two lines with a gap of 2, padding above and below, and 2 to spare: fonts 20 and 16 high
    // give 20 + 2 + 16 + 16 + 2 = 56.
    return { 320, name.height() + 2 + line.height() + 2 * inboxRowPadding + 2 };
}

void InboxMailRow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void InboxMailRow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void InboxMailRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    // Focus uses the same fill as hover, which is how a row reached by keyboard is seen.
    if (hovered_ || isDown() || hasFocus())
        painter.fillRect(rect(), HomePalette::tile(colours));

    QFont nameFont = homeFont(HomeTextStyle::headline, font());
    nameFont.setWeight(email_.isUnread ? QFont::Bold : QFont::Normal);
    const QFont lineFont = homeFont(HomeTextStyle::subheadline, font());
    const QFont captionFont = homeFont(HomeTextStyle::caption, font());
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics lineMetrics(lineFont);
    const QFontMetrics captionMetrics(captionFont);
    const int block = nameMetrics.height() + 2 + lineMetrics.height();
    const int top = (height() - block) / 2;
    // Drawing at a point takes the baseline, hence the ascent added to the line's top.
    const int nameBaseline = top + nameMetrics.ascent();
    const int lineBaseline = top + nameMetrics.height() + 2 + lineMetrics.ascent();
    const QColor secondary = HomePalette::secondary(colours);

    const int dotLeft = inboxRowPadding + 6;
    if (email_.isUnread) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(HomePalette::accent(colours));
        painter.drawEllipse(QRectF(dotLeft, top + (nameMetrics.height() - dotSide) / 2.0, dotSide, dotSide));
    }
    // Read rows keep the dot's room too, so senders line up: 8 + 6 + 8 + 10 puts the text at 32.
    const int textLeft = dotLeft + dotSide + 10;
    const int right = width() - inboxRowPadding - 4;

    const QString date = mailDateTimeText(email_.date);
    const int dateWidth = captionMetrics.horizontalAdvance(date);
    painter.setFont(captionFont);
    painter.setPen(secondary);
    painter.drawText(QPoint(right - dateWidth, nameBaseline), date);
    int nameRight = right - dateWidth - 8;
    if (board_) {
        // The cap keeps a long board name from crowding out the sender. In a row 400 wide with a
        // date of 60, nameRight starts at 388 - 60 - 8 = 320; a name of 98 takes 100, is drawn at
        // 220 and leaves nameRight at 212, so the sender gets 180.
        const int boardWidth = qMin(captionMetrics.horizontalAdvance(*board_) + 2, 160);
        drawOneLine(
            painter, captionFont, secondary, { nameRight - boardWidth, nameBaseline }, boardWidth, *board_);
        nameRight -= boardWidth + 8;
    }
    // In a narrow row this width can be zero or less, and drawOneLine then draws nothing.
    drawOneLine(painter, nameFont, HomePalette::primary(colours), { textLeft, nameBaseline },
        nameRight - textLeft, email_.fromUsername);
    drawOneLine(painter, lineFont, secondary, { textLeft, lineBaseline }, right - textLeft, email_.subject);
}

} // namespace tavren
