/*
 * Shows the connection state passed to show() as a tinted icon, a text and an optional button, on
 * a capsule it paints itself. It starts hidden, and its visibility follows the optional: a value
 * shows it, none hides it. A click on the button is only passed on as tryAgain(), so acting on it
 * is left to the receiver.
 */
#include "forums/ui/ForumsConnectionBanner.h"

#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace tavren {

ForumsConnectionBanner::ForumsConnectionBanner(QWidget* parent)
    : QWidget(parent)
    , icon_(new QLabel)
    , text_(new QLabel)
    , tryAgain_(new QPushButton(QStringLiteral("Try Again")))
{
    setObjectName(QStringLiteral("forumsConnectionBanner"));
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    text_->setFont(caption);
    tryAgain_->setFlat(true);
    tryAgain_->setFont(caption);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(4);
    // The icon, text and button were created without a parent; adding them to the installed layout
    // makes this widget their owner.
    layout->addWidget(icon_);
    layout->addWidget(text_);
    layout->addWidget(tryAgain_);
    connect(tryAgain_, &QPushButton::clicked, this, &ForumsConnectionBanner::tryAgain);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

// Red and orange are the same in each theme; the secondary tone follows the palette.
QColor ForumsConnectionBanner::toneColor(ForumsBanner::Tone tone, const QPalette& palette)
{
    switch (tone) {
    case ForumsBanner::Tone::Red:
        return QColor(0xd7, 0x30, 0x27);
    case ForumsBanner::Tone::Orange:
        return QColor(0xe6, 0x7e, 0x00);
    case ForumsBanner::Tone::Secondary:
        break;
    }
    return palette.color(QPalette::PlaceholderText);
}

// This overload hides QWidget::show(), hence the qualified call at the end.
void ForumsConnectionBanner::show(const std::optional<ForumsBanner>& banner)
{
    banner_ = banner;
    if (!banner) {
        hide();
        return;
    }
    const QColor color = toneColor(banner->tone, palette());
    icon_->setPixmap(symbolPixmap(banner->symbol, 12, color, devicePixelRatioF()));
    text_->setText(banner->text);
    QPalette tinted = text_->palette();
    tinted.setColor(QPalette::WindowText, color);
    text_->setPalette(tinted);
    tryAgain_->setVisible(banner->offersTryAgain);
    // With a fixed size policy the size hint decides the size, and a new text or button state
    // changes that hint.
    updateGeometry();
    QWidget::show();
}

void ForumsConnectionBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor material = palette().color(QPalette::Window);
    material.setAlpha(225);
    QPainterPath capsule;
    // The half-pixel inset keeps the one-pixel outline inside the widget: 100 by 24 becomes 99 by
    // 23, with a corner radius of 11.5.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, material);
    QColor edge = palette().color(QPalette::Mid);
    edge.setAlpha(120);
    painter.setPen(edge);
    painter.drawPath(capsule);
}

} // namespace tavren
