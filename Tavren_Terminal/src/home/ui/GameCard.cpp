/*
 * Draws a game as a rounded card and places real button widgets over its lower part. setGame takes
 * in a new entry, remakes the buttons only if their titles differ and drops the cached face;
 * paintEvent then redraws through FaceCache. geometryFor is the one source of positions, used by
 * the height hints, the painting, the logo's size and placeButtons. Buttons remember an index, not
 * an action, so a click runs what the current entry holds at that place.
 */
#include "home/ui/GameCard.h"
#include "home/ui/FaceCache.h"

#include "home/HomeFaces.h"
#include "home/ui/GameLogo.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/LogoPicture.h"
#include "home/ui/RoundedButton.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int paddingX = 14;
constexpr int paddingY = 12;
constexpr int lineGap = 2;
constexpr int sectionGap = 10;
constexpr int buttonGap = 8;
constexpr int badgePaddingX = 8;
constexpr int badgePaddingY = 3;
// The blurb is never cut: as many lines as it needs.
constexpr int allLines = 1000;

QFont boardNameFont(const QFont& base)
{
    QFont font = homeFont(HomeTextStyle::caption, base);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont blurbFont(const QFont& base)
{
    return homeFont(HomeTextStyle::footnote, base);
}

} // namespace

GameCard::GameCard(Favorite favorite, std::optional<boardstatus::Board> board, GameCatalog::Entry game,
    BoardActions actions, std::optional<QString> boardName, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
    , actions_(std::move(actions))
    , logo_(new LogoPicture(*this, [this] { return geometryFor(width()).logo.toRect().size(); }))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and the wrapped blurb would not get
    // its height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setGame(board, game, boardName);
}

// The order matters: the comparisons need the old entry and so come before the assignments, while
// makeButtons and styleButtons read the new one and come after. An entry that shows the same as
// the present one changes nothing, except the first, which is taken even if it equals the default.
void GameCard::setGame(const std::optional<boardstatus::Board>& board, const GameCatalog::Entry& game,
    const std::optional<QString>& boardName)
{
    if (shown_ && board == board_ && boardName == boardName_ && GameCatalog::showSame(game, game_))
        return;
    shown_ = true;
    face_.invalidate();
    const bool sameButtons = [&] {
        if (buttons_.size() != game.buttons.size())
            return false;
        for (qsizetype i = 0; i < buttons_.size(); ++i) {
            if (buttons_[i]->text() != game.buttons[i].title)
                return false;
        }
        return true;
    }();
    // The blurb and the board name's line alter the card's height, so the layout must be told; a
    // new badge or logo does not.
    const bool reshaped = game.game.blurb != game_.game.blurb || boardName != boardName_;
    board_ = board;
    game_ = game;
    boardName_ = boardName;
    setAccessibleName(game_.game.name);
    logo_->setSource(favorite_.host, home::logoPort(board_), game_.game.id, LogoCache::Shape::wide,
        home::logoVersion(game_.game.logos, LogoCache::Shape::wide));
    if (!sameButtons)
        makeButtons();
    // Runs even when the buttons were kept, because the accent and yourMove may differ under the
    // same titles.
    styleButtons();
    if (reshaped || !sameButtons)
        updateGeometry();
    placeButtons();
    update();
}

