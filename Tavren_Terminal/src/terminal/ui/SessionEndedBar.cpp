/*
 * Lays out the session-ended message with its two choices and hands the user's answer to the owner
 * through callbacks. The close button and the Return key share one lambda, so both behave alike.
 * The bar does not hide or close anything itself; the owner does that in onStay and onClose.
 */
#include "terminal/ui/SessionEndedBar.h"

#include "terminal/ui/ReturnKeyCatcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

SessionEndedBar::SessionEndedBar(QWidget* parent)
    : QWidget(parent)
    , detail_(new QLabel)
    , stay_(new QPushButton(u"Stay Open"_s))
    , close_(new QPushButton(u"Close Window"_s))
    , catcher_(new ReturnKeyCatcher(*this))
{
    setMaximumWidth(maximumWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    auto* label = new QLabel(u"Session ended"_s);
    QFont medium = label->font();
    medium.setWeight(QFont::Medium);
    label->setFont(medium);
    label->setStyleSheet(u"color: white;"_s);
    QFont caption = detail_->font();
    // Scaled from the label's own font, so it follows the system size: 10 points become 9.
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    detail_->setFont(caption);
    detail_->setStyleSheet(u"color: rgba(255, 255, 255, 190);"_s);
    // Hidden until setDetail brings a text, so an empty line takes no room in the layout.
    detail_->hide();
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label);
    text->addWidget(detail_);
    layout->addLayout(text);
    layout->addSpacing(8);
    layout->addStretch();
    layout->addWidget(stay_);
    close_->setDefault(true);
    layout->addWidget(close_);
    connect(stay_, &QPushButton::clicked, this, [this] {
        if (onStay)
            onStay();
    });
    auto close = [this] {
        if (onClose)
            onClose();
    };
    connect(close_, &QPushButton::clicked, this, close);
    // The catcher acts while the bar is visible, even with the focus in the terminal, where the
    // button's default flag would not help.
    catcher_->onReturn = close;
}

void SessionEndedBar::setDetail(const QString& detail)
{
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
}

QString SessionEndedBar::detail() const
{
    return detail_->text();
}

void SessionEndedBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half the height rounds the ends to semicircles at whatever height the layout gives: 44
    // pixels make a radius of 22.
    const qreal radius = height() / 2.0;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    // A material of its own: the window's palette turns dark red with a lost connection.
    painter.fillPath(path, QColor(44, 44, 46, 235));
}

} // namespace tavren
