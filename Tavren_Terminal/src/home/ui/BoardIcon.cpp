/*
 * Draws a board's square logo, clipped to rounded corners, or a letter on a tint while there is no
 * picture. A record that differs from the last one points logo_ at its source again, and painting
 * asks logo_ for a pixmap at the widget's present size and pixel ratio.
 */
#include "home/ui/BoardIcon.h"

#include "home/HomeFaces.h"
#include "home/ui/LetterIcon.h"
#include "home/ui/LogoPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace tavren {

BoardIcon::BoardIcon(Favorite favorite, std::optional<boardstatus::Status> status, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
    , status_(std::move(status))
    , logo_(new LogoPicture(*this, [this] { return size(); }))
{
    setFixedSize(44, 44);
    setAccessibleName(favorite_.name);
    followLogo();
}

void BoardIcon::setStatus(const std::optional<boardstatus::Status>& status)
{
    if (status == status_)
        return;
    status_ = status;
    followLogo();
    update();
}

void BoardIcon::followLogo()
{
    // With no record, or one without a board, a source is still set, but no logo version goes with
    // it.
    const std::optional<boardstatus::Board> board = status_ ? status_->board : std::nullopt;
    logo_->setSource(favorite_.host, home::logoPort(board), QStringLiteral("board"), LogoCache::Shape::square,
        board ? home::logoVersion(board->logos, LogoCache::Shape::square) : std::nullopt);
}

bool BoardIcon::showsLogo() const
{
    return logo_->hasImage();
}

void BoardIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap pixmap = logo_->pixmap(size(), devicePixelRatioF());
    if (pixmap.isNull()) {
        LetterIcon::paint(painter, rect(), favorite_.name, home::boardTint(status_), Qt::white, font());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // The pixmap is a plain rectangle, so the clip must be set before the draw to round its
    // corners.
    painter.setClipPath(shape);
    painter.drawPixmap(0, 0, pixmap);
}

} // namespace tavren
