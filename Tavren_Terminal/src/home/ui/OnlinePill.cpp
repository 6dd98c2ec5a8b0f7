/*
 * Shows a board's status as a short text behind a coloured dot in a dark capsule. setStatus
 * derives the text and the offline flag, and the size hint and the painting work from these two
 * alone. Without a text the pill is hidden.
 */
#include "home/ui/OnlinePill.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"

#include <QPainter>
#include <QStyle>

namespace tavren {

namespace {

constexpr int dotSize = 7;
constexpr int padding = 8;
constexpr int gap = 5;

} // namespace

OnlinePill::OnlinePill(const std::optional<boardstatus::Status>& status, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden up front, since setStatus can return early when the first status gives no text and
    // would then leave the visibility untouched.
    setVisible(false);
    setStatus(status);
}

void OnlinePill::setStatus(const std::optional<boardstatus::Status>& status)
{
    const std::optional<home::PillText> pill = home::onlinePill(status);
    const QString text = pill ? pill->text : QString();
    const bool offline = pill && pill->offline;
    // The derived values are compared, not the statuses, so a new status that reads the same costs
    // no resize or repaint.
    if (text == text_ && offline == offline_)
        return;
    text_ = text;
    offline_ = offline;
    setAccessibleName(text_);
    setVisible(!text_.isEmpty());
    adjustSize();
    update();
}

QFont OnlinePill::pillFont() const
{
    QFont font = homeFont(HomeTextStyle::caption, this->font());
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize OnlinePill::sizeHint() const
{
    const QFontMetrics metrics(pillFont());
    // A text 50 wide gives 8 + 7 + 5 + 50 + 8 = 78. paintEvent uses the same constants, so a
    // change here must be matched there.
    return { padding + dotSize + gap + metrics.horizontalAdvance(text_) + padding, metrics.height() + 8 };
}

void OnlinePill::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 1 wide and centred on the outline, so half a pixel of inset keeps the border
    // inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(QColor(0, 0, 0, 204));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const QColor dot = offline_ ? home::grey : home::green;
    const QColor text = offline_ ? home::offlinePillGrey : home::onlinePillGreen;
    // Laid out left to right, then mirrored for a right-to-left layout, where the dot leads on the right.
    const int textStart = padding + dotSize + gap;
    const QRect dotArea(padding, (height() - dotSize) / 2, dotSize, dotSize);
    // At the hinted width of 78 this leaves 78 - 20 - 8 = 50, just the text's own width.
    const QRect textArea(textStart, 0, qMax(0, width() - textStart - padding), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    // In a right-to-left layout 78 wide, the dot moves from x = 8 to 78 - 8 - 7 = 63.
    painter.drawEllipse(QStyle::visualRect(layoutDirection(), rect(), dotArea));
    painter.setFont(pillFont());
    painter.setPen(text);
    painter.drawText(
        QStyle::visualRect(layoutDirection(), rect(), textArea), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

} // namespace tavren
