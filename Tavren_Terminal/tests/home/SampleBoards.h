/*
 * Builds a repeatable list of favourites and, for the Tavren ones, a status record stored under
 * the favourite's id. Variety comes from remainders of the loop index, so one index gives the same
 * names, counts and gaps in every run; only the ids are random. Logos are a side effect: each is
 * painted and saved under a name derived from its version text, and the same text goes into the
 * board record so that the two can be matched. The painting uses fonts, so a GUI application
 * object must exist before boards are built with logos.
 */
#pragma once

// A made-up set of favourites with status records and logos, for the boards gallery and the home benchmark.
// Logos are drawn into the logo cache's folder (the caller points XDG_CACHE_HOME somewhere private first),
// so nothing is ever fetched: every board names 127.0.0.1 and an HTTPS port that is closed.

#include "favorites/Favorite.h"
#include "status/BoardStatus.h"
#include "status/LogoCache.h"

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>

namespace tavren::sample {

using namespace Qt::Literals::StringLiterals;

inline const QString logoHost = u"127.0.0.1"_s;

// Paints a white ring in the leftmost 200 by 200 pixels. A wide logo is 700 pixels across and sets
// the word in the 500 pixels to the right of the ring; a square one centres it inside the ring, so
// it should be a single letter.
inline void drawLogo(const QString& id, LogoCache::Shape shape, const QString& version, const QColor& colour,
    const QString& word)
{
    const bool wide = shape == LogoCache::Shape::wide;
    QImage image(wide ? 700 : 200, 200, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 10));
    painter.drawEllipse(QRectF(24, 24, 152, 152));
    QFont font;
    font.setPixelSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(wide ? 200 : 0, 0, wide ? 500 : 200, 200), Qt::AlignCenter, word);
    painter.end();
    // Saving an image does not create missing folders, so the cache folder is made first; mkpath
    // also succeeds when it already exists.
    QDir().mkpath(LogoCache::defaultDirectory());
    image.save(
        LogoCache::defaultDirectory() + u'/' + LogoCache::fileName(logoHost, id, shape, version), "PNG");
}

// Plain favourites have no entry in statuses, so a lookup by id can miss.
struct Boards {
    QList<Favorite> favorites;
    QHash<QUuid, boardstatus::Status> statuses;
};

inline const QStringList boardNames { u"Harbor Lights BBS"_s, u"The Pellary"_s, u"Crystal Cavern"_s,
    u"Night Owl Exchange"_s, u"Rusty Anchor"_s, u"Amber Terminal"_s, u"Quiet Meadow"_s, u"Static Garden"_s };

inline boardstatus::Game game(int index, int board)
{
    boardstatus::Game game;
    game.id = index == 0 ? u"kestrune"_s : u"game%1"_s.arg(index);
    game.name = index == 0 ? u"Kestrune"_s : u"Door Game %1"_s.arg(index);
    game.tint = u"#5A3A08"_s;
    // Spreads the waiting moves over boards: board 0 has one in game 0 (number 10), board 2 has
    // one in game 1 (number 11), and board 1 has none in its first two games.
    if ((index + board) % 3 == 0) {
        boardstatus::Move move;
        move.game = 10 + index;
        game.yourMove = { move };
    }
    game.playing = index % 4;
    return game;
}

