// Shows every home piece in its states, in the light palette or, with --dark, a dark one, so that sizes,
// paddings and colours can be judged by eye.  Logos are drawn into a private cache folder first; nothing is
// fetched.  With --page a board's home page, with --play or --yours the games tab on that face, each over a
// status monitor holding made-up records.

#include "home/ui/ActionTile.h"
#include "home/ui/BoardBanner.h"
#include "home/ui/BoardHomeView.h"
#include "home/ui/BoardIcon.h"
#include "home/ui/ConnectButton.h"
#include "home/ui/EmptyNote.h"
#include "home/ui/GameLogo.h"
#include "home/ui/GamesTab.h"
#include "home/ui/GamesTile.h"
#include "home/ui/LetterIcon.h"
#include "home/ui/MutedBell.h"
#include "home/ui/OnlinePill.h"
#include "home/ui/ProtocolTag.h"
#include "home/ui/TileBadge.h"

#include "DarkPalette.h"
#include "home/HomeFaces.h"
#include "home/HomeRouter.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"
#include "status/FavoriteStatusMonitor.h"
#include "status/LogoCache.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;
using boardstatus::Board;
using boardstatus::Game;
using boardstatus::Move;
using boardstatus::Status;

namespace {

// Part of every cached logo's file name, of every board made here and of the GameLogo pieces. It
// has to be one value throughout, or a lookup by host would miss the files that drawLogo wrote.
const QString host = u"127.0.0.1"_s;

// Paints a placeholder logo, a white ring with a word on a flat colour, and saves it under the
// name LogoCache derives from host, id, shape and version. The version must match the one in the
// record's logos map. Call it only once the application exists, since it draws text, and once the
// cache folder has been redirected.
void drawLogo(const QString& id, LogoCache::Shape shape, const QString& version, const QColor& colour,
    const QString& word)
{
    const bool wide = shape == LogoCache::Shape::wide;
    // A wide logo is 350 by 100 pixels and a square one 100 by 100, so the ring fits the left end
    // of either.
    QImage image(wide ? 350 : 100, 100, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawEllipse(QRectF(12, 12, 76, 76));
    QFont font;
    font.setPixelSize(38);
    font.setBold(true);
    painter.setFont(font);
    // The wide form centres the word in the 250 pixels right of the ring; the square form centres
    // it inside the ring.
    painter.drawText(QRectF(wide ? 100 : 0, 0, wide ? 250 : 100, 100), Qt::AlignCenter, word);
    // Ends painting before the save below; the painter's destructor would run only after it.
    painter.end();
    // QImage::save creates no folders, and the temporary cache starts out empty.
    QDir().mkpath(LogoCache::defaultDirectory());
    image.save(LogoCache::defaultDirectory() + u'/' + LogoCache::fileName(host, id, shape, version), "PNG");
}

// Each call makes a new id, and records are keyed by id. Keep the returned Favorite and reuse it:
// a second call with the same name gives a different board that no record belongs to.
Favorite board(const QString& name, ConnectionProtocol protocol = ConnectionProtocol::telnet)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = name;
    favorite.host = host;
    favorite.connectionProtocol = protocol;
    return favorite;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    // Without this, a title holding tags could be taken for rich text by the label.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A row of pieces under a caption.
QWidget* row(const QString& title, const QList<QWidget*>& pieces, int spacing = 12)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption(title));
    auto* line = new QHBoxLayout;
    line->setSpacing(spacing);
    // The pieces come in without a parent; adding the line to the box's layout hands them to the
    // box. With no stretch of their own and the stretch at the end, they keep their natural width
    // at the left.
    for (QWidget* piece : pieces)
        line->addWidget(piece, 0, Qt::AlignVCenter);
    line->addStretch(1);
    layout->addLayout(line);
    return box;
}

// Pins the width and, for a piece whose height depends on its width, the matching height too, so
// that a surrounding layout cannot distort it. Returns the same widget so that calls can be nested
// in a list of pieces.
QWidget* fixedWidth(QWidget* widget, int width)
{
    widget->setFixedWidth(width);
    if (widget->hasHeightForWidth())
        widget->setFixedHeight(widget->heightForWidth(width));
    return widget;
}

