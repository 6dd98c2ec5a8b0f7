/*
 * Draws a game as a card with its wide logo on top and two lines of text below, and runs the
 * entry's play function on a click. setGame() takes in a new entry, drops the drawn face and asks
 * for a repaint; paintEvent() then goes through FaceCache, which is given faceState() and
 * paintFace() to draw with. The size asked of LogoPicture and the box used in paintFace() both
 * come from coverBox(logoFrame()), and they have to stay the same.
 */
#include "home/ui/GameTile.h"
#include "home/ui/FaceCache.h"

#include "home/HomeFaces.h"
#include "home/ui/GameLogo.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LogoPicture.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int textPaddingX = 12;
constexpr int textPaddingY = 10;
constexpr int lineGap = 2;

} // namespace

GameTile::GameTile(Favorite favorite, std::optional<boardstatus::Board> board, GameCatalog::Entry game,
    BoardActions actions, QWidget* parent)
    : QAbstractButton(parent)
    , favorite_(std::move(favorite))
    , actions_(std::move(actions))
    , logo_(new LogoPicture(
          *this, [this] { return GameLogo::coverBox(logoFrame(), LogoCache::Shape::wide).toRect().size(); }))
{
    // setGame() runs while shown_ is still false, so the first entry is taken even if it looks the
    // same as the default-made game_.
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setGame(board, game);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The values of the moment of the click: a new record may replace the entry while it runs.
        const Favorite clicked = favorite_;
        const BoardActions acting = actions_;
        const GameCatalog::Run play = game_.play;
        if (play)
            play(clicked, acting);
    });
}

void GameTile::setGame(const std::optional<boardstatus::Board>& board, const GameCatalog::Entry& game)
{
    // An entry that shows the same is not stored either: game() goes on returning the earlier one,
    // and neither the face nor the logo is touched.
    if (shown_ && board == board_ && GameCatalog::showSame(game, game_))
        return;
    shown_ = true;
    // faceState() knows nothing of the texts, the tint or the waiting move, so a change of these
    // has to be told to the cache here.
    face_.invalidate();
    board_ = board;
    game_ = game;
    setText(game_.game.name);
    setAccessibleName(game_.game.name + u", "_s + game_.headline);
    logo_->setSource(favorite_.host, home::logoPort(board_), game_.game.id, LogoCache::Shape::wide,
        home::logoVersion(game_.game.logos, LogoCache::Shape::wide));
    update();
}

bool GameTile::showsLogo() const
{
    return logo_->hasImage();
}

QColor GameTile::headlineColor() const
{
    // A waiting move comes before liveliness: an entry with both gets the gold headline.
    if (game_.yourMove)
        return home::goldLight;
    if (game_.lively)
        return home::green;
    return HomePalette::primary(palette());
}

QString GameTile::shownDetail() const
{
    return game_.detail.isEmpty() ? u" "_s : game_.detail;
}

QFont GameTile::headlineFont() const
{
    QFont font = homeFont(HomeTextStyle::footnote, this->font());
    font.setBold(true);
    return font;
}

QFont GameTile::detailFont() const
{
    return homeFont(HomeTextStyle::caption, font());
}

QSize GameTile::sizeHint() const
{
    // Rounded up so that fractional font heights do not cut the lower line. With line heights of
    // 15 and 13 the text takes 30 and the tile 84 + 20 + 30 = 134.
    const qreal lines
        = QFontMetricsF(headlineFont()).height() + lineGap + QFontMetricsF(detailFont()).height();
    return { 180, logoHeight + 2 * textPaddingY + static_cast<int>(std::ceil(lines)) };
}

QSize GameTile::minimumSizeHint() const
{
    return { 100, sizeHint().height() };
}

QRectF GameTile::logoFrame() const
{
    return { 0, 0, static_cast<qreal>(width()), logoHeight };
}

void GameTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    face_.paint(*this, painter, faceState(), [this](QPainter& face) { paintFace(face); });
}

// Two separate bits, giving 0 to 3: a pressed tile with its picture is 3, a released one without
// it is 0.
size_t GameTile::faceState() const
{
    return (isDown() ? 1u : 0u) ^ (logo_->hasImage() ? 2u : 0u);
}

void GameTile::paintFace(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.setClipPath(shape);
    painter.fillRect(area, HomePalette::card(palette()));
    const QRectF frame = logoFrame();
    const QRectF box = GameLogo::coverBox(frame, LogoCache::Shape::wide);
    // The radius is 0 because the card's clip above already rounds the logo's upper corners; the
    // lower edge meets the text area straight.
    GameLogo::paint(painter, frame, box, game_.game, LogoCache::Shape::wide,
        logo_->pixmap(box.toRect().size(), devicePixelRatioF()), font(), 0);

    // In a tile of 180 x 134 this leaves 156 x 30, starting at x 12 and y 94.
    const QRectF text = area.adjusted(textPaddingX, logoHeight + textPaddingY, -textPaddingX, -textPaddingY);
    const QFont headline = headlineFont();
    const QFontMetricsF headlineMetrics(headline);
    painter.setFont(headline);
    painter.setPen(headlineColor());
    painter.drawText(QRectF(text.left(), text.top(), text.width(), headlineMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        headlineMetrics.elidedText(game_.headline, Qt::ElideRight, text.width()));
    const QFont detail = detailFont();
    const QFontMetricsF detailMetrics(detail);
    painter.setFont(detail);
    painter.setPen(HomePalette::secondary(palette()));
    painter.drawText(QRectF(text.left(), text.top() + headlineMetrics.height() + lineGap, text.width(),
                         detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(shownDetail(), Qt::ElideRight, text.width()));

    // What follows is drawn as rounded shapes of its own and needs no clip.
    painter.setClipping(false);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawPath(shape);
    }
    if (game_.yourMove) {
        // A pen lies half on each side of its line, so the line moves in by 0.75 to keep the whole
        // border inside the tile. The radius shrinks by as much, to 17.25, and the curves stay
        // parallel.
        const qreal inset = moveBorderWidth / 2;
        painter.setPen(QPen(home::gold, moveBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
}

} // namespace tavren