// `tavren` Tavren boards (each with `games` games, people online, mail and logos) and `plain` others.
inline Boards boards(int tavren, int plain, int games, bool withLogos = true)
{
    Boards out;
    for (int i = 0; i < tavren; ++i) {
        Favorite favorite;
        favorite.id = QUuid::createUuid();
        // The names repeat after eight boards, so later ones carry their index: board 9 becomes
        // "The Pellary 9".
        favorite.name
            = boardNames[i % boardNames.size()] + (i >= boardNames.size() ? u" %1"_s.arg(i) : QString());
        favorite.host = logoHost;
        // The host is shared by the boards, so the port is what separates their addresses.
        favorite.port = 2300 + i;
        favorite.isTavren = true;
        favorite.connectionProtocol = i % 4 == 1 ? ConnectionProtocol::telnetTLS : ConnectionProtocol::telnet;
        if (i % 2 == 0)
            favorite.username = u"alice"_s;
        boardstatus::Status status;
        // Gives 0, 2, 3, 0, 5, 1 for boards 0 to 5, so both empty and filled mailboxes occur.
        status.mail = i % 3 == 0 ? 0 : i % 5 + 1;
        status.messages = i % 4;
        status.chat = i % 2;
        status.onlineCount = i % 6;
        for (int p = 0; p < status.onlineCount; ++p)
            status.online.append({ u"Caller%1"_s.arg(p), p % 2 ? u"chat"_s : u"doors"_s });
        status.clubOpen = i % 5 == 0;
        for (int g = 0; g < games; ++g)
            status.games.append(game(g, i));
        // Boards 6, 13 and so on are offline but keep the counts set above.
        if (i % 7 == 6)
            status.offline = true;
        // Boards 3, 7, 11 and so on get no board record, so a list of four or more also has one
        // without a logo.
        if (withLogos && i % 4 != 3) {
            boardstatus::Board record;
            record.name = favorite.name;
            record.https = 1;
            record.tint = i % 2 ? u"#3A1E5C"_s : u"#0E3A5C"_s;
            const QString wide = u"w%1"_s.arg(i);
            const QString square = u"s%1"_s.arg(i);
            record.logos = { { u"square"_s, square } };
            const QColor colour = QColor::fromHsv((i * 47) % 360, 160, 150);
            // Takes the first word of the name, or the second for "The Pellary", which gives
            // PELLARY and the square letter P instead of THE and T.
            const QString word
                = favorite.name
                      .section(u' ', i % boardNames.size() == 1 ? 1 : 0, i % boardNames.size() == 1 ? 1 : 0)
                      .toUpper();
            // Host and id are the same for every board, so the version text alone keeps one
            // board's square logo from overwriting another's.
            drawLogo(u"board"_s, LogoCache::Shape::square, square, colour, word.left(1));
            // Boards 2, 5, 8 and so on have only a square logo.
            if (i % 3 != 2) {
                record.logos.insert(u"wide"_s, wide);
                drawLogo(u"board"_s, LogoCache::Shape::wide, wide, colour, word);
            }
            status.board = record;
        }
        out.statuses.insert(favorite.id, status);
        out.favorites.append(favorite);
    }
    const ConnectionProtocol kinds[]
        = { ConnectionProtocol::telnet, ConnectionProtocol::ssh, ConnectionProtocol::localShell };
    // Plain favourites are appended after the boards, so number i starts at position tavren + i,
    // which the moves below rely on. With three boards and two plain ones, B0 B1 B2 P0 P1 becomes
    // B0 P0 B1 P1 B2.
    for (int i = 0; i < plain; ++i) {
        Favorite favorite;
        favorite.id = QUuid::createUuid();
        favorite.connectionProtocol = kinds[i % 3];
        favorite.name = favorite.connectionProtocol == ConnectionProtocol::localShell
            ? u"Local Shell %1"_s.arg(i)
            : u"Plain Board %1"_s.arg(i);
        favorite.host = favorite.connectionProtocol == ConnectionProtocol::localShell
            ? QString()
            : u"bbs%1.example.org"_s.arg(i);
        favorite.port = favorite.connectionProtocol == ConnectionProtocol::ssh ? 22 : 23;
        if (favorite.connectionProtocol == ConnectionProtocol::localShell)
            favorite.port = 0;
        out.favorites.append(favorite);
    }
    // Plain favourites spread among the boards, as a user's list would hold them.
    for (int i = 0; i < plain && 2 * i + 1 < out.favorites.size(); ++i)
        out.favorites.move(tavren + i, 2 * i + 1);
    return out;
}

} // namespace tavren::sample
