/*
 * Lays a centred column of busy bar, two texts and a button over a translucent black layer. The
 * constructor builds the children once; later calls only swap label texts, and the getters read
 * them back from the labels, so no second copy can fall out of step. A click goes out through the
 * callback, and the view neither hides nor closes itself.
 */
#include "terminal/ui/TransferOverlayView.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

TransferOverlayView::TransferOverlayView(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
    , title_(new QLabel(title))
    , detail_(new QLabel(detail))
    , cancel_(new QPushButton(u"Cancel"_s))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // This stretch and the one after the button share the spare height, which keeps the column
    // centred vertically.
    layout->addStretch();
    auto* busy = new QProgressBar;
    busy->setRange(0, 0); // no known end: the bar runs
    busy->setTextVisible(false);
    busy->setFixedSize(90, 8);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    title_->setStyleSheet(u"color: white;"_s);
    detail_->setStyleSheet(u"color: rgba(255, 255, 255, 178);"_s);
    QFont caption = detail_->font();
    // Scales the label's own size, so a 10 point font gives an 8.5 point caption.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    detail_->setFont(caption);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(detail_, 0, Qt::AlignHCenter);
    // A bordered button tinted white: a light wash and a white rim and label, on the overlay's dark layer
    // whatever the palette (the palette's own near-white button would hide a white label).
    cancel_->setStyleSheet(u"QPushButton { color: white; background-color: rgba(255, 255, 255, 38);"
                           " border: 1px solid rgba(255, 255, 255, 140); border-radius: 6px;"
                           " padding: 4px 16px; }"
                           " QPushButton:hover { background-color: rgba(255, 255, 255, 64); }"
                           " QPushButton:pressed { background-color: rgba(255, 255, 255, 96); }"
                           " QPushButton:focus { border-color: white; }"_s);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    layout->addStretch();
    // The callback is read at click time, so it may be set after construction; while it is empty,
    // a click does nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel)
            onCancel();
    });
}

void TransferOverlayView::setTitle(const QString& title)
{
    title_->setText(title);
}

void TransferOverlayView::setDetail(const QString& detail)
{
    detail_->setText(detail);
}

QString TransferOverlayView::title() const
{
    return title_->text();
}

QString TransferOverlayView::detail() const
{
    return detail_->text();
}

void TransferOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Alpha 178 of 255 is about 70 %; the children are painted afterwards and are not dimmed.
    painter.fillRect(rect(), QColor(0, 0, 0, 178));
}

} // namespace tavren
