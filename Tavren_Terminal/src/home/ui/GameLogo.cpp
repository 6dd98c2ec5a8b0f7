#include "home/ui/GameLogo.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LogoPicture.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavren {

GameLogo::GameLogo(QString host, std::optional<boardstatus::Board> board, boardstatus::Game game,
    LogoCache::Shape shape, QWidget* parent)
    : QWidget(parent)
    , game_(std::move(game))
    , shape_(shape)
    , logo_(new LogoPicture(*this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(game_.name);
    logo_->setSource(host, home::logoPort(board), game_.id, shape_, home::logoVersion(game_.logos, shape_));
}

qreal GameLogo::aspect() const
{
    return shape_ == LogoCache::Shape::wide ? 3.5 : 1.0;
}

bool GameLogo::showsLogo() const
{
    return logo_->hasImage();
}

QSize GameLogo::sizeHint() const
{
    return shape_ == LogoCache::Shape::wide ? QSize(280, 80) : QSize(64, 64);
}

int GameLogo::heightForWidth(int width) const
{
    return static_cast<int>(std::lround(width / aspect()));
}

void GameLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape's proportions within the space given, centred.
    QSizeF box(width(), width() / aspect());
    if (box.height() > height())
        box = QSizeF(height() * aspect(), height());
    const QRectF area(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    QPainterPath shape;
    shape.addRoundedRect(area, 8, 8);
    painter.setClipPath(shape);
    painter.fillRect(area, home::gameTint(game_));
    const QPixmap pixmap = logo_->pixmap(area.toRect().size(), devicePixelRatioF());
    if (!pixmap.isNull()) {
        painter.drawPixmap(area.topLeft(), pixmap);
        return;
    }
    const bool wide = shape_ == LogoCache::Shape::wide;
    QFont font = homeFont(wide ? HomeTextStyle::title3 : HomeTextStyle::caption, this->font());
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawPlainLines(painter, area.adjusted(6, 6, -6, -6), game_.name, 99, Qt::AlignCenter);
}

} // namespace tavren