// The board page and the games tab over made-up records: two boards with games, moves with deadlines,
// games waiting on others and an open club.
int showPageOrTab(const QStringList& arguments, const Board& branded, const Game& kestrune)
{
    // board() leaves isTavren at its default, so the flag is set inside a lambda and the result
    // can stay const.
    const Favorite harbor = [] {
        Favorite favorite = board(u"Harbor Lights BBS"_s);
        favorite.isTavren = true;
        return favorite;
    }();
    const Favorite owl = [] {
        Favorite favorite = board(u"Night Owl Exchange"_s);
        favorite.isTavren = true;
        return favorite;
    }();
    // The real clock in the records' own date unit, so that the deadline below lies ahead whenever
    // the program is run.
    const double now = boardstatus::fromDateTime(QDateTime::currentDateTimeUtc());
    // A copy of the gallery's game that keeps its id, tint, logos and three open seats; only the
    // blurb, the players and the moves change.
    Game turns = kestrune;
    turns.blurb = u"Raise an empire across the ancient world, one turn a day, against the other callers."_s;
    turns.playing = 3;
    // One move is due in 5400 seconds, that is 90 minutes, and the other has no deadline, so both
    // forms can be seen.
    turns.yourMove
        = { Move { .game = 12, .round = 4, .deadline = now + 5400 }, Move { .game = 3, .round = 2 } };
    // Two games are in play but no move is waiting for the caller, unlike the game above.
    const Game chess { .id = u"chess"_s,
        .name = u"Correspondence Chess"_s,
        .blurb = u"The ladder plays one move a day."_s,
        .tint = u"#204060"_s,
        .playing = 2 };
    // Neither moves, seats nor running games, only a description.
    const Game lord { .id = u"lord"_s,
        .name = u"Dragon Tavern"_s,
        .blurb = u"Slay the beast before dawn."_s,
        .tint = u"#6B1D1D"_s };
    // Three names against an onlineCount of 5 below, and only the first has a place.
    const QList<boardstatus::Person> online { { .name = u"Ann"_s, .place = u"chat"_s }, { .name = u"Bo"_s },
        { .name = u"Cy"_s } };
    // Declared before the window that is given its address, so it is destroyed after it. The same
    // holds for the router.
    FavoriteStatusMonitor monitor;
    // Both boards offer a game with the id kestrune, but only Harbor's has logos and waiting
    // moves, so the games tab meets the same game on two boards in different states.
    monitor.setStatuses({
        { harbor.id,
            Status { .messages = 2,
                .mail = 3,
                .clubOpen = true,
                .clubPlaying = 3,
                .games = { turns, chess, lord },
                .board = branded,
                .onlineCount = 5,
                .online = online } },
        { owl.id,
            Status { .chat = 1,
                .games = { Game { .id = u"kestrune"_s,
                    .name = u"Kestrune"_s,
                    .tint = u"#5A3A08"_s,
                    .openSeats = 2,
                    .playing = 1 } } } },
    });
    HomeRouter router;
    std::unique_ptr<QWidget> shown;
    // The page wins if several flags are given. --play is not tested here: it leaves the tab on
    // the face it starts with.
    if (arguments.contains(u"--page"_s)) {
        shown = std::make_unique<BoardHomeView>(harbor, &monitor, BoardActions {}, &router);
        shown->setWindowTitle(harbor.name);
    } else {
        // Held by its own type until setSegment has been called, then moved into the general
        // widget pointer.
        auto tab = std::make_unique<GamesTab>(&monitor, QList<Favorite> { harbor, owl }, BoardActions {});
        if (arguments.contains(u"--yours"_s))
            tab->setSegment(home::GamesShow::yours);
        tab->setWindowTitle(u"Games"_s);
        shown = std::move(tab);
    }
    shown->resize(1100, 780);
    shown->show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    // The first local in main, so the folder is removed only after the application and the windows
    // are gone.
    QTemporaryDir home;
    // Both variables are set before QApplication is constructed, so that no settings or cache path
    // is worked out from the user's real folders first.
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
    QApplication app(argc, argv);
    // One style on every desktop, and one that follows the palette, which the dark variant relies
    // on.
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    if (app.arguments().contains(u"--dark"_s))
        app.setPalette(tavren::test::darkPalette());

    // The ids and versions here are repeated in the logos maps below: w1 and s1 for the board, k1
    // for both shapes of the game. Change them together.
    drawLogo(u"board"_s, LogoCache::Shape::wide, u"w1"_s, QColor(120, 40, 160), u"HARBOR"_s);
    drawLogo(u"board"_s, LogoCache::Shape::square, u"s1"_s, QColor(120, 40, 160), u"H"_s);
    drawLogo(u"kestrune"_s, LogoCache::Shape::wide, u"k1"_s, QColor(140, 100, 20), u"KESTRUNE"_s);
    drawLogo(u"kestrune"_s, LogoCache::Shape::square, u"k1"_s, QColor(140, 100, 20), u"K"_s);

    Board branded;
    branded.name = u"Harbor"_s;
    branded.https = 1;
    branded.logos = { { u"wide"_s, u"w1"_s }, { u"square"_s, u"s1"_s } };
    branded.tint = u"#3A1E5C"_s;
    // The same board without its wide logo, which makes the banner fall back to the name.
    Board squareOnly = branded;
    squareOnly.logos = { { u"square"_s, u"s1"_s } };
    squareOnly.tint = u"#1E90FF"_s;

    const Game kestrune { .id = u"kestrune"_s,
        .name = u"Kestrune"_s,
        .tint = u"#5A3A08"_s,
        .logos = { { u"wide"_s, u"k1"_s }, { u"square"_s, u"k1"_s } },
        .yourMove = { Move { .game = 12 }, Move { .game = 3 } },
        .openSeats = 3 };
    // No logos, and a tint that is not a valid colour, so this game shows the fallbacks for both.
    const Game chess {
        .id = u"chess"_s, .name = u"Correspondence Chess Ladder"_s, .tint = u"#zz"_s, .playing = 2
    };
    // Comes after the logos are drawn, because the page and the tab need them too, and before the
    // gallery's own pieces are built.
    if (app.arguments().contains(u"--page"_s) || app.arguments().contains(u"--play"_s)
        || app.arguments().contains(u"--yours"_s))
        return showPageOrTab(app.arguments(), branded, kestrune);

    const Status withLogo { .mail = 3, .games = { kestrune }, .board = branded, .onlineCount = 3 };
    const Status squareLogo {
        .clubOpen = true, .clubPlaying = 2, .games = { chess }, .board = squareOnly, .offline = true
    };
    // A record with a count but no board details, as distinct from no record at all, which is
    // std::nullopt further down.
    const Status plain { .onlineCount = 12 };

    Defaults& defaults = Defaults::standard();
    const Favorite harbor = board(u"Harbor Lights BBS"_s, ConnectionProtocol::telnetTLS);
    const Favorite street = board(
        u"3rd Street BBS — the long name that wraps onto a second line and more"_s, ConnectionProtocol::ssh);
    // A name without a letter, for the icon that would otherwise show one.
    const Favorite digits = board(u"42"_s, ConnectionProtocol::localShell);
    // The tags must appear as typed; bold text or a broken image would mean the name was read as
    // markup.
    const Favorite markup = board(u"<b>Bold</b> <img src=x>"_s);
    // Mutes harbor before the two bells are built; street stays unmuted for comparison.
    defaults.setValue(QLatin1String(ChatNotifier::mutedBoardsKey), Favorite::idText(harbor.id));

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* banners = new QWidget;
    auto* bannerGrid = new QGridLayout(banners);
    bannerGrid->setContentsMargins(0, 0, 0, 0);
    bannerGrid->setSpacing(12);
    // The width is fixed first because the pill's place is worked out from it: a pill 60 wide goes
    // to x = 280 - 60 - 8 = 212, leaving 8 pixels at the right. The pill is a plain child outside
    // any layout, so it has to be sized and moved by hand.
    const auto bannerWithPill = [](const Favorite& favorite, const std::optional<Status>& status) {
        auto* banner = new BoardBanner(favorite, status);
        fixedWidth(banner, 280);
        auto* pill = new OnlinePill(status, banner);
        pill->adjustSize();
        pill->move(banner->width() - pill->width() - 8, 8);
        return banner;
    };
    bannerGrid->addWidget(bannerWithPill(harbor, withLogo), 0, 0);
    bannerGrid->addWidget(bannerWithPill(street, squareLogo), 0, 1);
    bannerGrid->addWidget(bannerWithPill(markup, plain), 0, 2);
    layout->addWidget(
        caption(u"Banners: wide logo · square only (name) · no record (fallback tint), with pills"_s));
    layout->addWidget(banners);

    layout->addWidget(row(u"Icons: square logo · letter · \"42\" · markup name · letter icons"_s,
        { new BoardIcon(harbor, withLogo), new BoardIcon(street, squareLogo),
            new BoardIcon(digits, std::nullopt), new BoardIcon(markup, plain),
            new LetterIcon(u"ärger"_s, home::gold, Qt::black),
            new LetterIcon(u"Tavren"_s, QColor(14, 58, 36), Qt::white) }));

    // kestrune has both logos and chess has none, so each shape appears once as a picture and once
    // as a name.
    layout->addWidget(row(u"Game logos: square logo · square name · wide logo · wide name"_s,
        { fixedWidth(new GameLogo(host, branded, kestrune, LogoCache::Shape::square), 64),
            fixedWidth(new GameLogo(host, branded, chess, LogoCache::Shape::square), 64),
            fixedWidth(new GameLogo(host, branded, kestrune, LogoCache::Shape::wide), 210),
            fixedWidth(new GameLogo(host, branded, chess, LogoCache::Shape::wide), 210) }));

    // 99 and 100 sit on either side of the step to three digits, and the badge with 0 has its flag
    // set instead of a count.
    layout->addWidget(row(u"Pills, tags, bells, badges"_s,
        { new OnlinePill(Status { .onlineCount = 3 }),
            new OnlinePill(Status { .onlineCount = 5, .offline = true }),
            new ProtocolTag(ConnectionProtocol::telnet), new ProtocolTag(ConnectionProtocol::telnetTLS),
            new ProtocolTag(ConnectionProtocol::ssh), new ProtocolTag(ConnectionProtocol::localShell),
            new MutedBell(harbor), new MutedBell(street), new TileBadge(7, false, home::red, Qt::white),
            new TileBadge(99, false, home::red, Qt::white), new TileBadge(100, false, home::red, Qt::white),
            new TileBadge(0, true, home::red, Qt::white),
            new TileBadge(2, false, home::gold, home::goldBadgeText), new ConnectButton({}) }));

    const auto tile = [](QWidget* widget) { return fixedWidth(widget, 84); };
    // withLogo holds a game with two waiting moves and squareLogo one with none, which gives the
    // two looks of the games tile. The count of 120 and the long title test how much fits into 84
    // pixels.
    layout->addWidget(row(u"Action tiles and the games tile (gold with moves, neutral without)"_s,
        { tile(new ActionTile(u"Terminal"_s, u"terminal"_s, true, 0, false, {})),
            tile(new ActionTile(u"Mail"_s, u"envelope"_s, false, 3, false, {})),
            tile(new ActionTile(u"Chat"_s, u"bubble.left.and.bubble.right"_s, false, 0, true, {})),
            tile(new ActionTile(u"Forums"_s, u"text.bubble"_s, false, 120, false, {})),
            tile(new ActionTile(u"A very long title here"_s, u"ellipsis"_s, false, 0, false, {})),
            tile(new GamesTile(harbor, withLogo, {})), tile(new GamesTile(street, squareLogo, {})) },
        10));

    auto* note = new EmptyNote(
        u"No Mail Yet"_s, u"tray"_s, u"Mail from your Tavren boards shows up here. <b>Not bold</b>"_s);
    // Keeps the layout from squeezing the note below its natural height.
    note->setMinimumHeight(note->sizeHint().height());
    layout->addWidget(caption(u"Empty note"_s));
    layout->addWidget(note);
    layout->addStretch(1);

    // The scroll area takes over the page and with it all the pieces, and is itself destroyed
    // before the application. Being resizable, it lets the page follow the window's width.
    QScrollArea window;
    window.setWidget(page);
    window.setWidgetResizable(true);
    window.setWindowTitle(u"Home pieces"_s);
    window.resize(960, 780);
    window.show();
    return app.exec();
}
