/*
 * Builds the expanded card of one board and keeps it in step with new status records.
 * home::cardFace turns favorite, record and saved-login flag into face_, from which the rows and
 * tiles are filled. The constructor creates the rows once and ends with applyFace; setStatus
 * recomputes face_, updates banner and pill, and runs applyFace again on the same widgets. Clicks
 * on the action tiles go through runTile to an action or the router.
 */
#include "home/ui/BoardCard.h"

#include "home/HomeFaces.h"
#include "home/HomeRouter.h"
#include "home/ui/ActionTile.h"
#include "home/ui/BoardBanner.h"
#include "home/ui/GamesTile.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/MutedBell.h"
#include "home/ui/OnlinePill.h"
#include "home/ui/ProtocolTag.h"
#include "platform/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavren {

namespace {

// Shared by title, address and summary so that their left edges line up.
constexpr int sidePadding = 16;
constexpr int pillInset = 10;

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Without this a label guesses the format, and a name containing markup could be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

BoardCard::BoardCard(Favorite favorite, std::optional<boardstatus::Status> status, BoardActions actions,
    HomeRouter* router, QWidget* parent)
    : BoardView(std::move(favorite), parent)
    , status_(std::move(status))
    , actions_(std::move(actions))
    , router_(router)
    // Asked once per card: the keyring is a D-Bus round trip, never something to repeat per record or paint.
    , hasCredentials_(actions_.hasCredentials && actions_.hasCredentials(favorite_))
    , face_(home::cardFace(favorite_, status_, hasCredentials_))
{
    setObjectName(QStringLiteral("boardCard"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    // One pixel inside the outline, so that the banner never covers it.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    banner_ = new BoardBanner(favorite_, status_, std::nullopt, this);
    // The banner lies 1 pixel inside the card, so a radius of 21 follows the outline's 22.
    banner_->setCornerRadius(radius - 1);
    banner_->setAccessibleName(face_.homeName);
    banner_->setCursor(Qt::PointingHandCursor);
    banner_->installEventFilter(this);
    // A child of the banner, so it moves with it and is placed in banner coordinates.
    pill_ = new OnlinePill(status_, banner_);
    column->addWidget(banner_);

    titleRow_ = makeTitleRow();
    column->addWidget(titleRow_);
    addressLine_ = makeAddressLine();
    column->addWidget(addressLine_);
    summary_ = plainLabel(QString(), homeFont(HomeTextStyle::subheadline, font()), this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setContentsMargins(sidePadding, 6, sidePadding, 0);
    column->addWidget(summary_);
    column->addWidget(makeTileRow());
    // Last, because it uses the rows and tiles made above.
    applyFace();
}

QWidget* BoardCard::makeTitleRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("titleRow"));
    auto* layout = new QHBoxLayout(row);
    // 12 above the title; below it the address line's 12 less 6 (see applyFace).
    layout->setContentsMargins(sidePadding, 12, sidePadding, 0);
    layout->setSpacing(6);
    auto* name = plainLabel(favorite_.name, homeFont(HomeTextStyle::headline, font()), row);
    name->setObjectName(QStringLiteral("name"));
    layout->addWidget(name);
    layout->addWidget(new MutedBell(favorite_, nullptr, row));
    layout->addStretch(1);
    return row;
}

QWidget* BoardCard::makeAddressLine()
{
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("addressLine"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(sidePadding, 12, sidePadding, 0);
    layout->setSpacing(6);
    layout->addWidget(new ProtocolTag(favorite_.connectionProtocol, line));
    QFont mono = homeFont(HomeTextStyle::caption, font());
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    auto* host = plainLabel(face_.host, mono, line);
    host->setObjectName(QStringLiteral("host"));
    QPalette secondary = host->palette();
    secondary.setColor(QPalette::WindowText, HomePalette::secondary(palette()));
    host->setPalette(secondary);
    layout->addWidget(host);
    // Decided once, when the row is built; applyFace does not change the mark.
    if (face_.keyMark) {
        auto* key = new QLabel(line);
        key->setObjectName(QStringLiteral("keyMark"));
        const int side = QFontMetrics(homeFont(HomeTextStyle::caption2, font())).height();
        key->setPixmap(symbolPixmap(QStringLiteral("key.fill"), side, home::orange, devicePixelRatioF()));
        key->setAccessibleName(QStringLiteral("Login saved"));
        layout->addWidget(key);
    }
    layout->addStretch(1);
    return line;
}

QWidget* BoardCard::makeTileRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("tileRow"));
    tiles_ = new QHBoxLayout(row);
    tiles_->setContentsMargins(12, 14, 12, 12);
    tiles_->setSpacing(8);
    // Matched to face_.tiles by index, so both need the same order and face_.tiles at most four
    // entries.
    const home::TileKind kinds[]
        = { home::TileKind::terminal, home::TileKind::mail, home::TileKind::chat, home::TileKind::forums };
    for (qsizetype i = 0; i < face_.tiles.size(); ++i) {
        const home::TileFace& tile = face_.tiles[i];
        // kind is captured by value, since the kinds array is gone when the click comes.
        auto* button = new ActionTile(
            tile.title, tile.symbol, tile.prominent, tile.count, tile.dot,
            [this, kind = kinds[i]] { runTile(kind); }, row);
        button->setObjectName(tile.title.toLower());
        tiles_->addWidget(button);
        // Kept in the order of face_.tiles, which applyFace relies on to hand out the counts.
        actionTiles_.append(button);
    }
    return row;
}

void BoardCard::runTile(home::TileKind kind)
{
    // The values of the moment of the click: the card may be replaced while an action runs.
    const Favorite favorite = favorite_;
    const BoardActions actions = actions_;
    switch (kind) {
    // The terminal tile calls its action directly; the others hand favorite and actions to the
    // router, and do nothing without one.
    case home::TileKind::terminal:
        if (actions.terminal)
            actions.terminal(favorite);
        return;
    case home::TileKind::mail:
        if (router_)
            router_->showMail(favorite, actions);
        return;
    case home::TileKind::chat:
        if (router_)
            router_->showChat(favorite, actions);
        return;
    case home::TileKind::forums:
        if (router_)
            router_->showForums(favorite, actions);
        return;
    }
}

bool BoardCard::setStatus(const std::optional<boardstatus::Status>& status)
{
    // An equal record costs no work, and false tells the caller that nothing changed.
    if (status == status_)
        return false;
    status_ = status;
    face_ = home::cardFace(favorite_, status_, hasCredentials_);
    banner_->setStatus(status_);
    pill_->setStatus(status_);
    applyFace();
    return true;
}

void BoardCard::applyFace()
{
    titleRow_->setVisible(face_.titleRow);
    const QMargins address = addressLine_->layout()->contentsMargins();
    // The address line's top margin is 6 below a visible title row and 12 when it follows the
    // banner directly.
    addressLine_->layout()->setContentsMargins(
        address.left(), face_.titleRow ? 6 : 12, address.right(), address.bottom());
    summary_->setText(face_.summary.value_or(QString()));
    // Hidden, the line takes no room; an empty visible label would still add its top margin of 6.
    summary_->setVisible(face_.summary.has_value());
    for (qsizetype i = 0; i < actionTiles_.size() && i < face_.tiles.size(); ++i)
        actionTiles_[i]->setBadge(face_.tiles[i].count, face_.tiles[i].dot);
    // The games tile is kept and hidden rather than deleted: its menu may be open when a record arrives.
    if (face_.gamesTile && !gamesTile_) {
        // Both branches dereference status_, so a face with gamesTile set requires a record.
        gamesTile_ = new GamesTile(favorite_, *status_, actions_, tiles_->parentWidget());
        gamesTile_->setObjectName(QStringLiteral("games"));
        tiles_->addWidget(gamesTile_);
    } else if (face_.gamesTile) {
        gamesTile_->setStatus(*status_);
    }
    if (gamesTile_)
        gamesTile_->setVisible(face_.gamesTile);
    // The pill's width may differ after a new record, so its place is worked out again.
    placePill();
}

void BoardCard::placePill()
{
    // Size first, since the position depends on it: banner 400 and pill 90 wide put the pill at x
    // = 300.
    pill_->adjustSize();
    pill_->move(banner_->width() - pill_->width() - pillInset, pillInset);
    pill_->raise();
}

bool BoardCard::opensHomeAt(const QPoint& point) const
{
    // geometry() is in card coordinates, so point has to be as well; the pill's area on the banner
    // counts as banner.
    return banner_->geometry().contains(point);
}

bool BoardCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == banner_ && event->type() == QEvent::Resize)
        placePill();
    return BoardView::eventFilter(watched, event);
}

void BoardCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the 1 pixel pen covers whole pixels and is not cut off at the
    // border.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, HomePalette::card(palette()));
    painter.setPen(QPen(HomePalette::tileEdge(palette()), 1));
    painter.drawPath(path);
}

} // namespace tavren
