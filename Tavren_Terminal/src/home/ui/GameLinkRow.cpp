/*
 * One clickable row in two forms: a game with its square logo, or the door games entry with a
 * symbol. The factories waiting and doorGames choose the form; from then on an empty game_ means
 * door games, which decides the row's height and the leading picture. A click runs run_, which the
 * factory or setWaiting has filled, and painting goes through FaceCache, so whatever alters the
 * drawn content must invalidate it.
 */
#include "home/ui/GameLinkRow.h"
#include "home/ui/FaceCache.h"

#include "home/GamesTabLists.h"
#include "home/HomeFaces.h"
#include "home/ui/CardShape.h"
#include "home/ui/GameLogo.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LogoPicture.h"
#include "home/ui/SymbolPictures.h"
#include "platform/ui/NamedColor.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int gap = 12;
constexpr int lineGap = 2;
constexpr int chevronSide = 14;
constexpr int doorSymbolFrame = 40;
constexpr qreal doorSymbolRadius = 10;
constexpr qreal logoRadius = 10;

QFont titleFont(const QFont& base)
{
    return homeFont(HomeTextStyle::headline, base);
}

QFont detailFont(const QFont& base)
{
    return homeFont(HomeTextStyle::subheadline, base);
}

} // namespace

GameLinkRow::GameLinkRow(Favorite favorite, BoardActions actions, QWidget* parent)
    : QAbstractButton(parent)
    , favorite_(std::move(favorite))
    , actions_(std::move(actions))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // run_ is looked up at the click, so a row updated by setWaiting launches its newest game. The
    // copies keep the action and its arguments unchanged even if the row is updated while the
    // action runs.
    connect(this, &QAbstractButton::clicked, this, [this] {
        const Favorite clicked = favorite_;
        const BoardActions acting = actions_;
        const Run run = run_;
        if (run)
            run(clicked, acting);
    });
}

// logo_ has to exist before setWaiting, which skips the logo's source when there is none.
GameLinkRow* GameLinkRow::waiting(const Favorite& favorite, const boardstatus::Game& game, qint64 count,
    const std::optional<boardstatus::Board>& board, const BoardActions& actions, QWidget* parent)
{
    auto* row = new GameLinkRow(favorite, actions, parent);
    row->setObjectName(u"waitingRow"_s);
    row->logo_ = new LogoPicture(*row, [] { return QSize(leadingSide, leadingSide); });
    row->setWaiting(game, count, board);
    return row;
}

// Leaves game_ and logo_ unset, and its action opens the board in the terminal instead of a game.
GameLinkRow* GameLinkRow::doorGames(const Favorite& favorite, const BoardActions& actions, QWidget* parent)
{
    auto* row = new GameLinkRow(favorite, actions, parent);
    row->setObjectName(u"doorGames"_s);
    row->setTexts(u"Door games"_s, home::doorGamesDetail(favorite));
    row->run_ = [](const Favorite& board, const BoardActions& acting) {
        if (acting.terminal)
            acting.terminal(board);
    };
    return row;
}

// Returns early when game, count and board are all unchanged. On a new row game_ is still empty
// and equals no game, so the first call goes through.
void GameLinkRow::setWaiting(
    const boardstatus::Game& game, qint64 count, const std::optional<boardstatus::Board>& board)
{
    if (game_ == game && count == count_ && board == board_)
        return;
    count_ = count;
    board_ = board;
    face_.invalidate();
    game_ = game;
    setTexts(game.name, home::waitingDetail(count, favorite_.name));
    const QString launch = home::waitingLaunch(game);
    // The launch text is captured by value, because game is a reference that may be gone by the
    // time of the click.
    run_ = [launch](const Favorite& favorite, const BoardActions& actions) {
        if (actions.game)
            actions.game(favorite, launch);
    };
    if (logo_)
        logo_->setSource(favorite_.host, home::logoPort(board), game.id, LogoCache::Shape::square,
            home::logoVersion(game.logos, LogoCache::Shape::square));
}

