/*
 * Shows one game's logo at a fixed proportion, or its name on the game's tint while there is no
 * picture. The constructor tells a LogoPicture where the logo comes from and gives it a callback
 * for the size, and paintEvent() asks for the pixmap at that same size. The static paint() and
 * coverBox() keep no state, so a view with its own picture, such as GameTile, draws the same face
 * through them.
 */
#include "home/ui/GameLogo.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LogoPicture.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavren {

namespace {

// Empty parts are skipped, so doubled spaces add nothing, and an empty name gives 0, which fits a
// box of zero width or more.
qreal longestWord(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

} // namespace

GameLogo::GameLogo(QString host, std::optional<boardstatus::Board> board, boardstatus::Game game,
    LogoCache::Shape shape, QWidget* parent)
    : QWidget(parent)
    , game_(std::move(game))
    , shape_(shape)
    , logo_(new LogoPicture(*this, [this] { return logoArea().toRect().size(); }))
{
    // The parameter game has been moved from by now, so the body reads game_.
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

// In the wide shape a 280 x 100 widget gives a 280 x 80 box at y 10. At 350 x 80 the full width
// would need a height of 100, so the height decides instead: 280 x 80 at x 35.
QRectF GameLogo::logoArea() const
{
    // The shape's proportions within the space given, centred.
    QSizeF box(width(), width() / aspect());
    if (box.height() > height())
        box = QSizeF(height() * aspect(), height());
    return { QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box };
}

void GameLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = logoArea();
    paint(painter, area, area, game_, shape_, logo_->pixmap(area.toRect().size(), devicePixelRatioF()),
        font(), 8);
}

// The opposite of logoArea(): the box may reach past the frame. A wide logo over 180 x 84 would be
// only about 51 high at full width, so it becomes 294 x 84 and starts at x -57.
QRectF GameLogo::coverBox(const QRectF& frame, LogoCache::Shape shape)
{
    const qreal ratio = shape == LogoCache::Shape::wide ? 3.5 : 1.0;
    QSizeF box(frame.width(), frame.width() / ratio);
    if (box.height() < frame.height())
        box = QSizeF(frame.height() * ratio, frame.height());
    return { QPointF(frame.center().x() - box.width() / 2, frame.center().y() - box.height() / 2), box };
}

void GameLogo::paint(QPainter& painter, const QRectF& frame, const QRectF& box, const boardstatus::Game& game,
    LogoCache::Shape shape, const QPixmap& picture, const QFont& base, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(frame, radius, radius);
    // Intersecting keeps a clip the caller has set, such as the tile's rounded card; restore()
    // gives it back on both ways out.
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillRect(frame, home::gameTint(game));
    if (!picture.isNull()) {
        painter.drawPixmap(box.topLeft(), picture);
        painter.restore();
        return;
    }
    const bool wide = shape == LogoCache::Shape::wide;
    QFont font = homeFont(wide ? HomeTextStyle::title3 : HomeTextStyle::caption, base);
    font.setBold(true);
    // A word a little wider than the box is fitted by a slightly smaller size; a long one is broken rather
    // than shrunk out of legibility.
    const QRectF textArea = frame.adjusted(6, 6, -6, -6);
    // One step down only: a word of 110 in a box of 100 comes to about 94 and takes the smaller
    // font, while one of 130 would still be about 110 and keeps the full size.
    if (longestWord(font, game.name) > textArea.width()) {
        QFont smaller = font;
        smaller.setPointSizeF(font.pointSizeF() * 0.85);
        if (longestWord(smaller, game.name) <= textArea.width())
            font = smaller;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawPlainLines(painter, textArea, game.name, 99, Qt::AlignCenter);
    painter.restore();
}

} // namespace tavren
