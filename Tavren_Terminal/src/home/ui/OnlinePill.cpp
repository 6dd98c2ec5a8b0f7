#include "home/ui/OnlinePill.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"

#include <QPainter>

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
    setVisible(false);
    setStatus(status);
}

void OnlinePill::setStatus(const std::optional<boardstatus::Status>& status)
{
    const std::optional<home::PillText> pill = home::onlinePill(status);
    const QString text = pill ? pill->text : QString();
    const bool offline = pill && pill->offline;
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
    return { padding + dotSize + gap + metrics.horizontalAdvance(text_) + padding, metrics.height() + 8 };
}

void OnlinePill::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(QColor(0, 0, 0, 204));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const QColor dot = offline_ ? home::grey : home::green;
    const QColor text = offline_ ? home::offlinePillGrey : home::onlinePillGreen;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(padding, (height() - dotSize) / 2.0, dotSize, dotSize));
    painter.setFont(pillFont());
    painter.setPen(text);
    painter.drawText(
        QRectF(padding + dotSize + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

} // namespace tavren
