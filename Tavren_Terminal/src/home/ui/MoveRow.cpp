/*
 * Lays out and paints a list row for one game move, with the play button as a real child widget.
 * setMove stores the data and invalidates the cached face; paintEvent then goes through the face
 * cache, which gets a state value and paintFace as its drawing function. Resizing places the
 * button, and paintFace reads the button's position to know where the text must end. Title and
 * detail are computed on request, because the detail depends on the clock.
 */
#include "home/ui/MoveRow.h"
#include "home/ui/FaceCache.h"

#include "home/GamesTabLists.h"
#include "home/HomeFaces.h"
#include "home/ui/CardShape.h"
#include "home/ui/GameLogo.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LogoPicture.h"
#include "home/ui/RoundedButton.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int gap = 12;
constexpr int lineGap = 2;

QFont titleFont(const QFont& base)
{
    return homeFont(HomeTextStyle::headline, base);
}

QFont detailFont(const QFont& base)
{
    return homeFont(HomeTextStyle::subheadline, base);
}

} // namespace

MoveRow::MoveRow(Favorite favorite, boardstatus::Game game, boardstatus::Move move, QString boardName,
    std::optional<boardstatus::Board> board, BoardActions actions, Clock now, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
    , actions_(std::move(actions))
    , now_(std::move(now))
    , logo_(new LogoPicture(*this, [] { return QSize(logoSide, logoSide); }))
    , play_(new RoundedButton(u"Play"_s, RoundedButton::Look::prominent, 8, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    play_->setObjectName(u"play"_s);
    play_->setTint(home::gold);
    play_->setLabelColor(home::goldBadgeText);
    QFont font = homeFont(HomeTextStyle::subheadline, this->font());
    font.setBold(true);
    play_->setFont(font);
    play_->setMinimumButtonHeight(30);
    connect(play_, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the list and delete this row while it runs, so the board, the
        // callbacks and the launch text are local copies that outlive it. The launch text is built
        // at the click because setMove may have replaced the move since construction.
        const Favorite clicked = favorite_;
        const BoardActions acting = actions_;
        const QString launch = home::moveLaunch(game_, move_);
        if (acting.game)
            acting.game(clicked, launch);
    });
    setMove(game, move, boardName, board);
}

void MoveRow::setMove(const boardstatus::Game& game, const boardstatus::Move& move, const QString& boardName,
    const std::optional<boardstatus::Board>& board)
{
    // shown_ lets the first call through even if the arguments equal the default values.
    // setFavorite clears it too, so a setMove must follow it: only then does an unchanged move
    // still fetch the logo from the new board's host.
    if (shown_ && game == game_ && move == move_ && boardName == boardName_ && board == board_)
        return;
    shown_ = true;
    face_.invalidate();
    game_ = game;
    move_ = move;
    boardName_ = boardName;
    board_ = board;
    setAccessibleName(title());
    logo_->setSource(favorite_.host, home::logoPort(board_), game_.id, LogoCache::Shape::square,
        home::logoVersion(game_.logos, LogoCache::Shape::square));
    update();
}

QString MoveRow::title() const
{
    return home::moveTitle(game_, move_);
}

QString MoveRow::detail() const
{
    // An unset clock falls back to the current UTC time, so the detail can differ between two
    // calls without any setMove.
    const boardstatus::Date now = now_ ? now_() : boardstatus::fromDateTime(QDateTime::currentDateTimeUtc());
    return home::moveDetail(move_, boardName_, now);
}

QSize MoveRow::sizeHint() const
{
    const qreal lines
        = QFontMetricsF(titleFont(font())).height() + lineGap + QFontMetricsF(detailFont(font())).height();
    // The tallest of logo, text lines and button sets the height: when the logo wins, the row is
    // 44 + 2 × 12 = 68 high.
    const int content
        = std::max({ logoSide, static_cast<int>(std::ceil(lines)), play_->sizeHint().height() });
    return { 480, content + 2 * padding };
}

QSize MoveRow::minimumSizeHint() const
{
    return { 240, sizeHint().height() };
}

QRectF MoveRow::logoFrame() const
{
    return { static_cast<qreal>(padding), (height() - logoSide) / 2.0, logoSide, logoSide };
}

void MoveRow::placePlay()
{
    const QSize size = play_->sizeHint();
    // The button is held to the right edge by hand, as no layout manages this row.
    play_->setGeometry(
        width() - padding - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void MoveRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePlay();
}

void MoveRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    face_.paint(*this, painter, faceState(), [this](QPainter& face) { paintFace(face); });
}

size_t MoveRow::faceState() const
{
    // The detail and the arrival of the logo can change without setMove, so they make up the
    // state; the other row data is covered by the invalidation in setMove. Flipping the lowest bit
    // gives a different value when the logo arrives under the same detail.
    return ::qHash(detail()) ^ (logo_->hasImage() ? 1u : 0u);
}

void MoveRow::paintFace(QPainter& painter)
{
    paintCardShape(painter, rect(), radius, palette());
    const QRectF frame = logoFrame();
    // The size asked for is the 44 × 44 that the constructor's function reports, so the picture
    // scaled on arrival is reused here.
    GameLogo::paint(painter, frame, frame, game_, LogoCache::Shape::square,
        logo_->pixmap(frame.toRect().size(), devicePixelRatioF()), font(), logoRadius);
    const qreal left = frame.right() + gap;
    // In a row 480 wide with a button 60 wide, the button starts at 408 and the text at 12 + 44 +
    // 12 = 68, which leaves 408 - 12 - 68 = 328. The lower bound of 0 keeps a very narrow row from
    // a negative width.
    const qreal textWidth = std::max<qreal>(0, play_->x() - gap - left);
    const QFont title = titleFont(font());
    const QFont detail = detailFont(font());
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF detailMetrics(detail);
    // Both lines are centred as one block: heights of 20 and 18 in a row of 68 start at (68 - 20 -
    // 2 - 18) / 2 = 14.
    const qreal top = (height() - titleMetrics.height() - lineGap - detailMetrics.height()) / 2;
    painter.setFont(title);
    painter.setPen(HomePalette::primary(palette()));
    painter.drawText(QRectF(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(this->title(), Qt::ElideRight, textWidth));
    painter.setFont(detail);
    painter.setPen(HomePalette::secondary(palette()));
    painter.drawText(QRectF(left, top + titleMetrics.height() + lineGap, textWidth, detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(this->detail(), Qt::ElideRight, textWidth));
}

} // namespace tavren