// The drawn strings are title_ and detail_; the button's own text is set as well, though paintFace
// does not use it. The accessible name joins both, as in "Door games, " followed by the detail.
void GameLinkRow::setTexts(const QString& title, const QString& detail)
{
    face_.invalidate();
    title_ = title;
    detail_ = detail;
    setText(title);
    setAccessibleName(title + u", "_s + detail);
    update();
}

// The content is as high as the taller of the leading picture and the two text lines. In a door
// games row, lines of 37.4 round up to 38 and the symbol's frame of 40 decides; with a larger font
// the text does.
QSize GameLinkRow::sizeHint() const
{
    const qreal lines
        = QFontMetricsF(titleFont(font())).height() + lineGap + QFontMetricsF(detailFont(font())).height();
    const int content = std::max(game_ ? leadingSide : doorSymbolFrame, static_cast<int>(std::ceil(lines)));
    return { 480, content + 2 * padding };
}

// May shrink in width only; the height is that of the hint, in line with the fixed vertical
// policy.
QSize GameLinkRow::minimumSizeHint() const
{
    return { 200, sizeHint().height() };
}

void GameLinkRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    face_.paint(*this, painter, faceState(), [this](QPainter& face) { paintFace(face); });
}

// Two separate bits, so the four combinations stay distinct: pressed with a logo gives 3, at rest
// without one 0.
size_t GameLinkRow::faceState() const
{
    return (isDown() ? 1u : 0u) ^ (logo_ && logo_->hasImage() ? 2u : 0u);
}

// The pressed shade goes over the card but under the picture and texts, which keep their full
// colours.
void GameLinkRow::paintFace(QPainter& painter)
{
    paintCardShape(painter, rect(), radius, palette());
    if (isDown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    const int side = game_ ? leadingSide : doorSymbolFrame;
    // Centred in the height: a side of 40 in a row 64 high starts at y 12.
    const QRectF leading(padding, (height() - side) / 2.0, side, side);
    if (game_) {
        GameLogo::paint(painter, leading, leading, *game_, LogoCache::Shape::square,
            logo_->pixmap(leading.toRect().size(), devicePixelRatioF()), font(), logoRadius);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(HomePalette::tile(palette()));
        painter.drawRoundedRect(leading, doorSymbolRadius, doorSymbolRadius);
        // The symbol follows the font's line height while its tile stays at a fixed size.
        const int symbol
            = static_cast<int>(std::lround(QFontMetricsF(homeFont(HomeTextStyle::title3, font())).height()));
        painter.drawPixmap(QPointF(leading.center().x() - symbol / 2.0, leading.center().y() - symbol / 2.0),
            symbolPicture(
                u"gamecontroller"_s, symbol, HomePalette::secondary(palette()), devicePixelRatioF()));
    }
    const QRectF chevron(
        width() - padding - chevronSide, (height() - chevronSide) / 2.0, chevronSide, chevronSide);
    painter.drawPixmap(chevron.topLeft(),
        symbolPicture(u"chevron.right"_s, chevronSide, namedColor(NamedColor::tertiary, palette()),
            devicePixelRatioF()));

    const qreal left = leading.right() + gap;
    // The text gets what lies between picture and chevron, less a gap on both sides. A picture
    // ending at 54 and a chevron starting at 452 leave 374, from x 66. In a very narrow row the
    // width stops at 0 instead of turning negative.
    const qreal textWidth = std::max<qreal>(0, chevron.left() - gap - left);
    const QFont title = titleFont(font());
    const QFont detail = detailFont(font());
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF detailMetrics(detail);
    // Centres the two lines as one block. In a row 64 high, lines of 20 and 16 start at 13 and 35.
    const qreal top = (height() - titleMetrics.height() - lineGap - detailMetrics.height()) / 2;
    painter.setFont(title);
    painter.setPen(HomePalette::primary(palette()));
    painter.drawText(QRectF(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(title_, Qt::ElideRight, textWidth));
    painter.setFont(detail);
    painter.setPen(HomePalette::secondary(palette()));
    painter.drawText(QRectF(left, top + titleMetrics.height() + lineGap, textWidth, detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail_, Qt::ElideRight, textWidth));
}

} // namespace tavren