// The first button is the prominent one, with a bolder font and wider padding. The parts that
// depend on the entry's state or the palette are left to styleButtons, so they can change without
// new buttons.
void GameCard::makeButtons()
{
    qDeleteAll(buttons_);
    buttons_.clear();
    for (qsizetype i = 0; i < game_.buttons.size(); ++i) {
        const bool first = i == 0;
        auto* button = new RoundedButton(game_.buttons[i].title,
            first ? RoundedButton::Look::prominent : RoundedButton::Look::bordered, buttonRadius, this);
        button->setObjectName(first ? u"primaryButton"_s : u"button%1"_s.arg(i));
        QFont font = homeFont(HomeTextStyle::subheadline, this->font());
        font.setWeight(first ? QFont::Bold : QFont::DemiBold);
        button->setFont(font);
        button->setMinimumButtonHeight(buttonHeight);
        button->setHorizontalPadding(first ? 12 : 6);
        connect(button, &QAbstractButton::clicked, this, [this, i] { runButton(i); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
        buttons_.append(button);
    }
}

void GameCard::styleButtons()
{
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        if (i == 0) {
            buttons_[i]->setTint(HomePalette::accent(game_, palette()));
            buttons_[i]->setLabelColor(game_.yourMove ? home::goldBadgeText : QColor(Qt::white));
        } else {
            buttons_[i]->setTint(std::nullopt);
            buttons_[i]->setLabelColor(std::nullopt);
        }
    }
}

// Looks the action up by position in the current entry; an index past its end, or an empty action,
// does nothing.
void GameCard::runButton(qsizetype index)
{
    if (index >= game_.buttons.size())
        return;
    // The values of the moment of the click: a new record may replace the entry while the action runs.
    const GameCatalog::Run action = game_.buttons[index].action;
    const Favorite favorite = favorite_;
    const BoardActions actions = actions_;
    if (action)
        action(favorite, actions);
}

bool GameCard::showsLogo() const
{
    return logo_->hasImage();
}

GameCard::BadgeFace GameCard::badgeFace(bool yourMove)
{
    return yourMove ? BadgeFace { home::goldBadgeText, home::gold }
                    : BadgeFace { badgeGreenText, badgeGreen };
}

QFont GameCard::badgeFont() const
{
    QFont font = homeFont(HomeTextStyle::caption2, this->font());
    font.setBold(true);
    return font;
}

// Sized from the text and set against the top right corner. A text 40 wide and 14 high gives a
// capsule of 56 by 20, which on a card 360 wide starts at x 294.
QRectF GameCard::badgeRect() const
{
    if (!game_.badge)
        return {};
    const QFontMetricsF metrics(badgeFont());
    const QSizeF size(
        metrics.horizontalAdvance(*game_.badge) + 2 * badgePaddingX, metrics.height() + 2 * badgePaddingY);
    return { QPointF(width() - badgeInset - size.width(), badgeInset), size };
}

QRectF GameCard::blurbRect() const
{
    return geometryFor(width()).blurb;
}

// Stacks the parts from the top for any width, without changing the widget. At width 350 the logo
// is 100 high and the text starts at y 112, 322 wide. Without a board name the blurb moves up into
// its place, leaving no gap.
GameCard::Geometry GameCard::geometryFor(int width) const
{
    Geometry geometry;
    const qreal logoHeight = std::round(width / 3.5);
    geometry.logo = QRectF(0, 0, width, logoHeight);
    // Keeps the width positive on a card narrower than its two paddings.
    const qreal textWidth = std::max(1, width - 2 * paddingX);
    qreal y = logoHeight + paddingY;
    if (boardName_) {
        const qreal height = QFontMetricsF(boardNameFont(font())).height();
        geometry.boardName = QRectF(paddingX, y, textWidth, height);
        y += height + lineGap;
    }
    const qreal blurb = blurbHeight(textWidth);
    geometry.blurb = QRectF(paddingX, y, textWidth, blurb);
    y += blurb + sectionGap;
    // The row is as high as its tallest button, and at least buttonHeight.
    int rowHeight = buttonHeight;
    for (const RoundedButton* button : buttons_)
        rowHeight = std::max(rowHeight, button->sizeHint().height());
    geometry.buttons
        = QRect(paddingX, static_cast<int>(std::ceil(y)), static_cast<int>(textWidth), rowHeight);
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a button row at 200 that
    // is 34 high ends at 233, and the card is 246 high.
    geometry.height = geometry.buttons.bottom() + 1 + paddingY;
    return geometry;
}

// Remembers one result, keyed by width, text and font. The initial width of -1 matches no request,
// as geometryFor asks for at least 1.
qreal GameCard::blurbHeight(qreal textWidth) const
{
    const QFont font = blurbFont(this->font());
    BlurbHeight& cached = blurbHeight_;
    if (cached.textWidth != textWidth || cached.blurb != game_.game.blurb || cached.font != font) {
        cached = { textWidth, game_.game.blurb, font,
            std::ceil(plainLinesHeight(font, textWidth, game_.game.blurb, allLines)) };
    }
    return cached.height;
}

int GameCard::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

// The height must be the one for the hinted width, since a narrower card needs more lines.
QSize GameCard::sizeHint() const
{
    return { 360, heightForWidth(360) };
}

QSize GameCard::minimumSizeHint() const
{
    return { 200, heightForWidth(200) };
}

// On a card 360 wide the row is 332. With other buttons of 80 and 60, they and their gaps take
// 156, so the first gets 176; the others start at 198 and 286, and the last ends at 346, the row's
// right edge. The first is held to at least half its minimum hint's width, however little is left.
void GameCard::placeButtons()
{
    if (buttons_.isEmpty())
        return;
    const QRect row = geometryFor(width()).buttons;
    // The others keep their ideal size; the first takes what they leave.
    int fixed = 0;
    for (qsizetype i = 1; i < buttons_.size(); ++i)
        fixed += buttons_[i]->sizeHint().width() + buttonGap;
    int x = row.left();
    const int firstWidth = std::max(buttons_[0]->minimumSizeHint().width() / 2, row.width() - fixed);
    buttons_[0]->setGeometry(x, row.top(), firstWidth, row.height());
    x += firstWidth + buttonGap;
    for (qsizetype i = 1; i < buttons_.size(); ++i) {
        const int width = buttons_[i]->sizeHint().width();
        buttons_[i]->setGeometry(x, row.top(), width, row.height());
        x += width + buttonGap;
    }
}

void GameCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

// The tints and label colours were set from the old palette and must be set again. A new font
// alters the measured heights, so the layout is asked again and the button row moved.
void GameCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        styleButtons();
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        placeButtons();
    }
}

void GameCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    face_.paint(*this, painter, faceState(), [this](QPainter& face) { paintFace(face); });
}

// Only the logo's arrival needs a state here: setGame invalidates the face for a new entry, and
// FaceCache itself compares size and palette.
size_t GameCard::faceState() const
{
    return logo_->hasImage() ? 1u : 0u;
}

// Clipping to the rounded shape is what rounds the logo's upper corners. The background goes
// first, then the logo, then the badge, which would otherwise be covered. The buttons are child
// widgets and are not part of this picture.
void GameCard::paintFace(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry geometry = geometryFor(width());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(shape);
    painter.fillRect(rect(), HomePalette::card(palette()));
    GameLogo::paint(painter, geometry.logo, geometry.logo, game_.game, LogoCache::Shape::wide,
        logo_->pixmap(geometry.logo.toRect().size(), devicePixelRatioF()), font(), 0);
    if (game_.badge) {
        const QRectF badge = badgeRect();
        const BadgeFace face = badgeFace(game_.yourMove);
        painter.setPen(Qt::NoPen);
        painter.setBrush(face.fill);
        // Half the height as radius makes the ends full half circles.
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.setFont(badgeFont());
        painter.setPen(face.text);
        painter.drawText(badge, Qt::AlignCenter, *game_.badge);
    }
    painter.setPen(HomePalette::secondary(palette()));
    if (boardName_) {
        const QFont font = boardNameFont(this->font());
        painter.setFont(font);
        // The name has a single line, so a long one is cut with an ellipsis.
        painter.drawText(geometry.boardName, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(*boardName_, Qt::ElideRight, geometry.boardName.width()));
    }
    painter.setFont(blurbFont(font()));
    drawPlainLines(painter, geometry.blurb, game_.game.blurb, allLines, Qt::AlignLeft | Qt::AlignTop);
}

} // namespace tavren
