/*
 * Draws a board's banner, either its wide logo or its name on the tint, and tells layouts how high
 * it wants to be. setStatus stores a record and calls followLogo, which points the LogoPicture at
 * the matching source; whether that has an image decides what paintFace draws and, without a fixed
 * height, how high the banner is. paintEvent keeps the painted result in face_ and redraws it when
 * faceKey_ no longer matches or a setter has cleared it.
 */
#include "home/ui/BoardBanner.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LogoPicture.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavren {

BoardBanner::BoardBanner(
    Favorite favorite, std::optional<boardstatus::Status> status, std::optional<int> height, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
    , status_(std::move(status))
    , height_(height)
    , logo_(new LogoPicture(
          *this, [this] { return QSize(width(), static_cast<int>(std::lround(width() / aspect))); }))
{
    QSizePolicy policy(QSizePolicy::Expanding, height_ ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(!height_);
    setSizePolicy(policy);
    if (height_)
        setFixedHeight(*height_);
    setAccessibleName(favorite_.name);
    followLogo();
}

void BoardBanner::setStatus(const std::optional<boardstatus::Status>& status)
{
    if (status == status_)
        return;
    status_ = status;
    // The key records only that a logo is shown, not which one, so a changed record has to drop
    // the picture itself.
    face_ = QPixmap();
    followLogo();
    // A logo gained or lost can change heightForWidth.
    updateGeometry();
    update();
}

void BoardBanner::followLogo()
{
    const std::optional<boardstatus::Board> board = status_ ? status_->board : std::nullopt;
    logo_->setSource(favorite_.host, home::logoPort(board), QStringLiteral("board"), LogoCache::Shape::wide,
        board ? home::logoVersion(board->logos, LogoCache::Shape::wide) : std::nullopt);
}

bool BoardBanner::showsLogo() const
{
    return logo_->hasImage();
}

QSize BoardBanner::sizeHint() const
{
    return { 320, heightForWidth(320) };
}

int BoardBanner::heightForWidth(int width) const
{
    if (height_)
        return *height_;
    const int logoHeight = static_cast<int>(std::lround(width / aspect));
    // At width 140 a logo takes 40, while a name gets the minimum of 64; from 224 on both heights
    // are the same.
    return showsLogo() ? logoHeight : std::max(logoHeight, minimumNameHeight);
}

void BoardBanner::setCornerRadius(qreal radius)
{
    cornerRadius_ = radius;
    face_ = QPixmap();
    update();
}

void BoardBanner::setRoundsAllCorners(bool all)
{
    allCorners_ = all;
    face_ = QPixmap();
    update();
}

void BoardBanner::paintEvent(QPaintEvent*)
{
    // The face changes with the record, the size and the logo's arrival, not per frame: drawn once into a
    // picture (the rounded clip is the costly part), then only copied.
    const qreal ratio = devicePixelRatioF();
    const FaceKey key { size(), ratio, showsLogo(), home::boardTint(status_).rgba(), cornerRadius_,
        allCorners_, font() };
    if (!(key == faceKey_) || face_.isNull()) {
        // Sized in device pixels; the ratio set next lets paintFace draw in widget coordinates.
        face_ = QPixmap(size() * ratio);
        face_.setDevicePixelRatio(ratio);
        face_.fill(Qt::transparent);
        QPainter painter(&face_);
        paintFace(painter);
        faceKey_ = key;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, face_);
}

void BoardBanner::paintFace(QPainter& painter)
{
    if (cornerRadius_ > 0) {
        // Round on top only where the card's content continues below.
        QPainterPath clip;
        // For top corners only, the shape reaches one radius below the widget, so its lower curves
        // fall outside: at height 100 and radius 21 they start at 100.
        clip.addRoundedRect(
            QRectF(rect()).adjusted(0, 0, 0, allCorners_ ? 0 : cornerRadius_), cornerRadius_, cornerRadius_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip);
    }
    painter.fillRect(rect(), home::boardTint(status_));
    if (showsLogo()) {
        // As wide as the space allows, at 3.5 : 1, centred in the height given.
        const int logoHeight = static_cast<int>(std::lround(width() / aspect));
        // With a fixed height the logo may not fit exactly: 350 wide gives a logo 100 high, so a
        // height of 60 puts it at -20 and crops 20 above and below, while 120 leaves 10 of tint on
        // each side.
        const QRect logoRect(0, (height() - logoHeight) / 2, width(), logoHeight);
        painter.drawPixmap(logoRect.topLeft(), logo_->pixmap(logoRect.size(), devicePixelRatioF()));
        return;
    }
    // The local font hides the member function of that name, hence this->font().
    QFont font = homeFont(HomeTextStyle::title2, this->font());
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int padding = 12;
    drawPlainLines(painter, QRectF(rect().adjusted(padding, padding, -padding, -padding)), favorite_.name, 2,
        Qt::AlignLeft | Qt::AlignBottom);
}

} // namespace tavren
