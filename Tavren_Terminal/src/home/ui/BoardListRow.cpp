/*
 * Lays out and paints a board's row by hand around one child widget, the icon. Resizing places the
 * icon, and painting reads its geometry back to find where the text starts. Enter and leave events
 * keep the hover flag that painting uses for the highlight, which a pressed or focused row gets
 * too.
 */
#include "home/ui/BoardListRow.h"

#include "home/ui/BoardIcon.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/SymbolPictures.h"
#include "platform/ui/NamedColor.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavren {

namespace {

constexpr int boardRowPadding = 8;
constexpr int boardRowChevron = 12;

} // namespace

// The icon is built from the favorite_ member because the parameter has already been moved from;
// this relies on favorite_ being declared before icon_.
BoardListRow::BoardListRow(Favorite favorite, std::optional<boardstatus::Status> status, QString subtitle,
    qint64 unread, QWidget* parent)
    : QAbstractButton(parent)
    , favorite_(std::move(favorite))
    , subtitle_(std::move(subtitle))
    , unread_(unread)
    , icon_(new BoardIcon(favorite_, std::move(status), this))
{
    setObjectName(QStringLiteral("boardListRow"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(favorite_.name);
    setAttribute(Qt::WA_Hover);
    // Clicks on the icon are the row's.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize BoardListRow::sizeHint() const
{
    const QFontMetrics name(homeFont(HomeTextStyle::headline, font()));
    const QFontMetrics line(homeFont(HomeTextStyle::subheadline, font()));
    const int text = name.height() + 2 + line.height();
    // The taller of icon and text decides: with 39 pixels of text the 44-pixel icon wins and the
    // row is 60 high, while 58 pixels of text give 74.
    return { 320, qMax(icon_->sizeHint().height(), text) + 2 * boardRowPadding };
}

void BoardListRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const QSize side = icon_->sizeHint();
    icon_->setGeometry(boardRowPadding + 4, (height() - side.height()) / 2, side.width(), side.height());
}

void BoardListRow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BoardListRow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BoardListRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    if (hovered_ || isDown() || hasFocus())
        painter.fillRect(rect(), HomePalette::tile(colours));

    // The chevron at the trailing end, the dot before it.
    QFont chevronFont = homeFont(HomeTextStyle::footnote, font());
    const int chevronSide = QFontMetrics(chevronFont).height() * 3 / 4;
    // The right edge moves left as each trailing item is drawn, and what remains is the text's
    // limit. In a row 320 wide with a 12-pixel chevron it goes from 308 to 288, then to 270 if the
    // dot is shown; without the dot the text gains those 18 pixels.
    int right = width() - boardRowPadding - 4;
    const QPixmap chevron = symbolPicture(QStringLiteral("chevron.right"), qMax(chevronSide, boardRowChevron),
        namedColor(NamedColor::tertiary, colours), devicePixelRatioF());
    const QSizeF chevronSize = chevron.deviceIndependentSize();
    painter.drawPixmap(QPointF(right - chevronSize.width(), (height() - chevronSize.height()) / 2), chevron);
    right -= int(chevronSize.width()) + 8;
    if (showsDot()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(HomePalette::accent(colours));
        painter.drawEllipse(QRectF(right - dotSide, (height() - dotSide) / 2.0, dotSide, dotSide));
        right -= dotSide + 8;
    }

    // QRect::right() is the last column inside, hence the + 1: an icon at x 12, 44 wide, ends at
    // 55 and the text starts at 68.
    const int textLeft = icon_->geometry().right() + 1 + spacing;
    const QFont nameFont = homeFont(HomeTextStyle::headline, font());
    const QFont lineFont = homeFont(HomeTextStyle::subheadline, font());
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics lineMetrics(lineFont);
    const int block = nameMetrics.height() + 2 + lineMetrics.height();
    const int top = (height() - block) / 2;
    // Adding the ascent turns the top of a text line into its baseline. The second line sits below
    // the full height of the first plus the same 2-pixel gap that sizeHint() counts, so the two
    // must change together.
    drawOneLine(painter, nameFont, HomePalette::primary(colours), { textLeft, top + nameMetrics.ascent() },
        right - textLeft, favorite_.name);
    drawOneLine(painter, lineFont, HomePalette::secondary(colours),
        { textLeft, top + nameMetrics.height() + 2 + lineMetrics.ascent() }, right - textLeft, subtitle_);
}

} // namespace tavren
